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
  /**
   * A module that this package's compile() gave; no other is taken. Given
   * beside `wasmBinary`, the bytes are held to the SHA-256 all the same.
   */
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
 * did not come from this package's compile(); and with an Error when the
 * package's own dist/tolvaran-module.wasm is not the module it was made
 * with (where crypto.subtle can tell: Node, a secure context).
 */
export function run(args: readonly string[], options?: RunOptions): Promise<RunResult>;

/**
 * The compiled WebAssembly module, made once and shared by the runs; from
 * `options.wasmBinary` when given (rejected with a TypeError unless their
 * SHA-256 is that of this package's module, which the message gives), else
 * from the package's own file, held to the same SHA-256 (an Error).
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

/** A count of findings by severity. */
export interface CheckCounts {
  error: number;
  warning: number;
  note: number;
}

/** One finding, as a line of the text report gives it. */
export interface CheckFinding {
  line: number;
  column: number;
  severity: 'error' | 'warning' | 'note';
  /** Its stable code, as in `[not-closed]`. */
  code: string;
  message: string;
  /** How many more findings of its code this grouped line stands for. */
  more: number;
  object: number | null;
  polygon: number | null;
  vertex: number | null;
}

/** One object of the file, as far as it could be read. */
export interface CheckObject {
  index: number;
  name: string;
  /** The line of its object line. */
  line: number;
  vertices: number;
  polygons: number;
  complete: boolean;
  /** null for an object with errors. */
  closed: boolean | null;
  /** The side its viewers show (an open object's too, where its winding
   * says); null for an object with errors or an open one it cannot say. */
  facing: 'outward' | 'inward' | 'flat' | null;
  bounds: { min: [number, number, number]; max: [number, number, number] } | null;
  /** Each surface value used (its 16 bits) and how many polygons use it. */
  surfaces: { value: number; count: number }[];
  /**
   * The tool's command the object was compared with; where it is not
   * identical, the line and column where they first differ.
   */
  tool: { command: string; identical: boolean; line?: number; column?: number } | null;
}

/** The report of one file. */
export interface CheckFileReport {
  /** The name as given; bytes that are not UTF-8 as U+FFFD. */
  file: string;
  /**
   * Only where the text report quotes the name (control bytes, bytes that
   * are not UTF-8, characters that reorder the line): the name quoted as a
   * POSIX shell takes it, which gives back every byte.
   */
  file_quoted?: string;
  objects: CheckObject[];
  findings: CheckFinding[];
  findings_left_out: number;
  counts: CheckCounts;
  codes: Record<string, number>;
  identical_to: string | null;
  error: string | null;
  summary: string | null;
  verdict: string | null;
}

/** The document `tolvaran-check --json` prints. */
export interface CheckReport {
  program: 'tolvaran-check';
  version: string;
  files: CheckFileReport[];
  counts: CheckCounts;
  exit_status: number;
}

/**
 * One sound object's arrays, copied out of the checker's memory.
 * Polygon p's vertex indices are `indices[polygonStarts[p]]` up to
 * `indices[polygonStarts[p + 1]]`.
 */
export interface CheckGeometry {
  /** The object's index in the file, from 0. */
  index: number;
  name: string;
  /** The line of its object line, from 1. */
  line: number;
  /** x, y, z of each vertex in turn. */
  xyz: Float64Array;
  /** One start per polygon into `indices`, and the end: polygons + 1 entries. */
  polygonStarts: Uint32Array;
  indices: Uint16Array;
  /** Each polygon's surface value, its 16 bits. */
  surfaces: Uint16Array;
  /** Each polygon's line in the file, from 1. */
  polygonLines: Float64Array;
}

/** What one check gives. */
export interface CheckResult {
  /** The checker's exit status: 0 no error (warnings allowed), 1 an error. */
  status: number;
  /** The JSON report, parsed. */
  report: CheckReport;
  /** The text report, exactly as `tolvaran-check` prints it. */
  text: string;
  /** With `geometry: true`, each sound object's arrays; else null. */
  geometry: CheckGeometry[] | null;
}

export interface CheckOptions {
  /**
   * The file name the reports use (default 'input.plg'); '-' is standard
   * input, named `<stdin>`. Only a name: nothing is opened.
   */
  name?: string;
  /** Codes of warnings and notes to mute, as --ignore. */
  ignore?: readonly string[];
  /** Codes to make errors, as --error. */
  error?: readonly string[];
  /** The cap on findings printed per file, as --max-findings. */
  maxFindings?: number;
  /** Also give each sound object's arrays (default false). */
  geometry?: boolean;
  /** Told the bytes read so far and the input's length, block by block. */
  onProgress?: (read: number, total: number) => void;
  /**
   * The bytes of this package's dist/tolvaran-check-module.wasm, held to
   * its SHA-256 as run() holds the tool's.
   */
  wasmBinary?: BufferSource;
  /**
   * A module that this package's compileChecker() gave; no other is taken.
   * Given beside `wasmBinary`, the bytes are held to the SHA-256 all the same.
   */
  wasmModule?: WebAssembly.Module;
}

/**
 * Checks `input`, PLG text (a string, read as its UTF-8) or a file's bytes,
 * as `tolvaran-check` checks a file named `options.name` with those
 * bytes, giving both its reports from the one reading. Checks asked for
 * together take their turns. Rejects before any check with a TypeError
 * when `input` is neither, an option is unknown or of the wrong kind, a
 * code is one the checker does not know or an error that cannot be
 * ignored, or the module is not this package's checker; with an Error
 * when the package's own dist/tolvaran-check-module.wasm is not the module
 * it was made with, as for run().
 */
export function check(input: string | ArrayBuffer | ArrayBufferView, options?: CheckOptions): Promise<CheckResult>;

/**
 * The checker's compiled module, made once and shared by the checks; from
 * `options.wasmBinary` when given, held to its SHA-256 as compile() holds
 * the tool's.
 */
export function compileChecker(options?: Pick<CheckOptions, 'wasmBinary'>): Promise<WebAssembly.Module>;
