import { test } from 'node:test';
import assert from 'node:assert/strict';
import { learnerPage, fingerprint, prepare, hits, testR2 } from './learner-helpers.mjs';
import { definePageTables } from '../../bench/learners-data.mjs';

const page = learnerPage();
const { E, V } = page;

const XOR = `{Xtrain: [[0, 0], [0, 1], [1, 0], [1, 1]], yTrain: [0, 1, 1, 0], classes: ['a', 'b'], type: 'classification'}`;
const grow = (X, y, task, opts) => V(`buildNumericTree(${JSON.stringify(X)}, ${JSON.stringify(y)}, '${task}', ${JSON.stringify(opts)})`);
const leaf = (prediction, samples, impurity, depth) => ({ leaf: true, prediction, samples, impurity, depth });

E(`function deepestLeaf(t) { return t.leaf ? t.depth : Math.max(deepestLeaf(t.left), deepestLeaf(t.right)); }`);

test('candidate thresholds are midpoints, thinned to 18 evenly spaced ones', () => {
  const range = (n) => Array.from({ length: n }, (_, i) => i);
  const cases = [
    ['3, 1, 2, 2, NaN', '[3, 1, 2, 2, NaN]', [1.5, 2.5]],
    ['one distinct value', '[4, 4, 4]', []],
    ['numbers sort by value, not as texts', '[10, 9, 100]', [9.5, 55]],
    ['0 … 19', JSON.stringify(range(20)), range(18).map((i) => i + 0.5)],
    ['0 … 20', JSON.stringify(range(21)), range(18).map((i) => i + 1.5)],
    ['0 … 39', JSON.stringify(range(40)), range(18).map((i) => 2 * i + 2.5)],
  ];
  for (const [name, values, expected] of cases) assert.deepEqual(V(`candidateThresholds(${values})`), expected, name);
});

test('impurity and node value helpers', () => {
  const all = (y) => JSON.stringify(y.map((_, i) => i));
  const cases = [
    ['majorityY', [2, 2, 1, 1, 0], 1],
    ['majorityY', [1, 0], 0],
    ['classImpurity', [0, 0, 1, 2], 0.625],
    ['regImpurity', [1, 2, 3, 10], 12.5],
    ['meanY', [1, 2, 3, 10], 4],
  ];
  for (const [fn, y, expected] of cases) assert.equal(E(`${fn}(${JSON.stringify(y)}, ${all(y)})`), expected, `${fn} ${y}`);
  for (const fn of ['majorityY', 'classImpurity', 'regImpurity', 'meanY']) assert.equal(E(`${fn}([5, 6], [])`), 0, `${fn} of no rows`);
  // Only the listed positions count, each as often as it is listed.
  assert.equal(E('meanY([1, 2, 30], [0, 0, 1])'), 4 / 3);
});

// The grower as the node helpers define it: every candidate threshold
// partitions the rows afresh and both sides' impurities are computed anew.
E(`function referenceTree(X, y, task, opts, idx, depth, rng) {
  const cls = task === 'classification', impurity = cls ? classImpurity : regImpurity;
  const node = { leaf: true, prediction: cls ? majorityY(y, idx) : meanY(y, idx), samples: idx.length, impurity: impurity(y, idx), depth };
  if (depth >= opts.maxDepth || idx.length < 2 * opts.minSamples || node.impurity <= 1e-12) return node;
  let columns = X[0].map((_, f) => f);
  if (opts.maxFeatures && opts.maxFeatures < columns.length) columns = shuffled(columns, rng).slice(0, opts.maxFeatures);
  let best = null;
  for (const f of columns) {
    for (const t of candidateThresholds(idx.map((i) => X[i][f]))) {
      const L = idx.filter((i) => X[i][f] <= t), R = idx.filter((i) => !(X[i][f] <= t));
      if (L.length < opts.minSamples || R.length < opts.minSamples) continue;
      const cost = (L.length * impurity(y, L) + R.length * impurity(y, R)) / idx.length;
      if (!best || cost < best.cost - 1e-12) best = { cost, f, t, L, R };
    }
  }
  if (!best) return node;
  return Object.assign(node, { leaf: false, featureIndex: best.f, threshold: best.t, gain: node.impurity - best.cost,
    left: referenceTree(X, y, task, opts, best.L, depth + 1, rng), right: referenceTree(X, y, task, opts, best.R, depth + 1, rng) });
}`);

