import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, until } from './harness.mjs';

const close = (a, b, eps = 5e-5) => Math.abs(a - b) < eps;

test('classification scores average every class, also the absent ones', () => {
  const { V } = loadPage();
  const m = V('classificationMetrics([0, 0, 1, 1], [0, 1, 1, 1], 3)');
  assert.equal(m.accuracy, 0.75);
  assert.ok(close(m.precision, (1 + 2 / 3) / 3));
  assert.equal(m.recall, 0.5);
  assert.ok(close(m.f1, (2 / 3 + 0.8) / 3));
});

test('regression scores measure R² against the targets\' own mean', () => {
  const { V } = loadPage();
  const cases = [
    ['[1, 2, 3], [1, 2, 4]', { mae: 1 / 3, rmse: Math.sqrt(1 / 3), r2: 0.5 }],
    ['[5, 5], [5, 5]', { mae: 0, rmse: 0, r2: 0 }],
    ['[5, 5], [4, 6]', { mae: 1, rmse: 1, r2: 0 }],
  ];
  for (const [args, expected] of cases) {
    const m = V(`regressionMetrics(${args})`);
    for (const k of Object.keys(expected)) assert.ok(close(m[k], expected[k]), `${args} ${k}: ${m[k]}`);
  }
});

test('the dispatch refuses models it cannot train', () => {
  const { E } = loadPage();
  const message = (id) => E(`(() => { try { fitRealModel(${JSON.stringify(id)}, {}); } catch (e) { return e.message; } })()`);
  assert.equal(message('xgb'), 'XGBoost još nije dostupan u REAL offline engine-u.');
  assert.equal(message('ada'), 'AdaBoost još nije dostupan u REAL offline engine-u.');
  assert.equal(message('foo'), 'foo još nije dostupan u REAL offline engine-u.');
  assert.equal(message('toString'), 'toString još nije dostupan u REAL offline engine-u.');
  E('delete LEARNERS.nb');
  assert.equal(message('nb'), 'Model nb nije implementiran.');
});

// A page whose preparation is replaced by a small stand-in, so the run
// itself can be observed.
function stubbedPage(data = {}) {
  const page = loadPage();
  page.E(`buildPreparedData = () => (${JSON.stringify({
    Xtrain: [[0], [1]], Xtest: [[0], [1]], yTrain: [0, 1], yTest: [0, 1], classes: ['a', 'b'],
    featureNames: ['x'], trainN: 2, testN: 2, type: 'classification', omittedRows: 0, totalRows: 4,
    inputSpecs: [{ name: 'x', numeric: true, min: 0, max: 1, example: 0 }], featureCols: ['x'], ...data,
  })});`);
  return page;
}

// Stub learners decide from a counter whether they are asked for the
// training or the test rows: calcReal predicts the training rows first.
function modelPredicting(page, id, testPred, fail) {
  page.E(`LEARNERS[${JSON.stringify(id)}] = () => {
    ${fail ? `throw new Error(${JSON.stringify(fail)});` : ''}
    let calls = 0;
    return { predict: (rows) => (calls++ === 0 ? rows.map((r) => r[0]) : ${JSON.stringify(testPred)}) };
  }`);
}

test('a run ranks by test score and keeps the selection order on ties', async () => {
  const page = stubbedPage();
  const { E, $ } = page;
  modelPredicting(page, 'knn', [0, 0]); // 50 %
  modelPredicting(page, 'dt', [0, 1]); // 100 %
  modelPredicting(page, 'nb', [0, 1]); // 100 %, selected after dt
  E("S.selectedModels = ['knn', 'dt', 'nb']; S.model = 'knn';");
  await E('train()');
  assert.deepEqual(page.V('S.results.map((r) => r.modelId)'), ['dt', 'nb', 'knn']);
  assert.equal(E('S.last.modelId'), 'dt');
  assert.equal(E('S.trained'), true);
  assert.equal(E('S.best'), 1);
  assert.equal($('progressText').textContent, '5 / 5');
  assert.ok($('pMetrics').classList.contains('done'));
  assert.equal($('tip').innerHTML, '<div>Stvarno obučeno: <b>3</b> modela · train: <b>2</b> redova · test: <b>2</b> redova.</div>');
  assert.equal($('train').disabled, false);
  assert.equal($('train').textContent, '▶ OBUČI 3 MODELA');
  // The comparison shows the same order, with only the first marked best.
  const rows = [...page.document.querySelectorAll('#compareTable tr')].slice(1);
  assert.deepEqual(rows.map((r) => r.className), ['best-row', '', '']);
  assert.equal(page.document.querySelectorAll('#compareTable .winner').length, 1);
});

