// k nearest neighbours (classification and regression) and Gaussian naive
// Bayes (classification), both on the prepared rows as they are.

function knnSettings(data) {
  const params = activeParams('knn');
  let k = Number(params.neighbors);
  if (k === 0 || Number.isNaN(k)) k = 5;
  k = Math.floor(Math.max(1, Math.min(data.Xtrain.length, k)));
  return { k, weighted: params.weights === 'distance' };
}

// The training rows in one Float64Array, row after row.
function flatRows(rows, p) {
  const out = new Float64Array(rows.length * p);
  for (let i = 0; i < rows.length; i++) out.set(rows[i], i * p);
  return out;
}

// A k-d tree over the training rows whose values are all finite. The rows
// are rearranged in place into `pts` (p values each): first those of the
// tree in tree order, whose training positions are `ids`, then the rows
// with a value that is not finite, whose positions are `other`. Each node
// holds a stretch of the tree's rows, from `start` to `end`. An inner node
// splits its stretch at the median of the column of the widest range
// (`dim`, among at most KNN_SPLIT_COLUMNS columns of the widest spread),
// keeping the largest value of that column on its left (`leftHi`) and the
// smallest on its right (`rightLo`); its children are `left` and `right`.
const KNN_LEAF = 8;
const KNN_SPLIT_COLUMNS = 32;

function buildKnnTree(flat, n, p) {
  const keep = [], other = [];
  for (let i = 0; i < n; i++) {
    let finite = true;
    for (let j = 0; j < p && finite; j++) finite = Number.isFinite(flat[i * p + j]);
    (finite ? keep : other).push(i);
  }
  const m = keep.length;
  const ids = Int32Array.from(keep);
  const split = knnSplitColumns(flat, keep, p);
  const D = split.length;
  // A stretch longer than KNN_LEAF splits into halves of at least
  // floor((KNN_LEAF + 1) / 2) rows, which bounds the number of leaves.
  const maxNodes = 2 * Math.ceil(m / Math.floor((KNN_LEAF + 1) / 2)) + 1;
  const start = new Int32Array(maxNodes), end = new Int32Array(maxNodes);
  const left = new Int32Array(maxNodes), right = new Int32Array(maxNodes), dim = new Int32Array(maxNodes);
  const leftHi = new Float64Array(maxNodes), rightLo = new Float64Array(maxNodes);
  const lo = new Float64Array(D), hi = new Float64Array(D);
  let count = 0;

  // Rearranges ids[s, e) so that the entry at `at` is the one a sort by
  // the column's value would put there, smaller or equal ones before it.
  const select = (s, e, at, col) => {
    while (e - s > 1) {
      const pivot = flat[ids[(s + e) >> 1] * p + col];
      let a = s, b = e - 1;
      while (a <= b) {
        while (flat[ids[a] * p + col] < pivot) a++;
        while (flat[ids[b] * p + col] > pivot) b--;
        if (a <= b) { const t = ids[a]; ids[a] = ids[b]; ids[b] = t; a++; b--; }
      }
      if (at <= b) e = b + 1;
      else if (at >= a) s = a;
      else return;
    }
  };

  const build = (s, e) => {
    const node = count++;
    start[node] = s; end[node] = e;
    lo.fill(Infinity); hi.fill(-Infinity);
    for (let t = s; t < e; t++) {
      const r = ids[t] * p;
      for (let c = 0; c < D; c++) {
        const v = flat[r + split[c]];
        if (v < lo[c]) lo[c] = v;
        if (v > hi[c]) hi[c] = v;
      }
    }
    let col = 0, range = 0;
    for (let c = 0; c < D; c++) if (hi[c] - lo[c] > range) { col = split[c]; range = hi[c] - lo[c]; }
    if (e - s <= KNN_LEAF || range === 0) { left[node] = -1; return node; }
    const mid = (s + e) >> 1;
    select(s, e, mid, col);
    let lh = -Infinity, rl = Infinity;
    for (let t = s; t < mid; t++) lh = Math.max(lh, flat[ids[t] * p + col]);
    for (let t = mid; t < e; t++) rl = Math.min(rl, flat[ids[t] * p + col]);
    dim[node] = col; leftHi[node] = lh; rightLo[node] = rl;
    left[node] = build(s, mid);
    right[node] = build(mid, e);
    return node;
  };
  if (m) build(0, m);
  const order = Int32Array.from([...ids, ...other]);
  permuteRows(flat, order, p);
  return { ids, pts: flat, start, end, left, right, dim, leftHi, rightLo, count, other: Int32Array.from(other) };
}