test('the grower finds the same splits as partitioning afresh with the node helpers', () => {
  // Rows from a seeded generator: value(g, i, f) gives column f of row i,
  // target(g, i) the target of row i.
  const cases = [
    ['three classes, few distinct values, not-a-number cells', 70, 3, '(g, i, f) => (g() < 0.1 ? NaN : Math.floor(g() * 6))',
      '(g) => Math.floor(g() * 3)', 'classification', { maxDepth: 6, minSamples: 1 }],
    ['many distinct values: thinned thresholds', 90, 3, '(g) => g() * 100 - 50', '(g, i, X) => (X[i][0] + 20 * g() > 10 ? 1 : 0)',
      'classification', { maxDepth: 5, minSamples: 3 }],
    ['one class seen only in some nodes', 40, 2, '(g) => Math.floor(g() * 30) / 7', '(g, i) => (i % 9 === 0 ? 3 : i % 2)',
      'classification', { maxDepth: 8, minSamples: 1 }],
    ['regression, fractional targets', 80, 3, '(g) => Math.round(g() * 400) / 8', '(g, i, X) => X[i][1] * 0.37 + g() * 5.1 - 2.3',
      'regression', { maxDepth: 6, minSamples: 2 }],
    ['regression, whole-number targets', 80, 3, '(g, i, f) => (f === 2 && g() < 0.1 ? NaN : g() * 60)', '(g) => Math.floor(g() * 1000) - 400',
      'regression', { maxDepth: 7, minSamples: 1 }],
    ['bootstrap rows, random columns, classification', 60, 5, '(g) => Math.floor(g() * 25) / 4', '(g) => Math.floor(g() * 3)',
      'classification', { maxDepth: 8, minSamples: 2, maxFeatures: 2, seed: 7 }, true],
    ['bootstrap rows, random columns, regression', 60, 5, '(g) => g() * 9', '(g, i, X) => X[i][3] * X[i][4] + g() * 0.3',
      'regression', { maxDepth: 8, minSamples: 2, maxFeatures: 2, seed: 11 }, true],
  ];
  for (const [name, n, p, value, target, task, opts, bootstrap] of cases) {
    const [grown, reference] = V(`(() => {
      const g = mlRng(5), value = ${value}, target = ${target};
      const X = Array.from({ length: ${n} }, (_, i) => Array.from({ length: ${p} }, (_, f) => value(g, i, f)));
      const y = X.map((_, i) => target(g, i, X));
      const idx = ${bootstrap ? `X.map(() => Math.floor(g() * ${n}))` : 'X.map((_, i) => i)'};
      const opts = ${JSON.stringify(opts)};
      return [buildNumericTree(X, y, '${task}', opts, idx), referenceTree(X, y, '${task}', opts, idx, 0, mlRng(opts.seed))];
    })()`);
    assert.ok(!grown.leaf && !grown.left.leaf, `${name}: the case grows a tree`);
    assert.deepEqual(grown, reference, name);
  }
});

test('exclusive-or: a split of no gain is still made, the first of equal costs wins', () => {
  const X = [[0, 0], [0, 1], [1, 0], [1, 1]], y = [0, 1, 1, 0];
  assert.deepEqual(grow(X, y, 'classification', { maxDepth: 4, minSamples: 2 }), {
    leaf: false, prediction: 0, samples: 4, impurity: 0.5, depth: 0, featureIndex: 0, threshold: 0.5, gain: 0,
    left: leaf(0, 2, 0.5, 1), right: leaf(0, 2, 0.5, 1),
  });
  const split = (prediction) => ({
    leaf: false, prediction: 0, samples: 2, impurity: 0.5, depth: 1, featureIndex: 1, threshold: 0.5, gain: 0.5,
    left: leaf(prediction, 1, 0, 2), right: leaf(1 - prediction, 1, 0, 2),
  });
  const deep = grow(X, y, 'classification', { maxDepth: 4, minSamples: 1 });
  assert.deepEqual([deep.featureIndex, deep.threshold, deep.gain], [0, 0.5, 0]);
  assert.deepEqual(deep.left, split(0));
  assert.deepEqual(deep.right, split(1));
  assert.deepEqual(V(`(() => { const t = buildNumericTree(${XOR}.Xtrain, ${XOR}.yTrain, 'classification', {maxDepth: 4, minSamples: 1});
    return ${XOR}.Xtrain.map((r) => predictTree(t, r)); })()`), y);
});

test('regression trees: variance, mean leaves and the minimum rows per side', () => {
  const X = [[1], [2], [3], [4]], y = [1, 2, 3, 10];
  const shallow = grow(X, y, 'regression', { maxDepth: 1, minSamples: 1 });
  assert.deepEqual(shallow, {
    leaf: false, prediction: 4, samples: 4, impurity: 12.5, depth: 0, featureIndex: 0, threshold: 3.5, gain: 12,
    left: leaf(2, 3, 2 / 3, 1), right: leaf(10, 1, 0, 1),
  });
  const wide = grow(X, y, 'regression', { maxDepth: 4, minSamples: 2 });
  assert.deepEqual([wide.threshold, wide.gain, wide.left, wide.right], [2.5, 6.25, leaf(1.5, 2, 0.25, 1), leaf(6.5, 2, 12.25, 1)]);
});

