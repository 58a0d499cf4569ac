import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, until } from './harness.mjs';

const texts = (p, sel) => [...p.document.querySelectorAll(sel)].map((n) => n.textContent);
const controls = (p) => [...p.document.querySelectorAll('#predictionForm [data-predict-feature]')];
const control = (p, name) => controls(p).find((c) => c.getAttribute('data-predict-feature') === name);
const tableRows = (p) => [...p.$('predictionTable').rows].slice(1).map((r) => [...r.cells].map((c) => c.textContent));
const predict = (p) => p.click(p.$('predictNewBtn'));
const fillExample = (p) => p.click(p.$('fillPredictionExample'));
const pick = (p, key) => p.click(p.document.querySelector(`#datasets .pick[data-id="${key}"]`));

async function trained(p, { all = false } = {}) {
  if (all) p.click(p.$('selectAllModels'));
  await p.E('train()');
  assert.equal(p.E('S.trained'), true);
}

test('after training on "Odlazak zaposlenih" the form has one field per input, and the example fills it', async () => {
  const p = loadPage();
  assert.ok(p.$('predictionCard').classList.contains('hidden'));
  await trained(p);
  assert.ok(!p.$('predictionCard').classList.contains('hidden'));
  assert.ok(p.$('predictionResults').classList.contains('hidden'));
  const fields = [...p.document.querySelectorAll('#predictionForm .prediction-field')].map((f) => {
    const c = f.querySelector('[data-predict-feature]');
    return [f.querySelector('label').textContent, c.tagName === 'SELECT' ? texts(p, `#predictionForm [data-predict-feature="${c.getAttribute('data-predict-feature')}"] option`)
      : [c.type, c.step, c.min, c.max, c.placeholder], f.querySelector('.prediction-note').textContent];
  });
  assert.deepEqual(fields, [
    ['godine', ['number', 'any', '22', '60', 'npr. 22'], 'U datasetu: 22 – 60'],
    ['plata', ['number', 'any', '44000', '125512', 'npr. 44000'], 'U datasetu: 44000 – 125512'],
    ['godine_u_firmi', ['number', 'any', '0', '18', 'npr. 0'], 'U datasetu: 0 – 18'],
    ['prekovremeno', ['— izaberi —', 'Da', 'Ne'], 'Kategorijska promenljiva'],
    ['sektor', ['— izaberi —', 'Finansije', 'IT', 'Podrška', 'Prodaja'], 'Kategorijska promenljiva'],
  ]);
  assert.deepEqual(controls(p).map((c) => c.value), ['', '', '', '', '']);
  fillExample(p);
  assert.deepEqual(controls(p).map((c) => c.value), ['22', '44000', '0', 'Da', 'IT']);
  assert.equal(p.$('predictionMessage').textContent, 'Popunjen je primer vrednostima iz dataseta. Možeš ih promeniti pre predikcije.');
  assert.deepEqual(p.V('predictionValuesFromForm()'), { godine: '22', plata: '44000', godine_u_firmi: '0', prekovremeno: 'Da', sektor: 'IT' });
});

test('the example case by the default model and by all six classifiers', async () => {
  const p = loadPage();
  await trained(p);
  fillExample(p);
  predict(p);
  assert.equal(p.$('predictionMessage').textContent, 'Predikcija je izračunata pomoću stvarno obučenih modela.');
  assert.ok(!p.$('predictionResults').classList.contains('hidden'));
  assert.equal(p.$('predictionBestSummary').textContent,
    'Predikcija najboljeg modela (Logistička regresija): DaVećinsko slaganje svih modela: Da (1/1)');
  assert.deepEqual(tableRows(p), [['Logistička regresijaNAJBOLJI NA TESTU', 'Da', '85.7%']]);

  await trained(p, { all: true });
  fillExample(p);
  predict(p);
  assert.equal(p.$('predictionBestSummary').textContent,
    'Predikcija najboljeg modela (DT — stablo odlučivanja): DaVećinsko slaganje svih modela: Da (6/6)');
  const rows = [
    ['DT — stablo odlučivanjaNAJBOLJI NA TESTU', 'Da', '92.9%'],
    ['RF — Random Forest', 'Da', '92.9%'],
    ['Naive Bayes', 'Da', '89.3%'],
    ['Logistička regresija', 'Da', '85.7%'],
    ['SVC — linearni Support Vector Classification', 'Da', '75.0%'],
    ['KNN — k najbližih suseda', 'Da', '64.3%'],
  ];
  assert.deepEqual(tableRows(p), rows);
  assert.deepEqual(texts(p, '#predictionTable th'), ['Model', 'Predikcija klase', 'Test tačnost modela']);
  assert.deepEqual([...p.$('predictionTable').rows].map((r) => r.className), ['', 'prediction-best', '', '', '', '', '']);
  // The models are fixed after training: the same form gives the same table.
  predict(p);
  assert.deepEqual(tableRows(p), rows);
});