test('a failure in the third of four models discards the run', async () => {
  const page = stubbedPage();
  const { E, $ } = page;
  E("S.best = 0.5; S.mlData = 'previous';");
  modelPredicting(page, 'dt', [0, 1]);
  modelPredicting(page, 'knn', [0, 1]);
  modelPredicting(page, 'nb', [0, 1], 'Kvar u trećem modelu.');
  modelPredicting(page, 'logistic', [0, 1]);
  E("S.selectedModels = ['dt', 'knn', 'nb', 'logistic'];");
  await E('train()');
  assert.equal(E('S.trained'), false);
  assert.equal(E('S.results.length'), 0);
  assert.equal(E('S.last'), null);
  assert.equal(E('S.best'), 0.5);
  assert.equal(E('S.mlData.trainN'), 2, 'S.mlData holds the run\'s own prepared data');
  assert.equal($('emptyMetrics').className, 'errorbox');
  assert.equal($('emptyMetrics').textContent, 'Ne mogu da obučim modele: Kvar u trećem modelu.');
  assert.ok($('results').classList.contains('hidden'));
  assert.ok($('predictionCard').classList.contains('hidden'));
  assert.equal($('chart').getAttribute('viewBox'), '0 0 500 230');
  assert.equal($('progressText').textContent, '3 / 5');
  assert.equal($('train').disabled, false);
  // The next redraw brings the plain empty state back.
  E('renderResults()');
  assert.equal($('emptyMetrics').className, 'call info');
  assert.equal($('emptyMetrics').textContent, 'Model još nije obučen.');
});

test('a failed preparation keeps the previous prepared data', async () => {
  const page = stubbedPage();
  const { E, $ } = page;
  E("S.mlData = 'previous'; buildPreparedData = () => { throw new Error('Ciljna kolona nije pronađena.'); };");
  await E('train()');
  assert.equal(E('S.mlData'), 'previous');
  assert.equal($('emptyMetrics').textContent, 'Ne mogu da obučim modele: Ciljna kolona nije pronađena.');
});

test('the challenge score only rises, whatever the run', async () => {
  const page = stubbedPage({ type: 'regression', classes: null, yTrain: [0, 1], yTest: [0, 1] });
  const { E } = page;
  E('S.best = 0.9');
  modelPredicting(page, 'linear', [5, -5]); // a negative R²
  E("S.selectedModels = ['linear']; $('ptype').value = 'regression';");
  await E('train()');
  assert.ok(E('S.last.test') < 0);
  assert.equal(E('S.best'), 0.9);
});

test('an empty selection only shows the alert', async () => {
  const page = stubbedPage();
  const { E, $ } = page;
  E('S.selectedModels = []; S.model = null;');
  const label = $('train').textContent;
  await E('train()');
  assert.deepEqual(page.alerts, ['Izaberi najmanje jedan REAL model.']);
  assert.equal($('train').textContent, label);
  assert.equal(E('S.mlData'), undefined);
  assert.equal($('emptyMetrics').className, 'call info');
});