test('a value that is not a number goes right, when growing and when predicting', () => {
  const tree = E(`var nanTree = buildNumericTree([[1], [NaN], [3], [2]], [0, 1, 1, 0], 'classification', {maxDepth: 4, minSamples: 1}); nanTree`);
  assert.deepEqual([tree.featureIndex, tree.threshold, tree.left.samples, tree.right.samples], [0, 2.5, 2, 2]);
  assert.deepEqual(V('[[NaN], [2], [3]].map((r) => predictTree(nanTree, r))'), [1, 0, 1]);
  assert.equal(E('predictTree(null, [1])'), 0);
});

test('a pure node stays a leaf', () => {
  // Without the purity stop the grower would split the pure rows 0, 0, 0 further.
  const t = grow([[1], [2], [3], [4]], [0, 0, 0, 1], 'classification', { maxDepth: 4, minSamples: 1 });
  assert.deepEqual([t.threshold, t.left, t.right], [3.5, leaf(0, 3, 0, 1), leaf(1, 1, 0, 1)]);
});

test('decision tree parameters fall back and are clamped', () => {
  // 40 rows of alternating classes grow a chain as deep as the limit allows.
  E(`var chain = {Xtrain: Array.from({length: 40}, (_, i) => [i]), yTrain: Array.from({length: 40}, (_, i) => i % 2), classes: ['a', 'b'], type: 'classification'}`);
  const depth = (value) => E(`withParams('dt', {depth: ${JSON.stringify(value)}, mins: 1}, () => deepestLeaf(trainDT(chain).tree))`);
  for (const [value, expected] of [[0, 4], ['', 4], ['x', 4], [25, 20], [-3, 1], [7, 7]]) assert.equal(depth(value), expected, `depth ${value}`);
  const nodes = (mins) => E(`withParams('dt', {depth: 4, mins: ${mins}}, () => JSON.stringify(trainDT(${XOR}).tree).split('"leaf"').length - 1)`);
  for (const [mins, expected] of [[0, 3], [2, 3], [1, 7], [-4, 7]]) assert.equal(nodes(mins), expected, `mins ${mins}`);
});

test('decision tree model: one tree on all training rows, changes nothing', () => {
  E(`var xorData = ${XOR}; var xorCopy = JSON.stringify(xorData); var dtModel = trainDT(xorData)`);
  assert.deepEqual(V('Object.keys(dtModel)'), ['predict', 'tree']);
  assert.equal(E('dtModel.tree.samples'), 4);
  assert.deepEqual(V('dtModel.predict(xorData.Xtrain)'), [0, 0, 0, 0]);
  assert.equal(E('JSON.stringify(xorData)'), E('xorCopy'));
});

test('forest parameters fall back and are clamped', () => {
  const count = (trees) => E(`withParams('rf', {trees: ${JSON.stringify(trees)}, depth: 8}, () => trainRF(${XOR}).trees.length)`);
  for (const [trees, expected] of [[0, 40], ['', 40], [3, 5], [1000, 150], [12, 12]]) assert.equal(count(trees), expected, `trees ${trees}`);
  E(`var chain200 = {Xtrain: Array.from({length: 200}, (_, i) => [i]), yTrain: Array.from({length: 200}, (_, i) => i % 2), classes: ['a', 'b'], type: 'classification'}`);
  const depth = (value) => E(`withParams('rf', {trees: 5, depth: ${value}}, () => Math.max(...trainRF(chain200).trees.map(deepestLeaf)))`);
  for (const [value, expected] of [[40, 20], [19, 19], [-2, 1]]) assert.equal(depth(value), expected, `depth ${value}`);
});

// Counts the draws of every generator made while fn runs, and keeps their values.
E(`function countingDraws(fn) {
  const real = mlRng, seen = [];
  mlRng = (seed) => { const g = real(seed); return () => { const r = g(); seen.push(r); return r; }; };
  try { return { result: fn(), draws: seen }; } finally { mlRng = real; }
}`);

