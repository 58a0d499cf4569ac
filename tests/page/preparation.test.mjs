import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, seededRandom } from './harness.mjs';

const page = loadPage();
const V = (expr, p = page) => structuredClone(p.E(expr));

const DEFAULTS = { missing: true, onehot: true, scale: false, split: '80', seed: '42' };

// Sets the five preparation controls (without firing their handler).
function options(p, o = {}) {
  const all = { ...DEFAULTS, ...o };
  for (const id of ['missing', 'onehot', 'scale']) p.$(id).checked = all[id];
  p.$('split').value = all.split;
  p.$('seed').value = all.seed;
}

// Makes a small table the current dataset and draws its panel.
function useRows(p, cols, rows, { type = 'classification', target = cols.at(-1) } = {}) {
  const rec = { name: 't', sub: 'Lični dataset', type, target, cols, rows, totalRows: rows.length };
  p.E(`S.custom = ${JSON.stringify(rec)}; S.data = 'custom'; S.featureCols = []; renderData();`);
}

function pick(p, key) {
  p.click(p.document.querySelector(`#datasets .pick[data-id="${key}"]`));
}

// The prepared record without its operation, the split positions it used
// and the number of generator draws.
function prepare(p = page) {
  return V(`(() => {
    const origSplit = makeSplitIndices, origRng = mlRng;
    let split, draws = 0;
    makeSplitIndices = (...a) => (split = origSplit(...a));
    mlRng = (s) => { const g = origRng(s); return () => { draws++; return g(); }; };
    try {
      const { encodeNewValues, ...rec } = buildPreparedData();
      return { rec, split, draws };
    } finally {
      makeSplitIndices = origSplit;
      mlRng = origRng;
    }
  })()`, p);
}

function prepError(p = page) {
  return p.E('(() => { try { buildPreparedData(); return null; } catch (e) { return e.message; } })()');
}

const encodeNew = (values, p = page) => V(`globalThis.__prep.encodeNewValues(${JSON.stringify(values)})`, p);
const encodeNewError = (values, p = page) =>
  p.E(`(() => { try { globalThis.__prep.encodeNewValues(${JSON.stringify(values)}); return null; } catch (e) { return e.message; } })()`);
const keepPrepared = (p = page) => p.E('globalThis.__prep = buildPreparedData(); true');

function perClass(rec, ys) {
  const counts = {};
  for (const y of ys) counts[rec.classes[y]] = (counts[rec.classes[y]] || 0) + 1;
  return counts;
}

test('the three teaching datasets prepare with their published figures', () => {
  const cases = [
    {
      key: 'attr', trainN: 112, testN: 28, testPerClass: { Da: 7, Ne: 21 },
      test5: [90, 53, 124, 128, 63], train5: [93, 13, 39, 64, 51], classes: ['Da', 'Ne'],
      names: ['godine', 'plata', 'godine_u_firmi', 'prekovremeno=Da', 'prekovremeno=Ne', 'sektor=Finansije', 'sektor=IT',
        'sektor=Podrška', 'sektor=Prodaja'],
      fills: [42, 83817.5, 7.5, 0, 0, 0, 0, 0, 0],
    },
    {
      key: 'house', trainN: 136, testN: 34, testPerClass: null,
      test5: [2, 16, 106, 133, 49], train5: [40, 131, 61, 137, 27], classes: null,
      names: ['povrsina_m2', 'sobe', 'sprat', 'udaljenost_km'], fills: [92.5, 3, 6, 5.65],
    },
    {
      key: 'churn', trainN: 120, testN: 30, testPerClass: { Da: 13, Ne: 17 },
      test5: [100, 70, 43, 36, 29], train5: [0, 83, 17, 75, 129], classes: ['Da', 'Ne'],
      names: ['meseci', 'mesecna_naknada', 'tiketi', 'ugovor=Godišnji', 'ugovor=Mesečni'], fills: [23, 68.5, 3, 0, 0],
    },
  ];
  options(page);
  for (const c of cases) {
    pick(page, c.key);
    const { rec, split } = prepare();
    assert.equal(rec.trainN, c.trainN, c.key);
    assert.equal(rec.testN, c.testN, c.key);
    assert.equal(rec.Xtrain.length, c.trainN);
    assert.equal(rec.yTest.length, c.testN);
    assert.deepEqual(split.test.slice(0, 5), c.test5, c.key);
    assert.deepEqual(split.train.slice(0, 5), c.train5, c.key);
    assert.deepEqual(rec.featureNames, c.names, c.key);
    assert.deepEqual(rec.classes, c.classes, c.key);
    assert.equal(rec.type, c.classes ? 'classification' : 'regression');
    if (c.testPerClass) assert.deepEqual(perClass(rec, rec.yTest), c.testPerClass, c.key);
    else assert.deepEqual(rec.yTest.slice(0, 2), split.test.slice(0, 2).map((i) => V(`D.house.rows[${i}][4]`)));
    // The record's rows follow the split's order.
    const rows = V(`D.${c.key}.rows`);
    assert.deepEqual(rec.Xtest.slice(0, 5).map((r) => r[0]), c.test5.map((i) => rows[i][0]), c.key);
    // An empty new case takes every fill value (categories give zeros).
    keepPrepared();
    assert.deepEqual(encodeNew({}), c.fills, c.key);
  }
});

