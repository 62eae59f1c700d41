// The page: the form's six fields are the tool's six arguments, given to
// the tool's own main in a worker; what it prints, its status and the file
// it writes are shown as they are, and the object is drawn from the file,
// its surface values listed and its exports offered. PLG files the user
// opens (chosen, dropped or pasted) are checked by the checker's own module
// in the same worker, each with its verdict, summary and findings, and shown
// in the same view.
// Every text the tool or the address supplies is put on the page as text,
// never as markup, and isolated from the page's own direction (words.js).
// The view (three.js, most of the page's bytes) comes in a script of its
// own, view.js, which runs after this one: the tool's
// first run is then on its way in the worker while the browser reads
// three.js.
import { checkArguments } from 'tolvaran-package/arguments.js';
import { DrawingView, canDrawInWorker } from '../lib/drawing.js';
import { exportObjects } from '../lib/exports.js';
import { exportButtonId, exportFormats } from '../lib/formats.js';
import { startOpening } from '../lib/opening.js';
import { startRunner } from '../lib/runner.js';
import { countedUses, surfaceColour, surfaceWords } from '../lib/surface.js';
import { isolated, putWords } from '../lib/words.js';

const fields = ['filename', 'objname', 'radius', 'lng', 'lat', 'color'];
// The view's options, each a checkbox, a key of the address and a setting
// of the view: a new one is a row here and its handling in parts.js.
const options = [
  { key: 'edges', id: 'wireframe', label: "the polygons' edges" },
  { key: 'sides', id: 'sides', label: "which side of each polygon faces you: the side the format's viewers show, or the other" },
  {
    key: 'cull',
    id: 'cull',
    label: "only the sides the format's viewers show (they leave out the others)",
  },
  { key: 'plain', id: 'plain', label: "every polygon in one shaded colour, not its surface value's" },
  {
    key: 'unlit',
    id: 'unlit',
    label: "fixed surfaces unlit, one flat colour each, as the format's viewers draw them",
  },
];
// How an export faces, by the checker's reading of its objects (facing:
// 'outward', 'inward', 'flat' or null where it is not closed; each way
// once, in shown.facings): the exports keep the file's winding, whichever
// way it runs.
const facingWords = {
  outward: 'facing outward, as the file does',
  inward: 'facing inward, as the file does (a viewer that culls shows their backs: the inside)',
};
function facingOf({ facings }) {
  const [way] = facings;
  if (facings.length === 1 && facingWords[way]) {
    return facingWords[way];
  }
  return 'each polygon facing as the file has it';
}
// The most surface values the legend lists; the rest are counted in a last row.
const legendRows = 256;
// The page always gives six arguments, so no usage text: only these.
const meanings = {
  0: 'the object was written',
  1: 'the output file could not be created, written or closed',
  2: 'the arguments give no consistent object; nothing was written',
  3: 'lat or lng is 0: there is no object, and nothing was written to the file',
};
// What the view says when it draws no surface.
const viewNotes = {
  point: 'Every vertex is at one point (radius 0): the object has no surface, only that point.',
  'no-area':
    'Every polygon repeats a vertex (as with lng 1), so none has an area: the object is drawn as its edges.',
  flat: 'Every vertex lies in the plane z = 0 (as with lng 2), so the polygons enclose nothing: the object is drawn as its edges.',
  zero: 'lat or lng is 0: there is no object, and nothing was written to the file.',
  none: 'No file was written, so there is nothing to draw.',
};
// The longest link the page writes, path and query, in bytes: a default
// nginx refuses one of 8,180 bytes or more.
const longestAddress = 8000;

const $ = (id) => document.getElementById(id);
const form = $('arguments');
const status = $('status');
let view = null;
let downloadUrl = null;
let exportUrl = null;
// What the exports take: the file's name, its objects (shown, mesh.js's
// shownOf) and its PLG (source: { bytes }, { file } or { text }), while they
// are shown.
let exportable = null;
let besideUrl = null;

const runner = startRunner();
const runTool = runner.run;

