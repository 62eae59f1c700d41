// PLG files the user opens: chosen with the file picker, dropped onto the
// page or pasted as text. Each is read and checked by the checker's own
// module in the page's worker (nothing leaves the machine); a file of
// another format (OBJ, STL, PLY, glTF, GLB) is converted to PLG there first
// by the converter's module, with the options of the page's small form,
// and offered as PLG with the converter's report. Each is kept in a
// list to switch between; the one chosen shows its verdict, the checker's
// summary and its findings grouped by code, in the checker's words (always
// as text, never as markup, and each name and message isolated from the
// page's direction: words.js). Choosing a finding shows its line and column
// and highlights its polygon or vertex in the view.
//
// `page` gives what this needs of the rest of the page: runner (worker.js's
// open), show(entry, note) to put a file's objects in the view, shown() the
// file in the view, mark(place) to highlight one, and fill(args) to put a
// command's arguments in the form.
import { convertOptionTable } from 'tolvaran-package/convert-options.js';
import { formatOfName, formatOfText, openedFormats } from './formats.js';
import { isolated, putWords } from './words.js';

const $ = (id) => document.getElementById(id);
// The most objects left out that the report names; the rest are counted.
const leftOutNamed = 10;
// The converter's options the form offers, by their names in its option
// table (convert-options.js, which gives each its option and type), with
// the page's words for each.
const offeredOptions = [
  ['fit', 'the largest extent becomes N'],
  ['scale', 'multiply every coordinate by S'],
  ['decimals', 'write coordinates with up to D decimals (0 to 9), not whole numbers'],
  ['surface', 'paint every polygon without a PLG value with this value (such as 0x10C0)'],
];
const optionId = (name) => `convert-${name}`;

// The form's fields for the offered options, each labelled with its option.
function addConvertFields() {
  const box = $('convert-fields');
  for (const [name, words] of offeredOptions) {
    const [, option] = convertOptionTable.find(([each]) => each === name);
    const field = document.createElement('div');
    field.className = 'field';
    const label = document.createElement('label');
    label.htmlFor = optionId(name);
    const code = document.createElement('code');
    code.textContent = option;
    label.append(code, `: ${words}`);
    const input = document.createElement('input');
    input.id = optionId(name);
    input.type = 'text';
    input.inputMode = 'decimal';
    input.autocomplete = 'off';
    input.spellcheck = false;
    field.append(label, input);
    box.append(field);
  }
}

// The form's options as convert() takes them ({ fit: 2 }), or an Error
// naming the option whose field holds no number.
function convertOptions() {
  const options = {};
  for (const [name] of offeredOptions) {
    const [, option, type] = convertOptionTable.find(([each]) => each === name);
    const text = $(optionId(name)).value.trim();
    if (text === '') {
      continue;
    }
    const value = type === 'number' ? Number(text) : text;
    if (type === 'number' && (!Number.isFinite(value) || /^0[bo]/i.test(text))) {
      throw new Error(`${option} needs a number, not '${text}'`);
    }
    options[name] = value;
  }
  return options;
}

// The format names as the page says them.
const formatWords = { obj: 'OBJ', stl: 'STL', ply: 'PLY', gltf: 'glTF', glb: 'GLB' };

// `message` with each `name` in it isolated, as parts for putWords.
function withName(message, name) {
  const parts = [];
  message.split(name).forEach((part, i) => {
    if (i > 0) {
      parts.push(isolated(name));
    }
    parts.push(part);
  });
  return parts;
}