test('row 93 of "Odlazak zaposlenih" encodes and standardises as published', () => {
  pick(page, 'attr');
  options(page);
  assert.deepEqual(prepare().rec.Xtrain[0], [49, 108181, 13, 1, 0, 0, 0, 0, 1]);
  options(page, { scale: true });
  const { rec } = prepare();
  assert.deepEqual(rec.Xtrain[0].slice(0, 3), [0.7082313516089925, 1.0114831955285093, 0.9516089676249174]);
  // Population statistics: the godine column of the training rows.
  const ages = rec.Xtrain.map((r) => r[0]);
  assert.ok(Math.abs(ages.reduce((a, b) => a + b, 0)) < 1e-9);
  assert.ok(Math.abs(ages.reduce((a, b) => a + b * b, 0) / ages.length - 1) < 1e-12);
  assert.equal((49 - 40.86607142857143) / 11.484846798930231, 0.7082313516089925);
  // A new case goes through the same scaling.
  keepPrepared();
  assert.deepEqual(encodeNew({ godine: '49', plata: '108181', godine_u_firmi: '13', prekovremeno: 'Da', sektor: 'Prodaja' }),
    rec.Xtrain[0]);
  options(page);
});

test('input specs of "Odlazak zaposlenih" come from all kept rows', () => {
  pick(page, 'attr');
  options(page);
  assert.deepEqual(prepare().rec.inputSpecs, [
    { name: 'godine', numeric: true, min: 22, max: 60, example: 22 },
    { name: 'plata', numeric: true, min: 44000, max: 125512, example: 44000 },
    { name: 'godine_u_firmi', numeric: true, min: 0, max: 18, example: 0 },
    { name: 'prekovremeno', numeric: false, categories: ['Da', 'Ne'], example: 'Da' },
    { name: 'sektor', numeric: false, categories: ['Finansije', 'IT', 'Podrška', 'Prodaja'], example: 'IT' },
  ]);
  assert.deepEqual(V('(() => { const r = buildPreparedData(); return r.featureCols; })()'),
    ['godine', 'plata', 'godine_u_firmi', 'prekovremeno', 'sektor']);
});

test('the training percentage is read, defaulted and clamped without rounding', () => {
  const cases = [
    ['attr', '75', 104, 36, { Da: 9, Ne: 27 }],
    ['attr', '90', 126, 14],
    ['attr', '95', 133, 7],
    ['attr', '50', 70, 70],
    ['attr', '49', 70, 70],
    ['attr', '-10', 70, 70],
    ['attr', '96', 133, 7],
    ['attr', '', 112, 28],
    ['attr', '0', 112, 28],
    ['attr', 'osamdeset', 112, 28],
    ['house', '80.5', 137, 33],
    ['house', '80', 136, 34],
  ];
  for (const [key, split, trainN, testN, testPerClass] of cases) {
    pick(page, key);
    options(page, { split });
    const { rec } = prepare();
    assert.deepEqual([rec.trainN, rec.testN], [trainN, testN], `${key} ${split}`);
    if (testPerClass) assert.deepEqual(perClass(rec, rec.yTest), testPerClass);
  }
  options(page);
});