// The address's arguments as it gives them, each until its field is
// edited: a text field drops the line breaks of a value it is set to, and
// the tool must get exactly what the address says.
const addressArguments = new Map();

function argumentsOfForm() {
  return fields.map((name) => addressArguments.get(name) ?? form.elements[name].value);
}

// Why the page will not run the tool with `args` (arguments no command line
// can carry: a U+0000, too many bytes), or null.
function pageRefusal(args) {
  try {
    checkArguments(args, (i) => fields[i]);
    return null;
  } catch (error) {
    return error.message;
  }
}

function setText(id, text) {
  $(id).textContent = text;
}

// The 3D view, made once: drawn in a worker where the browser can
// (drawing.js), else on the page's thread. Where the browser cannot draw
// (no WebGL), the view's box says so and the controls that would do nothing
// are hidden; the results stand. Its costly steps are tasks of their own, so
// that the page answers between them. Its methods are awaited: in a worker
// each is done when the worker answers.
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
async function startView() {
  try {
    await nextTask();
    let made = null;
    if (canDrawInWorker()) {
      // Where the worker cannot draw after all, the page draws on a new
      // canvas in the old one's place.
      made = await DrawingView.start($('view')).catch(() => null);
    }
    if (!made) {
      if (!self.TolvaranObjectView) {
        throw new Error('view.js did not load');
      }
      made = new self.TolvaranObjectView($('view'));
    }
    await made.setOptions(viewOptions());
    await nextTask();
    await made.compileShaders();
    await nextTask();
    await made.resize();
    view = made;
  } catch (error) {
    viewFailed(error);
  }
}

function viewFailed(error) {
  view = null;
  $('viewer').classList.add('no-3d');
  setText('view-detail', error.message);
  $('view-problem').hidden = false;
}

function viewOptions() {
  const chosen = Object.fromEntries(options.map(({ key, id }) => [key, $(id).checked]));
  return { ...chosen, shapeLight: fixedOnly && !chosen.unlit };
}

// The options' checkboxes, in the view's fieldset.
function addOptionBoxes() {
  const box = document.querySelector('#viewer .options');
  for (const { id, label } of options) {
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.id = id;
    const text = document.createElement('label');
    text.append(input, ` ${label}`);
    box.append(text);
  }
}

// What the view draws now, on its canvas's data-drawn, for whoever checks.
function markDrawn() {
  $('view').dataset.drawn = JSON.stringify(view ? view.drawn : { kind: null });
}

// A short text in the view's box, where the eye is when nothing is drawn
// (or an empty text to take it away): a string, or parts for putWords.
function noteInView(text) {
  putWords($('view-note'), text);
  $('view-note').hidden = $('view-note').textContent === '';
}

function removeDownload() {
  $('download')?.remove();
  if (downloadUrl) {
    URL.revokeObjectURL(downloadUrl);
    downloadUrl = null;
  }
}

function forgetExport() {
  for (const url of [exportUrl, besideUrl]) {
    if (url) {
      URL.revokeObjectURL(url);
    }
  }
  exportUrl = null;
  besideUrl = null;
}

// The surface values of the objects shown, one row each: its colour, value
// in hex and decimal (one cell, so that the table fits a phone), kind, hue,
// brightness or shade, and how many polygons have it.
function showSurfaces(shown) {
  const body = $('surfaces').tBodies[0];
  body.replaceChildren();
  // The checker's counts of each object's values, added up in the worker: a
  // large file has hundreds of thousands of polygons, too many to count here.
  const counts = new Map(shown.surfaces.map(({ value, count }) => [value, count]));
  const { uses, rest } = countedUses(counts, legendRows);
  for (const { surface, count } of uses) {
    const words = surfaceWords(surface);
    const row = body.insertRow();
    const value = row.insertCell();
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.setAttribute('aria-hidden', 'true');
    const [r, g, b] = surfaceColour(surface).map((c) => Math.round(c * 255));
    swatch.style.backgroundColor = `rgb(${r}, ${g}, ${b})`;
    const hex = document.createElement('span');
    hex.className = 'hex';
    hex.textContent = words.hex;
    const decimal = document.createElement('span');
    decimal.className = 'decimal';
    decimal.textContent = words.decimal;
    value.append(swatch, hex, ' ', decimal);
    for (const text of [words.kind, words.hue, words.level, String(count)]) {
      row.insertCell().textContent = text;
    }
  }
  if (rest.values > 0) {
    const cell = body.insertRow().insertCell();
    cell.colSpan = 5;
    cell.textContent = `and ${rest.values} more values, on ${rest.polygons} polygons`;
  }
  const total = shown.geometry.surfaces.length;
  setText('surfaces-caption', `The surface values of the ${total} polygons`);
  $('surfaces-box').hidden = false;
}

