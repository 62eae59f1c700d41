// How the site's scripts are bundled (build-site.mjs), for whatever else
// bundles a script as the page does: its page worker's modules, the
// package's checker among them, in the tests. esbuild's options:
// plain (not module) scripts for the page's browsers, minified, with the
// package's own modules under the name 'tolvaran-package', and each
// WebAssembly module inside the script as bytes (wasmAsText).
import { readFile } from 'node:fs/promises';

// A module's bytes as a string of one character per byte, made back into
// bytes when the script runs. Base64 (esbuild's binary loader) grows a module
// by a third even gzipped; this string, written as UTF-8, gzips to about
// the module's own gzipped size, and the site holds three modules.
const wasmAsText = {
  name: 'wasm-as-text',
  setup(build) {
    build.onLoad({ filter: /\.wasm$/ }, async ({ path }) => {
      const text = (await readFile(path)).toString('latin1');
      return {
        contents: `const text = ${JSON.stringify(text)};
const bytes = new Uint8Array(text.length);
for (let i = 0; i < text.length; i++) {
  bytes[i] = text.charCodeAt(i);
}
export default bytes;
`,
        loader: 'js',
      };
    });
  },
};

export function siteBundleOptions(packageFolder) {
  return {
    bundle: true,
    format: 'iife',
    target: ['chrome100', 'firefox100', 'safari15'],
    minify: true,
    // The modules' strings as they are, not escaped to ASCII six bytes a
    // character (wasmAsText).
    charset: 'utf8',
    plugins: [wasmAsText],
    legalComments: 'eof',
    logLevel: 'warning',
    // The module's loader asks where it was loaded from only to find its
    // WebAssembly, which it is given instead: the script's own address will do.
    define: { 'import.meta.url': 'self.location.href' },
    // The package's own modules: the page holds its arguments to the package's
    // rules, and the worker runs its modules (the tool's and the checker's).
    alias: { 'tolvaran-package': packageFolder },
  };
}
