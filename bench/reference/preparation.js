// Data preparation: from the current dataset and the preparation card to the
// prepared-data record every learner trains on.

// A cell or form value as a finite number, else NaN. The first comma is a
// decimal point; an empty text is missing, not 0.
function parseNum(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  const text = String(v ?? '').trim().replace(',', '.');
  if (text === '') return NaN;
  const n = Number(text);
  return Number.isFinite(n) ? n : NaN;
}

function median(nums) {
  const xs = nums.filter(Number.isFinite).sort((a, b) => a - b);
  if (!xs.length) return 0;
  const mid = xs.length >> 1;
  return xs.length % 2 ? xs[mid] : (xs[mid - 1] + xs[mid]) / 2;
}

// Fisher-Yates from the last position down; one draw per position after the first.
function shuffled(arr, rng) {
  const out = arr.slice();
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(rng() * (i + 1));
    const t = out[i]; out[i] = out[j]; out[j] = t;
  }
  return out;
}

// The text of a cell: a text as it is, a number in its shortest form, a
// missing cell as the empty text.
function cellText(v) {
  return v == null ? '' : String(v);
}

function compareTexts(a, b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

function distinctSorted(texts) {
  return Array.from(new Set(texts)).sort(compareTexts);
}

const PREP_CONTROLS = ['missing', 'onehot', 'scale', 'split', 'seed'];

// A preparation option changed: the standing training no longer applies.
function changePreparationOption() {
  clearResults();
  $('predictionCard').classList.add('hidden');
  progress(3);
  renderResults();
  renderCode();
}

// The plain decimal form of a whole number from 0 to 4294967294.
function isIndexLikeLabel(label) {
  return /^(0|[1-9][0-9]*)$/.test(label) && Number(label) <= 4294967294;
}

function appendAll(list, items) {
  for (const x of items) list.push(x);
}

// Seeded train/test positions: stratified by label for classification, one
// shuffle for regression. Every label keeps a training row and the test list
// is never empty.
function makeSplitIndices(targets, type, trainPct, seed) {
  const rng = mlRng(seed);
  const testFraction = 1 - trainPct / 100;
  if (type === 'regression') {
    const n = targets.length;
    const order = shuffled(targets.map((_, i) => i), rng);
    const nTest = Math.min(n - 2, Math.max(1, Math.round(n * testFraction)));
    return { train: order.slice(nTest), test: order.slice(0, nTest) };
  }

  const groups = new Map();
  targets.forEach((t, i) => {
    const label = cellText(t);
    if (!groups.has(label)) groups.set(label, []);
    groups.get(label).push(i);
  });
  const labels = Array.from(groups.keys());
  const indexLike = labels.filter(isIndexLikeLabel).sort((a, b) => Number(a) - Number(b));
  const others = labels.filter((l) => !isIndexLikeLabel(l));

  let train = [];
  let test = [];
  for (const label of indexLike.concat(others)) {
    const group = shuffled(groups.get(label), rng);
    if (group.length === 1) {
      train.push(group[0]);
      continue;
    }
    const nTest = Math.min(group.length - 1, Math.max(1, Math.round(group.length * testFraction)));
    appendAll(test, group.slice(0, nTest));
    appendAll(train, group.slice(nTest));
  }
  if (!test.length) {
    const all = shuffled(train, rng);
    test = [all.pop()];
    train = all;
  }
  train = shuffled(train, rng);
  test = shuffled(test, rng);
  return { train, test };
}


// The training percentage and the seed as the preparation reads them.
function readTrainPercent() {
  const n = Number($('split').value);
  return Math.min(95, Math.max(50, n === 0 || Number.isNaN(n) ? 80 : n));
}

function readSeed() {
  const n = Number($('seed').value);
  return n === 0 || Number.isNaN(n) ? 42 : n;
}

// One input column over the kept rows, read once: the trimmed text of every
// cell and the number it reads as (NaN when blank or not a number).
function readColumn(rows, idx) {
  const texts = new Array(rows.length);
  const nums = new Float64Array(rows.length);
  for (let i = 0; i < rows.length; i++) {
    const text = cellText(rows[i][idx]).trim();
    texts[i] = text;
    nums[i] = text === '' ? NaN : parseNum(text);
  }
  return { texts, nums };
}

// Numeric when at least 90 % of the non-blank training texts are numbers.
function isNumericColumn(col, positions) {
  let kept = 0, numbers = 0;
  for (const i of positions) {
    if (col.texts[i] === '') continue;
    kept++;
    if (Number.isFinite(col.nums[i])) numbers++;
  }
  return kept > 0 && numbers * 10 >= kept * 9;
}

function nonBlankTexts(col, positions) {
  const out = [];
  for (const i of positions) if (col.texts[i] !== '') out.push(col.texts[i]);
  return out;
}

// Over all kept rows, training and test alike.
function buildInputSpec(name, numeric, col) {
  if (numeric) {
    let min = Infinity, max = -Infinity, example;
    for (const v of col.nums) {
      if (!Number.isFinite(v)) continue;
      if (example === undefined) example = v;
      if (v < min) min = v;
      if (v > max) max = v;
    }
    return { name, numeric: true, min, max, example };
  }
  const texts = col.texts.filter((t) => t !== '');
  return { name, numeric: false, categories: distinctSorted(texts), example: texts.length ? texts[0] : '' };
}

// From the training rows only.
function buildEncoder(name, idx, numeric, col, trainPositions) {
  if (numeric) return { kind: 'num', name, idx, fill: median(trainPositions.map((i) => col.nums[i])) };
  const texts = nonBlankTexts(col, trainPositions);
  const cats = texts.length ? distinctSorted(texts) : ['(prazno)'];
  return { kind: 'cat', name, idx, cats, catIndex: new Map(cats.map((c, i) => [c, i])) };
}

function encoderFeatureNames(enc) {
  return enc.kind === 'num' ? [enc.name] : enc.cats.map((c) => enc.name + '=' + c);
}

// Appends one encoder's values for a value to `out`, given the number it
// reads as and its trimmed text. `missingNumber` and `missingCategory` make
// the error for a value that cannot be encoded without the fill option.
function encodeValue(enc, num, text, fillMissing, out, missingNumber, missingCategory) {
  if (enc.kind === 'num') {
    if (Number.isFinite(num)) out.push(num);
    else if (fillMissing) out.push(enc.fill);
    else throw new Error(missingNumber(enc.name));
    return;
  }
  if (text === '') {
    if (!fillMissing) throw new Error(missingCategory(enc.name));
    text = '(prazno)';
  }
  const hit = enc.catIndex.has(text) ? enc.catIndex.get(text) : -1;
  for (let k = 0; k < enc.cats.length; k++) out.push(k === hit ? 1 : 0);
}

const MISSING_NUMBER = (name) => 'Nedostaje brojčana vrednost u koloni "' + name + '". Uključi popunjavanje nedostajućih vrednosti.';
const MISSING_CATEGORY = (name) => 'Nedostaje kategorijska vrednost u koloni "' + name + '".';
const NEW_CASE_NUMBER = (name) => 'Unesi brojčanu vrednost za "' + name + '".';
const NEW_CASE_CATEGORY = (name) => 'Izaberi vrednost za "' + name + '".';

// The kept rows at `positions`, encoded in that order; encoder k reads column k.
function encodeRows(positions, encoders, columns, fillMissing) {
  return positions.map((i) => {
    const out = [];
    for (let k = 0; k < encoders.length; k++) {
      encodeValue(encoders[k], columns[k].nums[i], columns[k].texts[i], fillMissing, out, MISSING_NUMBER, MISSING_CATEGORY);
    }
    return out;
  });
}

// Population mean and standard deviation of every encoded training column
// (a standard deviation of 0 counts as 1).
function calcStandardisation(Xtrain, width) {
  const mean = new Array(width).fill(0);
  const sd = new Array(width).fill(0);
  const n = Xtrain.length;
  for (let j = 0; j < width; j++) {
    let sum = 0;
    for (let i = 0; i < n; i++) sum += Xtrain[i][j];
    const m = sum / n;
    let sq = 0;
    for (let i = 0; i < n; i++) {
      const d = Xtrain[i][j] - m;
      sq += d * d;
    }
    mean[j] = m;
    sd[j] = Math.sqrt(sq / n) || 1;
  }
  return { mean, sd };
}

function standardiseRow(row, stats) {
  for (let j = 0; j < row.length; j++) row[j] = (row[j] - stats.mean[j]) / stats.sd[j];
  return row;
}

// The current dataset, target, type, input columns and preparation options
// as the prepared-data record every learner trains on. Changes nothing.
function buildPreparedData() {
  const d = dset();
  const target = $('target').value || d.target;
  const type = $('ptype').value;
  const regression = type === 'regression';
  const ti = d.cols.indexOf(target);
  if (ti < 0) throw new Error('Ciljna kolona nije pronađena.');

  const colSet = new Set(d.cols);
  const chosen = S.featureCols.length ? S.featureCols : d.cols.filter((c) => c !== target);
  const featureCols = chosen.filter((c) => c !== target && colSet.has(c));
  if (!featureCols.length) throw new Error('Izaberi najmanje jednu ulaznu promenljivu.');

  let rows = d.rows.filter((r) => cellText(r[ti]).trim() !== '');
  if (rows.length < 3) throw new Error('Nema dovoljno redova sa ciljnom vrednošću.');
  let targets;
  if (regression) {
    rows = rows.filter((r) => Number.isFinite(parseNum(r[ti])));
    if (rows.length < 3) throw new Error('Za regresiju ciljna kolona mora sadržati brojčane vrednosti.');
    targets = rows.map((r) => parseNum(r[ti]));
  } else {
    targets = rows.map((r) => cellText(r[ti]).trim());
  }

  const split = makeSplitIndices(targets, type, readTrainPercent(), readSeed());

  const idxs = featureCols.map((c) => d.cols.indexOf(c));
  const columns = idxs.map((idx) => readColumn(rows, idx));
  const numeric = columns.map((col) => isNumericColumn(col, split.train));
  const inputSpecs = featureCols.map((c, k) => buildInputSpec(c, numeric[k], columns[k]));

  const onehot = $('onehot').checked;
  const encoders = featureCols.map((c, k) => {
    if (!numeric[k] && !onehot) throw new Error('Kolona "' + c + '" je kategorijska. Uključi one-hot kodiranje.');
    return buildEncoder(c, idxs[k], numeric[k], columns[k], split.train);
  });
  const featureNames = [];
  for (const enc of encoders) appendAll(featureNames, encoderFeatureNames(enc));

  const fillMissing = $('missing').checked;
  const Xtrain = encodeRows(split.train, encoders, columns, fillMissing);
  const Xtest = encodeRows(split.test, encoders, columns, fillMissing);
  let yTrain = split.train.map((i) => targets[i]);
  let yTest = split.test.map((i) => targets[i]);

  let stats = null;
  if ($('scale').checked) {
    stats = calcStandardisation(Xtrain, featureNames.length);
    for (const row of Xtrain) standardiseRow(row, stats);
    for (const row of Xtest) standardiseRow(row, stats);
  }

  let classes = null;
  if (!regression) {
    classes = distinctSorted(yTrain.concat(yTest));
    if (classes.length < 2) throw new Error('Za klasifikaciju su potrebne najmanje dve klase.');
    const classIndex = new Map(classes.map((c, i) => [c, i]));
    yTrain = yTrain.map((y) => classIndex.get(y));
    yTest = yTest.map((y) => classIndex.get(y));
  }

  // A new case is encoded with the training rows' encoders and statistics;
  // the fill option is read when the case is encoded.
  function encodeNewValues(values) {
    const out = [];
    for (const enc of encoders) {
      const text = values && Object.prototype.hasOwnProperty.call(values, enc.name) ? values[enc.name] : '';
      encodeValue(enc, parseNum(text), cellText(text).trim(), $('missing').checked, out, NEW_CASE_NUMBER, NEW_CASE_CATEGORY);
    }
    return stats ? standardiseRow(out, stats) : out;
  }

  return {
    Xtrain, Xtest, yTrain, yTest, classes, featureNames,
    trainN: Xtrain.length, testN: Xtest.length, type,
    inputSpecs, featureCols, encodeNewValues,
  };
}
