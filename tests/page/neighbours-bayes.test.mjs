import { test } from 'node:test';
import assert from 'node:assert/strict';
import { learnerPage, fingerprint, near, prepare, hits, testR2 } from './learner-helpers.mjs';
import { definePageTables, defineSimilarTables } from '../../bench/learners-data.mjs';

const page = learnerPage();
const { E, V } = page;

E(`var four = {Xtrain: [[0], [1], [2], [10]], yTrain: [0, 0, 1, 1], classes: ['a', 'b'], type: 'classification'};
var fourReg = {Xtrain: [[0], [1], [2], [10]], yTrain: [1, 2, 3, 10], type: 'regression'};`);

const knn = (data, params, rows) => V(`withParams('knn', ${JSON.stringify(params)}, () => trainKNN(${data}).predict(${JSON.stringify(rows)}))`);

test('k nearest neighbours, classification: votes, weights and ties', () => {
  const cases = [
    [{ neighbors: 3, weights: 'uniform' }, 0, 'two votes to one'],
    [{ neighbors: 2, weights: 'uniform' }, 0, 'one vote each: the smaller class'],
    [{ neighbors: 3, weights: 'distance' }, 0, 'about 2.667 against 2'],
    [{ neighbors: 1, weights: 'Distance' }, 0, 'equal distances keep the earlier row'],
  ];
  for (const [params, expected, what] of cases) assert.deepEqual(knn('four', params, [[1.5]]), [expected], what);
  // Weighted, the row at distance 0.1 outvotes two rows at 1.1 and 2.1.
  assert.deepEqual(knn('four', { neighbors: 3, weights: 'distance' }, [[2.1]]), [1]);
  assert.deepEqual(knn('four', { neighbors: 3, weights: 'uniform' }, [[2.1]]), [0]);
});

test('k nearest neighbours, regression: means, weights and the choice of k', () => {
  const cases = [
    [{ neighbors: 2, weights: 'uniform' }, [[1.5], [1]], [2.5, 1.5]],
    [{ neighbors: 0, weights: 'uniform' }, [[1.5]], [4]],
    [{ neighbors: '', weights: 'uniform' }, [[1.5]], [4]],
    [{ neighbors: 2.7, weights: 'uniform' }, [[1.5]], [2.5]],
    [{ neighbors: -3, weights: 'uniform' }, [[0.9]], [2]],
    [{ neighbors: 99, weights: 'uniform' }, [[1.5]], [4]],
  ];
  for (const [params, rows, expected] of cases) assert.deepEqual(knn('fourReg', params, rows), expected, JSON.stringify(params));
  const [weighted] = knn('fourReg', { neighbors: 2, weights: 'distance' }, [[1]]);
  near(weighted, 1.999999999, 9, 'distance weights at an exact match');
  assert.notEqual(weighted, 2);
});

test('k nearest neighbours: distances over all columns, model keeps nothing else', () => {
  E(`var plane = {Xtrain: [[0, 0], [3, 4], [1, 1]], yTrain: [5, 7, 9], type: 'regression'}`);
  // (2, 2) lies at √8 from the first row, √5 from the second and √2 from the third.
  assert.deepEqual(knn('plane', { neighbors: 1, weights: 'uniform' }, [[2, 2], [3, 3.9], [0, 0.1]]), [9, 7, 5]);
  // Forty equal rows and one apart: the earliest equal rows are taken.
  E(`var same = {Xtrain: [...Array(40).fill([1, 1]), [5, 5]], yTrain: [...Array(40).keys(), 1000], type: 'regression'}`);
  assert.deepEqual(knn('same', { neighbors: 3, weights: 'uniform' }, [[1, 1], [9, 9]]), [1, 1001 / 3]);
  // A training value that is not finite puts its row at an infinite distance, last.
  E(`var far = {Xtrain: [[0], [Infinity], [1]], yTrain: [1, 100, 2], type: 'regression'}`);
  assert.deepEqual(knn('far', { neighbors: 3, weights: 'uniform' }, [[0.4]]), [103 / 3]);
  assert.deepEqual(knn('far', { neighbors: 2, weights: 'uniform' }, [[0.4]]), [1.5]);
  const before = E('JSON.stringify(plane)');
  assert.deepEqual(V('Object.keys(trainKNN(plane))'), ['predict']);
  assert.equal(E('JSON.stringify(plane)'), before);
});

