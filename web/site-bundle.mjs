// How the site's scripts are bundled (build-site.mjs), for whatever else
// bundles a script as the page does: its page worker's modules, the
// package's checker among them, in the tests. esbuild's options:
// plain (not module) scripts for the page's browsers, minified, with the
// package's own modules under the name 'tolvaran-package'.
export function siteBundleOptions(packageFolder) {
  return {
    bundle: true,
    format: 'iife',
    target: ['chrome100', 'firefox100', 'safari15'],
    minify: true,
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
