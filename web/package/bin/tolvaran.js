#!/usr/bin/env node
// The tolvaran command under Node: the tool compiled to WebAssembly, on the
// real file system relative to the working directory, with the same
// standard output, standard error and exit status as the native tool.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const createTolvaran = require('../dist/tolvaran-node.cjs');

// The module is given its bytes: left to itself it would fetch them, which
// Node's fetch cannot do for a file path.
const wasmBinary = readFileSync(new URL('../dist/tolvaran-node.wasm', import.meta.url));
createTolvaran({ wasmBinary, arguments: process.argv.slice(2), thisProgram: 'tolvaran' });
