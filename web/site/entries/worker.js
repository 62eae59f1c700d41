// Runs the tool and the checker off the page's thread: the tool writes its
// file, and the checker reads it back (or reads a file the user opened) into
// the arrays the view draws, so that the page only hands typed arrays to
// WebGL. Loaded as a worker it answers { id, args } (a run) and { id, open }
// (a check) messages, and tells a check's progress as { id, progress };
// the converter's module turns a file of another format into PLG before it
// is checked, and writes the exports ({ id, convert } messages). Loaded as
// a plain script (where a page opened from a file cannot start workers) it
// offers the same as tolvaranRun, tolvaranOpen and tolvaranConvert.
import { checkWithModule } from 'tolvaran-package/check-core.js';
import { convertCheckedModule } from 'tolvaran-package/convert-core.js';
import { convertSettings } from 'tolvaran-package/convert-options.js';
import { runModule } from 'tolvaran-package/core.js';
import checkerBytes from 'tolvaran-package/dist/tolvaran-check-module.wasm';
import converterBytes from 'tolvaran-package/dist/tolvaran-convert-module.wasm';
import wasmBytes from 'tolvaran-package/dist/tolvaran-module.wasm';
import { leanReport } from '../lib/handover.js';
import { buffersOf, shownOf } from '../lib/mesh.js';

const compiled = WebAssembly.compile(wasmBytes);
const checkerCompiled = WebAssembly.compile(checkerBytes);
// Compiled at its first use: the worker of the tool's runs never needs it.
let converterCompiled = null;

// One run of the converter, as `tolvaran-convert OPTIONS INPUT OUTPUT` in a
// folder that holds INPUT (`bytes`) and the files `beside` it: { status,
// bytes, files, report, stderr }, the report being the summary's text.
// `options` are convert()'s (convert-options.js), from and to among them.
async function convert(bytes, { input, output, beside = {}, options }) {
  converterCompiled ??= WebAssembly.compile(converterBytes);
  const settings = { ...convertSettings({ ...options, json: false }, "the converter's options"), input, output, beside };
  return convertCheckedModule(await converterCompiled, bytes, settings, "the converter's options");
}

const bytesOf = async ({ file, text, bytes }) => bytes ?? (file ? new Uint8Array(await file.arrayBuffer()) : new TextEncoder().encode(text));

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
// `name`. A file of another format than PLG (`from`, one the converter
// reads) is converted to PLG first, with `options` and the files `beside`
// it ({ name: File }), and the PLG checked as an opened PLG file is:
// { converted: { status, bytes, report, stderr, name } } with the check's
// result, or without it where the converter refused the file.
async function open({ file, text, name, from = 'plg', options = {}, beside = {} }, onProgress) {
  if (from === 'plg') {
    const input = file ? new Uint8Array(await file.arrayBuffer()) : text;
    return check(input, name, onProgress);
  }
  const besideBytes = {};
  for (const [other, each] of Object.entries(beside)) {
    besideBytes[other] = new Uint8Array(await each.arrayBuffer());
  }
  const plgName = `${name.replace(/\.[^.]*$/, '') || name}.plg`;
  const result = await convert(await bytesOf({ file, text }), { input: name, output: plgName, beside: besideBytes, options: { ...options, from, to: 'plg' } });
  const converted = { status: result.status, bytes: result.bytes, report: result.report, stderr: result.stderr, name: plgName };
  if (result.status !== 0 || result.bytes === null) {
    return { converted };
  }
  return { ...(await check(result.bytes.slice(), plgName, onProgress)), converted };
}

// The PLG `source` ({ file }, { text } or { bytes }) converted to `to` as
// `tolvaran-convert --force STEM.plg STEM.TO` converts it: the objects that
// read whole, the others left out (the page says which).
async function exportFile(source, stem, to) {
  return convert(await bytesOf(source), { input: `${stem}.plg`, output: `${stem}.${to}`, options: { from: 'plg', to, force: true } });
}

const inWorker = typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope;
if (inWorker) {
  self.onmessage = async (event) => {
    const { id, args, open: opened, convert: asked } = event.data;
    try {
      const progress = (offset, total) => self.postMessage({ id, progress: { offset, total } });
      let result;
      if (asked) {
        result = await exportFile(asked.source, asked.stem, asked.to);
      } else {
        result = opened ? await open(opened, progress) : await run(args);
      }
      const buffers = result.shown ? buffersOf(result.shown) : [];
      for (const bytes of [result.file, result.bytes, result.converted?.bytes, ...Object.values(result.files ?? {})]) {
        if (bytes) {
          buffers.push(bytes.buffer);
        }
      }
      self.postMessage({ id, ...result }, buffers);
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
} else {
  self.tolvaranRun = run;
  self.tolvaranOpen = open;
  self.tolvaranConvert = (what) => exportFile(what.source, what.stem, what.to);
}