// The name of the exports of `filename`, without their extension: its last
// part without a .plg extension, or the first object's name when nothing is
// left.
function exportStem(filename, shown) {
  const last = filename.slice(filename.lastIndexOf('/') + 1);
  const stem = last.replace(/\.plg$/i, '');
  return stem || shown.geometry.names[0];
}

// A link the user follows to download `bytes` as `name`, in words.
function downloadLink(name, url) {
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.append('Download ', isolated(name));
  return link;
}

// Writes the objects shown in `format` and hands the file to the browser as
// a download.
async function exportShown(format) {
  const shown = exportable;
  if (!shown) {
    return;
  }
  const buttons = exportFormats.map(({ format: each }) => $(exportButtonId(each)));
  for (const button of buttons) {
    button.disabled = true;
  }
  $('exports').setAttribute('aria-busy', 'true');
  setText('export-note', '');
  try {
    const stem = exportStem(shown.filename, shown.shown);
    const { bytes, beside, report } = await exportObjects(runner.convert, shown.source, stem, format);
    if (exportable !== shown) {
      return; // another run has taken its place meanwhile
    }
    forgetExport();
    const { type } = exportFormats.find((entry) => entry.format === format);
    exportUrl = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = exportUrl;
    link.download = `${stem}.${format}`;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    const words = [isolated(link.download), `: ${bytes.length} bytes, ${facingOf(shown.shown)}.`];
    if (beside) {
      // An OBJ's colours are in its MTL, which it names: a second file, a
      // second download, at the user's word.
      besideUrl = URL.createObjectURL(new Blob([beside.bytes], { type: 'text/plain' }));
      words.push(' Its colours are in ', isolated(beside.name), ', which it names: ', downloadLink(beside.name, besideUrl), '.');
    }
    // What the converter left out or changed (collapsed polygons dropped,
    // its warnings), in its words.
    const changes = report
      .split('\n')
      .filter((line) => /dropped|merged|warning:/.test(line))
      .map((line) => line.replace(/^tolvaran-convert: /, ''));
    if (changes.length > 0) {
      words.push(' tolvaran-convert says: ', isolated(changes.join('; ')), '.');
    }
    putWords($('export-note'), words);
  } catch (error) {
    setText('export-note', `The page could not export the object: ${error.message}`);
  } finally {
    for (const button of buttons) {
      button.disabled = false;
    }
    $('exports').setAttribute('aria-busy', 'false');
  }
}

// The file's part of the results: the link, the first lines, the counts.
function showFile(filename, result) {
  const { file, shown } = result;
  const link = document.createElement('a');
  link.id = 'download';
  downloadUrl = URL.createObjectURL(new Blob([file], { type: 'application/octet-stream' }));
  link.href = downloadUrl;
  link.download = filename;
  link.append('Download ', isolated(filename));
  $('file-line').prepend(link);

  const text = new TextDecoder('utf-8').decode(file.subarray(0, 4096));
  const lines = text.split('\r\n').slice(0, 14);
  setText('head', `${lines.join('\n')}\n…`);
  $('head-box').hidden = false;
  setText('counts', `${shown.geometry.xyz.length / 3} vertices, ${shown.geometry.surfaces.length} polygons, ${file.length} bytes`);
  exportable = { filename, shown, source: { bytes: file } };
  showSurfaces(shown);
  showExports(shown);
}

