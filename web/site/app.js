// The page: the form's six fields are the tool's six arguments, given to
// the tool's own main in a worker; what it prints, its status and the file
// it writes are shown as they are. Every text the tool or the address
// supplies is put on the page as text, never as markup.
import { readPlg } from './plg.js';
import { ObjectView } from './view.js';

const fields = ['filename', 'objname', 'radius', 'lng', 'lat', 'color'];
const meanings = {
  0: 'the object was written, or the usage text was shown',
  1: 'the output file could not be created, written or closed',
  2: 'the arguments give no consistent object; nothing was written',
  3: 'lat or lng is 0: there is no object, and nothing was written to the file',
};

const $ = (id) => document.getElementById(id);
const form = $('arguments');
const status = $('status');
let view = null;
let downloadUrl = null;

// The tool, in a worker where one can start; in the page itself where not
// (a page opened from a file), by loading the same script.
function startRunner() {
  let worker = null;
  try {
    worker = new Worker('worker.js');
  } catch {
    worker = null;
  }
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

const runTool = startRunner();

function argumentsOfForm() {
  return fields.map((name) => form.elements[name].value);
}

function setText(id, text) {
  $(id).textContent = text;
}

function removeDownload() {
  $('download')?.remove();
  if (downloadUrl) {
    URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
  }
}

function showFile(filename, file) {
  const link = document.createElement('a');
  link.id = 'download';
  downloadUrl = URL.createObjectURL(new Blob([file], { type: 'application/octet-stream' }));
  link.href = downloadUrl;
  link.download = filename;
  link.textContent = `Download ${filename}`;
  $('file-line').prepend(link);

  const text = new TextDecoder('utf-8').decode(file.subarray(0, 4096));
  const lines = text.split('\r\n').slice(0, 14);
  setText('head', `${lines.join('\n')}\n…`);
  $('head-box').hidden = false;

  const object = readPlg(file);
  setText(
    'counts',
    `${object.vertexCount} vertices, ${object.polygonCount} polygons, ${file.length} bytes`,
  );
  showObject(object);
}

// The 3D view, where the browser can draw one (WebGL). Without it, or if it
// fails, the page says so there; the run's results and the download stand.
function showObject(object) {
  try {
    view ??= new ObjectView($('view'));
    view.setOptions(viewOptions());
    view.show(object);
    $('view-problem').hidden = true;
  } catch (error) {
    setText('view-problem', `This browser cannot draw the object here: ${error.message}`);
    $('view-problem').hidden = false;
  }
}

function viewOptions() {
  return { edges: $('wireframe').checked, sides: $('sides').checked, cull: $('cull').checked };
}

function addressOf(args) {
  const query = new URLSearchParams();
  fields.forEach((name, i) => query.set(name, args[i]));
  return `${location.pathname}?${query}`;
}

async function runForm() {
  const args = argumentsOfForm();
  status.setAttribute('aria-busy', 'true');
  $('run').disabled = true;
  try {
    history.replaceState(null, '', addressOf(args));
    const result = await runTool(args);
    if (result.error) {
      throw new Error(result.error);
    }
    removeDownload();
    setText('status', String(result.status));
    setText('meaning', meanings[result.status] ?? '');
    setText('stdout', result.stdout);
    setText('stderr', result.stderr);
    const written = result.status === 0 && result.file !== null && result.file.length > 0;
    if (written) {
      showFile(args[0], result.file);
    } else {
      setText('counts', result.file !== null && result.status === 3 ? 'The file is empty.' : 'No file was written.');
      setText('head', '');
      $('head-box').hidden = true;
      view?.clear();
    }
  } catch (error) {
    removeDownload();
    setText('status', '');
    setText('meaning', `The page could not run the tool: ${error.message}`);
  } finally {
    status.setAttribute('aria-busy', 'false');
    $('run').disabled = false;
    // How many runs have finished, for whoever waits on the page.
    const result = $('result');
    result.dataset.runs = String(Number(result.dataset.runs ?? 0) + 1);
  }
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  runForm();
});
for (const id of ['wireframe', 'sides', 'cull']) {
  $(id).addEventListener('change', () => {
    $('legend').hidden = !$('sides').checked;
    try {
      view?.setOptions(viewOptions());
    } catch {
      // the view's problem is already shown
    }
  });
}

// An address with arguments fills the form; the page then runs it, as it
// runs the usage example when the address has none.
const query = new URLSearchParams(location.search);
for (const name of fields) {
  if (query.has(name)) {
    form.elements[name].value = query.get(name);
  }
}
runForm();
