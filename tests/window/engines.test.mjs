// The same laboratory run in the shipped window (WebKitGTK) and in Chromium:
// every model of each teaching dataset and of a loaded file is trained, the
// example case predicted and the code read, through the page's own controls.
// Both engines must show the same texts and hold the same scores, exactly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';
import { openBrowser, examCsv } from '../browser/harness.mjs';

const CLASSIFIERS = ['dt', 'rf', 'svc', 'nb', 'knn', 'logistic'];
const REGRESSORS = ['dt', 'rf', 'svr', 'knn', 'linear'];
const CASES = [
  { key: 'attr', models: CLASSIFIERS },
  { key: 'house', models: REGRESSORS },
  { key: 'churn', models: CLASSIFIERS },
  // The loaded file also takes a new target and one hand-set value.
  { key: 'file', target: 'položio', depth: '2', models: CLASSIFIERS },
];

// Runs the cases in the page of either engine. A loaded file comes through
// the file chooser that clicking the file input opens.
const run = (cases) => UNTIL + `
  const text = (id) => $(id).textContent;
  const rows = (id) => [...$(id).rows].map((r) => [...r.cells].map((c) => c.textContent));
  const out = [];
  for (const c of ${JSON.stringify(cases)}) {
    if (c.key === 'file') {
      $('uploadStatus').textContent = '';
      $('datasetFile').click();
      await until(() => text('uploadStatus') !== '', c.key + ': a file loading');
      $('target').value = c.target;
      $('target').dispatchEvent(new Event('change', { bubbles: true }));
    } else {
      document.querySelector('#datasets .pick[data-id="' + c.key + '"]').click();
    }
    $('selectAllModels').click();
    $(c.depth ? 'manualModeLabel' : 'recommendedModeLabel').click();
    if (c.depth) {
      const field = document.querySelector('#params [data-model="dt"][data-p="depth"]');
      field.value = c.depth;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }
    $('train').click();
    await until(() => S.trained && !$('train').disabled, c.key + ': a finished training');
    $('fillPredictionExample').click();
    $('predictNewBtn').click();
    out.push({
      key: c.key,
      selected: S.selectedModels.slice(),
      scores: S.results.map(({ modelId, train, test, accuracy, precision, recall, f1, r2, mae, rmse }) =>
        ({ modelId, train, test, accuracy, precision, recall, f1, r2, mae, rmse })),
      // The last column is the run time, which no two runs share.
      comparison: rows('compareTable').map((r) => r.slice(0, -1)),
      best: text('bestSummary'),
      diagnosis: text('diagnosis'),
      quiz: text('qtext'),
      tree: $('trainedTreeSvg').innerHTML,
      chart: $('chart').innerHTML,
      tip: text('tip'),
      form: [...document.querySelectorAll('#predictionForm [data-predict-feature]')].map((f) => [f.dataset.predictFeature, f.value]),
      predictionSummary: text('predictionBestSummary'),
      prediction: rows('predictionTable'),
      predictionMessage: text('predictionMessage'),
      code: text('code'),
    });
  }
  // Both engines hand back what JSON keeps (no undefined fields, NaN as null).
  return JSON.parse(JSON.stringify(out));
`;

const dir = mkdtempSync(join(tmpdir(), 'virelka-engines-'));
const file = join(dir, 'ispit.csv');
writeFileSync(file, examCsv());
after(() => rmSync(dir, { recursive: true, force: true }));

// The default number format (MAE, RMSE) follows the engine's locale, so both
// engines run in one: WebKitGTK takes it from LANG, Chromium from its option.
const LOCALE = { chromium: 'en-US', lang: 'en_US.UTF-8' };

let chromium, webkit, alerts;
before(async () => {
  const browser = await openBrowser({ locale: LOCALE.chromium });
  try {
    browser.page.on('filechooser', (chooser) => chooser.setFiles(file));
    chromium = await browser.page.evaluate((body) => new (Object.getPrototypeOf(async () => {}).constructor)(body)(), run(CASES));
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
  }
  // The web view opens the file chooser only within a second of a user
  // gesture, which each script the window is sent counts as: one script a
  // case, so the trainings before the file cannot use that second up.
  const w = await openWindow({ files: [file], env: { LANG: LOCALE.lang, LC_ALL: LOCALE.lang } });
  try {
    webkit = [];
    for (const c of CASES) webkit.push(...(await w.run(run([c]))));
    alerts = w.alerts;
  } finally {
    await w.close();
  }
});

test('each run trained every model of its type and predicted with all of them', () => {
  for (const [i, c] of CASES.entries()) {
    const run = chromium[i];
    assert.deepEqual(run.selected, c.models, c.key);
    assert.deepEqual(run.scores.map((s) => s.modelId).sort(), [...c.models].sort(), c.key);
    assert.equal(run.comparison.length, c.models.length + 1, c.key);
    assert.equal(run.prediction.length, c.models.length + 1, c.key);
    assert.equal(run.predictionMessage, 'Predikcija je izračunata pomoću stvarno obučenih modela.', c.key);
    assert.ok(run.form.length > 0 && run.form.every(([, v]) => v !== ''), `${c.key}: the example fills every field`);
    assert.equal(run.code.split('\n').length, 37 + 2 * c.models.length, c.key);
    assert.equal(run.tree !== '', c.models === CLASSIFIERS, `${c.key}: a tree is drawn for classification only`);
  }
  assert.match(chromium[CASES.findIndex((c) => c.key === 'file')].code, /DecisionTreeClassifier\(max_depth=2,/);
  assert.deepEqual(alerts, []);
});

test('the window shows the same scores, texts, drawings, predictions and code as Chromium', () => {
  assert.equal(webkit.length, CASES.length);
  for (const [i, c] of CASES.entries()) {
    for (const part of Object.keys(chromium[i])) {
      assert.deepEqual(webkit[i][part], chromium[i][part], `${c.key}: ${part}`);
    }
  }
});
