// The tool's runs and the checker's readings for the page: in the worker
// boot.js started where one can start, in the page itself where not (a page
// opened from a file), by loading the worker's script as a plain script.
// run(args) and open(what, onProgress) resolve to what worker.js gives
// (unpacked: handover.js).
import { unpack } from './handover.js';

export function startRunner() {
  let worker = self.tolvaranWorker ?? null;
  const waiting = new Map();
  let nextId = 1;
  let fallback = null;
  const inPage = () => {
    fallback ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'worker.js';
      script.onload = () => resolve({ run: self.tolvaranRun, open: self.tolvaranOpen });
      script.onerror = () => reject(new Error('cannot load worker.js'));
      document.head.append(script);
    });
    return fallback;
  };
  if (worker) {
    worker.onmessage = (event) => {
      const { id, progress, ...result } = event.data;
      const task = waiting.get(id);
      if (progress) {
        task?.onProgress?.(progress.offset, progress.total);
        return;
      }
      task?.resolve(unpack(result));
      waiting.delete(id);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker = null;
      for (const [id, task] of waiting) {
        waiting.delete(id);
        task.resolve({ retry: true });
      }
    };
  }
  // The worker's answer to `message`, or the page's own where there is no
  // worker (or it has failed).
  async function ask(message, onProgress, inPageTask) {
    if (worker) {
      const id = nextId++;
      const result = await new Promise((resolve) => {
        waiting.set(id, { resolve, onProgress });
        worker.postMessage({ id, ...message });
      });
      if (!result.retry) {
        return result;
      }
    }
    return inPageTask(await inPage());
  }
  return {
    run: (args) => ask({ args }, null, (page) => page.run(args)),
    open: (what, onProgress = null) => ask({ open: what }, onProgress, (page) => page.open(what, onProgress)),
  };
}
