// What convert() takes, held to its rules before anything runs: the
// options as the words of tolvaran-convert's command line. The rows are
// the converter's option table (src/convert/run_convert.cpp), each as its
// name here, its option and its type; the test
// convert_npm_options_agree_with_the_table holds the two to each other.
import { kindOf } from './arguments.js';

export const convertOptionTable = [
  ['from', '--from', 'string'],
  ['to', '--to', 'string'],
  ['scale', '--scale', 'number'],
  ['fit', '--fit', 'number'],
  ['decimals', '--decimals', 'number'],
  ['surface', '--surface', 'number'],
  ['force', '--force', 'boolean'],
  ['noSplit', '--no-split', 'boolean'],
  ['ascii', '--ascii', 'boolean'],
  ['json', '--json', 'boolean'],
];

// Options of the call itself, not of the converter.
const callOptions = ['wasmBinary', 'wasmModule'];

// The options as { from, to, words, json }: the two formats (each a
// format's name, which the converter judges), the option words before
// INPUT and OUTPUT, and whether the report is the JSON document (the
// default) or the summary's text. A TypeError, naming the option, for a
// missing format, an option convert does not take, or a value of another
// type; the values themselves are the converter's to judge.
export function convertSettings(options, call) {
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${call}: options must be an object`);
  }
  const names = convertOptionTable.map(([name]) => name);
  for (const key of Object.keys(options)) {
    if (!names.includes(key) && !callOptions.includes(key)) {
      throw new TypeError(`${call}: options.${key} is no option of convert (it takes ${[...names, ...callOptions].join(', ')})`);
    }
  }
  const words = [];
  for (const [name, option, type] of convertOptionTable) {
    const value = options[name];
    if (value === undefined || name === 'json') {
      continue;
    }
    if (type === 'boolean') {
      if (typeof value !== 'boolean') {
        throw new TypeError(`${call}: options.${name} must be true or false, not ${kindOf(value)}`);
      }
      if (value) {
        words.push(option);
      }
    } else if (type === 'number') {
      if (typeof value !== 'number' || !Number.isFinite(value)) {
        throw new TypeError(`${call}: options.${name} must be a finite number, not ${kindOf(value)}`);
      }
      words.push(option, String(value));
    } else {
      if (typeof value !== 'string' || value === '') {
        throw new TypeError(`${call}: options.${name} must be a format's name (such as 'obj'), not ${value === '' ? 'an empty string' : kindOf(value)}`);
      }
      words.push(option, value);
    }
  }
  for (const name of ['from', 'to']) {
    if (options[name] === undefined) {
      throw new TypeError(`${call}: options.${name} is needed: the ${name === 'from' ? "input's" : "output's"} format (plg, obj, stl, ply, gltf or glb)`);
    }
  }
  const json = options.json ?? true;
  if (typeof json !== 'boolean') {
    throw new TypeError(`${call}: options.json must be true or false, not ${kindOf(json)}`);
  }
  if (json) {
    words.push('--json');
  }
  return { from: options.from, to: options.to, words, json };
}
