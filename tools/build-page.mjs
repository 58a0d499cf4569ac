// Joins the page sources into one self-contained document:
// the style sheet goes inline into the head, every script of src/index.html
// is concatenated (in document order) into one inline script that stays the
// last element of the body. Writes build/index.html.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const srcDir = join(root, 'src');
const outFile = process.argv[2] ? resolve(process.argv[2]) : join(root, 'build', 'index.html');

const read = (rel) => readFileSync(join(srcDir, rel), 'utf8');
let html = read('index.html');

const linkRe = /<link rel="stylesheet" href="([^"]+)">/g;
html = html.replace(linkRe, (_, href) => `<style>\n${read(href).trimEnd()}\n</style>`);

const scriptRe = /^[ \t]*<script src="([^"]+)"><\/script>\r?\n/gm;
const scripts = [];
let first = -1;
html = html.replace(scriptRe, (m, src, offset) => {
  if (first < 0) first = offset;
  scripts.push(src);
  return '';
});
if (!scripts.length) throw new Error('src/index.html names no script');

const body = scripts
  .map((src) => `// ---- ${src}\n${read(src).trimEnd()}\n`)
  .join('\n')
  // A literal "</script" inside the code would end the inline element early.
  .replace(/<\/script/gi, '<\\/script');
html = html.slice(0, first) + `<script>\n${body}</script>\n` + html.slice(first);

if (!/<script>[\s\S]*<\/script>\s*<\/body>/.test(html)) {
  throw new Error('the joined script must be the last element of the body');
}
mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, html);
console.log(`page: ${outFile.startsWith(root) ? outFile.slice(root.length + 1) : outFile} (${Buffer.byteLength(html)} bytes)`);