// The columns a node may split: all of them up to KNN_SPLIT_COLUMNS,
// otherwise that many of the largest population variance over the rows
// given (the earlier of equals), in column order.
function knnSplitColumns(flat, rows, p) {
  const all = Array.from({ length: p }, (_, j) => j);
  if (p <= KNN_SPLIT_COLUMNS) return Int32Array.from(all);
  const sum = new Float64Array(p), sq = new Float64Array(p), n = Math.max(1, rows.length);
  for (let r = 0; r < rows.length; r++) for (let j = 0, o = rows[r] * p; j < p; j++) sum[j] += flat[o + j];
  for (let j = 0; j < p; j++) sum[j] /= n;
  for (let r = 0; r < rows.length; r++) for (let j = 0, o = rows[r] * p; j < p; j++) { const d = flat[o + j] - sum[j]; sq[j] += d * d; }
  const widest = all.sort((a, b) => sq[b] - sq[a] || a - b).slice(0, KNN_SPLIT_COLUMNS);
  return Int32Array.from(widest.sort((a, b) => a - b));
}

// Rearranges the rows of flat (p values each) in place so that row t holds
// what row order[t] held; one row of scratch.
function permuteRows(flat, order, p) {
  const done = new Uint8Array(order.length), row = new Float64Array(p);
  for (let t0 = 0; t0 < order.length; t0++) {
    if (done[t0] || order[t0] === t0) continue;
    row.set(flat.subarray(t0 * p, t0 * p + p));
    let t = t0;
    for (;;) {
      done[t] = 1;
      const from = order[t];
      if (from === t0) { flat.set(row, t * p); break; }
      flat.copyWithin(t * p, from * p, from * p + p);
      t = from;
    }
  }
}

// What a search needs: the tree, the training rows, the query, the
// squared gaps on the way down, the k best so far (distances, squared
// distances, training positions) and the bound. It lives in one record
// that plain functions work on, which the script engines optimise better
// than functions that share changing variables of their own.
function makeKnnSearch(flat, n, p, k) {
  const tree = buildKnnTree(flat, n, p);
  return {
    ...tree, n, p, k,
    margin: 1 + (p + 100) * 1e-15,
    q: new Float64Array(p), gap: new Float64Array(p),
    nearD: new Float64Array(k), nearS: new Float64Array(k), nearI: new Int32Array(k),
    filled: 0, bound: Infinity,
  };
}

// Fills the search's k best for one row; gives how many there are.
function knnNearest(s, row) {
  const p = s.p, q = s.q;
  let finite = true;
  for (let j = 0; j < p; j++) { q[j] = row[j]; finite = finite && Number.isFinite(row[j]); }
  s.filled = 0;
  s.bound = Infinity;
  // The rows outside the tree follow the tree's rows in pts.
  const ids = s.ids, other = s.other, m = ids.length;
  if (finite) {
    if (s.count) knnVisit(s, 0, 0);
  } else {
    for (let t = 0; t < m; t++) knnConsider(s, s.pts, t * p, ids[t]);
  }
  for (let t = 0; t < other.length; t++) knnConsider(s, s.pts, (m + t) * p, other[t]);
  return s.filled;
}

