#!/usr/bin/env node
// The tolvaran-check command under Node: the checker compiled to
// WebAssembly, reading the real file system relative to the working
// directory, with the same standard output, standard error and exit status
// as the native checker. As the native checker does, it judges objects on
// threads beside the reader: here a pool of worker threads, which the
// runtime must have loaded before the checker starts.
import { statSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import { setFlagsFromString } from 'node:v8';
import { Worker } from 'node:worker_threads';
import { commandLineArguments, ownModule } from './command-line.js';

const require = createRequire(import.meta.url);

// A command line the checker could not be given is a wrong one (status 2).
const args = commandLineArguments('tolvaran-check', 2);

// Threads beside the reader when the command line names none: one fewer
// than the processors this process may use (availableParallelism follows
// its affinity, as taskset sets it), at most four. More add workers to
// start, each a Node thread of its own, faster than they add speed: the
// reader itself is what bounds a run on four.
const mostThreads = 4;
const processors = typeof os.availableParallelism === 'function' ? os.availableParallelism() : os.cpus().length;

// Starting workers and compiling every function for speed costs more than
// a hundred milliseconds, which only a large input pays back: when every
// word of the command line that names something names a small regular
// file (the options' values name nothing), the checker reads in order on
// one thread. The report is the same either way; standard input, a pipe
// or a device may be large and keeps the pool; a folder is an error the
// checker reports.
const smallInput = 4 * 1024 * 1024;
function inputIsSmall(words) {
  let total = 0;
  for (const word of words) {
    if (word === '-') {
      return false;
    }
    let facts;
    try {
      facts = statSync(word, { throwIfNoEntry: false });
    } catch {
      facts = undefined;
    }
    if (facts?.isFile()) {
      total += facts.size;
    } else if (facts !== undefined && !facts.isDirectory()) {
      return false;
    }
  }
  return total < smallInput;
}
const defaultThreads = inputIsSmall(args) ? 0 : Math.max(0, Math.min(processors - 1, mostThreads));

// The pool must hold every thread the run asks for: a thread past it
// would wait for a worker that loads only once the checker returns. So
// every --threads N on the line counts, wherever it stands (each N the
// checker takes, 0 to 8, is among them; one it would not take ends the run
// before any thread), and the checker is told of defaultThreads + 1
// processors, so that its own default asks for no more than that.
const mostAsked = 8;
function threadsAskedFor(words) {
  let most = 0;
  words.forEach((word, i) => {
    const value = word === '--threads' ? words[i + 1] : word.startsWith('--threads=') ? word.slice(10) : undefined;
    if (value !== undefined && /^\d+$/.test(value) && Number(value) <= mostAsked) {
      most = Math.max(most, Number(value));
    }
  });
  return most;
}
const poolSize = Math.max(defaultThreads, threadsAskedFor(args));

// The threads' script is CommonJS, named .cjs in a package of ES modules.
const workerScript = fileURLToPath(new URL('../dist/tolvaran-check-node.worker.cjs', import.meta.url));

// The runtime starts the checker only once every worker of its pool has
// told it that it has loaded, though a worker needs nothing of the
// checker's thread to load: it takes the runtime's messages in turn, so a
// thread's "run" that comes while it still loads waits for it. Each worker
// is therefore started here, first of all, and handed to the runtime (as
// each of its `new Worker` calls; the global Worker it sets is ignored)
// behind a front that answers "loaded" as soon as the runtime sends
// "load": the checker starts reading while its workers boot, and each
// begins judging once it is up. The worker's own "loaded" is then left
// out, the runtime having had its answer.
function workerFront(worker) {
  const front = {
    on(event, handler) {
      if (event !== 'message') {
        worker.on(event, handler);
        return;
      }
      front.message = handler;
      worker.on('message', (data) => {
        if (data?.cmd !== 'loaded') {
          handler(data);
        }
      });
    },
    postMessage(message, transfer) {
      worker.postMessage(message, transfer);
      if (message?.cmd === 'load') {
        queueMicrotask(() => front.message?.({ cmd: 'loaded' }));
      }
    },
    terminate: () => worker.terminate(),
    ref: () => worker.ref(),
    unref: () => worker.unref(),
  };
  return front;
}

// A run without threads: the runtime, which starts only once every worker
// of its pool has loaded, never starts with a pool of none. So it gets a
// pool of one stand-in that answers "load" at once and boots no thread,
// and that ends the process should a thread ever be asked of it, which a
// run without threads never does.
function workerStandIn() {
  const front = {
    on(event, handler) {
      front[event] = handler;
    },
    postMessage(message) {
      if (message?.cmd === 'load') {
        queueMicrotask(() => front.message?.({ cmd: 'loaded' }));
      } else if (message?.cmd === 'run') {
        process.stderr.write('tolvaran-check: a thread was asked for in a run without threads\n');
        process.exit(2);
      }
    },
    terminate() {},
    ref() {},
    unref() {},
  };
  return front;
}

const started =
  poolSize > 0 ? Array.from({ length: poolSize }, () => workerFront(new Worker(workerScript))) : [workerStandIn()];
const StartedWorker = function (script, options) {
  return started.shift() ?? new Worker(script, options);
};
Object.defineProperty(globalThis, 'Worker', { configurable: true, get: () => StartedWorker, set() {} });
if (poolSize > 0) {
  // Each function compiled for speed at once, in the background, rather
  // than after it has run a while: a worker's first objects would
  // otherwise all be judged by the quick first compilation, several times
  // slower, a call at a time.
  setFlagsFromString('--no-wasm-dynamic-tiering');
}

const createChecker = require('../dist/tolvaran-check-node.cjs');
// The module is given its bytes, held to their digest (written in when the
// package is made): left to itself it would fetch them, which Node's fetch
// cannot do for a file path.
const wasmBinary = ownModule('tolvaran-check', 'tolvaran-check-node.wasm', '@CHECK_NODE_SHA256@', 2);
createChecker({
  wasmBinary,
  arguments: args,
  thisProgram: 'tolvaran-check',
  locateFile: (name, folder) => (name.endsWith('.worker.js') ? workerScript : folder + name),
  checkerPool: Math.max(poolSize, 1),
  checkerProcessors: defaultThreads + 1,
});