// The exports offered for the objects of `shown`, saying how their files
// will face.
function showExports(shown) {
  setText('exports-facing', `The ${shown.geometry.count === 1 ? 'object' : 'objects'} for today's 3D tools, not mirrored, ${facingOf(shown)}:`);
  $('exports').hidden = false;
}

// Whether every polygon of `shown` (or null: nothing) has a fixed surface
// value, drawn unlit (shown.fixedOnly, worked out in the worker):
// then the view shows their shape by a light that keeps their hue, unless
// asked to draw them as the format's viewers do. The note under the view
// says which.
let fixedOnly = false;
function showShape(shown) {
  fixedOnly = shown?.fixedOnly ?? false;
  view?.setOptions(viewOptions());
  const unlit = $('unlit').checked;
  setText(
    'shape-note',
    unlit
      ? "Drawn as the format's viewers draw it: every polygon has a fixed surface value, unlit, one flat colour each, so a sphere looks like a disc."
      : "Every polygon here has a fixed surface value, which the format's viewers draw unlit, one flat colour each (a sphere looks like a disc to them): here a light shows the shape without changing any colour's hue.",
  );
  $('shape-note').hidden = !fixedOnly;
}

// The view's part: the object drawn, or a note where it would be.
async function showInView(result) {
  shownFile = null;
  markChosenFile();
  if (result.shown) {
    noteInView(viewNotes[result.shown.kinds[0]] ?? '');
    showShape(result.shown);
    try {
      await view?.show(result.shown);
    } catch (error) {
      viewFailed(error);
    }
    return;
  }
  view?.clear();
  showShape(null);
  const refusal = result.stderr.split('\n')[0];
  noteInView(result.status === 3 ? viewNotes.zero : refusal || viewNotes.none);
}

// An opened file's sound objects in the view, the legend and the exports,
// in place of the run's; `note` is said in the view when none can be drawn.
let shownFile = null;
async function showOpened(entry, note) {
  const { shown } = entry;
  shownFile = entry;
  markChosenFile();
  forgetExport();
  setText('export-note', '');
  exportable = shown && shown.geometry.count > 0 ? { filename: entry.converted?.name ?? entry.name, shown, source: entry.source } : null;
  if (exportable) {
    showSurfaces(shown);
  } else {
    $('surfaces-box').hidden = true;
    $('surfaces').tBodies[0].replaceChildren();
  }
  if (exportable) {
    showExports(shown);
  } else {
    $('exports').hidden = true;
  }
  await viewReady();
  if (shownFile !== entry) {
    return; // another file or run has taken its place meanwhile
  }
  if (exportable) {
    const { kinds } = shown;
    noteInView(kinds.length === 1 ? (viewNotes[kinds[0]] ?? '') : '');
    showShape(shown);
    try {
      await view?.show(shown);
    } catch (error) {
      viewFailed(error);
    }
  } else {
    view?.clear();
    showShape(null);
    noteInView(note);
  }
  markDrawn();
}

// The opened file shown, marked in the list of opened files (none while the
// view shows the tool's run).
function markChosenFile() {
  for (const button of document.querySelectorAll('#opened-files button')) {
    button.setAttribute('aria-pressed', String(shownFile !== null && button.dataset.file === shownFile.key));
  }
}

startOpening({
  runner,
  show: showOpened,
  shown: () => shownFile,
  // Highlights and frames a place of the file shown ({ object, polygon } or
  // { object, vertex }, object being its index among the drawn ones), or
  // with null, takes the highlight away and shows the whole.
  mark: async (place) => {
    let marked = false;
    if (view) {
      if (place) {
        marked = await view.mark(place);
      } else {
        view.unmark();
        view.reset();
      }
    }
    markDrawn();
    return marked;
  },
  // The arguments of a file that is the tool's output, put in the form to be
  // written again.
  fill: (args) => {
    fields.forEach((name, i) => {
      addressArguments.delete(name);
      form.elements[name].value = args[i];
    });
    formChanged();
    $('run').focus();
  },
});