export function startOpening(page) {
  const opened = [];
  let chosen = null; // the file whose report is shown
  let pasted = 0;
  // Files wait their turn: the checker reads one at a time.
  let queue = Promise.resolve();

  let convertedUrl = null;
  // Reads and checks each of `inputs` ({ file } or { text }, and name) in
  // turn; the first of them is shown once it is read.
  function open(inputs) {
    inputs.forEach((input, i) => {
      queue = queue.then(() => openOne(input, i === 0));
    });
    return queue;
  }

  // Files chosen or dropped together: a .gltf or .obj takes the files of no
  // model format among them as the files beside it (its buffers and images,
  // its MTL), which are then not opened on their own.
  function openFiles(files) {
    const refers = (file) => ['gltf', 'obj'].includes(formatOfName(file.name));
    const isModel = (file) => openedFormats.includes(formatOfName(file.name)) || /\.plg$/i.test(file.name);
    const anyRefers = files.some(refers);
    const beside = anyRefers ? Object.fromEntries(files.filter((file) => !isModel(file)).map((file) => [file.name, file])) : {};
    const chosen = anyRefers ? files.filter(isModel) : files;
    return open(chosen.map((file) => ({ file, name: file.name, from: formatOfName(file.name), beside: refers(file) ? beside : {} })));
  }

  async function openOne(input, show) {
    const progress = $('open-progress');
    const words = $('open-progress-words');
    putWords(words, ['Reading and checking ', isolated(input.name), '…']);
    progress.value = 0;
    $('open-busy').hidden = false;
    const from = input.from ?? 'plg';
    const entry = { key: String(opened.length + 1), name: input.name, from, source: input.file ? { file: input.file } : { text: input.text } };
    try {
      const asked = from === 'plg' ? input : { ...input, options: convertOptions() };
      const result = await page.runner.open(asked, (offset, total) => {
        progress.value = total > 0 ? offset / total : 1;
      });
      if (result.error) {
        throw new Error(result.error);
      }
      if (result.converted) {
        entry.converted = result.converted;
        entry.source = { bytes: result.converted.bytes };
      }
      if (result.report) {
        Object.assign(entry, { report: result.report.files[0], text: result.text, shown: result.shown, utf8: result.utf8 });
      } else {
        entry.shown = null;
      }
    } catch (error) {
      Object.assign(entry, { problem: error.message, shown: null });
    } finally {
      $('open-busy').hidden = true;
    }
    opened.push(entry);
    addToList(entry);
    if (show) {
      await choose(entry);
    }
    // How many files are read, for whoever waits on the page.
    const section = $('opening');
    section.dataset.opened = String(opened.length);
  }

  function addToList(entry) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.file = entry.key;
    button.setAttribute('aria-pressed', 'false');
    putWords(button, [isolated(entry.name), `: ${shortVerdict(entry)}`]);
    button.addEventListener('click', () => choose(entry));
    item.append(button);
    $('opened-files').append(item);
    $('opened-box').hidden = false;
  }

  // Shows `entry`'s report and its objects in the view.
  async function choose(entry) {
    chosen = entry;
    showReport(entry);
    await page.show(entry, viewNote(entry));
  }

  // The verdict in a few words, for the list.
  function shortVerdict(entry) {
    if (entry.problem) {
      return 'not checked';
    }
    if (entry.converted && !entry.report) {
      return 'not converted';
    }
    const { counts, error } = entry.report;
    if (error !== null || counts.error > 0) {
      return 'not readable as PLG';
    }
    return counts.warning > 0 ? 'sound, with warnings' : 'sound';
  }

  // The verdict in a sentence, as parts for putWords: sound, sound with
  // warnings, or not readable as PLG with the checker's first error.
  function verdict(entry) {
    const name = isolated(entry.converted?.name ?? entry.name);
    if (entry.problem) {
      return ['The page could not check ', isolated(entry.name), ': ', isolated(entry.problem)];
    }
    if (entry.converted && !entry.report) {
      const message = entry.converted.stderr.split('\n')[0].replace(/^tolvaran-convert: /, '');
      const words = document.createElement('bdi');
      putWords(words, withName(message, entry.name));
      return [isolated(entry.name), ` could not be converted from ${formatWords[entry.from]} to PLG: `, words];
    }
    const { counts, error, findings, verdict: words } = entry.report;
    if (error !== null) {
      return [name, ' is not readable as PLG: ', isolated(error), '.'];
    }
    if (counts.error > 0) {
      const first = findings.find((finding) => finding.severity === 'error');
      return [name, ` is not readable as PLG (${words}): `, first ? isolated(first.message) : 'see its findings', '.'];
    }
    if (counts.warning > 0) {
      return [name, ` is sound PLG, with ${words.replace(/^ok with /, '')}.`];
    }
    return [name, ' is sound PLG.'];
  }

  // How many of the file's objects the view draws.
  const drawnCount = (entry) => entry.shown?.geometry.count ?? 0;

  // What the view says where the file has nothing it can draw.
  function viewNote(entry) {
    if (drawnCount(entry) > 0) {
      return '';
    }
    return [isolated(entry.name), ' has no object the page can draw: only an object read whole, without errors, is drawn.'];
  }

  // The objects the report has that the view and the exports leave out
  // (those with errors), each named with why, as parts for putWords; none
  // when every object is drawn.
  function leftOut(entry) {
    const drawn = new Set(entry.shown?.geometry.index ?? []);
    const left = entry.report.objects.filter(({ index }) => !drawn.has(index));
    if (left.length === 0) {
      return [];
    }
    const parts = [
      left.length === 1
        ? 'The view and the exports leave out 1 object, as it has errors: '
        : `The view and the exports leave out ${left.length} objects, as they have errors: `,
    ];
    left.slice(0, leftOutNamed).forEach(({ index, name, line }, i) => {
      const first = entry.report.findings.find((finding) => finding.severity === 'error' && finding.object === index);
      parts.push(i === 0 ? '' : '; ', `object ${index + 1} '`, isolated(name), `' (line ${line}): `);
      parts.push(first ? isolated(first.message) : 'it could not be read whole');
    });
    if (left.length > leftOutNamed) {
      parts.push(`; and ${left.length - leftOutNamed} more`);
    }
    parts.push('.');
    return parts;
  }

  // The text report's lines: one per finding, in the findings' order, then
  // the file's own (findings left out, identity, summary and verdict).
  function reportLines(entry) {
    const lines = entry.text.split('\n');
    if (lines.at(-1) === '') {
      lines.pop();
    }
    return lines;
  }

  function showReport(entry) {
    $('file-report').hidden = false;
    $('file-heading').textContent = entry.name;
    putWords($('file-verdict'), verdict(entry));
    $('finding-place').textContent = '';
    const findingsBox = $('findings');
    findingsBox.replaceChildren();
    $('file-identity').hidden = true;
    $('file-left-out').hidden = true;
    showConverted(entry);
    if (entry.problem || !entry.report) {
      $('file-summary').textContent = '';
      return;
    }
    const { findings, codes, identical_to: identity } = entry.report;
    const lines = reportLines(entry);
    $('file-summary').textContent = lines.slice(findings.length).join('\n');
    const left = leftOut(entry);
    putWords($('file-left-out'), left);
    $('file-left-out').hidden = left.length === 0;
    if (identity !== null) {
      // A form holds text: an object name that is not UTF-8 reaches the
      // tool as U+FFFD, and the run writes another file.
      $('identity-words').textContent = entry.utf8
        ? 'It is exactly what the tool writes for those arguments.'
        : 'It is exactly what the tool writes for those arguments, but its object name is not UTF-8: a form holds text, so the page cannot give the tool those bytes, and a run from the form gives U+FFFD in place of each byte it cannot read, and writes another file.';
      $('file-identity').hidden = false;
    }
    // Grouped by code, in the order the codes first come in the report.
    const groups = new Map();
    findings.forEach((finding, i) => {
      let group = groups.get(finding.code);
      if (!group) {
        group = [];
        groups.set(finding.code, group);
      }
      group.push({ finding, line: lines[i] ?? finding.message });
    });
    for (const [code, group] of groups) {
      const section = document.createElement('section');
      section.className = 'finding-group';
      const heading = document.createElement('h4');
      const count = codes[code] ?? group.length;
      heading.textContent = `${code}: ${count} ${count === 1 ? 'finding' : 'findings'}`;
      const list = document.createElement('ul');
      for (const { finding, line } of group) {
        const item = document.createElement('li');
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'finding';
        button.setAttribute('aria-pressed', 'false');
        button.textContent = line;
        button.addEventListener('click', () => chooseFinding(entry, finding, button));
        item.append(button);
        list.append(item);
      }
      section.append(heading, list);
      findingsBox.append(section);
    }
  }

  // A file of another format: the converter's report (its summary lines)
  // and its PLG as a download.
  function showConverted(entry) {
    const box = $('file-converted');
    if (convertedUrl) {
      URL.revokeObjectURL(convertedUrl);
      convertedUrl = null;
    }
    box.hidden = !entry.converted?.report;
    if (box.hidden) {
      return;
    }
    const { name, bytes, report } = entry.converted;
    putWords($('converted-words'), ['Converted from ', formatWords[entry.from], ' to PLG by tolvaran-convert, as ', isolated(name), ' (', `${bytes.length} bytes):`]);
    $('converted-report').textContent = report.trimEnd();
    convertedUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = $('converted-download');
    link.href = convertedUrl;
    link.download = name;
  }

  // A finding chosen: its line and column in words, and its place in the
  // view (its polygon or vertex highlighted and framed, or its object as a
  // whole).
  async function chooseFinding(entry, finding, button) {
    for (const other of document.querySelectorAll('#findings button')) {
      other.setAttribute('aria-pressed', String(other === button));
    }
    if (page.shown() !== entry) {
      await page.show(entry, viewNote(entry));
    }
    const drawn = finding.object === null ? -1 : (entry.shown?.geometry.index.indexOf(finding.object) ?? -1);
    let words = `Line ${finding.line}, column ${finding.column}`;
    const object = drawn >= 0 ? { name: entry.shown.geometry.names[drawn] } : null;
    if (finding.polygon !== null) {
      words += `: polygon ${finding.polygon}`;
    } else if (finding.vertex !== null) {
      words += `: vertex ${finding.vertex}`;
    }
    const parts = [];
    if (object) {
      parts.push(`${words}${finding.polygon !== null || finding.vertex !== null ? ' of' : ':'} object '`, isolated(object.name));
      words = "'";
    }
    let place = null;
    if (drawn >= 0 && finding.polygon !== null) {
      place = { object: drawn, polygon: finding.polygon };
    } else if (drawn >= 0 && finding.vertex !== null) {
      place = { object: drawn, vertex: finding.vertex };
    }
    const marked = await page.mark(place);
    if (marked) {
      words += ', highlighted in the view.';
    } else if (finding.object !== null && drawn < 0) {
      words += '; its object is not drawn, as it could not be read whole.';
    } else {
      words += '.';
    }
    putWords($('finding-place'), [...parts, words]);
    // The view where the eye can follow, if it is out of sight.
    const view = $('view').getBoundingClientRect();
    if (marked && (view.top < 0 || view.bottom > innerHeight)) {
      $('view').scrollIntoView({ block: 'nearest' });
    }
  }

  // The file's command as the form's six arguments: the name it was opened
  // as, the object's name and the four numbers.
  function fillForm() {
    const entry = chosen;
    const numbers = entry.report.identical_to.split(' ').slice(-4);
    page.fill([entry.converted?.name ?? entry.name, entry.report.objects[0].name, ...numbers]);
  }

  addConvertFields();
  $('identity-fill').addEventListener('click', fillForm);
  $('open-files').addEventListener('change', (event) => {
    const files = [...event.target.files];
    event.target.value = '';
    openFiles(files);
  });
  const openText = (text) => {
    pasted++;
    const from = formatOfText(text);
    return open([{ text, name: `pasted ${pasted}.${from}`, from }]);
  };
  $('open-pasted').addEventListener('click', () => {
    const text = $('paste-text').value;
    if (text !== '') {
      $('paste-text').value = '';
      openText(text);
    }
  });
  // Files dropped anywhere on the page, and files or text pasted where no
  // field takes them.
  document.addEventListener('dragover', (event) => {
    if (event.dataTransfer?.types.includes('Files')) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
    }
  });
  document.addEventListener('drop', (event) => {
    const files = [...(event.dataTransfer?.files ?? [])];
    if (files.length > 0) {
      event.preventDefault();
      openFiles(files);
    }
  });
  document.addEventListener('paste', (event) => {
    if (event.target instanceof Element && event.target.closest('input, textarea')) {
      return;
    }
    const files = [...(event.clipboardData?.files ?? [])];
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (files.length > 0) {
      event.preventDefault();
      openFiles(files);
    } else if (text !== '') {
      event.preventDefault();
      openText(text);
    }
  });
}