test('test counts are rounded in double precision, half up', () => {
  const testCount = (groups, pct, label) => page.E(`(() => {
    const t = ${JSON.stringify(groups)}.flatMap(([l, n]) => Array(n).fill(l));
    const s = makeSplitIndices(t, 'classification', ${pct}, 42);
    return s.test.filter((i) => t[i] === ${JSON.stringify(label)}).length;
  })()`);
  assert.equal(testCount([['a', 15], ['b', 4]], 90, 'a'), 1); // 15 × 0.09999999999999998 < 1.5
  assert.equal(testCount([['a', 10], ['b', 4]], 75, 'a'), 3); // 2.5 goes up
  assert.equal(testCount([['a', 2], ['b', 4]], 50, 'a'), 1); // at most m − 1
  assert.equal(testCount([['a', 3], ['b', 4]], 95, 'a'), 1); // at least 1
  const regression = (n, pct) => V(`makeSplitIndices(Array(${n}).fill(1), 'regression', ${pct}, 42)`);
  const r3 = regression(3, 50);
  assert.deepEqual([r3.train.length, r3.test.length], [2, 1]); // at least two training rows
  assert.deepEqual([...r3.train, ...r3.test].sort(), [0, 1, 2]);
  const r10 = regression(10, 75);
  assert.deepEqual([r10.train.length, r10.test.length], [7, 3]);
});

test('the seed field picks the split like the generator seed rule', () => {
  pick(page, 'attr');
  const testOf = (seed) => {
    options(page, { seed });
    return prepare().split.test;
  };
  const base = testOf('42');
  assert.deepEqual(testOf('0'), base);
  assert.deepEqual(testOf(''), base);
  assert.deepEqual(testOf('3.7').slice(0, 5), [42, 38, 15, 26, 30]);
  assert.deepEqual(testOf('3.7'), testOf('3'));
  assert.deepEqual(testOf('-5').slice(0, 5), [15, 124, 89, 24, 65]);
  assert.deepEqual(testOf('-5'), testOf('4294967291'));
  assert.deepEqual(testOf('7').slice(0, 5), [10, 125, 58, 47, 27]);
  options(page);
});

test('stratified groups go integer-like labels first, then by first occurrence', () => {
  const p = loadPage();
  options(p);
  const cycle = ['b', '10', 'a', '9'];
  useRows(p, ['x', 'y'], Array.from({ length: 12 }, (_, i) => [String(i), cycle[i % 4]]));
  const { rec, split, draws } = prepare(p);
  assert.deepEqual(split.test, [11, 1, 10, 8]);
  assert.deepEqual(split.train, [0, 2, 3, 5, 4, 7, 9, 6]);
  assert.equal(draws, 18);
  assert.deepEqual(rec.classes, ['10', '9', 'a', 'b']);
  assert.deepEqual(rec.yTest, [1, 0, 2, 3]);
  assert.deepEqual(rec.Xtest.map((r) => r[0]), [11, 1, 10, 8]);

  // Classes and categories sort by UTF-16 code units, not by locale.
  const words = ['b', 'Č', 'B', 'd', 'Zagreb', 'čačak'];
  useRows(p, ['grad', 'y'], Array.from({ length: 18 }, (_, i) => [words[i % 6], words[(i + 1) % 6]]));
  const sorted = ['B', 'Zagreb', 'b', 'd', 'Č', 'čačak'];
  const prepared = prepare(p).rec;
  assert.deepEqual(prepared.classes, sorted);
  assert.deepEqual(prepared.featureNames, sorted.map((w) => `grad=${w}`));
  assert.deepEqual(prepared.inputSpecs[0].categories, sorted);
});

test('when every label occurs once one shuffled row becomes the test row', () => {
  const p = loadPage();
  options(p);
  useRows(p, ['x', 'y'], Array.from({ length: 5 }, (_, i) => [String(i), `L${i}`]));
  const { split, draws } = prepare(p);
  assert.deepEqual(split, { train: [2, 1, 4, 0], test: [3] });
  assert.equal(draws, 7);

  // "Cene stanova" as classification: 170 different prices.
  pick(p, 'house');
  p.change(p.$('ptype'), 'classification');
  const { rec, split: s } = prepare(p);
  assert.deepEqual([rec.trainN, rec.testN, s.test], [169, 1, [97]]);
  assert.equal(rec.classes.length, 170);
  assert.equal(rec.classes[0], '101544');
  assert.equal(rec.classes[rec.yTest[0]], '217656');
  assert.deepEqual(rec.classes.slice().sort(), rec.classes);
});