// The address: the six arguments and the options that are on, while that
// link stays within longestAddress; past that only the options, and a line
// says that this run cannot be shared as a link. (Path and query are
// percent-encoded ASCII: their length is their size in bytes.)
function keepInAddress(args) {
  const query = new URLSearchParams();
  fields.forEach((name, i) => query.set(name, args[i]));
  const shown = new URLSearchParams();
  for (const { key, id } of options) {
    if ($(id).checked) {
      query.set(key, '1');
      shown.set(key, '1');
    }
  }
  let address = `${location.pathname}?${query}`;
  const tooLong = address.length > longestAddress;
  if (tooLong) {
    address = shown.size > 0 ? `${location.pathname}?${shown}` : location.pathname;
  }
  $('share-note').hidden = !tooLong;
  history.replaceState(null, '', address);
}

// The outcome in one line beside the form: the status, its meaning and the
// tool's message, on screen where the button was pressed.
function summarize(result) {
  setText('summary-status', `Exit status ${result.status}: ${meanings[result.status] ?? 'a status the tool does not give'}.`);
  setText('summary-message', result.stderr.split('\n')[0]);
  $('summary').hidden = false;
}

// Nothing of the last run left on the page: the results, the file, the
// summary and the view.
function clearResults() {
  removeDownload();
  forgetExport();
  exportable = null;
  $('surfaces-box').hidden = true;
  $('surfaces').tBodies[0].replaceChildren();
  $('exports').hidden = true;
  setText('export-note', '');
  for (const id of ['status', 'meaning', 'stdout', 'stderr', 'counts', 'head', 'summary-status', 'summary-message']) {
    setText(id, '');
  }
  $('head-box').hidden = true;
  $('summary').hidden = true;
  $('shape-note').hidden = true;
  view?.clear();
  noteInView('');
}

// The form no longer holds the last run's arguments: its status line goes,
// and so does the word on address values it no longer holds.
function formChanged() {
  $('summary').hidden = true;
  setText('summary-status', '');
  setText('summary-message', '');
  showAddressNote();
}

// A run the tool never saw: why, in the results, beside the form and in the
// view; `counts` says what became of the file.
function showNotRun(text, counts) {
  setText('meaning', text);
  setText('counts', counts);
  setText('summary-status', text);
  $('summary').hidden = false;
  noteInView(text);
}

let lastArgs = [];

async function runForm({ fromUser }) {
  const args = argumentsOfForm();
  lastArgs = args;
  clearResults();
  status.setAttribute('aria-busy', 'true');
  $('run').disabled = true;
  try {
    keepInAddress(args);
    const refusal = pageRefusal(args);
    if (refusal !== null) {
      showNotRun(`The page did not run the tool: ${refusal}.`, 'No file was written.');
      return;
    }
    const result = await runTool(args);
    if (result.error) {
      throw new Error(result.error);
    }
    if (result.problem) {
      throw new Error(result.problem);
    }
    // The results first; the view (made on the first run) draws after.
    setText('status', String(result.status));
    setText('meaning', meanings[result.status] ?? '');
    setText('stdout', result.stdout);
    setText('stderr', result.stderr);
    summarize(result);
    if (result.shown) {
      showFile(args[0], result);
    } else {
      setText('counts', result.file !== null && result.status === 3 ? 'The file is empty.' : 'No file was written.');
    }
    await viewReady();
    await showInView(result);
  } catch (error) {
    clearResults();
    showNotRun(`The page could not run the tool: ${error.message}`, '');
  } finally {
    status.setAttribute('aria-busy', 'false');
    $('run').disabled = false;
    if (fromUser) {
      $('summary').scrollIntoView({ block: 'nearest' });
    }
    // The view is made whatever the run's end, so that it stands empty
    // after a run that drew nothing.
    await viewReady();
    // How many runs have finished, for whoever waits on the page.
    const result = $('result');
    result.dataset.runs = String(Number(result.dataset.runs ?? 0) + 1);
    runner.prepare();
    markDrawn();
  }
}