// The squared distance from the query to the row whose values start at
// off in rows, summed in column order; once past the bound (checked every
// four columns) it gives -1.
function knnSquaredDistance(rows, off, q, p, bound) {
  let sum = 0, j = 0;
  for (; j + 3 < p; j += 4) {
    const d0 = rows[off + j] - q[j], d1 = rows[off + j + 1] - q[j + 1], d2 = rows[off + j + 2] - q[j + 2], d3 = rows[off + j + 3] - q[j + 3];
    sum = (((sum + d0 * d0) + d1 * d1) + d2 * d2) + d3 * d3;
    if (sum > bound) return -1;
  }
  for (; j < p; j++) { const d = rows[off + j] - q[j]; sum += d * d; }
  return sum > bound ? -1 : sum;
}

// Keeps training row i at squared distance sum (within the bound) when it
// is among the k best so far.
function knnKeep(s, i, sum) {
  const k = s.k, nearD = s.nearD, nearS = s.nearS, nearI = s.nearI;
  const dist = Math.sqrt(sum);
  if (s.filled === k && (dist > nearD[k - 1] || (dist === nearD[k - 1] && i > nearI[k - 1]))) return;
  let at = s.filled < k ? s.filled++ : k - 1;
  while (at > 0 && (nearD[at - 1] > dist || (nearD[at - 1] === dist && nearI[at - 1] > i))) {
    nearD[at] = nearD[at - 1]; nearS[at] = nearS[at - 1]; nearI[at] = nearI[at - 1];
    at--;
  }
  nearD[at] = dist; nearS[at] = sum; nearI[at] = i;
  if (s.filled === k) s.bound = nearS[k - 1] * (1 + 4e-15);
}

function knnConsider(s, rows, off, i) {
  const sum = knnSquaredDistance(rows, off, s.q, s.p, s.bound);
  if (sum !== -1) knnKeep(s, i, sum);
}

// rd: the sum of the squared entries of `gap` on the way to node.
function knnVisit(s, node, rd) {
  const a = s.left[node];
  if (a < 0) {
    const pts = s.pts, ids = s.ids, p = s.p, q = s.q;
    let bound = s.bound;
    for (let t = s.start[node], e = s.end[node]; t < e; t++) {
      const sum = knnSquaredDistance(pts, t * p, q, p, bound);
      if (sum !== -1) { knnKeep(s, ids[t], sum); bound = s.bound; }
    }
    return;
  }
  const gap = s.gap, col = s.dim[node], v = s.q[col], old = gap[col];
  const lh = s.leftHi[node], rl = s.rightLo[node];
  const toLeft = v > lh ? v - lh : 0, toRight = v < rl ? rl - v : 0;
  const gl = toLeft > old ? toLeft : old, gr = toRight > old ? toRight : old;
  const rdl = rd + (gl * gl - old * old), rdr = rd + (gr * gr - old * old);
  if (rdl <= rdr) {
    gap[col] = gl; knnVisit(s, a, rdl);
    if (rdr <= s.bound * s.margin) { gap[col] = gr; knnVisit(s, s.right[node], rdr); }
  } else {
    gap[col] = gr; knnVisit(s, s.right[node], rdr);
    if (rdl <= s.bound * s.margin) { gap[col] = gl; knnVisit(s, a, rdl); }
  }
  gap[col] = old;
}

// The k nearest training rows are those of the first k places of a stable
// sort by distance: ordered by (distance, training position). A prediction
// keeps the k best so far in that order, whatever order it meets the rows
// in, and walks the k-d tree nearer child first.
// - A row is dropped as soon as its partial sum of squares (which never
//   decreases) passes the bound. The bound lies a hair above the k-th
//   squared distance, so that a row at exactly the k-th distance is still
//   compared by training position.
// - A subtree is passed over when the squared gaps to the split values on
//   the way down (one per column, kept up to date as the walk descends) add
//   up to well past the bound. Each gap is at most the matching difference
//   of any row below, and its square at most that row's term; the running
//   sum only grows, by one rounding per level, and a row's sum of p terms
//   rounds by at most p units in the last place: the margin of (p + 100)
//   · 1e-15 covers both for any depth the tree can reach.
function trainKNN(data) {
  const { k, weighted } = knnSettings(data);
  const X = data.Xtrain, y = data.yTrain;
  const n = X.length, p = X[0].length;
  const regression = data.type === 'regression';
  const search = makeKnnSearch(flatRows(X, p), n, p, k);
  const { nearD, nearI } = search;

  const predictRow = (row) => {
    const filled = knnNearest(search, row);
    if (regression) {
      let num = 0, den = 0;
      for (let t = 0; t < filled; t++) {
        const w = weighted ? 1 / (nearD[t] + 1e-9) : 1;
        num += weighted ? w * y[nearI[t]] : y[nearI[t]];
        den += w;
      }
      return weighted ? num / den : num / filled;
    }
    const votes = [];
    for (let t = 0; t < filled; t++) {
      const c = y[nearI[t]];
      votes[c] = (votes[c] || 0) + (weighted ? 1 / (nearD[t] + 1e-9) : 1);
    }
    return bestScoreIndex(votes);
  };
  return { predict: (rows) => rows.map(predictRow) };
}

