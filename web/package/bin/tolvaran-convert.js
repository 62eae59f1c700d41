#!/usr/bin/env node
// The tolvaran-convert command under Node: the converter compiled to
// WebAssembly, on the real file system relative to the working directory,
// with the same standard output, standard error, files and exit status as
// the native converter.
import { createRequire } from 'node:module';
import { commandLineArguments, ownModule } from './command-line.js';

const require = createRequire(import.meta.url);

// A command line the converter could not be given is a wrong one (status 2).
const args = commandLineArguments('tolvaran-convert', 2);

const createConverter = require('../dist/tolvaran-convert-node.cjs');
// The module is given its bytes, held to their digest (written in when the
// package is made), as the tool's are.
const wasmBinary = ownModule('tolvaran-convert', 'tolvaran-convert-node.wasm', '@CONVERT_NODE_SHA256@', 3);
createConverter({ wasmBinary, arguments: args, thisProgram: 'tolvaran-convert' });
