// Data preparation: from the current dataset and the preparation card to the
// prepared-data record every learner trains on.

// A cell or form value as a finite number, else NaN. The first comma is a
// decimal point; an empty text is missing, not 0.
function parseNum(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  return parseTrimmedNum(String(v ?? '').trim());
}

const POWERS_OF_TEN = [1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15];

// parseNum of a text that is already trimmed. A plain decimal of at most 15
// digits (a sign, digits, one point or comma) is read here: its digits as
// a whole number and the power of ten it is divided by are both exact, so
// their quotient is the correctly rounded value, the one Number gives.
// Every other text goes through Number.
function parseTrimmedNum(text) {
  const len = text.length;
  if (len === 0) return NaN;
  let i = 0, negative = false;
  const first = text.charCodeAt(0);
  if (first === 45 || first === 43) { negative = first === 45; i = 1; }
  let whole = 0, digits = 0, decimals = -1;
  for (; i < len; i++) {
    const c = text.charCodeAt(i);
    if (c >= 48 && c <= 57) {
      whole = whole * 10 + (c - 48);
      digits++;
      if (decimals >= 0) decimals++;
    } else if ((c === 46 || c === 44) && decimals < 0) {
      decimals = 0;
    } else {
      return parseOtherNum(text);
    }
  }
  if (digits === 0 || digits > 15) return parseOtherNum(text);
  const value = decimals > 0 ? whole / POWERS_OF_TEN[decimals] : whole;
  return negative ? -value : value;
}

function parseOtherNum(text) {
  const n = Number(text.replace(',', '.'));
  return Number.isFinite(n) ? n : NaN;
}

