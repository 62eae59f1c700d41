#!/usr/bin/env node
// The tolvaran command under Node: the tool compiled to WebAssembly, on the
// real file system relative to the working directory, with the same
// standard output, standard error and exit status as the native tool.
import { createRequire } from 'node:module';
import { commandLineArguments, ownModule } from './command-line.js';

const require = createRequire(import.meta.url);

// The command takes what the native tool could be given, no more.
const args = commandLineArguments('tolvaran', 1);

const createTolvaran = require('../dist/tolvaran-node.cjs');
// The module is given its bytes, held to their digest (written in when the
// package is made): left to itself it would fetch them, which Node's fetch
// cannot do for a file path.
const wasmBinary = ownModule('tolvaran', 'tolvaran-node.wasm', '@NODE_SHA256@', 1);
createTolvaran({ wasmBinary, arguments: args, thisProgram: 'tolvaran' });
