// Times every learner of the page, fit plus prediction of the training and
// the test rows, on the generated tables of both shapes (bench/learners-data.mjs:
// 12 columns, 22 once encoded, 80/20 split) at 1,000, 10,000 and 50,000 rows,
// in four engines in one run:
// - webkit: the shipped executable's page (WebKitGTK's JavaScriptCore), run
//   through the page driver on a virtual display;
// - chromium: build/index.html in Debian's Chromium (V8);
// - node: the learning engine's sources in Node's own global scope (a page
//   in jsdom runs its script behind the window's property interceptors,
//   which slows every global lookup);
// - sklearn: the nearest scikit-learn models on the same rows.
// Each page generates its tables itself with the same seeded generator.
// A figure is the mean of several runs timed together (the shipped engine's
// clock ticks in whole milliseconds).
//
//   node bench/learners.mjs [--sizes 1000,10000,50000] [--shapes mixed,similar]
//                           [--engines webkit,chromium,node,sklearn]
//
// Needs the built executable, the page driver and build/index.html (make build).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { runInThisContext } from 'node:vm';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { GENERATOR, makeTable, prepareTable } from './learners-data.mjs';

const args = process.argv.slice(2);
const listArg = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1].split(',') : fallback);
const sizes = listArg('--sizes', ['1000', '10000', '50000']).map(Number);
const shapes = listArg('--shapes', ['mixed', 'similar']);
const engines = listArg('--engines', ['webkit', 'chromium', 'node', 'sklearn']);

const MODELS = {
  classification: [['dt', 'trainDT'], ['rf', 'trainRF'], ['knn', 'trainKNN'], ['nb', 'trainNB'], ['logistic', 'trainLogistic'], ['svc', 'trainLinearSVC']],
  regression: [['dt', 'trainDT'], ['rf', 'trainRF'], ['knn', 'trainKNN'], ['linear', 'trainLinearRegression'], ['svr', 'trainLinearSVR']],
};
const runsFor = (n) => (n <= 1000 ? 10 : n <= 10000 ? 2 : 1);

// Runs in the page: for every size and shape, generates the table, then fits
// each learner and predicts both row sets `runsFor(n)` times in a row; gives
// per "size/shape/type/model" the mean milliseconds and the test score.
function benchInPage(gen, sizes, shapes, models, runs) {
  const out = {};
  for (const n of sizes) {
    for (const shape of shapes) {
      const prepared = gen.prepareTable(gen.makeTable(n, 7, shape));
      for (const type of Object.keys(models)) {
        const data = prepared[type];
        for (const [id, trainName] of models[type]) {
          const r = runs[n];
          let predTest;
          const t0 = performance.now();
          for (let k = 0; k < r; k++) {
            const model = globalThis[trainName](data);
            model.predict(data.Xtrain);
            predTest = model.predict(data.Xtest);
          }
          const ms = (performance.now() - t0) / r;
          const y = data.yTest;
          let score;
          if (type === 'classification') {
            let right = 0;
            for (let i = 0; i < y.length; i++) if (predTest[i] === y[i]) right++;
            score = right / y.length;
          } else {
            let mean = 0;
            for (let i = 0; i < y.length; i++) mean += y[i];
            mean /= y.length;
            let sse = 0, sst = 0;
            for (let i = 0; i < y.length; i++) { sse += (y[i] - predTest[i]) ** 2; sst += (y[i] - mean) ** 2; }
            score = 1 - sse / sst;
          }
          out[`${n}/${shape}/${type}/${id}`] = { ms, score };
        }
      }
    }
  }
  return out;
}

const runs = Object.fromEntries(sizes.map((n) => [n, runsFor(n)]));
const call = `benchInPage(${GENERATOR}, ${JSON.stringify(sizes)}, ${JSON.stringify(shapes)}, ${JSON.stringify(MODELS)}, ${JSON.stringify(runs)})`;

// The generator, the state, the preparation helpers, the hyper-parameters and
// the learners, with the seed field standing at its initial 42.
const ENGINE = ['datasets', 'state', 'preparation', 'hyperparams', 'trees', 'neighbours-bayes', 'linear'];

function runNode() {
  const src = ENGINE.map((f) => readFileSync(new URL(`../src/js/${f}.js`, import.meta.url), 'utf8')).join('\n');
  runInThisContext(`${src}\n$ = (id) => (id === 'seed' ? { value: '42' } : null);\nvar benchInPage = ${benchInPage.toString()};`);
  return runInThisContext(call);
}

async function runChromium() {
  const { openBrowser } = await import('../tests/browser/harness.mjs');
  const browser = await openBrowser();
  try {
    await browser.page.evaluate(`var benchInPage = ${benchInPage.toString()};`);
    return await browser.page.evaluate(call);
  } finally {
    await browser.close();
  }
}

async function runWebKit() {
  const { runInShippedPage } = await import('./window.mjs');
  return runInShippedPage(`const benchInPage = ${benchInPage.toString()};\nreturn ${call};`, { timeoutMs: 30 * 60000 });
}