test('naive Bayes: priors, means, variances and the class chosen', () => {
  E(`var nbData = {Xtrain: [[0], [2], [4], [6], [8]], yTrain: [0, 0, 1, 1, 1], classes: ['a', 'b'], type: 'classification'};
    var nbStats = fitGaussianNB(nbData.Xtrain, nbData.yTrain, 2)`);
  assert.deepEqual(V('nbStats'), [
    { prior: 0.4, mean: [1], variance: [1 + 1e-9] },
    { prior: 0.6, mean: [6], variance: [8 / 3 + 1e-9] },
  ]);
  assert.deepEqual(V('trainNB(nbData).predict([[3.5], [2.9], [2.95]])'), [1, 0, 1]);
});

test('naive Bayes: a class without training rows', () => {
  E(`var three = {Xtrain: [[1, 1], [2, 1], [5, 6], [6, 5]], yTrain: [0, 0, 1, 1], classes: ['a', 'b', 'c'], type: 'classification'}`);
  const stats = V('fitGaussianNB(three.Xtrain, three.yTrain, 3)');
  assert.deepEqual(stats[2], { prior: 1e-12, mean: [0, 0], variance: [1e-9, 1e-9] });
  assert.deepEqual(V('trainNB(three).predict([[0, 0], [0, 0.001]])'), [2, 1]);
});

test('equal scores go to the smaller class index, no score at all to class 0', () => {
  // Two classes with the same rows score the same everywhere.
  assert.deepEqual(V(`trainNB({Xtrain: [[1], [3], [1], [3]], yTrain: [1, 1, 0, 0], classes: ['a', 'b']}).predict([[2], [7]])`), [0, 0]);
  assert.deepEqual(V(`trainNB({Xtrain: [[1], [3]], yTrain: [0, 1], classes: ['a', 'b']}).predict([[NaN]])`), [0]);
  assert.equal(E('bestScoreIndex([NaN, NaN])'), 0);
});

test('the nearest neighbours and naive Bayes give the same output as ever on generated tables', () => {
  definePageTables(E);
  const cases = [
    ['trainKNN(cls)', 'cls', '39b1e2207be4db83'],
    ['trainKNN(reg)', 'reg', '48ea2674a06cb94f'],
    ["withParams('knn', {neighbors: 8, weights: 'distance'}, () => trainKNN(cls))", 'cls', '0c693c8ae3f0ccda'],
    ["withParams('knn', {neighbors: 3, weights: 'distance'}, () => trainKNN(reg))", 'reg', '4ff85eef15142b75'],
    ['trainKNN(tiesCls)', 'tiesCls', 'bd758ad8b87f4309'],
    ['trainKNN(tiesReg)', 'tiesReg', '6174de7b3536b3ea'],
    ["withParams('knn', {neighbors: 8, weights: 'distance'}, () => trainKNN(tiesCls))", 'tiesCls', 'fb2efcbbd2719f6c'],
    ['trainNB(cls)', 'cls', '6681719d78911c1b'],
  ];
  for (const [fit, data, expected] of cases) assert.equal(fingerprint(E, fit, data), expected, fit);
});

test('k nearest neighbours give the same output as ever on columns of similar spread', () => {
  defineSimilarTables(E);
  const knnWith = (k, weights, data) => `withParams('knn', {neighbors: ${k}, weights: '${weights}'}, () => trainKNN(${data}))`;
  const cases = [
    [5, 'uniform', 'simCls', 'b2e8fcb31548d37a'],
    [8, 'distance', 'simCls', '33f8187d8c385e8b'],
    [5, 'uniform', 'simReg', '6d8c3283c729fee0'],
    [8, 'distance', 'simReg', '5e7c58e93fe5a5d9'],
    [5, 'uniform', 'simStdCls', 'f0213862e5f2bad2'],
    [8, 'distance', 'simStdCls', 'c42728aba7273168'],
    [5, 'uniform', 'simStdReg', 'b15a024a004674b9'],
    [8, 'distance', 'simStdReg', 'cab755b65c9ca61c'],
    // Most of these queries have rows at equal distance across the k-th place.
    [5, 'uniform', 'simTiesCls', 'fc387403fe3208df'],
    [8, 'distance', 'simTiesCls', '7d73be458aa33fc3'],
    [1, 'uniform', 'simTiesCls', '50ca4b2ff88664d8'],
    [5, 'uniform', 'simTiesReg', '1ccd071dd6691a48'],
    [8, 'distance', 'simTiesReg', '28ea3bae062f0e71'],
    [25, 'distance', 'simTiesReg', '124e6b11e720e004'],
  ];
  for (const [k, weights, data, expected] of cases) assert.equal(fingerprint(E, knnWith(k, weights, data), data), expected, `${data}, k ${k}, ${weights}`);
});

