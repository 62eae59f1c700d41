// The tool's runs and the checker's readings for the page: runs in the
// worker boot.js started, files opened in a worker of their own, started at
// the first open, so that a run asked for while a large file is read is not
// held up by it; both in the page itself where no worker can start (a page
// opened from a file), by loading the worker's script as a plain script.
// run(args), open(what, onProgress) and convert(what) (an export, written by
// the converter in the opening worker) resolve to what worker.js gives.

// Asks `worker` and hands back its answers by message id; `failed()` is
// told when the worker cannot go on, and each question waiting is answered
// { retry: true }.
function asking(worker, failed) {
  const waiting = new Map();
  let nextId = 1;
  worker.onmessage = (event) => {
    const { id, progress, ...result } = event.data;
    const task = waiting.get(id);
    if (progress) {
      task?.onProgress?.(progress.offset, progress.total);
      return;
    }
    task?.resolve(result);
    waiting.delete(id);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    failed();
    for (const [id, task] of waiting) {
      waiting.delete(id);
      task.resolve({ retry: true });
    }
  };
  return (message, onProgress) =>
    new Promise((resolve) => {
      const id = nextId++;
      waiting.set(id, { resolve, onProgress });
      worker.postMessage({ id, ...message });
    });
}

export function startRunner() {
  let fallback = null;
  const inPage = () => {
    fallback ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'worker.js';
      script.onload = () => resolve({ run: self.tolvaranRun, open: self.tolvaranOpen, convert: self.tolvaranConvert });
      script.onerror = () => reject(new Error('cannot load worker.js'));
      document.head.append(script);
    });
    return fallback;
  };
  let runs = self.tolvaranWorker ? asking(self.tolvaranWorker, () => (runs = null)) : null;
  // The opening worker, made at the first open where the page has workers.
  let opens;
  const opener = () => {
    if (opens === undefined) {
      opens = null;
      if (runs) {
        try {
          opens = asking(new Worker('worker.js'), () => (opens = null));
        } catch {
          opens = runs;
        }
      }
    }
    return opens;
  };
  // The answer of the worker `ask` gives to `message`, or the page's own
  // where there is none (or it has failed).
  async function answer(ask, message, onProgress, inPageTask) {
    if (ask) {
      const result = await ask(message, onProgress);
      if (!result.retry) {
        return result;
      }
    }
    return inPageTask(await inPage());
  }
  return {
    run: (args) => answer(runs, { args }, null, (page) => page.run(args)),
    // The opening worker started ahead of the first open, so that its
    // modules are compiled by then.
    prepare: () => {
      opener();
    },
    open: (what, onProgress = null) => answer(opener(), { open: what }, onProgress, (page) => page.open(what, onProgress)),
    convert: (what) => answer(opener(), { convert: what }, null, (page) => page.convert(what)),
  };
}
