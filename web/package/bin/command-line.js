// The command line of either command, as checkArguments takes it: arguments
// larger than a Linux command line carries (a system with other limits can
// pass them to Node) are refused in one line, before the program runs, with
// the status the program gives a command line it cannot take.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { checkArguments } from '../arguments.js';

export function commandLineArguments(program, refusedStatus) {
  try {
    return checkArguments(process.argv.slice(2), (i) => `argument ${i + 1}`);
  } catch (error) {
    process.stderr.write(`${program}: ${error.message}\n`);
    process.exit(refusedStatus);
  }
}

// The bytes of the package's module `name` (in dist/), held to the SHA-256
// the package was made with (`digest`, written in when it is packed): a
// module edited or damaged since would run as if it were the package's,
// printing whatever it says with status 0. Another is refused in one line,
// with the status the program gives a failure to run.
export function ownModule(program, name, digest, failedStatus) {
  const url = new URL(`../dist/${name}`, import.meta.url);
  let bytes;
  try {
    bytes = readFileSync(url);
  } catch (error) {
    process.stderr.write(`${program}: cannot read the package's dist/${name}: ${error.message}\n`);
    process.exit(failedStatus);
  }
  const found = createHash('sha256').update(bytes).digest('hex');
  if (found !== digest) {
    process.stderr.write(
      `${program}: the package's dist/${name} is not its own module: its SHA-256 is ${found}, expected ${digest}; reinstall the package\n`,
    );
    process.exit(failedStatus);
  }
  return bytes;
}
