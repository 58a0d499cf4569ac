import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { learnerPage, fingerprint, near, prepare, hits, testR2 } from './learner-helpers.mjs';
import { definePageTables } from '../../bench/learners-data.mjs';

const page = learnerPage();
const { E, V } = page;

// Six rows in two clusters: (0, 0), (0, 1), (1, 0) of class 0 and (3, 3), (3, 4), (4, 3) of class 1.
E(`var six = {Xtrain: [[0, 0], [0, 1], [1, 0], [3, 3], [3, 4], [4, 3]], yTrain: [0, 0, 0, 1, 1, 1], classes: ['a', 'b'], type: 'classification'};
var sixZ = internalStandardize(six.Xtrain).transformFlat(six.Xtrain);
var line = {Xtrain: [[0], [1], [2], [3], [4], [5]], yTrain: [1, 3, 5, 7, 9, 11], type: 'regression'};`);
E(`// Calls fn with the global function \`name\` replaced by one that records its arguments.
function spyOn(name, fn) {
  const real = globalThis[name] ?? eval(name), calls = [];
  eval(name + ' = (...args) => { calls.push(args); return real(...args); }');
  try { fn(); return calls; } finally { eval(name + ' = real'); }
}`);

test('solveLinear: pivoting, tiny pivots and unchanged arguments', () => {
  const cases = [
    [[[2, 1], [1, 3]], [3, 5], [0.8, 1.4]],
    [[[1, 2], [3, 4]], [5, 6], [-4, 4.5]],
    [[[1, 1], [1, 1]], [2, 2], [2, 0]],
    [[[0, 0], [0, 0]], [1, 1], [1e8, 1e8]],
  ];
  for (const [A, b, expected] of cases) {
    E(`var A = ${JSON.stringify(A)}, b = ${JSON.stringify(b)}, x = solveLinear(A, b)`);
    const x = V('x');
    expected.forEach((v, i) => near(x[i], v, 9, `${JSON.stringify(A)} x${i}`));
    assert.deepEqual(V('[A, b]'), [A, b]);
  }
});

test('linear regression: least squares with 1e-8 on the diagonal', () => {
  const m = 'trainLinearRegression({Xtrain: [[0], [1], [2], [3]], yTrain: [2, 5, 8, 11], type: "regression"})';
  const [at0, at1, at4] = V(`${m}.predict([[0], [1], [4]])`);
  near(at0, 2.000000009, 9, 'intercept');
  near(at1 - at0, 2.999999994, 9, 'slope');
  near(at4, 14, 7, 'x = 4');
  assert.notEqual(at0, 2);
});

test('internal standardisation: population spread, constant columns and unchanged rows', () => {
  E(`var cols = [[1, 5], [3, 5], [5, 5]], st = internalStandardize(cols)`);
  const sd = Math.sqrt(8 / 3);
  assert.deepEqual(V('st.transform(cols)'), [[-2 / sd, 0], [0, 0], [2 / sd, 0]]);
  assert.deepEqual(V('st.transform([[3, 7]])'), [[0, 2]]);
  assert.deepEqual(V('cols'), [[1, 5], [3, 5], [5, 5]]);
});

test('softmax logistic regression: Adam weights, bias not regularised', () => {
  const cases = [
    [1, -0.00104, 0.57332],
    [0.5, -0.00022, 0.44133],
  ];
  for (const [C, bias, weight] of cases) {
    const W = V(`fitSoftmaxWeights(sixZ, 2, six.yTrain, 2, ${C}, 900)`);
    assert.equal(W.length, 2);
    for (const [k, sign] of [[0, 1], [1, -1]]) {
      near(W[k][0], sign * bias, 5, `C ${C} bias ${k}`);
      near(W[k][1], -sign * weight, 5, `C ${C} weight ${k},1`);
      near(W[k][2], -sign * weight, 5, `C ${C} weight ${k},2`);
    }
  }
  assert.deepEqual(V('trainLogistic(six).predict([[2, 2], [1, 1], [5, 5]])'), [1, 0, 1]);
});

test('logistic regression parameters: C and the number of iterations', () => {
  const used = (params) => V(`withParams('logistic', ${JSON.stringify(params)}, () =>
    spyOn('fitSoftmaxWeights', () => trainLogistic(six))[0].slice(4))`);
  const cases = [
    [{ regc: 1, iter: 1000 }, [1, 900]],
    [{ regc: 2, iter: 50 }, [2, 100]],
    [{ regc: 0, iter: 0 }, [1, 600]],
    [{ regc: '', iter: '' }, [1, 600]],
    [{ regc: 'x', iter: 'x' }, [1, 600]],
    [{ regc: -5, iter: 250.5 }, [0.001, 250]],
    [{ regc: 0.0001, iter: 900.9 }, [0.001, 900]],
  ];
  for (const [params, expected] of cases) assert.deepEqual(used(params), expected, JSON.stringify(params));
  assert.deepEqual(V(`spyOn('fitSoftmaxWeights', () => trainLogistic(six))[0].slice(3)`), [2, 1, 900]);
});

