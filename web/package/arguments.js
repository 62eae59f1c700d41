// What a command line can carry, held to before any run: the WebAssembly
// runtime copies every argument onto the module's stack, which is only a
// few MiB, so nothing larger may reach it. Shared by the API and the
// command; it needs nothing but the language.

// Linux's own limits: one argument at most 131,072 bytes with its
// terminating NUL (MAX_ARG_STRLEN), all of them together at most 2 MiB
// (the usual quarter of an 8 MiB stack), each counted with its NUL.
export const argumentLimits = Object.freeze({ one: 131072, all: 2 * 1024 * 1024 });

const encoder = new TextEncoder();
// A leading U+FEFF is a character of the text, not a mark to drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

function kindOf(value) {
  if (value === null || value === undefined) {
    return String(value);
  }
  if (Array.isArray(value)) {
    return 'an array';
  }
  return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
}

// The arguments as the tool will get them, or a TypeError or RangeError
// naming the argument (`nameOf(i)`) and the rule. A lone surrogate, which
// no UTF-8 text can hold, becomes U+FFFD, as TextEncoder encodes it.
export function checkArguments(args, nameOf = (i) => `args[${i}]`) {
  if (!Array.isArray(args)) {
    throw new TypeError(`args must be an array of strings, not ${kindOf(args)}`);
  }
  let total = 0;
  return args.map((arg, i) => {
    if (typeof arg !== 'string') {
      throw new TypeError(`${nameOf(i)} must be a string, not ${kindOf(arg)}`);
    }
    if (arg.includes('\0')) {
      throw new TypeError(`${nameOf(i)} holds U+0000, which no command line can carry`);
    }
    const bytes = encoder.encode(arg);
    if (bytes.length + 1 > argumentLimits.one) {
      throw new RangeError(
        `${nameOf(i)} is ${bytes.length} bytes in UTF-8; a command line carries at most ` +
          `${argumentLimits.one - 1} bytes in one argument`,
      );
    }
    total += bytes.length + 1;
    if (total > argumentLimits.all) {
      throw new RangeError(
        `the arguments up to ${nameOf(i)} are ${total} bytes in UTF-8 with their ends; ` +
          `a command line carries at most ${argumentLimits.all} bytes in all`,
      );
    }
    return decoder.decode(bytes);
  });
}