test('"Cene stanova" with all five regressors', async () => {
  const p = loadPage();
  pick(p, 'house');
  await trained(p, { all: true });
  assert.equal(control(p, 'udaljenost_km').parentNode.querySelector('.prediction-note').textContent, 'U datasetu: 0.5 – 10.9');
  fillExample(p);
  assert.deepEqual(controls(p).map((c) => c.value), ['35', '1', '1', '0.5']);
  predict(p);
  assert.equal(p.$('predictionBestSummary').textContent,
    'Predikcija najboljeg modela (SVR — linearni Support Vector Regression): 86.057,63Prosek predikcija svih obučenih modela: 88.923,42');
  assert.deepEqual(texts(p, '#predictionTable th'), ['Model', 'Predikovana vrednost', 'R² na test skupu']);
  assert.deepEqual(tableRows(p), [
    ['SVR — linearni Support Vector RegressionNAJBOLJI NA TESTU', '86.057,63', '0.992'],
    ['Linearna regresija', '88.430,92', '0.991'],
    ['KNN — k najbližih suseda', '79.981', '0.981'],
    ['DT — stablo odlučivanja', '77.743,43', '0.968'],
    ['RF — Random Forest', '112.404,14', '0.941'],
  ]);
});

test('regression predictions in the Serbian number format', () => {
  const p = loadPage();
  const cases = [
    [123456.789, '123.456,79'],
    [1234.5, '1.234,5'],
    [12.34567, '12,3457'],
    [999.99996, '1.000'],
    [-0.5, '-0,5'],
    [NaN, '—'],
    [Infinity, '—'],
    [undefined, '—'],
    [2.00005, '2,0001'],
    [1000.005, '1.000,01'],
  ];
  for (const [v, text] of cases) assert.equal(p.E(`formatRegressionPrediction(${v})`), text, String(v));
});

// Stand-in models that answer fixed raw outputs, on a stand-in training.
function stubbedTraining(p, type, classes, outputs) {
  p.E(`S.mlData = { type: ${JSON.stringify(type)}, classes: ${JSON.stringify(classes)}, inputSpecs: [], encodeNewValues: () => [0] };
    S.results = ${JSON.stringify(outputs)}.map(([modelId, test, raw]) => ({ modelId, test, model: { predict: () => [raw] } }));
    S.trained = true;`);
}

test('consensus ties, class indices from raw outputs and the score forms', () => {
  const cases = [
    // classes, [model, test, raw output] best first, summary, table
    [['Da', 'Ne'], [['dt', 0.9, 1], ['knn', 0.8, 0]], 'Ne (1/2)', [['Ne', '90.0%'], ['Da', '80.0%']]],
    [['0', '1'], [['dt', 0.9, 1], ['knn', 0.8, 0]], '0 (1/2)', [['1', '90.0%'], ['0', '80.0%']]],
    [['10', '9', 'b'], [['dt', 0.9, 2], ['knn', 0.8, 0], ['nb', 0.7, 1]], '9 (1/3)', [['b', '90.0%'], ['10', '80.0%'], ['9', '70.0%']]],
    // half up, then held within the classes
    [['a', 'b', 'c'], [['dt', 1 / 16, 0.5], ['knn', 0.5, 7], ['nb', 0, -3]], 'b (1/3)', [['b', '6.3%'], ['c', '50.0%'], ['a', '0.0%']]],
  ];
  for (const [classes, outputs, consensus, rows] of cases) {
    const p = loadPage();
    stubbedTraining(p, 'classification', classes, outputs);
    predict(p);
    assert.equal(p.document.querySelector('#predictionBestSummary .muted').textContent, 'Većinsko slaganje svih modela: ' + consensus, JSON.stringify(outputs));
    assert.deepEqual(tableRows(p).map((r) => r.slice(1)), rows, JSON.stringify(outputs));
  }
  const p = loadPage();
  stubbedTraining(p, 'regression', null, [['svr', -0.0625, 2.00005], ['dt', 0.5, NaN], ['knn', 0.25, 1]]);
  predict(p);
  assert.deepEqual(tableRows(p).map((r) => r.slice(1)), [['2,0001', '-0.063'], ['—', '0.500'], ['1', '0.250']]);
  assert.equal(p.document.querySelector('#predictionBestSummary .muted b').textContent, '1,5', 'the mean of the finite values');
  stubbedTraining(p, 'regression', null, [['svr', 0.5, NaN]]);
  predict(p);
  assert.equal(p.document.querySelector('#predictionBestSummary .muted b').textContent, '—');
});

