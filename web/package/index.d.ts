/** What one run of the tool gives. */
export interface RunResult {
  /** The exit status: 0 written (or the usage text), 1 a file or output failure, 2 refused, 3 a zero lat or lng. */
  status: number;
  /** Standard output exactly as the tool wrote it: the banner or the usage text. */
  stdout: string;
  /** Standard error exactly as the tool wrote it. */
  stderr: string;
  /** The bytes of the file named by args[0] after the run, or null when there is none. */
  file: Uint8Array | null;
}

export interface RunOptions {
  /**
   * The bytes of this package's dist/tolvaran-module.wasm, for a bundler
   * that does not copy that file. Copied once, then compiled and held to
   * the file's SHA-256 (by crypto.subtle, which a browser page has only in
   * a secure context) before anything is instantiated.
   */
  wasmBinary?: BufferSource;
  /** A module that this package's compile() gave; no other is taken. */
  wasmModule?: WebAssembly.Module;
}

/**
 * Runs the tool with the words after the command name, as the command line
 * would pass them, in an empty in-memory folder of an otherwise empty root:
 * no file system is touched, and every file name fails or succeeds as it
 * would for the native tool in such a folder. Runs asked for together take
 * their turns. A lone surrogate reaches the tool as U+FFFD.
 *
 * `args` is read once, entry by entry by index, into a copy that is
 * checked and run: a subclass's own map or iterator is never called, and a
 * proxy or a getter is asked for each entry once.
 *
 * Rejects before any run with a TypeError when `args` is not an array (an
 * array-like object is not), has a hole, has an entry that is not a string
 * or holds U+0000, a RangeError when an argument or all of them pass
 * `argumentLimits`, and a TypeError when `options` is not an object, the
 * SHA-256 of `wasmBinary` is not this package's module's, or `wasmModule`
 * did not come from this package's compile().
 */
export function run(args: readonly string[], options?: RunOptions): Promise<RunResult>;

/**
 * The compiled WebAssembly module, made once and shared by the runs; from
 * `options.wasmBinary` when given (rejected with a TypeError unless their
 * SHA-256 is that of this package's module, which the message gives).
 */
export function compile(options?: Pick<RunOptions, 'wasmBinary'>): Promise<WebAssembly.Module>;

/**
 * What a Linux command line carries, in UTF-8 bytes with one byte for each
 * argument's end: `one` for one argument (131072), `all` for all of them
 * together (2097152). The pointer slots Linux also counts are not: any
 * number of arguments inside these limits runs.
 */
export const argumentLimits: { readonly one: number; readonly all: number };

/** The package's version. */
export const version: string;