function trainNB(data) {
  const stats = fitGaussianNB(data.Xtrain, data.yTrain, data.classes.length);
  const K = stats.length, p = data.Xtrain[0].length;
  // Per class and column: the mean, 2·variance and −½·ln(2π·variance).
  const mean = new Float64Array(K * p), twoVar = new Float64Array(K * p), logNorm = new Float64Array(K * p);
  const logPrior = new Float64Array(K);
  stats.forEach((st, k) => {
    logPrior[k] = Math.log(st.prior);
    for (let j = 0; j < p; j++) {
      mean[k * p + j] = st.mean[j];
      twoVar[k * p + j] = 2 * st.variance[j];
      logNorm[k * p + j] = -0.5 * Math.log(2 * Math.PI * st.variance[j]);
    }
  });
  const predictRow = (row) => {
    let best = 0, bestScore = -Infinity;
    for (let k = 0; k < K; k++) {
      let score = logPrior[k];
      for (let j = 0, o = k * p; j < p; j++, o++) {
        const d = row[j] - mean[o];
        score += logNorm[o] - (d * d) / twoVar[o];
      }
      if (score > bestScore) { best = k; bestScore = score; }
    }
    return best;
  };
  return { predict: (rows) => rows.map(predictRow) };
}

// Per class index: prior, and per column the mean and the variance (+1e-9).
// Two passes over the rows in training order, one for the sums and one for
// the squared deviations, each adding into its class's entry per column.
function fitGaussianNB(X, y, K) {
  const n = X.length, p = X[0].length;
  const count = new Float64Array(K), sum = new Float64Array(K * p), ss = new Float64Array(K * p);
  for (let i = 0; i < n; i++) {
    const k = y[i];
    if (!(k >= 0 && k < K)) continue;
    count[k]++;
    const row = X[i], o = k * p;
    for (let j = 0; j < p; j++) sum[o + j] += row[j];
  }
  for (let k = 0; k < K; k++) {
    const c = Math.max(1, count[k]);
    for (let j = 0; j < p; j++) sum[k * p + j] /= c;
  }
  for (let i = 0; i < n; i++) {
    const k = y[i];
    if (!(k >= 0 && k < K)) continue;
    const row = X[i], o = k * p;
    for (let j = 0; j < p; j++) { const d = row[j] - sum[o + j]; ss[o + j] += d * d; }
  }
  const stats = [];
  for (let k = 0; k < K; k++) {
    const c = Math.max(1, count[k]);
    const mean = new Array(p), variance = new Array(p);
    for (let j = 0; j < p; j++) {
      mean[j] = sum[k * p + j];
      variance[j] = ss[k * p + j] / c + 1e-9;
    }
    stats.push({ prior: Math.max(1e-12, count[k] / n), mean, variance });
  }
  return stats;
}

// A later index must score strictly higher; no score above minus infinity gives 0.
function bestScoreIndex(scores) {
  let best = 0, bestScore = -Infinity;
  for (let k = 0; k < scores.length; k++) {
    if (scores[k] > bestScore) { best = k; bestScore = scores[k]; }
  }
  return best;
}
