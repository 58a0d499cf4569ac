// Generated tables for exercising the learners, all from the page's own
// seeded Mulberry32 stream (src/js/datasets.js), so that every run sees the
// same rows, in Node as in a page. Two shapes of 12 input
// columns, each with a three-class label and a numeric target:
// - "mixed": 8 numeric columns of different scales and granularity (an
//   income up to 200,000 dominates every distance) and 4 categorical ones;
// - "similar": 8 numeric measurements of one scale (0 to 100, one decimal)
//   and the same 4 categorical ones, the way most files look.
// `prepareTable` encodes them like the laboratory does by default (one-hot
// categories, no standardisation, 80/20 split).

import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';

// The generators over `mulberry32`, written as plain script: a page draws
// its tables with these very functions and its own generator (GENERATOR).
function generators(mulberry32) {
  const NUMERIC = ['starost', 'prihod', 'ocena', 'deca', 'udeo', 'staz', 'indeks', 'rashod'];
  const CATEGORIES = {
    grad: ['Beograd', 'Novi Sad', 'Niš'],
    paket: ['osnovni', 'srednji', 'napredni', 'premium'],
    kanal: ['web', 'telefon', 'prodavnica', 'partner', 'pošta'],
    clan: ['da', 'ne'],
  };

  const SIMILAR = ['mera1', 'mera2', 'mera3', 'mera4', 'mera5', 'mera6', 'mera7', 'mera8'];

  function makeTable(nRows, seed = 7, shape = 'mixed') {
    if (shape === 'similar') return makeSimilarTable(nRows, seed);
    const rand = mulberry32(seed);
    const pick = (list) => list[Math.floor(rand() * list.length)];
    const rows = [];
    for (let i = 0; i < nRows; i++) {
      const starost = 18 + Math.round((rand() + rand() + rand()) * 16);
      const prihod = Math.round(20000 + rand() * 180000);
      const ocena = Math.floor(rand() * 10);
      const deca = Math.floor(rand() * 4);
      const udeo = rand();
      const staz = Math.min(starost - 18, Math.round(-Math.log(1 - rand()) * 6));
      const indeks = Math.round(rand() * 1000) / 10;
      const rashod = Math.round(prihod * (0.3 + 0.5 * rand()));
      const grad = pick(CATEGORIES.grad), paket = pick(CATEGORIES.paket);
      const kanal = pick(CATEGORIES.kanal), clan = pick(CATEGORIES.clan);
      const score = prihod / 40000 - rashod / 60000 + ocena / 3 - deca / 2 + udeo + staz / 8
        + CATEGORIES.paket.indexOf(paket) / 2 + (clan === 'da' ? 0.8 : 0) + (rand() - 0.5) * 2.5;
      const klasa = score < 4 ? 'nizak' : score < 5.6 ? 'srednji' : 'visok';
      const vrednost = Math.round(50 * starost + 0.04 * prihod - 0.02 * rashod + 300 * ocena - 250 * deca
        + 900 * udeo * udeo + 40 * staz + 7 * indeks + 600 * CATEGORIES.paket.indexOf(paket)
        + (grad === 'Beograd' ? 1500 : 0) + (kanal === 'web' ? -400 : 0) + (rand() - 0.5) * 1200);
      rows.push({ starost, prihod, ocena, deca, udeo, staz, indeks, rashod, grad, paket, kanal, clan, klasa, vrednost });
    }
    return rows;
  }

  // Measurements of one spread: sums of four uniform draws, 0 to 100 with one
  // decimal, two of them tied to the label through a hidden score.
  function makeSimilarTable(nRows, seed) {
    const rand = mulberry32(seed);
    const pick = (list) => list[Math.floor(rand() * list.length)];
    const measure = () => Math.round((rand() + rand() + rand() + rand()) * 250) / 10;
    const rows = [];
    for (let i = 0; i < nRows; i++) {
      const m = SIMILAR.map(measure);
      const grad = pick(CATEGORIES.grad), paket = pick(CATEGORIES.paket);
      const kanal = pick(CATEGORIES.kanal), clan = pick(CATEGORIES.clan);
      const score = (m[0] + m[1] - m[2]) / 20 + m[3] / 40 + CATEGORIES.paket.indexOf(paket) / 3
        + (clan === 'da' ? 0.5 : 0) + (rand() - 0.5) * 2;
      const klasa = score < 2.6 ? 'nizak' : score < 3.6 ? 'srednji' : 'visok';
      const vrednost = Math.round(30 * m[0] - 20 * m[1] + 15 * m[2] + 0.2 * m[3] * m[4] + 10 * m[5]
        + 300 * CATEGORIES.paket.indexOf(paket) + (kanal === 'web' ? -200 : 0) + (rand() - 0.5) * 600);
      const row = { grad, paket, kanal, clan, klasa, vrednost };
      SIMILAR.forEach((name, j) => { row[name] = m[j]; });
      rows.push(row);
    }
    return rows;
  }

  // The encoded matrix of both problem types over one 80/20 split.
  function prepareTable(rows, seed = 11) {
    const numericNames = SIMILAR[0] in rows[0] ? SIMILAR : NUMERIC;
    const rand = mulberry32(seed);
    const order = rows.map((_, i) => i);
    for (let i = order.length - 1; i > 0; i--) {
      const j = Math.floor(rand() * (i + 1));
      [order[i], order[j]] = [order[j], order[i]];
    }
    const nTest = Math.round(rows.length * 0.2);
    const test = order.slice(0, nTest), train = order.slice(nTest);
    const featureNames = [...numericNames];
    for (const [name, cats] of Object.entries(CATEGORIES)) for (const c of [...cats].sort()) featureNames.push(`${name}=${c}`);
    const encode = (r) => {
      const out = numericNames.map((name) => r[name]);
      for (const [name, cats] of Object.entries(CATEGORIES)) for (const c of [...cats].sort()) out.push(r[name] === c ? 1 : 0);
      return out;
    };
    const classes = ['nizak', 'srednji', 'visok'];
    const Xtrain = train.map((i) => encode(rows[i])), Xtest = test.map((i) => encode(rows[i]));
    const base = { Xtrain, Xtest, featureNames, trainN: train.length, testN: test.length };
    return {
      classification: {
        ...base, classes, type: 'classification',
        yTrain: train.map((i) => classes.indexOf(rows[i].klasa)), yTest: test.map((i) => classes.indexOf(rows[i].klasa)),
      },
      regression: {
        ...base, classes: null, type: 'regression',
        yTrain: train.map((i) => rows[i].vrednost), yTest: test.map((i) => rows[i].vrednost),
      },
    };
  }

  return { NUMERIC, CATEGORIES, SIMILAR, makeTable, prepareTable };
}

