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

// The k-th smallest of xs[0, n) by selection (Wirth's partitioning),
// leaving the smaller ones before position k and the larger after it.
function selectKth(xs, n, k) {
  let lo = 0, hi = n - 1;
  while (lo < hi) {
    const x = xs[k];
    let i = lo, j = hi;
    do {
      while (xs[i] < x) i++;
      while (x < xs[j]) j--;
      if (i <= j) {
        const t = xs[i]; xs[i] = xs[j]; xs[j] = t;
        i++; j--;
      }
    } while (i <= j);
    if (j < k) lo = i;
    if (k < i) hi = j;
  }
  return xs[k];
}

// The median of the finite entries, as if they were sorted ascending by
// value with equal ones kept in the order of the list: a zero in the middle
// takes the sign of that zero in the list (the one as many zeros after the
// first as its rank among the zeros).
function median(nums) {
  const xs = new Float64Array(nums.length);
  let n = 0;
  for (let i = 0; i < nums.length; i++) if (Number.isFinite(nums[i])) xs[n++] = nums[i];
  if (!n) return 0;
  const work = xs.slice(0, n);
  const signed = (k, v) => {
    if (v !== 0) return v;
    let rank = k;
    for (let i = 0; i < n; i++) if (xs[i] < 0) rank--;
    for (let i = 0; i < n; i++) if (xs[i] === 0 && rank-- === 0) return xs[i];
    return v;
  };
  const mid = n >> 1;
  const upper = signed(mid, selectKth(work, n, mid));
  if (n % 2) return upper;
  let lower = work[0];
  for (let i = 1; i < mid; i++) if (work[i] > lower) lower = work[i];
  return (signed(mid - 1, lower) + upper) / 2;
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

// The distinct non-blank texts of a table column over `positions` (rows of
// the table) in order of first appearance, as positions among its texts.
function firstTexts(col, positions) {
  const seen = new Uint8Array(col.texts.length + 1);
  const found = [];
  for (let q = 0; q < positions.length; q++) {
    const id = col.tid[positions[q]];
    if (id > 1 && !seen[id]) { seen[id] = 1; found.push(id); }
  }
  return found;
}

// The split as a mark per table row: TRAIN or TEST for a kept row, 0
// otherwise.
const TRAIN = 1, TEST = 2;

function splitMarks(n, train, test) {
  const mark = new Uint8Array(n);
  for (let q = 0; q < train.length; q++) mark[train[q]] = TRAIN;
  for (let q = 0; q < test.length; q++) mark[test[q]] = TEST;
  return mark;
}

// Numeric when at least 90 % of the non-blank training texts are numbers.
// The rows are visited in table order: a count does not depend on it.
function isNumericColumn(col, mark) {
  let kept = 0, numbers = 0;
  const tid = col.tid, textNums = col.textNums;
  for (let i = 0; i < mark.length; i++) {
    if (mark[i] !== TRAIN) continue;
    const id = tid[i];
    if (id === 1) continue;
    kept++;
    if (id === 0 || Number.isFinite(textNums[id - 1])) numbers++;
  }
  return kept > 0 && numbers * 10 >= kept * 9;
}

// A numeric column in one pass over the kept rows (marked, in table order,
// which is the kept rows' order): the smallest and largest number of all
// kept rows and the first, and the numbers of the training rows, written
// into `training` (room for every training row, shared by the columns).
function numericSummary(col, mark, training) {
  let min = Infinity, max = -Infinity, example;
  const tid = col.tid, num = col.num, textNums = col.textNums;
  let count = 0;
  for (let i = 0; i < mark.length; i++) {
    if (mark[i] === 0) continue;
    const id = tid[i];
    const v = id === 0 ? num[i] : textNums[id - 1];
    if (!Number.isFinite(v)) continue;
    if (example === undefined) example = v;
    if (v < min) min = v;
    if (v > max) max = v;
    if (mark[i] === TRAIN) training[count++] = v;
  }
  return { min, max, example, training, count };
}

// Over all kept rows, training and test alike (a categorical column's
// table column is interned by then).
function buildInputSpec(name, numeric, col, kept, summary) {
  if (numeric) return { name, numeric: true, min: summary.min, max: summary.max, example: summary.example };
  const distinct = firstTexts(col, kept).map((id) => col.texts[id - 1]);
  return { name, numeric: false, categories: distinct.slice().sort(compareTexts), example: distinct.length ? distinct[0] : '' };
}

// The median of a column's numbers over the training rows. They are taken
// in table order, which gives the same value unless it is a zero: the sign
// of a zero comes from the training order, so then median reads them in
// that order.
function trainingMedian(col, train, summary) {
  const { training: values, count: n } = summary;
  if (!n) return 0;
  const mid = n >> 1;
  const upper = selectKth(values, n, mid);
  let fill = upper;
  if (n % 2 === 0) {
    let lower = values[0];
    for (let i = 1; i < mid; i++) if (values[i] > lower) lower = values[i];
    fill = (lower + upper) / 2;
  }
  if (fill !== 0) return fill;
  const inOrder = new Float64Array(train.length);
  for (let q = 0; q < train.length; q++) inOrder[q] = cellNumber(col, train[q]);
  return median(inOrder);
}

// From the training rows only. A categorical encoder also gives, per text
// of its column, the position of that text among the categories (`codeOf`:
// -1 for a text that is not among them, -2 for the blank one; with the fill
// option a blank reads as "(prazno)", `blankCode`).
function buildEncoder(name, idx, numeric, col, mark, summary) {
  if (numeric) return { kind: 'num', name, idx, fill: summary.fill };
  const inTraining = new Uint8Array(col.texts.length + 1);
  for (let i = 0; i < mark.length; i++) if (mark[i] === TRAIN) inTraining[col.tid[i]] = 1;
  const found = [];
  for (let id = 2; id <= col.texts.length; id++) if (inTraining[id]) found.push(col.texts[id - 1]);
  const cats = found.length ? found.sort(compareTexts) : ['(prazno)'];
  const catIndex = new Map(cats.map((c, i) => [c, i]));
  const codeOf = new Int32Array(col.texts.length + 1);
  for (let id = 1; id <= col.texts.length; id++) {
    const text = col.texts[id - 1];
    codeOf[id] = catIndex.has(text) ? catIndex.get(text) : -1;
  }
  codeOf[1] = -2;
  const blankCode = catIndex.has('(prazno)') ? catIndex.get('(prazno)') : -1;
  return { kind: 'cat', name, idx, cats, catIndex, codeOf, blankCode };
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

// Without the fill option: the first cell of the rows at `positions` (rows
// in order, encoders in order within a row) that cannot be encoded fails.
function checkCells(positions, encoders, columns) {
  for (let r = 0; r < positions.length; r++) {
    const i = positions[r];
    for (let k = 0; k < encoders.length; k++) {
      const enc = encoders[k];
      if (enc.kind === 'num') {
        if (!Number.isFinite(cellNumber(columns[k], i))) throw new Error(MISSING_NUMBER(enc.name));
      } else if (columns[k].tid[i] === 1) {
        throw new Error(MISSING_CATEGORY(enc.name));
      }
    }
  }
}

// What each encoder reads from its table column, per text of the column
// (the column's own numbers stay where they are): for a numeric encoder the
// number a text reads as or else the fill (`values`, a plain decimal cell
// being its number in `num`), for a categorical one the position of the
// text's category, -1 for none (`codes`); `n` rows of the table.
function encodedColumns(encoders, columns, n) {
  const tids = [], nums = [], values = [], codes = [], widths = [];
  for (let k = 0; k < encoders.length; k++) {
    const enc = encoders[k], col = columns[k], size = col.texts.length + 1;
    tids.push(col.tid);
    if (enc.kind === 'num') {
      const out = new Float64Array(size);
      for (let id = 1; id < size; id++) out[id] = Number.isFinite(col.textNums[id - 1]) ? col.textNums[id - 1] : enc.fill;
      nums.push(col.num);
      values.push(out);
      codes.push(null);
      widths.push(1);
    } else {
      const out = new Int32Array(size);
      for (let id = 1; id < size; id++) out[id] = enc.codeOf[id] === -2 ? enc.blankCode : enc.codeOf[id];
      nums.push(null);
      values.push(null);
      codes.push(out);
      widths.push(enc.cats.length);
    }
  }
  return { n, tids, nums, values, codes, widths };
}

// Population mean and standard deviation of every encoded training column
// (a standard deviation of 0 counts as 1), each column's values added in
// training order.
function calcStandardisation(encoded, train, width) {
  const mean = new Array(width).fill(0);
  const sd = new Array(width).fill(0);
  const n = train.length;
  const values = new Float64Array(n), hits = new Int32Array(n);
  // Each training row's place in the training order: the columns are read
  // in table order and their values put in their places.
  const rows = encoded.n;
  const place = new Int32Array(rows).fill(-1);
  for (let q = 0; q < n; q++) place[train[q]] = q;
  const moments = (j) => {
    let sum = 0;
    for (let q = 0; q < n; q++) sum += values[q];
    const avg = sum / n;
    let sq = 0;
    for (let q = 0; q < n; q++) {
      const d = values[q] - avg;
      sq += d * d;
    }
    mean[j] = avg;
    sd[j] = Math.sqrt(sq / n) || 1;
  };
  let j = 0;
  for (let k = 0; k < encoded.tids.length; k++) {
    const tid = encoded.tids[k], num = encoded.nums[k], textValues = encoded.values[k];
    if (textValues) {
      for (let i = 0; i < rows; i++) {
        const q = place[i];
        if (q < 0) continue;
        const id = tid[i];
        values[q] = id === 0 ? num[i] : textValues[id];
      }
      moments(j++);
      continue;
    }
    // A one-hot column's values are 0 and 1: their sum is the count of
    // ones, exact in any order, and the squared differences from the mean
    // are added row by row for all the encoder's columns at once.
    const codes = encoded.codes[k], m = encoded.widths[k];
    const counts = new Float64Array(m), sq = new Float64Array(m), d0 = new Float64Array(m), d1 = new Float64Array(m);
    for (let i = 0; i < rows; i++) {
      const q = place[i];
      if (q < 0) continue;
      const hit = codes[tid[i]];
      hits[q] = hit;
      if (hit >= 0) counts[hit]++;
    }
    for (let c = 0; c < m; c++) {
      mean[j + c] = counts[c] / n;
      d0[c] = (0 - mean[j + c]) * (0 - mean[j + c]);
      d1[c] = (1 - mean[j + c]) * (1 - mean[j + c]);
    }
    for (let q = 0; q < n; q++) {
      const hit = hits[q];
      for (let c = 0; c < m; c++) sq[c] += c === hit ? d1[c] : d0[c];
    }
    for (let c = 0; c < m; c++) sd[j + c] = Math.sqrt(sq[c] / n) || 1;
    j += m;
  }
  return { mean, sd };
}

function standardiseRow(row, stats) {
  for (let j = 0; j < row.length; j++) row[j] = (row[j] - stats.mean[j]) / stats.sd[j];
  return row;
}

// The kept rows encoded (and standardised with `stats` when given), as
// the training and the test rows in their lists' order. The rows are made
// in table order, every one whole in one pass, from the encoded columns; a
// one-hot column takes one of its two prepared values.
function encodeRows(mark, train, test, encoded, width, stats) {
  const { tids, nums, values, codes, widths } = encoded;
  const K = tids.length;
  const first = new Int32Array(K);
  // A numeric column is standardised as its value is copied: (x - 0) / 1
  // is x itself, so without `stats` the same step leaves it as it is.
  const shift = new Float64Array(K), scale = new Float64Array(K).fill(1);
  const zero = new Float64Array(width), one = new Float64Array(width);
  for (let k = 0, j = 0; k < K; k++) {
    first[k] = j;
    if (values[k] && stats) {
      shift[k] = stats.mean[j];
      scale[k] = stats.sd[j];
    }
    for (let c = 0; c < widths[k]; c++, j++) {
      zero[j] = stats ? (0 - stats.mean[j]) / stats.sd[j] : 0;
      one[j] = stats ? (1 - stats.mean[j]) / stats.sd[j] : 1;
    }
  }
  // Every row starts as a copy of one that holds each one-hot column's
  // value for 0 (a list of doubles from the start, as the engine keeps it).
  const blankRow = new Array(width).fill(0.5);
  for (let j = 0; j < width; j++) blankRow[j] = zero[j];
  const rows = [];
  const at = new Int32Array(mark.length);
  for (let i = 0; i < mark.length; i++) {
    if (mark[i] === 0) continue;
    const row = blankRow.slice();
    for (let k = 0; k < K; k++) {
      const j = first[k], id = tids[k][i], textValues = values[k];
      if (textValues) {
        row[j] = ((id === 0 ? nums[k][i] : textValues[id]) - shift[k]) / scale[k];
        continue;
      }
      const hit = codes[k][id];
      if (hit >= 0) row[j + hit] = one[j + hit];
    }
    at[i] = rows.length;
    rows.push(row);
  }
  const Xtrain = [], Xtest = [];
  for (let q = 0; q < train.length; q++) Xtrain.push(rows[at[train[q]]]);
  for (let q = 0; q < test.length; q++) Xtest.push(rows[at[test[q]]]);
  return { Xtrain, Xtest };
}

// The rows of a table kept for a target: a target that is not blank and,
// for regression, one that reads as a finite number.
function keptRows(col, n, numeric) {
  const kept = new Int32Array(n);
  let m = 0;
  for (let i = 0; i < n; i++) {
    if (col.tid[i] === 1) continue;
    if (numeric && !Number.isFinite(cellNumber(col, i))) continue;
    kept[m++] = i;
  }
  return kept.subarray(0, m);
}

// The table rows of kept-row positions.
function tableRowsAt(kept, positions) {
  const rows = new Int32Array(positions.length);
  for (let q = 0; q < positions.length; q++) rows[q] = kept[positions[q]];
  return rows;
}

// The current dataset, target, type, input columns and preparation options
// as the prepared-data record every learner trains on, with the number of
// rows it left out for want of a target (`omittedRows`) of all the rows
// (`totalRows`). Changes nothing. It works on the dataset's table (a column
// store), and positions into the kept rows become rows of the table.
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

  const table = datasetTable(d);
  const targetCol = table.cols[ti];
  let kept = keptRows(targetCol, table.n, false);
  if (kept.length < 3) throw new Error('Nema dovoljno redova sa ciljnom vrednošću.');
  let targets;
  if (regression) {
    kept = keptRows(targetCol, table.n, true);
    if (kept.length < 3) throw new Error('Za regresiju ciljna kolona mora sadržati brojčane vrednosti.');
    targets = [];
    for (let q = 0; q < kept.length; q++) targets.push(cellNumber(targetCol, kept[q]));
  } else {
    internColumn(table, targetCol);
    targets = [];
    for (let q = 0; q < kept.length; q++) targets.push(targetCol.texts[targetCol.tid[kept[q]] - 1]);
  }

  const split = makeSplitIndices(targets, type, readTrainPercent(), readSeed());
  const train = tableRowsAt(kept, split.train);
  const test = tableRowsAt(kept, split.test);

  const mark = splitMarks(table.n, train, test);
  const idxs = featureCols.map((c) => d.cols.indexOf(c));
  const columns = idxs.map((idx) => table.cols[idx]);
  const numeric = columns.map((col) => isNumericColumn(col, mark));
  columns.forEach((col, k) => { if (!numeric[k]) internColumn(table, col); });
  // A numeric column's median is taken while its training numbers are in
  // the shared buffer.
  const training = new Float64Array(train.length);
  const summaries = columns.map((col, k) => {
    if (!numeric[k]) return null;
    const summary = numericSummary(col, mark, training);
    summary.fill = trainingMedian(col, train, summary);
    return summary;
  });
  const inputSpecs = featureCols.map((c, k) => buildInputSpec(c, numeric[k], columns[k], kept, summaries[k]));

  const onehot = $('onehot').checked;
  const encoders = featureCols.map((c, k) => {
    if (!numeric[k] && !onehot) throw new Error('Kolona "' + c + '" je kategorijska. Uključi one-hot kodiranje.');
    return buildEncoder(c, idxs[k], numeric[k], columns[k], mark, summaries[k]);
  });
  const featureNames = [];
  for (const enc of encoders) appendAll(featureNames, encoderFeatureNames(enc));
  const width = featureNames.length;

  const fillMissing = $('missing').checked;
  if (!fillMissing) {
    checkCells(train, encoders, columns);
    checkCells(test, encoders, columns);
  }
  const encoded = encodedColumns(encoders, columns, table.n);
  const stats = $('scale').checked ? calcStandardisation(encoded, train, width) : null;
  const { Xtrain, Xtest } = encodeRows(mark, train, test, encoded, width, stats);
  let yTrain = regression ? split.train.map((i) => targets[i]) : null;
  let yTest = regression ? split.test.map((i) => targets[i]) : null;

  // The training and the test rows together are all kept rows.
  let classes = null;
  if (!regression) {
    const labels = firstTexts(targetCol, kept);
    classes = labels.map((id) => targetCol.texts[id - 1]).sort(compareTexts);
    if (classes.length < 2) throw new Error('Za klasifikaciju su potrebne najmanje dve klase.');
    const classIndex = new Map(classes.map((c, i) => [c, i]));
    const classOf = new Int32Array(targetCol.texts.length + 1);
    for (const id of labels) classOf[id] = classIndex.get(targetCol.texts[id - 1]);
    const classesOf = (rows) => {
      const out = [];
      for (let q = 0; q < rows.length; q++) out.push(classOf[targetCol.tid[rows[q]]]);
      return out;
    };
    yTrain = classesOf(train);
    yTest = classesOf(test);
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
    omittedRows: table.n - kept.length, totalRows: table.n,
  };
}

// The rows that a preparation left out for want of a target (a number, for
// regression), as a sentence of texts and counts; none when every row was kept.
function omittedRowsParts({ omittedRows, totalRows, type }) {
  if (omittedRows <= 0) return [];
  const what = type === 'regression' ? 'bez brojčane ciljne vrednosti' : 'bez ciljne vrednosti';
  return ['Izostavljeno redova ' + what + ': ', omittedRows, ' od ', totalRows, '.'];
}
