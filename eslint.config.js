// ESLint settings. The page's scripts (src/js) are not linted one by one:
// they are separate scripts sharing one global scope, so tools/lint.mjs joins
// them in the order src/index.html loads them and lints the result as one
// script, src/page.js. There a name used but defined in no file is undefined,
// and a top-level definition that nothing uses is unused, whichever file it
// is in.
import { readdirSync, readFileSync } from 'node:fs';
import js from '@eslint/js';
import globals from 'globals';

// The page's top-level names, for the scripts that send functions to run in
// the page (browser tests, benchmarks).
const pageDir = new URL('./src/js/', import.meta.url);
const pageNames = {};
for (const f of readdirSync(pageDir).filter((f) => f.endsWith('.js'))) {
  const text = readFileSync(new URL(f, pageDir), 'utf8');
  for (const m of text.matchAll(/^(?:async\s+)?(?:function\*?|const|let|var|class)\s+([\w$]+)/gm)) pageNames[m[1]] = 'writable';
}

const rules = {
  'no-unused-vars': ['error', { caughtErrors: 'none', ignoreRestSiblings: true }],
  'no-empty': ['error', { allowEmptyCatch: true }],
};

export default [
  { ignores: ['build/', 'node_modules/', 'src/js/'] },
  js.configs.recommended,
  {
    files: ['src/page.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
    rules,
  },
  {
    files: ['**/*.mjs', 'eslint.config.js'],
    languageOptions: { sourceType: 'module', globals: globals.node },
    rules,
  },
  {
    files: ['tests/browser/**', 'bench/**'],
    languageOptions: { globals: { ...globals.browser, ...pageNames } },
  },
];
