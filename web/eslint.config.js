// ESLint for every JavaScript file of web/: the recommended rules, with the
// globals each kind of file runs among.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: 'module' },
    rules: {
      'no-unused-vars': ['error', { args: 'after-used', argsIgnorePattern: '^_' }],
      eqeqeq: 'error',
      'prefer-const': 'error',
      'no-var': 'error',
    },
  },
  // The page and its workers.
  { files: ['site/**'], languageOptions: { globals: { ...globals.browser, ...globals.worker } } },
  // The package runs under Node and in browsers alike.
  { files: ['package/**'], languageOptions: { globals: { ...globals.browser, ...globals.node } } },
  // Build scripts, tests and the benchmark run under Node; page code passed
  // to the browser from them uses the browser's globals.
  {
    files: ['*.mjs', '*.js', 'test/**', 'bench/**'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  // The runtime's code is pasted into emscripten's glue, whose names it uses.
  {
    files: ['runtime/**'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.node,
        FS: 'writable',
        Module: 'readonly',
        ERRNO_CODES: 'readonly',
        NODEFS: 'readonly',
        NODERAWFS: 'readonly',
        SYSCALLS: 'readonly',
        mergeInto: 'readonly',
        LibraryManager: 'readonly',
        descriptorCall: 'readonly',
        callMain: 'writable',
        thisProgram: 'readonly',
        lengthBytesUTF8: 'readonly',
        stringToUTF8: 'readonly',
        _malloc: 'readonly',
        HEAP32: 'readonly',
        HEAPU8: 'readonly',
        exit: 'readonly',
        handleException: 'readonly',
      },
    },
  },
];
