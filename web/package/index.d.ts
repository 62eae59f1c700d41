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
  /** The module's bytes, for a bundler that does not copy dist/tolvaran-module.wasm. */
  wasmBinary?: BufferSource;
  /** An already compiled module (from compile()). */
  wasmModule?: WebAssembly.Module;
}

/**
 * Runs the tool with the words after the command name, as the command line
 * would pass them, in an empty in-memory folder: no file system is touched.
 */
export function run(args: readonly string[], options?: RunOptions): Promise<RunResult>;

/** The compiled WebAssembly module, made once and shared by the runs. */
export function compile(options?: Pick<RunOptions, 'wasmBinary'>): Promise<WebAssembly.Module>;

/** The package's version. */
export const version: string;