test('the forest draws its bootstrap rows first, from the seed field', () => {
  E(`var rows112 = {Xtrain: Array.from({length: 112}, (_, i) => [i % 7]), yTrain: Array.from({length: 112}, (_, i) => i % 2), classes: ['a', 'b'], type: 'classification'}`);
  assert.deepEqual(V(`countingDraws(() => trainRF(rows112)).draws.slice(0, 5).map((r) => Math.floor(r * 112))`), [67, 50, 95, 75, 19]);
  // Seed 0 and an empty field mean 42; another seed draws other rows.
  const firstTree = (seed) => E(`$('seed').value = ${JSON.stringify(seed)}; JSON.stringify(trainRF(rows112).trees[0])`);
  const at42 = firstTree('42');
  assert.equal(firstTree('0'), at42);
  assert.equal(firstTree(''), at42);
  assert.notEqual(firstTree('7'), at42);
  E(`$('seed').value = '42'`);
});

test('forest on exclusive-or: bootstrap, one shuffle per splitting node, 25 draws', () => {
  const { draws, trees, votes } = V(`withParams('rf', {trees: 3, depth: 8}, () => {
    const { result, draws } = countingDraws(() => trainRF(${XOR}));
    return { draws: draws.length, trees: result.trees, votes: result.predict(${XOR}.Xtrain) };
  })`);
  assert.equal(draws, 25);
  assert.equal(trees.length, 5);
  for (const t of trees.slice(0, 3)) {
    assert.deepEqual([t.featureIndex, t.threshold, t.samples, t.left.samples, t.right.samples], [1, 0.5, 4, 2, 2]);
    assert.ok(t.left.leaf && t.right.leaf);
  }
  assert.deepEqual(trees.slice(3).map((t) => [t.leaf, t.samples, t.prediction]), [[true, 4, 1], [true, 4, 0]]);
  assert.deepEqual(votes, [1, 0, 1, 0]);
});

test('forest regression averages its trees', () => {
  // One constant column: every tree is a single leaf predicting its bootstrap mean.
  const { means, predicted } = V(`withParams('rf', {trees: 5, depth: 8}, () => {
    const m = trainRF({Xtrain: [[1], [1], [1], [1]], yTrain: [1, 10, 100, 1000], type: 'regression'});
    return { means: m.trees.map((t) => t.prediction), predicted: m.predict([[1], [5]]) };
  })`);
  const mean = means.reduce((s, v) => s + v, 0) / means.length;
  assert.deepEqual(predicted, [mean, mean]);
  // The first tree's bootstrap rows are 2, 1, 3, 2.
  assert.equal(means[0], (100 + 10 + 1000 + 100) / 4);
});

test('the tree learners give the same output as ever on generated tables', () => {
  definePageTables(E);
  const cases = [
    ['trainDT(cls)', 'cls', '087b37706cea667d'],
    ['trainDT(reg)', 'reg', '97798444bfc6b310'],
    ["withParams('dt', {depth: 9, mins: 1}, () => trainDT(cls))", 'cls', '3ff5726d983d2b22'],
    ['trainDT(tiesCls)', 'tiesCls', '60912e506ec0a2a0'],
    ['trainRF(cls)', 'cls', 'cabc104d2653a303'],
    ['trainRF(reg)', 'reg', 'c9bde9b5b9b4e92f'],
    ["withParams('rf', {trees: 7, depth: 20}, () => trainRF(reg))", 'reg', '5fd08f75a414acab'],
    ['trainRF(tiesReg)', 'tiesReg', '79269a095aeb5e1a'],
  ];
  for (const [fit, data, expected] of cases) assert.equal(fingerprint(E, fit, data), expected, fit);
});

test('tree learners on the teaching datasets', () => {
  E(`function describe(t) {
    let leaves = 0;
    (function walk(n) { if (n.leaf) leaves++; else { walk(n.left); walk(n.right); } })(t);
    return [data.featureNames[t.featureIndex], t.threshold, t.samples, t.impurity.toFixed(3), leaves, deepestLeaf(t)];
  }`);
  prepare(E, 'attr');
  assert.deepEqual(V('describe(trainDT(data).tree)'), ['prekovremeno=Da', 0.5, 112, '0.366', 9, 4]);
  assert.equal(hits(E, 'trainDT(data)'), '110/112 26/28');
  assert.equal(hits(E, 'trainRF(data)'), '111/112 26/28');
  prepare(E, 'churn');
  assert.deepEqual(V('describe(trainDT(data).tree)').slice(0, 4), ['tiketi', 3.5, 120, '0.489']);
  assert.equal(hits(E, 'trainDT(data)'), '118/120 30/30');
  assert.equal(hits(E, 'trainRF(data)'), '116/120 30/30');
  prepare(E, 'house');
  assert.equal(testR2(E, 'trainDT(data)').toFixed(3), '0.968');
  assert.equal(testR2(E, 'trainRF(data)').toFixed(3), '0.941');
});
