// What check() and the page's checkWithModule() take, held to its rules
// before anything runs: the input as bytes, and the options as the words of
// tolvaran-check's command line. Shared by the API and the page; it needs
// nothing but the language.
import { kindOf } from './arguments.js';

const encoder = new TextEncoder();
// A leading U+FEFF is a character of the name, not a mark to drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// The file name a report uses when none is given.
export const defaultCheckName = 'input.plg';

const optionNames = ['name', 'ignore', 'error', 'maxFindings', 'geometry', 'onProgress'];

// A copy of `input` as bytes: a string as its UTF-8 (a lone surrogate as
// U+FFFD, as TextEncoder writes it), an ArrayBuffer or any view of one as
// its bytes. The copy is taken at once, so that what is checked is what
// was given, whatever the caller does with its buffer while the check
// waits for its turn.
export function inputBytes(input, call) {
  if (typeof input === 'string') {
    return encoder.encode(input);
  }
  if (ArrayBuffer.isView(input)) {
    return new Uint8Array(input.buffer, input.byteOffset, input.byteLength).slice();
  }
  try {
    return new Uint8Array(ArrayBuffer.prototype.slice.call(input, 0));
  } catch {
    throw new TypeError(
      `${call}: input must be a string or bytes (a Uint8Array, an ArrayBuffer or a Buffer), not ${kindOf(input)}`,
    );
  }
}

// An array of strings, read once entry by entry, as checkArguments reads
// the tool's.
function stringsOf(value, what) {
  if (!Array.isArray(value)) {
    throw new TypeError(`${what} must be an array of codes, not ${kindOf(value)}`);
  }
  const length = Reflect.get(value, 'length');
  const strings = [];
  for (let i = 0; i < length; i++) {
    const entry = Reflect.getOwnPropertyDescriptor(value, i);
    const item = entry === undefined ? undefined : 'value' in entry ? entry.value : entry.get && Reflect.apply(entry.get, value, []);
    if (typeof item !== 'string') {
      throw new TypeError(`${what}[${i}] must be a code (a string), not ${entry === undefined ? 'a hole' : kindOf(item)}`);
    }
    strings.push(item);
  }
  return strings;
}

// The options as { name, words, geometry, onProgress }: the file name the
// report uses (as tolvaran-check would be given it), the checker's option
// words (--ignore, --error, --max-findings; a code in both lists is an
// error, as when --error comes last on the command line), whether to copy
// the geometry out, and what to tell of the reading (or null). A
// TypeError, naming the option, for anything else; the codes themselves
// are the checker's to judge. `callersOwn` names the options the caller
// took out before (check()'s module), for the list a refusal gives.
export function checkSettings(options, call, callersOwn = []) {
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${call}: options must be an object`);
  }
  for (const key of Object.keys(options)) {
    if (!optionNames.includes(key)) {
      const taken = [...optionNames, ...callersOwn].join(', ');
      throw new TypeError(`${call}: options.${key} is no option of check (it takes ${taken})`);
    }
  }
  const { name = defaultCheckName, ignore = [], error = [], maxFindings, geometry = false, onProgress = null } = options;
  if (typeof name !== 'string' || name === '') {
    throw new TypeError(`${call}: options.name must be a file name (a string that is not empty), not ${name === '' ? 'an empty string' : kindOf(name)}`);
  }
  if (name.includes('\0')) {
    throw new TypeError(`${call}: options.name holds U+0000, which no file name can`);
  }
  const words = [];
  for (const code of stringsOf(ignore, `${call}: options.ignore`)) {
    words.push('--ignore', code);
  }
  for (const code of stringsOf(error, `${call}: options.error`)) {
    words.push('--error', code);
  }
  if (maxFindings !== undefined) {
    if (!Number.isSafeInteger(maxFindings) || maxFindings < 0) {
      throw new TypeError(`${call}: options.maxFindings must be a whole number of findings (0 or more), not ${typeof maxFindings === 'number' ? maxFindings : kindOf(maxFindings)}`);
    }
    words.push('--max-findings', String(maxFindings));
  }
  if (typeof geometry !== 'boolean') {
    throw new TypeError(`${call}: options.geometry must be true or false, not ${kindOf(geometry)}`);
  }
  if (onProgress !== null && typeof onProgress !== 'function') {
    throw new TypeError(`${call}: options.onProgress must be a function, not ${kindOf(onProgress)}`);
  }
  return { name: decoder.decode(encoder.encode(name)), words, geometry, onProgress };
}
