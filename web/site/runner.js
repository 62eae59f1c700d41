// The tool's runs for the page: in the worker boot.js started where one can
// start, in the page itself where not (a page opened from a file), by
// loading the worker's script as a plain script. run(args) resolves to what
// worker.js gives.
export function startRunner() {
  let worker = self.tolvaranWorker ?? null;
  const waiting = new Map();
  let nextId = 1;
  let fallback = null;
  const inPage = () => {
    fallback ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'worker.js';
      script.onload = () => resolve(self.tolvaranRun);
      script.onerror = () => reject(new Error('cannot load worker.js'));
      document.head.append(script);
    });
    return fallback;
  };
  if (worker) {
    worker.onmessage = (event) => {
      const { id, ...result } = event.data;
      waiting.get(id)?.(result);
      waiting.delete(id);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker = null;
      for (const [id, resolve] of waiting) {
        waiting.delete(id);
        resolve({ retry: true });
      }
    };
  }
  return async function run(args) {
    if (worker) {
      const id = nextId++;
      const result = await new Promise((resolve) => {
        waiting.set(id, resolve);
        worker.postMessage({ id, args });
      });
      if (!result.retry) {
        return result;
      }
    }
    const runInPage = await inPage();
    return runInPage(args);
  };
}

