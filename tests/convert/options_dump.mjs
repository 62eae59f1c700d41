// Prints the npm package's table of convert()'s options
// (web/package/convert-options.js) as options_dump.cpp prints the
// converter's, for check_npm_options.cmake.
const { convertOptionTable } = await import(new URL('../../web/package/convert-options.js', import.meta.url).href);
for (const [name, option, type] of convertOptionTable) {
  process.stdout.write(`${name}\t${option}\t${type}\n`);
}
