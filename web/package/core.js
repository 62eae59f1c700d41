// One run of the tool's WebAssembly module, in a fresh instance whose file
// system is an empty folder in an otherwise empty root. Shared by the
// package's API (index.js) and the page's worker; it needs no file system
// and no Node or browser interface beyond WebAssembly.
import { checkArguments } from './arguments.js';
import createTolvaran from './dist/tolvaran-module.mjs';
import { collectConsole, instantiate, interfaceOf } from './interface.js';

export { interfaceOf };

const encoder = new TextEncoder();
// A leading U+FEFF is a character of the text, not a mark to drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// The imports and exports of the tool's module, written in when the
// package is made: a module with any others is not the tool's.
const toolInterface = '@TOOL_INTERFACE@';

// Throws a TypeError unless `wasmModule` is the tool's compiled module.
export function checkModule(wasmModule, what = 'the module') {
  if (!(wasmModule instanceof WebAssembly.Module)) {
    throw new TypeError(`${what} must be a WebAssembly.Module`);
  }
  if (interfaceOf(wasmModule) !== toolInterface) {
    throw new TypeError(`${what} is not the tolvaran module of this package (other imports or exports)`);
  }
}

// The runtime's errno numbers (WASI's), for the refusals below.
const errno = { EISDIR: 31, ENAMETOOLONG: 37, ENOENT: 44, ENOTDIR: 54 };
const bytesOf = (text) => encoder.encode(text).length;

// What open(2) on Linux refuses that the in-memory file system would take:
// a path of 4096 bytes or more, a name over 255 bytes once the walk reaches
// it, and a last name with a trailing '/' that is not a folder. The folders
// on the way are looked up as Linux walks them, so a missing one is
// reported first. 0 when the in-memory file system decides alone.
function linuxRefusal(FS, path) {
  if (bytesOf(path) >= 4096) {
    return errno.ENAMETOOLONG;
  }
  const names = path.split('/').filter((name) => name !== '');
  const trailingSlash = path.endsWith('/');
  let folder = path.startsWith('/') ? '/' : FS.cwd();
  for (const [i, name] of names.entries()) {
    if (bytesOf(name) > 255) {
      return errno.ENAMETOOLONG;
    }
    let next = folder;
    if (name === '..') {
      next = folder === '/' ? '/' : folder.slice(0, folder.lastIndexOf('/')) || '/';
    } else if (name !== '.') {
      next = folder === '/' ? `/${name}` : `${folder}/${name}`;
    }
    const found = FS.analyzePath(next);
    const isFolder = found.exists && FS.isDir(found.object.mode);
    if (i < names.length - 1) {
      if (!found.exists) {
        return errno.ENOENT;
      }
      if (!isFolder) {
        return errno.ENOTDIR;
      }
    } else if (trailingSlash && !isFolder) {
      return found.exists ? errno.ENOTDIR : errno.EISDIR;
    }
    folder = next;
  }
  return 0;
}

// Everything the runtime puts in its file system (/dev, /tmp, /home, /proc)
// taken out, once the standard streams are open, and /work made the working
// folder: the tool then finds what it would find in an empty folder of an
// otherwise empty root.
function emptyRoot(FS) {
  const remove = (path) => {
    if (FS.isDir(FS.lstat(path).mode)) {
      for (const name of FS.readdir(path)) {
        if (name !== '.' && name !== '..') {
          remove(`${path}/${name}`);
        }
      }
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  };
  // A folder the runtime mounts its own file system on, which cannot be
  // asked what it is; it goes first.
  FS.rmdir('/proc/self/fd');
  for (const name of FS.readdir('/')) {
    if (name !== '.' && name !== '..') {
      remove(`/${name}`);
    }
  }
  FS.mkdir('/work');
  FS.chdir('/work');
  const open = FS.open;
  FS.open = function (path, ...rest) {
    const refusal = typeof path === 'string' ? linuxRefusal(FS, path) : 0;
    if (refusal !== 0) {
      throw new FS.ErrnoError(refusal);
    }
    return open.call(this, path, ...rest);
  };
}

// One run at a time: each holds a whole instance, so runs asked for
// together wait their turn instead of holding many instances at once.
let queue = Promise.resolve();

async function runOnce(wasmModule, words) {
  const stdout = [];
  const stderr = [];
  const instance = await instantiate(createTolvaran, wasmModule, {
    noInitialRun: true,
    preRun: [
      (module) => {
        collectConsole(module, stdout, stderr);
        emptyRoot(module.FS);
      },
    ],
  });
  let status;
  try {
    status = instance.callMain(words);
  } catch (error) {
    // Reached only when the module itself fails (an abort or a trap), never
    // for arguments: argv lies in its heap. Whatever stops the module stops
    // the run, with nothing kept.
    throw new Error(`the tool stopped abnormally: ${error?.message ?? error}`, { cause: error });
  }
  let file = null;
  if (words.length > 0) {
    try {
      file = instance.FS.readFile(words[0]);
    } catch {
      file = null;
    }
  }
  return {
    status,
    stdout: decoder.decode(new Uint8Array(stdout)),
    stderr: decoder.decode(new Uint8Array(stderr)),
    file,
  };
}

// Runs the tool with `args` (the words after the command name) on the
// compiled module. Resolves to { status, stdout, stderr, file }: the exit
// status, the console text exactly as written, and the bytes of the file
// named by args[0] when the run left one (else null). Rejects with a
// TypeError or RangeError for arguments no command line could carry
// (checkArguments) and a TypeError for a module that is not the tool's.
export function runModule(wasmModule, args) {
  return inTurn(() => {
    checkModule(wasmModule);
    return runOnce(wasmModule, checkArguments(args));
  });
}

// runModule for a caller that has checked the module and the arguments
// itself: `words` are what checkArguments gave.
export function runCheckedModule(wasmModule, words) {
  return inTurn(() => runOnce(wasmModule, words));
}

function inTurn(step) {
  const result = queue.then(step);
  queue = result.catch(() => {});
  return result;
}
