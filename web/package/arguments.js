// What a command line can carry, held to before any run, so that the API
// and the command take exactly the argument lists a Linux system would pass
// to the native tool. Shared by the API and the command; it needs nothing
// but the language.

// Linux's own limits: one argument at most 131,072 bytes with its
// terminating NUL (MAX_ARG_STRLEN), all of them together at most 2 MiB
// (the usual quarter of an 8 MiB stack), each counted with its NUL. The
// pointer slots Linux also counts are not: the module keeps argv in its
// heap, where any number fits.
export const argumentLimits = Object.freeze({ one: 131072, all: 2 * 1024 * 1024 });

const encoder = new TextEncoder();
// A leading U+FEFF is a character of the text, not a mark to drop.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// What `value` is, for a message: `a number`, `an object`, `null`.
export function kindOf(value) {
  if (value === null || value === undefined) {
    return String(value);
  }
  if (Array.isArray(value)) {
    return 'an array';
  }
  return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
}

// The arguments as the tool will get them, a plain array of strings, or a
// TypeError or RangeError naming the argument (`nameOf(i)`) and the rule.
// Only a real array is taken (a subclass or a proxy of one included). A
// lone surrogate, which no UTF-8 text can hold, becomes U+FFFD, as
// TextEncoder encodes it.
export function checkArguments(args, nameOf = (i) => `args[${i}]`) {
  if (!Array.isArray(args)) {
    throw new TypeError(`args must be an array of strings, not ${kindOf(args)}`);
  }
  // Each entry is read exactly once, by index, with the language's own
  // operations, and checked as it is read: a subclass's map or iterator is
  // never called, and a proxy or a getter that would give another value on
  // a second look gets none, so what is checked is what runs.
  const length = Reflect.get(args, 'length');
  if (!Number.isSafeInteger(length) || length < 0) {
    throw new TypeError(`args must be an array of strings, not one whose length is ${String(length)}`);
  }
  const words = [];
  let total = 0;
  for (let i = 0; i < length; i++) {
    const entry = Reflect.getOwnPropertyDescriptor(args, i);
    if (entry === undefined) {
      throw new TypeError(`${nameOf(i)} must be a string, not a hole`);
    }
    const arg = 'value' in entry ? entry.value : entry.get && Reflect.apply(entry.get, args, []);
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
    words.push(decoder.decode(bytes));
  }
  return words;
}
