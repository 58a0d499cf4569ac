// A file whose first column name is one long word (a header of a whole line)
// loaded, drawn, trained on and shown in the code tab, in the shipped window
// and in Chromium. The page's drawing of the name should grow with its
// length, not with its square: the figures set beside those of an ordinary
// name show what the name costs.
//
//   node bench/long-names.mjs [--lengths 5000,20000,100000]
//
// Needs the built executable and the page driver (make build).
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { runInShippedPage } from './window.mjs';

const args = process.argv.slice(2);
const lengths = (args.includes('--lengths') ? args[args.indexOf('--lengths') + 1] : '5000,20000,100000')
  .split(',').map(Number);

// Runs in the page: the file is made there and handed to the page's loader as
// the file input does. Each step ends when the page has been laid out and two
// frames drawn.
const body = (n) => `
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const drawn = async () => {
  document.body.getBoundingClientRect();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
};
const name = 'm'.repeat(${n});
const lines = [name + ',sirina,boja,klasa'];
for (let i = 0; i < 200; i++) lines.push((i % 17) + ',' + (i % 5) * 1.5 + ',' + ['crvena', 'plava', 'zuta'][i % 3] + ',' + (i % 17 > 8 ? 'da' : 'ne'));
const file = new File([lines.join('\\n') + '\\n'], 'dugo_ime.csv', { type: 'text/csv' });
await drawn();
const t0 = performance.now();
loadCustomFile(file);
while (!S.custom) await pause(1);
const t1 = performance.now();
await drawn();
const t2 = performance.now();
$('selectAllModels').click();
$('train').click();
while (trainRunning || !S.trained) await pause(5);
const t3 = performance.now();
await drawn();
const t4 = performance.now();
const learners = S.results.reduce((sum, r) => sum + r.runtimeMs, 0);
document.querySelector('.tabs button[data-tab="code"]').click();
await drawn();
const t5 = performance.now();
// Texts that show the whole name: leaves, and SVG texts made of runs.
const shown = [...document.querySelectorAll('#lab *')]
  .filter((e) => (e.children.length === 0 || e.tagName === 'text') && e.textContent.trim() === name).length;
return { loadScript: t1 - t0, loadDraw: t2 - t1, train: t3 - t2, learners, trainDraw: t4 - t3, code: t5 - t4, shown };`;

function line(where, n, v) {
  const f = (ms) => ms.toFixed(0).padStart(6) + ' ms';
  console.log(`${where.padEnd(16)} ${String(n).padStart(7)} chars: load ${f(v.loadScript + v.loadDraw)} (script and frames `
    + `${f(v.loadScript)}, drawing ${f(v.loadDraw)}); training ${f(v.train + v.trainDraw)} (learners ${f(v.learners)}, `
    + `drawing ${f(v.trainDraw)}); code tab ${f(v.code)}; elements showing the name: ${v.shown}`);
}

const all = [8, ...lengths];
console.log('A long first column name: the file loaded and drawn, every model trained, the code tab shown.');
for (const n of all) line('shipped window', n, await runInShippedPage(body(n), { timeoutMs: 30 * 60000 }));

const profile = mkdtempSync(join(tmpdir(), 'virelka-chromium-'));
try {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1440, height: 900 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  const url = pathToFileURL(new URL('../build/index.html', import.meta.url).pathname).href;
  for (const n of all) {
    const page = await context.newPage();
    await page.goto(url);
    line('Chromium', n, await page.evaluate(`(async () => {${body(n)}})()`));
    await page.close();
  }
  await context.close();
} finally {
  rmSync(profile, { recursive: true, force: true });
}