test('one-vs-rest SVC: a model per class, shuffles from one continued stream', () => {
  const [m0, m1] = V('fitOneVsRestSVC(sixZ, 2, six.yTrain, 2, 1, mlRng(42))');
  near(m0.w[0], -0.66884, 5, 'w0,0'); near(m0.w[1], -0.65196, 5, 'w0,1'); near(m0.b, -0.04878, 5, 'b0');
  near(m1.w[0], 0.65196, 5, 'w1,0'); near(m1.w[1], 0.66884, 5, 'w1,1'); near(m1.b, 0.04878, 5, 'b1');
  assert.deepEqual(V('trainLinearSVC(six).predict([[2, 2], [1, 1]])'), [1, 0]);
  // K · 140 epochs · (n − 1) draws, from a generator seeded by the seed field.
  E(`function drawsOf(fn) {
    const real = mlRng, seen = [];
    mlRng = (seed) => { const g = real(seed); return () => { const r = g(); seen.push(r); return r; }; };
    try { fn(); return seen; } finally { mlRng = real; }
  }`);
  assert.equal(E('drawsOf(() => trainLinearSVC(six)).length'), 2 * 140 * 5);
  assert.equal(E("drawsOf(() => trainLinearSVC({...six, classes: ['a', 'b', 'c']})).length"), 3 * 140 * 5);
  const firstDraw = (seed) => E(`$('seed').value = ${JSON.stringify(seed)}; drawsOf(() => trainLinearSVC(six))[0]`);
  const first42 = E('mlRng(42)()');
  assert.equal(firstDraw('0'), first42);
  assert.equal(firstDraw(''), first42);
  assert.equal(firstDraw('7'), E('mlRng(7)()'));
  E(`$('seed').value = '42'`);
});

test('C of the support-vector learners', () => {
  const cases = [[0, 1], ['', 1], [-5, 0.001], [0.0001, 0.001], [3, 3]];
  for (const [id, fit, train, data] of [['svc', 'fitOneVsRestSVC', 'trainLinearSVC', 'six'], ['svr', 'fitLinearSVR', 'trainLinearSVR', 'line']]) {
    const argAt = fit === 'fitOneVsRestSVC' ? 4 : 3;
    for (const [svmC, expected] of cases) {
      const used = E(`withParams('${id}', {svmC: ${JSON.stringify(svmC)}, kernel: 'poly'}, () => spyOn('${fit}', () => ${train}(${data}))[0][${argAt}])`);
      assert.equal(used, expected, `${id} svmC ${svmC}`);
    }
  }
});

test('linear SVR: epsilon tube on standardised targets', () => {
  const { w, b } = V(`(() => {
    const y = line.yTrain, sy = Math.sqrt(35 / 3);
    return fitLinearSVR(internalStandardize(line.Xtrain).transformFlat(line.Xtrain), 1, y.map((v) => (v - 6) / sy), 1, mlRng(42));
  })()`);
  near(w[0], 0.934846, 6, 'weight');
  near(b, 0, 12, 'bias');
  const [mid, above, below] = V('trainLinearSVR(line).predict([[2.5], [6], [0]])');
  near(mid, 6, 9, 'x = 2.5');
  near(above, 12.5439, 4, 'x = 6');
  near(below, 1.3258, 4, 'x = 0');
});

test('the linear learners leave the record and the rows they predict unchanged', () => {
  const before = E('JSON.stringify([six, line])');
  E(`var rows = [[2, 2], [0, 5]];
    trainLogistic(six).predict(rows); trainLinearSVC(six).predict(rows);
    trainLinearRegression(line).predict([[1]]); trainLinearSVR(line).predict([[1]]);`);
  assert.equal(E('JSON.stringify([six, line])'), before);
  assert.deepEqual(V('rows'), [[2, 2], [0, 5]]);
  assert.deepEqual(V('Object.keys(trainLinearSVR(line))'), ['predict']);
});

test('the linear learners give the same output as ever on generated tables', () => {
  definePageTables(E);
  const cases = [
    ['trainLogistic(cls)', 'cls', 'ca99c53ef3a44787'],
    ['trainLinearSVC(cls)', 'cls', '84b65494fb93b8cf'],
    ['trainLinearRegression(reg)', 'reg', '45b89373dcbeca5c'],
    ['trainLinearSVR(reg)', 'reg', '3ef07e25515e3eb0'],
  ];
  for (const [fit, data, expected] of cases) assert.equal(fingerprint(E, fit, data), expected, fit);
  // The weights themselves, on a row count that leaves a remainder after
  // the blocks of rows the gradient is summed in.
  const weights = E(`(() => { const rows = cls.Xtrain.slice(0, 397), s = internalStandardize(rows);
    return JSON.stringify(fitSoftmaxWeights(s.transformFlat(rows), s.width, cls.yTrain.slice(0, 397), 3, 1, 120)); })()`);
  assert.equal(createHash('sha256').update(weights).digest('hex').slice(0, 16), 'd90b5e300dbf6829');
});

test('linear learners on the teaching datasets, with and without standardisation', () => {
  for (const scale of [false, true]) {
    prepare(E, 'attr', scale);
    assert.equal(hits(E, 'trainLogistic(data)').split(' ')[1], '24/28', `logistic, scale ${scale}`);
    const f1 = E('classificationMetrics(data.yTest, trainLogistic(data).predict(data.Xtest), 2).f1');
    near(f1, 0.8095, 4, 'macro F1');
    assert.equal(hits(E, 'trainLinearSVC(data)').split(' ')[1], '21/28', `SVC, scale ${scale}`);
    prepare(E, 'house', scale);
    assert.equal(testR2(E, 'trainLinearRegression(data)').toFixed(5), '0.99150', `linear, scale ${scale}`);
    assert.equal(testR2(E, 'trainLinearSVR(data)').toFixed(5), '0.99229', `SVR, scale ${scale}`);
  }
  E(`$('scale').checked = false`);
});