test('without fill an empty field fails the prediction; with fill the medians stand in', async () => {
  const p = loadPage();
  p.change(p.$('missing'), false);
  await trained(p);
  predict(p);
  assert.equal(p.$('predictionMessage').textContent, 'Ne mogu da napravim predikciju: Unesi brojčanu vrednost za "godine".');
  assert.ok(p.$('predictionResults').classList.contains('hidden'));
  fillExample(p);
  p.change(control(p, 'sektor'), '');
  predict(p);
  assert.equal(p.$('predictionMessage').textContent, 'Ne mogu da napravim predikciju: Izaberi vrednost za "sektor".');
  // A shown result goes when a later prediction fails.
  fillExample(p);
  predict(p);
  assert.ok(!p.$('predictionResults').classList.contains('hidden'));
  p.change(control(p, 'plata'), '');
  predict(p);
  assert.ok(p.$('predictionResults').classList.contains('hidden'));

  const q = loadPage();
  await trained(q);
  predict(q);
  assert.equal(q.$('predictionMessage').textContent, 'Predikcija je izračunata pomoću stvarno obučenih modela.');
  const medianCase = q.E('S.mlData.classes[S.results[0].model.predict([S.mlData.encodeNewValues({})])[0]]');
  assert.equal(q.document.querySelector('#predictionTable .prediction-value').textContent, medianCase);
});

test('an entry a number field cannot read stops the prediction; an empty field still takes the median', async () => {
  const p = loadPage();
  pick(p, 'house');
  await trained(p, { all: true });
  p.E('window.predictCalls = 0; for (const r of S.results) { const f = r.model.predict; r.model.predict = (x) => (predictCalls++, f(x)); }');
  // What the engine's number field gives for an entry such as "2,5": no value, a bad input.
  const unreadable = (name, bad) => {
    const c = control(p, name);
    if (bad) c.value = '';
    Object.defineProperty(c, 'validity', { value: { badInput: bad, valid: !bad }, configurable: true });
  };
  const message = (name) => `Ne mogu da napravim predikciju: Vrednost za „${name}“ nije broj. Decimale piši sa tačkom, npr. 2.5.`;
  const cases = [
    [['povrsina_m2'], 'povrsina_m2'],
    [['udaljenost_km'], 'udaljenost_km'],
    [['udaljenost_km', 'sobe'], 'sobe'],
  ];
  for (const [names, named] of cases) {
    fillExample(p);
    predict(p);
    assert.ok(!p.$('predictionResults').classList.contains('hidden'), names.join());
    const calls = p.E('predictCalls');
    for (const name of names) unreadable(name, true);
    predict(p);
    assert.equal(p.$('predictionMessage').textContent, message(named), names.join());
    assert.ok(p.$('predictionResults').classList.contains('hidden'), names.join());
    assert.equal(p.E('predictCalls'), calls, `${names.join()}: no model was asked`);
    for (const name of names) unreadable(name, false);
  }
  // Empty, not unreadable: the training median stands in.
  fillExample(p);
  control(p, 'povrsina_m2').value = '';
  predict(p);
  assert.equal(p.$('predictionMessage').textContent, 'Predikcija je izračunata pomoću stvarno obučenih modela.');
  assert.ok(!p.$('predictionResults').classList.contains('hidden'));
});

test('a preparation change hides the card; an input column unticked does not', async () => {
  const p = loadPage();
  await trained(p);
  p.change(p.document.querySelector('#featureList input[data-feature="sektor"]'), false);
  assert.ok(!p.$('predictionCard').classList.contains('hidden'));
  fillExample(p);
  predict(p);
  assert.equal(p.$('predictionMessage').textContent, 'Predikcija je izračunata pomoću stvarno obučenih modela.');
  assert.ok(control(p, 'sektor'), 'the form keeps the fields of the last training');
  p.change(p.$('split'), '70');
  assert.ok(p.$('predictionCard').classList.contains('hidden'));
  // With no training standing the button does nothing at all.
  p.$('predictionMessage').textContent = 'prije';
  predict(p);
  assert.equal(p.$('predictionMessage').textContent, 'prije');
});

test('names and categories from a file are shown as text and read back as they are', async () => {
  const p = loadPage();
  const csv = '"a<b>""x""",__proto__,klasa\n1,<i>,Da\n2,<i>,Ne\n3,&amp;,Da\n4,&amp;,Ne\n5,<i>,Da\n6,&amp;,Ne\n';
  p.chooseFiles(p.$('datasetFile'), [p.file(csv, 'oznake.csv')]);
  await until(() => p.E('S.custom !== null'), 'the chosen file as the dataset');
  await trained(p);
  assert.deepEqual(texts(p, '#predictionForm label'), ['a<b>"x"', '__proto__']);
  assert.equal(p.document.querySelector('#predictionForm b'), null);
  assert.deepEqual(texts(p, '#predictionForm option'), ['— izaberi —', '&amp;', '<i>']);
  fillExample(p);
  const values = p.E('predictionValuesFromForm()');
  assert.deepEqual(Object.keys(values), ['a<b>"x"', '__proto__']);
  assert.equal(values.__proto__, '<i>');
  assert.ok(Object.hasOwn(values, '__proto__'));
  predict(p);
  assert.equal(p.$('predictionMessage').textContent, 'Predikcija je izračunata pomoću stvarno obučenih modela.');
});
