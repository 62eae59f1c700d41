// The command line of either command, as checkArguments takes it: arguments
// larger than a Linux command line carries (a system with other limits can
// pass them to Node) are refused in one line, before the program runs, with
// the status the program gives a command line it cannot take.
import { checkArguments } from '../arguments.js';

export function commandLineArguments(program, refusedStatus) {
  try {
    return checkArguments(process.argv.slice(2), (i) => `argument ${i + 1}`);
  } catch (error) {
    process.stderr.write(`${program}: ${error.message}\n`);
    process.exit(refusedStatus);
  }
}