// The finite entries sorted ascending by value. A stable sort keeps -0
// and 0 in the order of the list, which a sort of the numbers alone does
// not: a zero that is picked takes the sign of that zero in the list.
function median(nums) {
  const xs = new Float64Array(nums.length);
  let n = 0;
  for (let i = 0; i < nums.length; i++) if (Number.isFinite(nums[i])) xs[n++] = nums[i];
  if (!n) return 0;
  const sorted = xs.slice(0, n).sort();
  const at = (k) => {
    if (sorted[k] !== 0) return sorted[k];
    let first = k;
    while (first > 0 && sorted[first - 1] === 0) first--;
    let rank = k - first;
    for (let i = 0; i < n; i++) if (xs[i] === 0 && rank-- === 0) return xs[i];
    return sorted[k];
  };
  const mid = n >> 1;
  return n % 2 ? at(mid) : (at(mid - 1) + at(mid)) / 2;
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

const PREP_CONTROLS = ['missing', 'onehot', 'scale', 'split', 'seed'];

// A preparation option changed: the standing training no longer applies.
function changePreparationOption() {
  clearResults();
  hidePrediction();
  progress(3);
  renderResults();
  renderCode();
}

// The plain decimal form of a whole number from 0 to 4294967294.
function isIndexLikeLabel(label) {
  return /^(0|[1-9][0-9]*)$/.test(label) && Number(label) <= 4294967294;
}

function appendAll(list, items) {
  for (let i = 0; i < items.length; i++) list.push(items[i]);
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
  for (let i = 0; i < targets.length; i++) {
    const label = cellText(targets[i]);
    const group = groups.get(label);
    if (group) group.push(i); else groups.set(label, [i]);
  }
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

// One input column over the kept rows, read once in row order: the trimmed
// text of every cell, the number it reads as (NaN when blank or not a
// number) and whether it is blank. The passes that follow in the order of
// the split read only the typed arrays, not the texts.
function readColumn(rows, idx) {
  const n = rows.length;
  const texts = new Array(n), nums = new Float64Array(n), blank = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const text = cellText(rows[i][idx]).trim();
    texts[i] = text;
    nums[i] = parseTrimmedNum(text);
    blank[i] = text === '' ? 1 : 0;
  }
  return { texts, nums, blank };
}

// The column's distinct non-blank texts in order of first appearance
// (`distinct`) and per kept row the position of its text among them (`ids`,
// -1 when blank); worked out once, for a categorical column.
function distinctTexts(col) {
  if (col.ids) return col;
  const seen = new Map(), distinct = [], ids = new Int32Array(col.texts.length);
  for (let i = 0; i < ids.length; i++) {
    if (col.blank[i]) { ids[i] = -1; continue; }
    const text = col.texts[i];
    let id = seen.get(text);
    if (id === undefined) { id = distinct.length; seen.set(text, id); distinct.push(text); }
    ids[i] = id;
  }
  col.ids = ids;
  col.distinct = distinct;
  return col;
}

// Numeric when at least 90 % of the non-blank training texts are numbers.
function isNumericColumn(col, positions) {
  let kept = 0, numbers = 0;
  for (let q = 0; q < positions.length; q++) {
    const i = positions[q];
    if (col.blank[i]) continue;
    kept++;
    if (Number.isFinite(col.nums[i])) numbers++;
  }
  return kept > 0 && numbers * 10 >= kept * 9;
}

// Over all kept rows, training and test alike.
function buildInputSpec(name, numeric, col) {
  if (numeric) {
    let min = Infinity, max = -Infinity, example;
    const nums = col.nums;
    for (let i = 0; i < nums.length; i++) {
      const v = nums[i];
      if (!Number.isFinite(v)) continue;
      if (example === undefined) example = v;
      if (v < min) min = v;
      if (v > max) max = v;
    }
    return { name, numeric: true, min, max, example };
  }
  const { distinct } = distinctTexts(col);
  return { name, numeric: false, categories: distinct.slice().sort(compareTexts), example: distinct.length ? distinct[0] : '' };
}

// From the training rows only. A categorical encoder also gives, per kept
// row, the position of its text among the categories (`codes`: -1 for a
// text that is not among them, -2 for a blank one).
function buildEncoder(name, idx, numeric, col, trainPositions) {
  if (numeric) {
    const values = new Float64Array(trainPositions.length);
    for (let q = 0; q < trainPositions.length; q++) values[q] = col.nums[trainPositions[q]];
    return { kind: 'num', name, idx, fill: median(values) };
  }
  const { ids, distinct } = distinctTexts(col);
  const inTraining = new Uint8Array(distinct.length);
  for (let q = 0; q < trainPositions.length; q++) {
    const id = ids[trainPositions[q]];
    if (id >= 0) inTraining[id] = 1;
  }
  const found = distinct.filter((_, id) => inTraining[id]);
  const cats = found.length ? found.sort(compareTexts) : ['(prazno)'];
  const catIndex = new Map(cats.map((c, i) => [c, i]));
  const codeOf = Int32Array.from(distinct, (text) => (catIndex.has(text) ? catIndex.get(text) : -1));
  const codes = new Int32Array(ids.length);
  for (let i = 0; i < ids.length; i++) codes[i] = ids[i] < 0 ? -2 : codeOf[ids[i]];
  return { kind: 'cat', name, idx, cats, catIndex, codes };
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

// The kept rows at `positions`, encoded in that order; encoder k reads
// column k. The first cell that cannot be encoded (rows in order, encoders
// in order within a row) decides the error.
function encodeRows(positions, encoders, columns, fillMissing) {
  const K = encoders.length;
  const blankCode = encoders.map((enc) => (enc.kind === 'cat' && enc.catIndex.has('(prazno)') ? enc.catIndex.get('(prazno)') : -1));
  const out = new Array(positions.length);
  for (let r = 0; r < positions.length; r++) {
    const i = positions[r];
    const row = [];
    for (let k = 0; k < K; k++) {
      const enc = encoders[k];
      if (enc.kind === 'num') {
        const num = columns[k].nums[i];
        if (Number.isFinite(num)) row.push(num);
        else if (fillMissing) row.push(enc.fill);
        else throw new Error(MISSING_NUMBER(enc.name));
        continue;
      }
      let hit = enc.codes[i];
      if (hit === -2) {
        if (!fillMissing) throw new Error(MISSING_CATEGORY(enc.name));
        hit = blankCode[k];
      }
      for (let c = 0, m = enc.cats.length; c < m; c++) row.push(c === hit ? 1 : 0);
    }
    out[r] = row;
  }
  return out;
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

// The rows the preparation keeps: a target that is not blank and, for
// regression, one that reads as a finite number.
const hasTargetText = (row, ti) => cellText(row[ti]).trim() !== '';
const hasNumericTarget = (row, ti) => Number.isFinite(parseNum(row[ti]));

// The current dataset, target, type, input columns and preparation options
// as the prepared-data record every learner trains on, with the number of
// rows it left out for want of a target (`omittedRows`) of all the rows
// (`totalRows`). Changes nothing.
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

  let rows = d.rows.filter((r) => hasTargetText(r, ti));
  if (rows.length < 3) throw new Error('Nema dovoljno redova sa ciljnom vrednošću.');
  let targets;
  if (regression) {
    rows = rows.filter((r) => hasNumericTarget(r, ti));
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
  let yTrain = regression ? split.train.map((i) => targets[i]) : null;
  let yTest = regression ? split.test.map((i) => targets[i]) : null;

  let stats = null;
  if ($('scale').checked) {
    stats = calcStandardisation(Xtrain, featureNames.length);
    for (const row of Xtrain) standardiseRow(row, stats);
    for (const row of Xtest) standardiseRow(row, stats);
  }

  // The training and the test rows together are all kept rows: their
  // labels are read once in row order.
  let classes = null;
  if (!regression) {
    const labels = distinctTexts({ texts: targets, blank: new Uint8Array(targets.length) });
    classes = labels.distinct.slice().sort(compareTexts);
    if (classes.length < 2) throw new Error('Za klasifikaciju su potrebne najmanje dve klase.');
    const classIndex = new Map(classes.map((c, i) => [c, i]));
    const classOf = labels.distinct.map((label) => classIndex.get(label));
    yTrain = split.train.map((i) => classOf[labels.ids[i]]);
    yTest = split.test.map((i) => classOf[labels.ids[i]]);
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
    omittedRows: d.rows.length - rows.length, totalRows: d.rows.length,
  };
}

// The rows that a preparation left out for want of a target (a number, for
// regression), as a sentence of texts and counts; none when every row was kept.
function omittedRowsParts({ omittedRows, totalRows, type }) {
  if (omittedRows <= 0) return [];
  const what = type === 'regression' ? 'bez brojčane ciljne vrednosti' : 'bez ciljne vrednosti';
  return ['Izostavljeno redova ' + what + ': ', omittedRows, ' od ', totalRows, '.'];
}