test('a column blank in every training row is one "(prazno)" category', () => {
  const p = loadPage();
  options(p);
  useRows(p, ['k', 't'], [['', 'A'], ['', 'B'], ['', 'A'], ['', 'B'], ['q', 'A']]);
  const { rec, split } = prepare(p);
  assert.deepEqual(split, { train: [2, 0, 3], test: [4, 1] });
  assert.deepEqual(rec.featureNames, ['k=(prazno)']);
  assert.deepEqual(rec.Xtrain, [[1], [1], [1]]);
  assert.deepEqual(rec.Xtest, [[0], [1]]);
  assert.deepEqual(rec.inputSpecs, [{ name: 'k', numeric: false, categories: ['q'], example: 'q' }]);
});

test('a column is numeric with 9 numbers in 10 training texts, categorical with 8', () => {
  const p = loadPage();
  const targets = Array.from({ length: 14 }, (_, i) => String(i * 1.5));
  const split = V(`makeSplitIndices(${JSON.stringify(targets.map(Number))}, 'regression', 80, 42)`, p);
  const table = (words) => {
    const x = Array(14).fill('reč'); // test rows do not count for the kind
    split.train.forEach((pos, k) => { x[pos] = k < 10 - words ? String(k + 1) : k < 10 ? 'reč' : ''; });
    return x.map((v, i) => [v, targets[i]]);
  };
  options(p);
  useRows(p, ['x', 'y'], table(1), { type: 'regression' });
  let { rec } = prepare(p);
  assert.deepEqual(rec.featureNames, ['x']);
  // The word and the blank cell take the median of the nine numbers.
  assert.deepEqual(rec.Xtrain.map((r) => r[0]), [1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 5]);
  options(p, { missing: false });
  assert.equal(prepError(p), 'Nedostaje brojčana vrednost u koloni "x". Uključi popunjavanje nedostajućih vrednosti.');

  options(p);
  useRows(p, ['x', 'y'], table(2), { type: 'regression' });
  rec = prepare(p).rec;
  assert.deepEqual(rec.featureNames, ['x=1', 'x=2', 'x=3', 'x=4', 'x=5', 'x=6', 'x=7', 'x=8', 'x=reč']);
  assert.deepEqual(rec.inputSpecs[0].categories, ['1', '2', '3', '4', '5', '6', '7', '8', 'reč']);
});