// The page's generator, read from its source.
const { mulberry32 } = runInNewContext(`${readFileSync(new URL('../src/js/datasets.js', import.meta.url), 'utf8')}\n({ mulberry32 });`);

export const { NUMERIC, CATEGORIES, SIMILAR, makeTable, prepareTable } = generators(mulberry32);

// Script that gives { makeTable, prepareTable, … } in a page, drawn with the
// page's own `mulberry32`.
export const GENERATOR = `(${generators})(mulberry32)`;

// Puts the generated 500-row tables into a page as `cls` and `reg`, and as
// `tiesCls` and `tiesReg` with only the whole-number and one-hot columns,
// where many distances and values coincide.
export function definePageTables(E, nRows = 500) {
  const d = prepareTable(makeTable(nRows));
  E(`var cls = ${JSON.stringify(d.classification)}, reg = ${JSON.stringify(d.regression)};
    var narrow = (r) => [r[2], r[3], ...r.slice(8)];
    var tiesCls = {...cls, Xtrain: cls.Xtrain.map(narrow), Xtest: cls.Xtest.map(narrow)};
    var tiesReg = {...reg, Xtrain: reg.Xtrain.map(narrow), Xtest: reg.Xtest.map(narrow)};`);
}

// Puts the generated 500-row tables of similar spreads into a page: `simCls`
// and `simReg` as encoded, `simStdCls` and `simStdReg` with every encoded
// column standardised on the training rows (as the preparation's option
// does), and `simTiesCls` and `simTiesReg` with the measurements cut to the
// whole numbers 0 to 5, where many rows lie at equal distances.
export function defineSimilarTables(E, nRows = 500) {
  const d = prepareTable(makeTable(nRows, 7, 'similar'));
  E(`var simCls = ${JSON.stringify(d.classification)}, simReg = ${JSON.stringify(d.regression)};
    var standardised = (t) => {
      const p = t.Xtrain[0].length, n = t.Xtrain.length, mean = [], sd = [];
      for (let j = 0; j < p; j++) {
        let s = 0; for (let i = 0; i < n; i++) s += t.Xtrain[i][j];
        const m = s / n; let q = 0;
        for (let i = 0; i < n; i++) q += (t.Xtrain[i][j] - m) ** 2;
        mean.push(m); sd.push(Math.sqrt(q / n) || 1);
      }
      const z = (r) => r.map((v, j) => (v - mean[j]) / sd[j]);
      return {...t, Xtrain: t.Xtrain.map(z), Xtest: t.Xtest.map(z)};
    };
    var simStdCls = standardised(simCls), simStdReg = standardised(simReg);
    var coarse = (r) => r.map((v, j) => (j < 8 ? Math.round(v / 20) : v));
    var simTiesCls = {...simCls, Xtrain: simCls.Xtrain.map(coarse), Xtest: simCls.Xtest.map(coarse)};
    var simTiesReg = {...simReg, Xtrain: simReg.Xtrain.map(coarse), Xtest: simReg.Xtest.map(coarse)};`);
}
