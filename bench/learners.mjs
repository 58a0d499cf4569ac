// Times every learner of the page, fit plus prediction of the training and
// the test rows, on generated tables of 1,000 and 10,000 rows (12 columns,
// 22 once encoded, 80/20 split), in Node and in Chromium, and beside them the
// nearest scikit-learn models on the same rows. In Node the learning engine's
// sources run in Node's own global scope (a page in jsdom runs its script
// behind the window's property interceptors, which slows every global lookup).
//
//   node bench/learners.mjs [--sizes 1000,10000] [--no-browser] [--no-python]
//
// The browser run needs build/index.html (node tools/build-page.mjs).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { runInThisContext } from 'node:vm';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { makeTable, prepareTable } from './learners-data.mjs';

const args = process.argv.slice(2);
const option = (name) => args.includes(name);
const sizesArg = args[args.indexOf('--sizes') + 1];
const sizes = args.includes('--sizes') ? sizesArg.split(',').map(Number) : [1000, 10000];

const MODELS = {
  classification: [['dt', 'trainDT'], ['rf', 'trainRF'], ['knn', 'trainKNN'], ['nb', 'trainNB'], ['logistic', 'trainLogistic'], ['svc', 'trainLinearSVC']],
  regression: [['dt', 'trainDT'], ['rf', 'trainRF'], ['knn', 'trainKNN'], ['linear', 'trainLinearRegression'], ['svr', 'trainLinearSVR']],
};

// Runs in the page: fits one learner and predicts both row sets `repeat`
// times; gives the fastest time in milliseconds and the test score.
function timeInPage(data, trainName, repeat) {
  let best = Infinity, score = 0;
  for (let r = 0; r < repeat; r++) {
    const t0 = performance.now();
    const model = globalThis[trainName](data);
    const predTrain = model.predict(data.Xtrain);
    const predTest = model.predict(data.Xtest);
    best = Math.min(best, performance.now() - t0);
    if (predTrain.length !== data.trainN) throw new Error(trainName + ': wrong number of predictions');
    const y = data.yTest;
    if (data.type === 'classification') {
      score = predTest.filter((p, i) => p === y[i]).length / y.length;
    } else {
      let mean = 0;
      for (const v of y) mean += v;
      mean /= y.length;
      let sse = 0, sst = 0;
      y.forEach((v, i) => { sse += (v - predTest[i]) ** 2; sst += (v - mean) ** 2; });
      score = 1 - sse / sst;
    }
  }
  return { ms: best, score };
}

const repeatFor = (n) => (n <= 1000 ? 3 : 1);

// The generator, the state, the preparation helpers, the hyper-parameters and
// the learners, with the seed field standing at its initial 42.
const ENGINE = ['datasets', 'state', 'preparation', 'hyperparams', 'trees', 'neighbours-bayes', 'linear'];

function runNode(tables) {
  const src = ENGINE.map((f) => readFileSync(new URL(`../src/js/${f}.js`, import.meta.url), 'utf8')).join('\n');
  runInThisContext(`${src}\n$ = (id) => (id === 'seed' ? { value: '42' } : null);\nvar timeInPage = ${timeInPage.toString()};`);
  const out = {};
  for (const [n, prepared] of tables) {
    for (const type of Object.keys(MODELS)) {
      for (const [id, fn] of MODELS[type]) {
        out[`${n}/${type}/${id}`] = globalThis.timeInPage(prepared[type], fn, repeatFor(n));
      }
    }
  }
  return out;
}

async function runBrowser(tables) {
  const { openBrowser } = await import('../tests/browser/harness.mjs');
  const browser = await openBrowser();
  const out = {};
  try {
    await browser.page.evaluate(`var timeInPage = ${timeInPage.toString()};`);
    for (const [n, prepared] of tables) {
      for (const type of Object.keys(MODELS)) {
        await browser.page.evaluate(`var benchData = ${JSON.stringify(prepared[type])};`);
        for (const [id, fn] of MODELS[type]) {
          out[`${n}/${type}/${id}`] = await browser.page.evaluate(`timeInPage(benchData, '${fn}', ${repeatFor(n)})`);
        }
      }
    }
  } finally {
    await browser.close();
  }
  return out;
}

function runPython(tables, dir) {
  const out = {};
  for (const [n, prepared] of tables) {
    const c = prepared.classification, r = prepared.regression;
    const lines = [[...c.featureNames.map((_, j) => `x${j}`), 'part', 'klasa', 'vrednost'].join(',')];
    c.Xtrain.forEach((x, i) => lines.push([...x, 'train', c.yTrain[i], r.yTrain[i]].join(',')));
    c.Xtest.forEach((x, i) => lines.push([...x, 'test', c.yTest[i], r.yTest[i]].join(',')));
    const file = join(dir, `table-${n}.csv`);
    writeFileSync(file, lines.join('\n') + '\n');
    const script = fileURLToPath(new URL('./learners_sklearn.py', import.meta.url));
    const res = JSON.parse(execFileSync('/usr/bin/python3', [script, file, String(repeatFor(n))], { encoding: 'utf8' }));
    for (const [key, v] of Object.entries(res)) out[`${n}/${key}`] = v;
  }
  return out;
}

const fmt = (v, w = 9) => (v === undefined ? '—' : v.toFixed(v < 10 ? 1 : 0)).padStart(w);
const ratio = (a, b) => (a === undefined || b === undefined ? '—' : (a / b).toFixed(2)).padStart(7);

const tables = sizes.map((n) => [n, prepareTable(makeTable(n))]);
const node = runNode(tables);
const browser = option('--no-browser') ? {} : await runBrowser(tables);
let python = {};
if (!option('--no-python')) {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-bench-'));
  try { python = runPython(tables, dir); } finally { rmSync(dir, { recursive: true, force: true }); }
}

console.log('Learners: fit + prediction of the training and test rows, milliseconds (fastest of 3 runs at 1,000 rows).');
for (const [n, prepared] of tables) {
  for (const type of Object.keys(MODELS)) {
    const d = prepared[type];
    console.log(`\n${n} rows (${d.trainN} training, ${d.testN} test, ${d.Xtrain[0].length} encoded columns), ${type}`);
    console.log(`${'model'.padEnd(10)}${'node'.padStart(9)}${'browser'.padStart(9)}${'sklearn'.padStart(9)}${'n/skl'.padStart(7)}${'b/skl'.padStart(7)}   test score: page / sklearn`);
    const total = { node: 0, browser: 0, python: 0 };
    for (const [id] of MODELS[type]) {
      const key = `${n}/${type}/${id}`;
      const a = node[key], b = browser[key], p = python[key];
      total.node += a.ms;
      if (b) total.browser += b.ms;
      if (p) total.python += p.ms;
      console.log(`${id.padEnd(10)}${fmt(a.ms)}${fmt(b?.ms)}${fmt(p?.ms)}${ratio(a.ms, p?.ms)}${ratio(b?.ms, p?.ms)}   ${a.score.toFixed(4)} / ${p ? p.score.toFixed(4) : '—'}`);
    }
    const has = (o) => Object.keys(o).length > 0;
    console.log(`${'total'.padEnd(10)}${fmt(total.node)}${fmt(has(browser) ? total.browser : undefined)}${fmt(has(python) ? total.python : undefined)}`
      + `${ratio(total.node, has(python) ? total.python : undefined)}${ratio(has(browser) ? total.browser : undefined, has(python) ? total.python : undefined)}`);
  }
}
