#!/usr/bin/env node
// The tolvaran command under Node: the tool compiled to WebAssembly, on the
// real file system relative to the working directory, with the same
// standard output, standard error and exit status as the native tool.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { checkArguments } from '../arguments.js';

const require = createRequire(import.meta.url);

// Arguments larger than a Linux command line carries (a system with other
// limits can pass them to Node) are refused, in one line, before the tool
// runs: the command takes what the native tool could be given, no more.
let args;
try {
  args = checkArguments(process.argv.slice(2), (i) => `argument ${i + 1}`);
} catch (error) {
  process.stderr.write(`tolvaran: ${error.message}\n`);
  process.exit(1);
}

const createTolvaran = require('../dist/tolvaran-node.cjs');
// The module is given its bytes: left to itself it would fetch them, which
// Node's fetch cannot do for a file path.
const wasmBinary = readFileSync(new URL('../dist/tolvaran-node.wasm', import.meta.url));
createTolvaran({ wasmBinary, arguments: args, thisProgram: 'tolvaran' });
