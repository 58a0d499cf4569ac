// Generated tables for exercising the learners: 12 input columns (8 numeric
// of different scales and granularity, 4 categorical), a three-class label
// and a numeric target, all from a seeded Mulberry32 stream, so that every
// run sees the same rows. `prepareTable` encodes them like the laboratory
// does by default (one-hot categories, no standardisation, 80/20 split).

function mulberry32(state) {
  let a = state >>> 0;
  return function () {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t = (t + Math.imul(t ^ (t >>> 7), t | 61)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const NUMERIC = ['starost', 'prihod', 'ocena', 'deca', 'udeo', 'staz', 'indeks', 'rashod'];
export const CATEGORIES = {
  grad: ['Beograd', 'Novi Sad', 'Niš'],
  paket: ['osnovni', 'srednji', 'napredni', 'premium'],
  kanal: ['web', 'telefon', 'prodavnica', 'partner', 'pošta'],
  clan: ['da', 'ne'],
};

export function makeTable(nRows, seed = 7) {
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

// The encoded matrix of both problem types over one 80/20 split.
export function prepareTable(rows, seed = 11) {
  const rand = mulberry32(seed);
  const order = rows.map((_, i) => i);
  for (let i = order.length - 1; i > 0; i--) {
    const j = Math.floor(rand() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  const nTest = Math.round(rows.length * 0.2);
  const test = order.slice(0, nTest), train = order.slice(nTest);
  const featureNames = [...NUMERIC];
  for (const [name, cats] of Object.entries(CATEGORIES)) for (const c of [...cats].sort()) featureNames.push(`${name}=${c}`);
  const encode = (r) => {
    const out = NUMERIC.map((name) => r[name]);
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