function runPython(dir) {
  const out = {};
  const script = fileURLToPath(new URL('./learners_sklearn.py', import.meta.url));
  for (const n of sizes) {
    for (const shape of shapes) {
      const prepared = prepareTable(makeTable(n, 7, shape));
      const c = prepared.classification, r = prepared.regression;
      const lines = [[...c.featureNames.map((_, j) => `x${j}`), 'part', 'klasa', 'vrednost'].join(',')];
      c.Xtrain.forEach((x, i) => lines.push([...x, 'train', c.yTrain[i], r.yTrain[i]].join(',')));
      c.Xtest.forEach((x, i) => lines.push([...x, 'test', c.yTest[i], r.yTest[i]].join(',')));
      const file = join(dir, `table-${n}-${shape}.csv`);
      writeFileSync(file, lines.join('\n') + '\n');
      const res = JSON.parse(execFileSync('/usr/bin/python3', [script, file, String(runsFor(n))], { encoding: 'utf8', maxBuffer: 1 << 26 }));
      for (const [key, v] of Object.entries(res)) out[`${n}/${shape}/${key}`] = v;
    }
  }
  return out;
}

const results = {};
for (const engine of engines) {
  const t0 = Date.now();
  if (engine === 'node') results.node = runNode();
  else if (engine === 'chromium') results.chromium = await runChromium();
  else if (engine === 'webkit') results.webkit = await runWebKit();
  else if (engine === 'sklearn') {
    const dir = mkdtempSync(join(tmpdir(), 'virelka-bench-'));
    try { results.sklearn = runPython(dir); } finally { rmSync(dir, { recursive: true, force: true }); }
  }
  console.error(`(${engine}: ${((Date.now() - t0) / 1000).toFixed(0)} s)`);
}

const fmt = (v, w = 9) => (v === undefined ? '—' : v.toFixed(v < 10 ? 1 : 0)).padStart(w);
const ratio = (a, b) => (a === undefined || b === undefined ? '—' : (a / b).toFixed(2)).padStart(7);
const shown = engines.filter((e) => results[e]);
const pageEngines = shown.filter((e) => e !== 'sklearn');
const hasSk = shown.includes('sklearn');

console.log('Learners: fit + prediction of the training and test rows, mean milliseconds'
  + ` (${sizes.map((n) => `${runsFor(n)} run${runsFor(n) > 1 ? 's' : ''} at ${n.toLocaleString('en')}`).join(', ')}).`);
console.log('Shapes: mixed = columns of very different scales; similar = 8 measurements of one spread. Ratios: engine / sklearn.');
for (const n of sizes) {
  for (const shape of shapes) {
    const prepared = prepareTable(makeTable(Math.min(n, 10), 7, shape));
    for (const type of Object.keys(MODELS)) {
      const width = prepared[type].Xtrain[0].length;
      console.log(`\n${n} rows, ${shape} (${Math.round(n * 0.8)} training, ${Math.round(n * 0.2)} test, ${width} encoded columns), ${type}`);
      console.log('model'.padEnd(9) + shown.map((e) => e.padStart(9)).join('')
        + (hasSk ? pageEngines.map((e) => `${e.slice(0, 3)}/sk`.padStart(7)).join('') : '') + '   test score: webkit / sklearn');
      const total = Object.fromEntries(shown.map((e) => [e, 0]));
      for (const [id] of MODELS[type]) {
        const key = `${n}/${shape}/${type}/${id}`;
        const v = Object.fromEntries(shown.map((e) => [e, results[e][key]]));
        for (const e of shown) total[e] += v[e].ms;
        const page = v.webkit || v[pageEngines[0]];
        console.log(id.padEnd(9) + shown.map((e) => fmt(v[e].ms)).join('')
          + (hasSk ? pageEngines.map((e) => ratio(v[e].ms, v.sklearn.ms)).join('') : '')
          + `   ${page ? page.score.toFixed(4) : '—'} / ${v.sklearn ? v.sklearn.score.toFixed(4) : '—'}`);
      }
      console.log('total'.padEnd(9) + shown.map((e) => fmt(total[e])).join('')
        + (hasSk ? pageEngines.map((e) => ratio(total[e], total.sklearn)).join('') : ''));
    }
  }
}

// How k nearest neighbours grow with the rows: fivefold rows cost less than
// 25 times as much when the growth is below quadratic.
if (sizes.includes(10000) && sizes.includes(50000)) {
  console.log('\nk nearest neighbours, 50,000 rows against 10,000 (25 would be quadratic):');
  for (const shape of shapes) {
    for (const type of Object.keys(MODELS)) {
      const growth = pageEngines.map((e) => {
        const r = results[e][`50000/${shape}/${type}/knn`].ms / results[e][`10000/${shape}/${type}/knn`].ms;
        return `${e} ${r.toFixed(1)}`;
      });
      console.log(`  ${shape.padEnd(8)} ${type.padEnd(15)} ${growth.join(', ')}`);
    }
  }
}