test('between models the page answers events and #train stays disabled', async () => {
  const page = stubbedPage();
  const { E, $ } = page;
  modelPredicting(page, 'dt', [0, 1]);
  modelPredicting(page, 'knn', [0, 1]);
  E("S.selectedModels = ['dt', 'knn'];");
  const run = E('train()');
  assert.equal($('train').disabled, true);
  assert.equal($('train').textContent, '⏳ OBUČAVANJE...');
  // While the run waits, a navigation click is handled at once and a redraw
  // of the model panel keeps the button disabled.
  await new Promise((r) => setTimeout(r, 5));
  page.click(page.document.querySelector('nav button[data-v="learn"]'));
  assert.equal($('pageTitle').textContent, 'Učenje');
  E('renderModels()');
  assert.equal($('train').disabled, true);
  await run;
  assert.equal($('train').disabled, false);
  assert.equal(E('S.results.length'), 2);
});

// In the window's engine a script's click reaches the disabled button, so
// the button alone does not keep a second run from starting.
test('a start while a run is going returns at once: runs never overlap', async () => {
  const page = stubbedPage();
  const { E, $ } = page;
  modelPredicting(page, 'dt', [0, 1]);
  modelPredicting(page, 'knn', [0, 1]);
  E(`S.selectedModels = ['dt', 'knn'];
    var prepared = 0, disabledAtFit = [];
    buildPreparedData = ((build) => () => { prepared++; return build(); })(buildPreparedData);
    for (const id of ['dt', 'knn']) LEARNERS[id] = ((fit) => (d) => { disabledAtFit.push($('train').disabled); return fit(d); })(LEARNERS[id]);`);
  const first = E('train()');
  await E('train()');
  assert.equal(E('trainRunning'), true, 'the second start waited for a run of its own');
  await first;
  assert.deepEqual(page.V('[prepared, disabledAtFit]'), [1, [true, true]]);
  assert.equal(E('S.results.length'), 2);
  assert.equal($('train').disabled, false);
});

test('a run overtaken by a change of problem type ends without results', async () => {
  const page = stubbedPage();
  const { E, $ } = page;
  modelPredicting(page, 'dt', [0, 1]);
  modelPredicting(page, 'knn', [0, 1]);
  E("S.selectedModels = ['dt', 'knn'];");
  E('LEARNERS.dt = ((fit) => (d) => { clearResults(); $("ptype").value = "regression"; return fit(d); })(LEARNERS.dt)');
  await E('train()');
  assert.equal(E('S.trained'), false);
  assert.equal(E('S.results.length'), 0);
  assert.ok($('results').classList.contains('hidden'));
  assert.equal($('emptyMetrics').className, 'call info');
  assert.equal($('train').disabled, false);
});

test('the first training after load trains the recommended logistic regression', async () => {
  const page = loadPage();
  const { E, $ } = page;
  page.click($('train'));
  await until(() => E('S.trained'), 'the models trained');
  await until(() => !$('train').disabled, 'the train button enabled again');
  assert.equal($('tip').innerHTML, '<div>Stvarno obučeno: <b>1</b> modela · train: <b>112</b> redova · test: <b>28</b> redova.</div>');
  assert.equal(E('S.best'), 24 / 28);
  assert.equal(E('S.last.modelId'), 'logistic');
  assert.equal($('train').textContent, '▶ OBUČI 1 MODEL');
});

test('"Cene stanova": the SVR ranks above linear regression although selected second', async () => {
  const page = loadPage();
  const { E } = page;
  page.click(page.document.querySelector('#datasets .pick[data-id="house"]'));
  E("S.selectedModels = ['linear', 'svr']; S.model = 'linear';");
  await E('train()');
  assert.deepEqual(page.V('S.results.map((r) => r.modelId)'), ['svr', 'linear']);
  assert.ok(close(E('S.results[0].test'), 0.99229, 5e-6));
  assert.ok(close(E('S.results[1].test'), 0.99150, 5e-6));
  assert.equal(page.document.querySelectorAll('#compareTable tr')[0].children[3].textContent, 'R² test');
});

