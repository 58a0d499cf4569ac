// A whole training run as a user makes it in the shipped window: a generated
// file (8 measurements of one spread, 4 categories, a class and a value) is
// chosen through the page's file input, every model is selected and the
// train button pressed, first for the class and then for the value. A timer
// that asks to run every 10 ms stands for the user: the longest wait between
// its turns shows how long the page stayed busy at a stretch, which is at
// most one learner when the run yields between learners.
//
//   node bench/window-run.mjs [--rows 10000,50000]
//
// Needs the built executable and the page driver (make build).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeTable, SIMILAR, CATEGORIES } from './learners-data.mjs';
import { runInShippedPage } from './window.mjs';

const args = process.argv.slice(2);
const sizes = (args.includes('--rows') ? args[args.indexOf('--rows') + 1] : '10000,50000').split(',').map(Number);

function writeFile(dir, n) {
  const cols = [...SIMILAR, ...Object.keys(CATEGORIES), 'vrednost', 'klasa'];
  const lines = [cols.join(',')];
  for (const row of makeTable(n, 7, 'similar')) lines.push(cols.map((c) => row[c]).join(','));
  const file = join(dir, `merenja-${n}.csv`);
  writeFileSync(file, lines.join('\n') + '\n');
  return file;
}

// Runs in the page.
const BODY = `
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const change = (id, value) => { $(id).value = value; $(id).dispatchEvent(new Event('change', { bubbles: true })); };
const t0 = performance.now();
$('datasetFile').click();
while (!S.custom) await pause(20);
const loadMs = performance.now() - t0;
const runs = [];
for (const [target, type] of [['klasa', 'classification'], ['vrednost', 'regression']]) {
  change('target', target);
  change('ptype', type);
  // The measurements and the categories are the inputs: not the other target.
  S.featureCols = S.custom.cols.filter((c) => c !== 'klasa' && c !== 'vrednost');
  $('selectAllModels').click();
  // Every model the problem type offers, also where the button's handler
  // does not select them.
  S.selectedModels = validModelsForType();
  const turns = [];
  const probe = setInterval(() => turns.push(performance.now()), 10);
  await pause(50);
  const start = performance.now();
  $('train').click();
  while (trainRunning || !S.trained) await pause(5);
  const end = performance.now();
  // The timer's first turn after the run closes the wait for the last learner.
  for (const seen = turns.length; turns.length === seen;) await pause(1);
  clearInterval(probe);
  let longestWait = 0;
  for (let i = 1; i < turns.length; i++) longestWait = Math.max(longestWait, turns[i] - turns[i - 1]);
  const during = turns.filter((t) => t > start && t < end).length;
  runs.push({ type, rows: S.custom.totalRows, wallMs: end - start, longestWait, turnsDuring: during,
    models: S.results.map((r) => ({ id: r.modelId, ms: r.runtimeMs, test: r.test })) });
}
return { loadMs, runs };`;

const dir = mkdtempSync(join(tmpdir(), 'virelka-run-'));
try {
  console.log('Training runs in the shipped window on a file loaded through the file input (all models selected).');
  for (const n of sizes) {
    const value = await runInShippedPage(BODY, { files: [writeFile(dir, n)], timeoutMs: 20 * 60000 });
    console.log(`\n${n} rows: file chosen to dataset shown ${value.loadMs.toFixed(0)} ms`);
    for (const run of value.runs) {
      const longestModel = Math.max(...run.models.map((m) => m.ms));
      console.log(`  ${run.type}: run ${run.wallMs.toFixed(0)} ms; the 10 ms timer ran ${run.turnsDuring} times during it, `
        + `longest wait ${run.longestWait.toFixed(0)} ms (longest learner ${longestModel.toFixed(0)} ms)`);
      console.log('    ' + run.models.map((m) => `${m.id} ${m.ms.toFixed(0)} ms (${m.test.toFixed(3)})`).join(', '));
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
