// What the learner tests share: a page with a manual-parameter helper, the
// teaching datasets prepared as a training run prepares them, and a
// fingerprint that pins every bit of a fitted model's output.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { loadPage } from './harness.mjs';

export function learnerPage() {
  const page = loadPage();
  page.E(`function withParams(id, values, fn) {
    S.paramMode = 'manual'; S.params[id] = values;
    try { return fn(); } finally { S.paramMode = 'recommended'; delete S.params[id]; }
  }`);
  return page;
}

// Its trees and its predictions of the training and test rows, hashed: any
// change of the arithmetic or of the order of draws shows here.
export function fingerprint(E, fit, data) {
  const text = E(`(() => { const m = ${fit}; return JSON.stringify([m.tree || m.trees || null, m.predict(${data}.Xtrain), m.predict(${data}.Xtest)]); })()`);
  return createHash('sha256').update(text).digest('hex').slice(0, 16);
}

export const near = (actual, expected, digits, what) =>
  assert.ok(Math.abs(actual - expected) < 0.5 * 10 ** -digits, `${what}: ${actual} is not ≈ ${expected}`);

// Prepares a teaching dataset with the preparation card at its initial
// values (standardisation as given) into the page's global `data`.
export function prepare(E, key, scale = false) {
  E(`pickDataset('${key}'); $('scale').checked = ${scale}; var data = buildPreparedData();`);
}

// "right/trainN right/testN" of a fitted classifier on `data`.
export const hits = (E, fit) => E(`(() => { const m = ${fit};
  const right = (X, y) => m.predict(X).filter((p, i) => p === y[i]).length;
  return right(data.Xtrain, data.yTrain) + '/' + data.trainN + ' ' + right(data.Xtest, data.yTest) + '/' + data.testN; })()`);

export const testR2 = (E, fit) => E(`regressionMetrics(data.yTest, ${fit}.predict(data.Xtest)).r2`);