test('"Odlazak zaposlenih" as a regression problem fails in its preparation', async () => {
  const page = loadPage();
  const { E, $ } = page;
  await E('train()');
  const previous = E('S.mlData');
  page.change($('ptype'), 'regression');
  assert.equal(E('S.model'), 'linear');
  await E('train()');
  assert.equal($('emptyMetrics').textContent, 'Ne mogu da obučim modele: Za regresiju ciljna kolona mora sadržati brojčane vrednosti.');
  assert.equal(E('S.mlData'), previous);
});

test('a run whose selection is gone before its models is no success', async () => {
  // Reset within the first 20 ms, with "Odlazak zaposlenih" switched to a
  // numeric target and regression: Reset leaves no model selected, and the
  // preparation itself succeeds.
  const page = loadPage();
  const { E, $ } = page;
  const tip = $('tip').innerHTML;
  page.change($('target'), 'plata');
  page.change($('ptype'), 'regression');
  page.click($('train'));
  assert.equal($('train').disabled, true);
  page.click($('reset'));
  assert.deepEqual(page.V('S.selectedModels'), []);
  await until(() => !E('trainRunning'), 'the training run over');
  assert.equal(E('S.mlData.type'), 'regression', 'the run did prepare its data');
  assert.equal(E('S.trained'), false);
  assert.equal(E('S.results.length'), 0);
  assert.equal(E('S.last'), null);
  assert.equal(E('S.best'), 0);
  assert.ok(!$('pMetrics').classList.contains('done'));
  assert.equal($('progressText').textContent, '3 / 5');
  assert.equal($('tip').innerHTML, tip);
  assert.ok($('results').classList.contains('hidden'));
  assert.ok($('predictionCard').classList.contains('hidden'));
  assert.equal($('emptyMetrics').className, 'call info');
  assert.equal($('train').textContent, '▶ IZABERI MODEL');
  assert.equal($('train').disabled, true);
});

test('the tip counts the rows left out for want of a target, and only then', async () => {
  // Prices written with a thousands point from 1.000 up do not read as
  // numbers: those rows are left out of a regression.
  const price = (i) => (i < 128 ? `${500 + i},50` : `${1 + (i % 9)}.${String(100 + i).padStart(3, '0')},00`);
  const prices = ['stan;cena', ...Array.from({ length: 300 }, (_, i) => `s${i};${price(i)}`)].join('\n');
  const labels = ['x;y;klasa', ...Array.from({ length: 40 }, (_, i) => `${i};${i % 7};${i % 8 === 3 ? '' : ['Da', 'Ne'][i % 2]}`)].join('\n');
  const cases = [
    ['cene', prices, 'regression', 'Izostavljeno redova bez brojčane ciljne vrednosti: 172 od 300.'],
    ['klase', labels, 'classification', 'Izostavljeno redova bez ciljne vrednosti: 5 od 40.'],
    ['klase', labels.replace(/;\n/g, ';Da\n').replace(/;$/, ';Da'), 'classification', ''],
  ];
  for (const [name, text, type, sentence] of cases) {
    const page = loadPage();
    const { E, $ } = page;
    E(`S.custom = parseDatasetText(${JSON.stringify(text)}, '${name}.csv'); S.data = 'custom'; render();`);
    page.change($('ptype'), type);
    E(`S.selectedModels = ['${type === 'regression' ? 'linear' : 'dt'}']`);
    await E('train()');
    assert.equal(E('S.trained'), true, name);
    const counts = `train: ${E('S.mlData.trainN')} redova · test: ${E('S.mlData.testN')} redova.`;
    assert.equal($('tip').textContent, `Stvarno obučeno: 1 modela · ${counts}${sentence ? ' ' + sentence : ''}`, name);
    if (type === 'classification') {
      // The tree's info tells what its own training left out, whatever the
      // controls say when it is drawn again.
      const info = () => $('trainedTreeInfo').textContent;
      assert.ok(info().endsWith(`redova).${sentence ? ' ' + sentence : ''}`), name);
      E("$('target').value = 'x'; renderTrainedDecisionTree();");
      assert.ok(info().endsWith(`redova).${sentence ? ' ' + sentence : ''}`), `${name}, drawn again: ${info()}`);
    }
  }
});