test('a comma is a decimal point, not a thousands separator', () => {
  const p = loadPage();
  options(p);
  const xs = ['1,5', '1,234', '1.234,5', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12'];
  useRows(p, ['x', 'y'], xs.map((x, i) => [x, String(i % 2)]));
  const { rec } = prepare(p);
  const values = [...rec.Xtrain, ...rec.Xtest].map((r) => r[0]);
  assert.ok(values.includes(1.5) && values.includes(1.234));
  assert.equal(values.filter((v) => v === 1234.5 || v === 1.234 * 1000).length, 0);
  keepPrepared(p);
  const fill = encodeNew({}, p)[0];
  assert.deepEqual([encodeNew({ x: '1,5' }, p), encodeNew({ x: ' 1,234 ' }, p), encodeNew({ x: '1.234,5' }, p)],
    [[1.5], [1.234], [fill]]);
  options(p, { missing: false });
  assert.equal(encodeNewError({ x: '1.234,5' }, p), 'Unesi brojčanu vrednost za "x".');
});

test('the record counts the rows it left out for want of a target, of all rows', () => {
  const rows = [['1', 'Da'], ['2', ''], ['3', '4,5'], ['4', 'Ne'], ['5', ' '], ['6', '1.000,5'], ['7', '7'], ['8', '8']];
  // Blank targets always; for regression also the texts that are no number.
  for (const [type, omitted] of [['classification', 2], ['regression', 5]]) {
    const p = loadPage();
    options(p);
    useRows(p, ['x', 'y'], rows, { type });
    p.$('ptype').value = type;
    const { rec } = prepare(p);
    assert.deepEqual([rec.omittedRows, rec.totalRows, rec.trainN + rec.testN], [omitted, 8, 8 - omitted], type);
  }
});

test('the chosen input columns decide the encoded columns; none chosen means all', () => {
  const p = loadPage();
  options(p);
  p.document.querySelectorAll('#featureList input').forEach((box) => p.change(box, false));
  assert.deepEqual(V('S.featureCols', p), []);
  assert.equal(prepare(p).rec.featureNames.length, 9);
  p.E("S.featureCols = ['sektor', 'napustio_firmu', 'nema', 'godine']");
  const { rec } = prepare(p);
  assert.deepEqual(rec.featureCols, ['sektor', 'godine']);
  assert.deepEqual(rec.featureNames, ['sektor=Finansije', 'sektor=IT', 'sektor=Podrška', 'sektor=Prodaja', 'godine']);
  p.E("S.featureCols = ['napustio_firmu', 'nema']");
  assert.equal(prepError(p), 'Izaberi najmanje jednu ulaznu promenljivu.');
});

test('each failure has its message, and the earlier check wins', () => {
  const p = loadPage();
  const onehotMsg = 'Kolona "c" je kategorijska. Uključi one-hot kodiranje.';
  const numMsg = (n) => `Nedostaje brojčana vrednost u koloni "${n}". Uključi popunjavanje nedostajućih vrednosti.`;
  const catMsg = (n) => `Nedostaje kategorijska vrednost u koloni "${n}".`;
  const ten = (f) => Array.from({ length: 10 }, (_, i) => f(i));
  const cases = [
    ['target not a column', () => {
      useRows(p, ['a', 'b'], ten((i) => [String(i), 'x']));
      p.E("S.custom.target = 'nema'; $('target').replaceChildren()");
    }, {}, 'Ciljna kolona nije pronađena.'],
    ['only the target column', () => useRows(p, ['y'], ten((i) => [String(i % 2)])), {}, 'Izaberi najmanje jednu ulaznu promenljivu.'],
    ['two targets, one-hot off', () => useRows(p, ['c', 'y'], ten((i) => ['w', i < 2 ? 'Da' : ' '])), { onehot: false },
      'Nema dovoljno redova sa ciljnom vrednošću.'],
    ['regression over words', () => useRows(p, ['a', 'y'], ten((i) => [String(i), i < 2 ? String(i) : 'puno']),
      { type: 'regression' }), {}, 'Za regresiju ciljna kolona mora sadržati brojčane vrednosti.'],
    ['one-hot before missing values', () => useRows(p, ['a', 'c', 'y'], ten((i) => [i ? String(i) : '', i % 3 ? 'w' : '', String(i % 2)])),
      { onehot: false, missing: false }, onehotMsg],
    ['missing number', () => useRows(p, ['a', 'y'], ten((i) => [i % 2 ? '' : String(i), String(i % 2)])), { missing: false }, numMsg('a')],
    ['missing category', () => useRows(p, ['a', 'c', 'y'], ten((i) => [String(i), i % 2 ? '' : 'w', String(i % 2)])),
      { missing: false }, catMsg('c')],
    ['one class', () => useRows(p, ['a', 'y'], ten((i) => [String(i), 'Da'])), {}, 'Za klasifikaciju su potrebne najmanje dve klase.'],
    ['one class with a missing number', () => useRows(p, ['a', 'y'], ten((i) => [i === 4 ? '' : String(i), 'Da'])),
      { missing: false }, numMsg('a')],
  ];
  for (const [label, setUp, opts, msg] of cases) {
    options(p, opts);
    setUp();
    assert.equal(prepError(p), msg, label);
  }
  // The first failing cell in training order, encoders in order, decides.
  options(p, { missing: false });
  const labels = ten((i) => String(i % 2));
  const split = V(`makeSplitIndices(${JSON.stringify(labels)}, 'classification', 80, 42)`, p);
  const rows = ten((i) => ['1', 'w', labels[i]]);
  rows[split.train[1]][0] = '';
  rows[split.train[0]][1] = '';
  rows[split.test[0]][0] = '';
  useRows(p, ['a', 'c', 'y'], rows);
  assert.equal(prepError(p), catMsg('c'));
  rows[split.train[0]][1] = 'w';
  useRows(p, ['a', 'c', 'y'], rows);
  assert.equal(prepError(p), numMsg('a'));
  rows[split.train[1]][0] = '1'; // now only a test row lacks its number
  useRows(p, ['a', 'c', 'y'], rows);
  assert.equal(prepError(p), numMsg('a'));
  rows[split.test[0]][0] = '1';
  useRows(p, ['a', 'c', 'y'], rows);
  assert.equal(prepError(p), null);
  // Without one-hot only categorical inputs fail.
  options(p, { onehot: false });
  pick(p, 'attr');
  assert.equal(prepError(p), 'Kolona "prekovremeno" je kategorijska. Uključi one-hot kodiranje.');
  pick(p, 'house');
  assert.equal(prepare(p).rec.featureNames.length, 4);
});

test('a new case fails on a missing value only when filling is off', () => {
  const p = loadPage();
  options(p);
  keepPrepared(p);
  assert.deepEqual(encodeNew({ godine: 'x', prekovremeno: ' Da ', sektor: 'Nepoznat' }, p), [42, 83817.5, 7.5, 1, 0, 0, 0, 0, 0]);
  // The option is read when the case is encoded, not when it was prepared.
  p.$('missing').checked = false;
  assert.equal(encodeNewError({}, p), 'Unesi brojčanu vrednost za "godine".');
  assert.equal(encodeNewError({ godine: '1', plata: '2', godine_u_firmi: '3', prekovremeno: '  ' }, p),
    'Izaberi vrednost za "prekovremeno".');
  assert.deepEqual(encodeNew({ godine: '1', plata: '2,5', godine_u_firmi: 3, prekovremeno: 'Ne', sektor: 'IT' }, p),
    [1, 2.5, 3, 0, 1, 0, 1, 0, 0]);
});

test('a preparation option change ends the standing training and keeps the value', () => {
  const p = loadPage();
  const cases = [['missing', false], ['onehot', false], ['scale', true], ['split', '120'], ['seed', '-5.5']];
  for (const [id, value] of cases) {
    p.E("S.trained = true; S.results = [{}]; S.last = {}; S.mlData = { mark: 1 }; $('predictionCard').classList.remove('hidden'); progress(5)");
    p.change(p.$(id), value);
    assert.deepEqual(V('[S.trained, S.results, S.last, S.mlData]', p), [false, [], null, { mark: 1 }], id);
    assert.ok(p.$('predictionCard').classList.contains('hidden'), id);
    assert.equal(p.$('progressText').textContent, '3 / 5', id);
    if (typeof value === 'string') assert.equal(p.$(id).value, value, id);
    else assert.equal(p.$(id).checked, value, id);
  }
});

test('median sorts numerically and shuffled leaves its list alone', () => {
  const cases = [[[10, 9, 100], 10], [[4, 1, 3, 2], 2.5], [[], 0], [[NaN, Infinity, 3], 3], [[-1, -10, 2], -1]];
  for (const [nums, m] of cases) assert.equal(page.E(`median(${JSON.stringify(nums).replace(/null/g, 'NaN')})`), m);
  assert.equal(page.E('median([NaN, Infinity, 3])'), 3);
  assert.deepEqual(V(`(() => {
    const a = [1, 2, 3, 4]; let n = 0; const g = mlRng(42);
    const s = shuffled(a, () => { n++; return g(); });
    return [a, s.slice().sort(), n, shuffled([7], () => { n++; return 0; }), n];
  })()`), [[1, 2, 3, 4], [1, 2, 3, 4], 3, [7], 3]);
});

// The median as a stable sort of the finite entries gives it: equal values,
// -0 and 0 among them, keep the order of the list.
const sortedMedian = (xs) => {
  const s = xs.filter(Number.isFinite).sort((a, b) => a - b);
  const mid = s.length >> 1;
  return !s.length ? 0 : s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};
const signed = (x) => (Object.is(x, -0) ? '-0' : String(x));

test('median and the fill of a numeric column keep the answer of a stable sort, -0 and 0 included', () => {
  const r = seededRandom(104);
  const pool = [0, -0, 0, -0, 1, -1, 2.5, 7, NaN, Infinity];
  for (let n = 0; n < 300; n++) {
    const xs = Array.from({ length: 1 + Math.floor(r() * 300) }, () => pool[Math.floor(r() * (n % 3 ? 10 : 4))]);
    const literal = `[${xs.map(signed).join(',')}]`;
    assert.equal(signed(page.E(`median(${literal})`)), signed(sortedMedian(xs)), literal);
  }
  // The fill is the median of the training values in training order.
  const p = loadPage();
  for (const seed of ['1', '2', '3', '4', '5', '6', '7', '8']) {
    const cells = Array.from({ length: 41 }, () => ['0', '-0', '0', '-0', '3', '-3'][Math.floor(r() * 6)]);
    useRows(p, ['x', 'y'], cells.map((c, i) => [c, String(i)]), { type: 'regression' });
    options(p, { seed });
    const split = p.V(`makeSplitIndices(${JSON.stringify(cells.map((_, i) => i))}, 'regression', 80, ${seed})`);
    const expected = sortedMedian(split.train.map((i) => Number(cells[i])));
    assert.equal(signed(p.E('buildPreparedData().encodeNewValues({})[0]')), signed(expected), `seed ${seed}: ${cells.join(' ')}`);
  }
});

const rng = seededRandom;

test('random small tables prepare into consistent records or stated messages (fuzz)', () => {
  const p = loadPage();
  const r = rng(4242);
  const pickOne = (xs) => xs[Math.floor(r() * xs.length)];
  const cells = ['', ' ', '1', '2,5', '-3', '1e2', '0x1A', 'a', 'b', 'Da', 'x y', 'NaN', 'Infinity', '1.234,5', '<b>'];
  const allowed = [
    /^Ciljna kolona nije pronađena\.$/, /^Izaberi najmanje jednu ulaznu promenljivu\.$/,
    /^Nema dovoljno redova sa ciljnom vrednošću\.$/, /^Za regresiju ciljna kolona mora sadržati brojčane vrednosti\.$/,
    /^Kolona ".*" je kategorijska\. Uključi one-hot kodiranje\.$/,
    /^Nedostaje brojčana vrednost u koloni ".*"\. Uključi popunjavanje nedostajućih vrednosti\.$/,
    /^Nedostaje kategorijska vrednost u koloni ".*"\.$/, /^Za klasifikaciju su potrebne najmanje dve klase\.$/,
  ];
  let built = 0;
  for (let n = 0; n < 250; n++) {
    const width = 1 + Math.floor(r() * 4);
    const cols = Array.from({ length: width }, (_, j) => `c${j}`);
    const rows = Array.from({ length: Math.floor(r() * 16) }, () => cols.map(() => pickOne(cells)));
    const type = r() < 0.5 ? 'classification' : 'regression';
    options(p, { missing: r() < 0.7, onehot: r() < 0.8, scale: r() < 0.5, split: pickOne(['80', '50', '95', '', '66.6']),
      seed: pickOne(['42', '0', '-3', '7.5']) });
    useRows(p, cols, rows, { type });
    p.$('ptype').value = type;
    const msg = prepError(p);
    if (msg !== null) {
      assert.ok(allowed.some((a) => a.test(msg)), msg);
      continue;
    }
    built++;
    const { rec } = prepare(p);
    assert.deepEqual(prepare(p).rec, rec, 'deterministic');
    assert.equal(rec.Xtrain.length, rec.trainN);
    assert.equal(rec.Xtest.length, rec.testN);
    assert.ok(rec.testN >= 1 && rec.trainN >= 1);
    assert.ok(rec.trainN + rec.testN <= rows.length);
    for (const row of [...rec.Xtrain, ...rec.Xtest]) {
      assert.equal(row.length, rec.featureNames.length);
      assert.ok(row.every(Number.isFinite));
    }
    if (type === 'classification') {
      assert.ok([...rec.yTrain, ...rec.yTest].every((y) => Number.isInteger(y) && y >= 0 && y < rec.classes.length));
      assert.ok(rec.classes.length >= 2);
    } else {
      assert.equal(rec.classes, null);
      assert.ok(rec.trainN >= 2 && [...rec.yTrain, ...rec.yTest].every(Number.isFinite));
    }
    keepPrepared(p);
    const msgNew = encodeNewError({}, p);
    if (msgNew === null) assert.equal(encodeNew({}, p).length, rec.featureNames.length);
    else assert.match(msgNew, /^(Unesi brojčanu vrednost|Izaberi vrednost) za ".*"\.$/);
  }
  assert.ok(built > 30, `only ${built} records were built`);
});
