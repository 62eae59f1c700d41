// Runs the tool and the checker off the page's thread: the tool writes its
// file, and the checker reads it back (or reads a file the user opened) into
// the arrays the view draws, so that the page only hands typed arrays to
// WebGL. Loaded as a worker it answers { id, args } (a run) and { id, open }
// (a check) messages, and tells a check's progress as { id, progress };
// loaded as a plain script (where a page opened from a file cannot start
// workers) it offers the same as tolvaranRun and tolvaranOpen.
import { checkWithModule } from 'tolvaran-package/check-core.js';
import { runModule } from 'tolvaran-package/core.js';
import checkerBytes from 'tolvaran-package/dist/tolvaran-check-module.wasm';
import wasmBytes from 'tolvaran-package/dist/tolvaran-module.wasm';
import { leanReport } from '../lib/handover.js';
import { buffersOf, shownOf } from '../lib/mesh.js';

const compiled = WebAssembly.compile(wasmBytes);
const checkerCompiled = WebAssembly.compile(checkerBytes);

// The checker's reading of `input` (bytes or text) as tolvaran-check reads a
// file named `name`: { status, report, text, shown, utf8 }, shown being what
// the page shows of its sound objects, in a few arrays for the whole file
// (mesh.js's shownOf), and the report only what the page shows of it
// (handover.js); utf8 whether a file that is the tool's output is UTF-8 text
// (its object name is the only part that may not be): a form cannot hold
// other bytes.
async function check(input, name, onProgress = null) {
  const checked = await checkWithModule(await checkerCompiled, input, { name, geometry: true, onProgress }, 'file');
  const file = checked.report.files[0];
  const summaries = new Map(file.objects.map((summary) => [summary.index, summary]));
  const shown = shownOf(checked.geometry, summaries);
  const utf8 = typeof input === 'string' || file.identical_to === null || isUtf8(input);
  return { status: checked.status, report: leanReport(checked.report, checked.geometry), text: checked.text, shown, utf8 };
}

function isUtf8(bytes) {
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

// { status, stdout, stderr, file, shown? }: shown (as check's) when the run
// wrote an object, or problem when the checker cannot read it as one.
async function run(args) {
  const result = await runModule(await compiled, args);
  if (result.status === 0 && result.file !== null && result.file.length > 0) {
    const { report, shown } = await check(result.file, 'output.plg');
    if (shown.geometry.count !== 1) {
      const error = report.files[0].findings.find((finding) => finding.severity === 'error');
      return { ...result, problem: `the file cannot be read as one object: ${error?.message ?? report.files[0].summary}` };
    }
    return { ...result, shown };
  }
  return result;
}

// A file the user opened: { file } (a File, read here) or { text }, named
// `name`.
async function open({ file, text, name }, onProgress) {
  const input = file ? new Uint8Array(await file.arrayBuffer()) : text;
  return check(input, name, onProgress);
}

const inWorker = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
if (inWorker) {
  self.onmessage = async (event) => {
    const { id, args, open: opened } = event.data;
    try {
      const progress = (offset, total) => self.postMessage({ id, progress: { offset, total } });
      const result = opened ? await open(opened, progress) : await run(args);
      const buffers = result.shown ? buffersOf(result.shown) : [];
      if (result.file) {
        buffers.push(result.file.buffer);
      }
      self.postMessage({ id, ...result }, buffers);
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
} else {
  self.tolvaranRun = run;
  self.tolvaranOpen = open;
}
