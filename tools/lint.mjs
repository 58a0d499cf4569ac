// Runs the linters: ESLint over the page and the project's own scripts, and
// clang-format over the C++. Prints each fault with the file it is in and
// exits with 1 when there is any.
//
// The page's scripts share one global scope, so they are linted joined, in
// the order src/index.html loads them, as one script (src/page.js in
// eslint.config.js), together with the inline handlers of src/index.html;
// every message is given back at its own file and line.
import { readFileSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const faults = [];

// The joined page: each part keeps the file and the line it starts at.
const html = readFileSync(join(root, 'src/index.html'), 'utf8');
const parts = [...html.matchAll(/^[ \t]*<script src="([^"]+)"><\/script>$/gm)].map((m) => ({
  file: `src/${m[1]}`, line: 1, shift: 0, text: readFileSync(join(root, 'src', m[1]), 'utf8'),
}));
// An inline handler is the body of a function run with the element as `this`.
const opening = '(function () { ';
for (const m of html.matchAll(/\son[a-z]+="([^"]*)"/g)) {
  const before = html.slice(0, m.index + m[0].indexOf('"') + 1);
  const line = before.split('\n').length;
  const shift = before.length - before.lastIndexOf('\n') - 1 - opening.length;
  parts.push({ file: 'src/index.html', line, shift, text: `${opening}${m[1].replace(/&quot;/g, '"')} });\n` });
}
let joined = '';
const starts = [];
for (const p of parts) {
  starts.push(joined.split('\n').length);
  joined += p.text.endsWith('\n') ? p.text : `${p.text}\n`;
}
const where = (line) => {
  let k = starts.length - 1;
  while (k > 0 && starts[k] > line) k--;
  return { file: parts[k].file, line: line - starts[k] + parts[k].line, shift: line === starts[k] ? parts[k].shift : 0 };
};

const eslint = new ESLint({ cwd: root });
const report = (file, line, column, m) => faults.push(`${file}:${line}:${column}: ${m.message} (${m.ruleId || 'parse'})`);
for (const r of await eslint.lintText(joined, { filePath: join(root, 'src/page.js') })) {
  for (const m of r.messages) {
    const at = where(m.line || 1);
    report(at.file, at.line, (m.column || 1) + at.shift, m);
  }
}
for (const r of await eslint.lintFiles(['eslint.config.js', 'tools', 'tests', 'bench'])) {
  for (const m of r.messages) report(relative(root, r.filePath), m.line, m.column, m);
}

// The C++: every file git knows under host/, orven/, tools/ and tests/.
const cpp = execFileSync('git', ['ls-files', '--', 'host', 'orven', 'tools', 'tests'], { cwd: root, encoding: 'utf8' })
  .split('\n').filter((f) => /\.(cpp|hpp|h|cc)$/.test(f));
const cf = spawnSync('clang-format', ['--dry-run', '--Werror', ...cpp], { cwd: root, encoding: 'utf8' });
if (cf.error) faults.push(`clang-format could not run: ${cf.error.message}`);
const unformatted = new Map();
for (const m of cf.stderr.matchAll(/^(.+?):(\d+):\d+: error: code should be clang-formatted/gm)) {
  unformatted.set(m[1], (unformatted.get(m[1]) || 0) + 1);
}
for (const [file, n] of unformatted) faults.push(`${relative(root, resolve(root, file))}: not formatted as .clang-format says (${n} places; clang-format -i ${file})`);
if (cf.status !== 0 && !unformatted.size) faults.push(`clang-format failed: ${cf.stderr.trim()}`);

if (faults.length) {
  console.error(faults.join('\n'));
  console.error(`lint: ${faults.length} fault${faults.length === 1 ? '' : 's'}`);
  process.exit(1);
}
console.log(`lint: clean (${parts.length} page parts, ${cpp.length} C++ files)`);