test('k nearest neighbours are the first k of the stable sort by distance', () => {
  defineSimilarTables(E);
  E(`var plainNeighbours = (data, k, row) => data.Xtrain
      .map((x, i) => ({ i, d: Math.sqrt(x.reduce((s, v, j) => s + (v - row[j]) * (v - row[j]), 0)) }))
      .sort((a, b) => a.d - b.d).slice(0, k).map((e) => e.i);
    var byPosition = {...simTiesReg, yTrain: simTiesReg.Xtrain.map((_, i) => 2 ** i)};`);
  // With the target 2^i for training row i, a uniform mean over k rows
  // names exactly which rows were taken (sums of distinct powers of two stay
  // exact below 2^53, so only the first 53 rows take part).
  E(`var few = {...byPosition, Xtrain: byPosition.Xtrain.slice(0, 53), yTrain: byPosition.yTrain.slice(0, 53)};`);
  for (const k of [1, 3, 5, 12]) {
    const { got, want } = V(`(() => {
      const m = withParams('knn', {neighbors: ${k}, weights: 'uniform'}, () => trainKNN(few));
      const got = m.predict(few.Xtest);
      const want = few.Xtest.map((row) => plainNeighbours(few, ${k}, row).reduce((s, i) => s + 2 ** i, 0) / ${k});
      return { got, want };
    })()`);
    assert.deepEqual(got, want, `k ${k}`);
  }
});

test('k nearest neighbours answer as the plain sort of every distance does, on deeper trees', () => {
  // A page of its own: the tables here are larger than the pinned ones.
  const big = learnerPage();
  defineSimilarTables(big.E, 2500);
  big.E(`var plainKNN = (data, k, weighted, rows) => rows.map((row) => {
    const near = data.Xtrain.map((x, i) => {
      let s = 0;
      for (let j = 0; j < x.length; j++) s += (x[j] - row[j]) * (x[j] - row[j]);
      return { i, d: Math.sqrt(s) };
    }).sort((a, b) => a.d - b.d).slice(0, k);
    const w = (e) => (weighted ? 1 / (e.d + 1e-9) : 1);
    if (data.type === 'regression') {
      let num = 0, den = 0;
      for (const e of near) { num += weighted ? w(e) * data.yTrain[e.i] : data.yTrain[e.i]; den += w(e); }
      return weighted ? num / den : num / near.length;
    }
    const votes = [];
    for (const e of near) votes[data.yTrain[e.i]] = (votes[data.yTrain[e.i]] || 0) + w(e);
    return bestScoreIndex(votes);
  });`);
  // Wider rows than the tree splits on: 44 columns, the standardised ones and their whole parts.
  big.E(`var wide = (r) => [...r, ...r.map(Math.round)];
    var simWideReg = {...simStdReg, Xtrain: simStdReg.Xtrain.map(wide), Xtest: simStdReg.Xtest.map(wide)};`);
  const cases = [['simTiesCls', 5, 'uniform'], ['simTiesReg', 5, 'uniform'], ['simTiesReg', 8, 'distance'], ['simStdCls', 3, 'distance'],
    ['simReg', 4, 'uniform'], ['simWideReg', 6, 'distance']];
  for (const [data, k, weights] of cases) {
    const differ = big.E(`(() => {
      // Test rows and training rows, the latter lying at distance 0 from one row.
      const rows = [...${data}.Xtest.slice(0, 150), ...${data}.Xtrain.slice(0, 150)];
      const got = withParams('knn', {neighbors: ${k}, weights: '${weights}'}, () => trainKNN(${data}).predict(rows));
      const want = plainKNN(${data}, ${k}, ${weights === 'distance'}, rows);
      return got.filter((v, r) => !Object.is(v, want[r])).length; })()`);
    assert.equal(differ, 0, `${data}, k ${k}, ${weights}`);
  }
  big.close();
});

test('nearest neighbours and naive Bayes on the teaching datasets', () => {
  prepare(E, 'attr');
  assert.equal(hits(E, 'trainKNN(data)'), '98/112 18/28');
  assert.equal(hits(E, "withParams('knn', {neighbors: 5, weights: 'distance'}, () => trainKNN(data))"), '112/112 19/28');
  assert.equal(hits(E, 'trainNB(data)'), '90/112 25/28');
  prepare(E, 'churn');
  assert.equal(hits(E, 'trainKNN(data)'), '92/120 18/30');
  assert.equal(hits(E, 'trainNB(data)'), '102/120 30/30');
  prepare(E, 'house');
  assert.equal(testR2(E, 'trainKNN(data)').toFixed(3), '0.981');
});