// A button for each export format, in formats.js's order.
for (const { format, label } of exportFormats) {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = exportButtonId(format);
  button.textContent = label;
  button.addEventListener('click', () => exportShown(format));
  $('export-buttons').append(button);
}
form.addEventListener('submit', (event) => {
  event.preventDefault();
  runForm({ fromUser: true });
});
addOptionBoxes();
for (const { id } of options) {
  $(id).addEventListener('change', () => {
    $('legend').hidden = !$('sides').checked;
    showShape(exportable?.shown ?? null);
    markDrawn();
    keepInAddress(lastArgs);
  });
}

// The names of the address's values that are not UTF-8 once their
// %-escapes are read (%FF): the page, as any browser, reads each byte it
// cannot as U+FFFD, so the tool does not get what the address says.
function notUtf8(search) {
  const strict = new TextDecoder('utf-8', { fatal: true });
  const names = new Set();
  for (const pair of search.replace(/^\?/, '').split('&')) {
    const [key, value = ''] = pair.split(/=(.*)/s);
    const bytes = [];
    const text = value.replaceAll('+', ' ');
    for (let i = 0; i < text.length; i++) {
      if (text[i] === '%' && /^[0-9a-fA-F]{2}$/.test(text.slice(i + 1, i + 3))) {
        bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
        i += 2;
      } else {
        bytes.push(...new TextEncoder().encode(text[i]));
      }
    }
    try {
      strict.decode(new Uint8Array(bytes));
    } catch {
      names.add(new URLSearchParams(`${key}=`).keys().next().value);
    }
  }
  return names;
}

// Says which of the form's fields hold an address value the page could not
// read as it is (notUtf8), until each is edited.
function showAddressNote() {
  const names = fields.filter((name) => notText.has(name));
  setText(
    'address-note',
    names.length === 0
      ? ''
      : `The address's ${names.join(', ')} ${names.length === 1 ? 'is' : 'are'} not UTF-8 text once its %-escapes are read: the page gives the tool U+FFFD (EF BF BD) in place of each byte it cannot read, not the address's bytes.`,
  );
  $('address-note').hidden = names.length === 0;
}

// An address with arguments fills the form, and its options are set; the
// page then runs it, as it runs the usage example when the address has none.
const query = new URLSearchParams(location.search);
const notText = notUtf8(location.search);
for (const name of fields) {
  if (query.has(name)) {
    addressArguments.set(name, query.get(name));
    form.elements[name].value = query.get(name);
  }
  form.elements[name].addEventListener('input', () => {
    addressArguments.delete(name);
    notText.delete(name);
    formChanged();
  });
}
showAddressNote();
for (const { key, id } of options) {
  $(id).checked = query.get(key) === '1';
}
$('legend').hidden = !$('sides').checked;
// The view is made once view.js has run and the first run's results are
// shown: those come first. app.js runs as a deferred script, while the page
// is already 'interactive', and a run in the page itself (no worker) can be
// over before the large view.js has been read: so it waits for that script
// itself, and takes its failure to load as the view's.
const viewScriptRead = new Promise((resolve) => {
  const script = document.querySelector('script[src="view.js"]');
  if (self.TolvaranObjectView || !script) {
    resolve();
    return;
  }
  script.addEventListener('load', resolve, { once: true });
  script.addEventListener('error', resolve, { once: true });
});
let viewStarting = null;
function viewReady() {
  viewStarting ??= viewScriptRead.then(startView);
  return viewStarting;
}
runForm({ fromUser: false });

// Offline: once opened over http(s), the page and the tool are kept by a
// service worker. (A page opened from a file has none, and needs none.)
if (location.protocol.startsWith('http') && 'serviceWorker' in navigator) {
  // Its script and the release's files are fetched past the HTTP cache, so
  // that a new release reaches a returning visitor whatever max-age the
  // server gives them.
  navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => {
    // the page works as well without it, only not offline
  });
}
