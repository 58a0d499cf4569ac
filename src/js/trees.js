// Tree learners: one grower for both problem types (Gini and the majority
// class for classification, population variance and the mean for
// regression), the decision tree and the random forest built on it.

// The node helpers work on the targets `y` at the row positions listed in
// `idx` (a position listed twice counts twice). The grower computes every
// node's impurity and prediction with their parts (giniOfCounts and
// majorityOfCounts over the node's class counts, meanY and
// squaredDeviations), and its split search, which scores all thresholds of
// a column in one pass, takes the Gini formula and the thresholds
// (thresholdsOfDistinct) from them too.

// Per class index the number of listed rows of that class (trailing
// entries may be 0).
function classCounts(y, idx) {
  let counts = new Float64Array(4);
  for (let q = 0; q < idx.length; q++) {
    const c = y[idx[q]];
    if (c >= counts.length) {
      const wider = new Float64Array(Math.max(c + 1, 2 * counts.length));
      wider.set(counts);
      counts = wider;
    }
    counts[c]++;
  }
  return counts;
}

// Gini impurity of n rows from their class counts: the squared shares are
// taken off 1 one class at a time, in ascending class index.
function giniOfCounts(counts, K, n) {
  let g = 1;
  for (let c = 0; c < K; c++) {
    const cnt = counts[c];
    if (cnt) { const r = cnt / n; g -= r * r; }
  }
  return g;
}

// The class with the highest count; ties go to the smallest class index.
function majorityOfCounts(counts, K) {
  let best = 0, bestCount = 0;
  for (let c = 0; c < K; c++) if (counts[c] > bestCount) { best = c; bestCount = counts[c]; }
  return best;
}

// The node's impurity and prediction as the interface gives them; the grower
// counts a node's classes once for both.
/* exported classImpurity, majorityY, regImpurity */
function classImpurity(y, idx) {
  if (!idx.length) return 0;
  const counts = classCounts(y, idx);
  return giniOfCounts(counts, counts.length, idx.length);
}

function majorityY(y, idx) {
  const counts = classCounts(y, idx);
  return majorityOfCounts(counts, counts.length);
}

function meanY(y, idx) {
  let sum = 0;
  for (let q = 0; q < idx.length; q++) sum += y[idx[q]];
  return sum / Math.max(1, idx.length);
}

// The squared deviations of the listed targets from `mean`, summed in
// row-list order.
function squaredDeviations(y, idx, mean) {
  let ss = 0;
  for (let q = 0; q < idx.length; q++) { const d = y[idx[q]] - mean; ss += d * d; }
  return ss;
}

// Population variance (divided by n, not n - 1).
function regImpurity(y, idx) {
  const n = idx.length;
  return n ? squaredDeviations(y, idx, meanY(y, idx)) / n : 0;
}

// The thresholds for the ascending distinct values u[0] … u[d − 1], into
// `out` from 0 on; gives their number. Midpoints between neighbours; above
// `max` midpoints an evenly spaced subset that never includes the highest
// one (the subset ascends, so a repeat can only be of the last one kept).
function thresholdsOfDistinct(u, d, max, out) {
  const m = d - 1;
  let T = 0;
  if (m <= max) {
    for (let k = 0; k < m; k++) out[T++] = (u[k] + u[k + 1]) / 2;
    return T;
  }
  for (let k = 1; k <= max; k++) {
    const at = Math.floor((k * (m - 1)) / (max + 1));
    const t = (u[at] + u[at + 1]) / 2;
    if (T === 0 || out[T - 1] !== t) out[T++] = t;
  }
  return T;
}

// The thresholds of one column at one node from its raw values; the grower
// finds a node's distinct values from its ranks and calls
// thresholdsOfDistinct itself.
/* exported candidateThresholds */
function candidateThresholds(values, max = 18) {
  const u = [...new Set(values.filter(Number.isFinite))].sort((a, b) => a - b);
  const out = [];
  if (u.length >= 2) thresholdsOfDistinct(u, u.length, max, out);
  return out;
}

// The grower keeps the rows column by column in one Float64Array, and for
// each column its distinct finite values in ascending order with every row's
// rank among them. A node is a stretch of one Int32Array of row positions;
// its split rearranges that stretch in place, left rows first, both sides in
// their old order. Each column is scored for all its thresholds in one pass:
// a row's bucket is the first threshold its value does not exceed, and per
// bucket the grower keeps class counts (Gini) or, per threshold, the sums
// over the rows in the node's order (variance), which is what partitioning
// the rows afresh for every threshold would compute.
function makeTreeGrower(X, y, task) {
  const n = X.length, p = n ? X[0].length : 0;
  const classification = task === 'classification';
  const cols = new Float64Array(n * p);
  for (let i = 0; i < n; i++) {
    const row = X[i];
    for (let f = 0; f < p; f++) cols[f * n + i] = row[f];
  }
  const uniq = [], rank = [];
  let maxUniq = 1;
  for (let f = 0; f < p; f++) {
    const col = cols.subarray(f * n, f * n + n);
    const sorted = Float64Array.from(col.filter(Number.isFinite)).sort();
    let m = 0;
    for (let i = 0; i < sorted.length; i++) if (i === 0 || sorted[i] !== sorted[i - 1]) sorted[m++] = sorted[i];
    const u = sorted.slice(0, m);
    const r = new Int32Array(n);
    for (let i = 0; i < n; i++) {
      const v = col[i];
      if (!Number.isFinite(v)) { r[i] = -1; continue; }
      let lo = 0, hi = m - 1;
      while (lo < hi) { const mid = (lo + hi) >> 1; if (u[mid] < v) lo = mid + 1; else hi = mid; }
      r[i] = lo;
    }
    uniq.push(u);
    rank.push(r);
    maxUniq = Math.max(maxUniq, m);
  }
  let K = 1, absSum = 0, whole = true;
  const yv = classification ? new Int32Array(n) : new Float64Array(n);
  for (let i = 0; i < n; i++) {
    yv[i] = y[i];
    if (classification) K = Math.max(K, y[i] + 1);
    else { whole = whole && Number.isInteger(y[i]); absSum += Math.abs(y[i]); }
  }
  // Whole-number regression targets whose absolute values add up to at most
  // 2^53: every partial sum over any rows, in any order, is exact.
  const wholeTargets = !classification && whole && absSum <= 2 ** 53;
  const MAXT = 18;
  const buf = { idx: new Int32Array(0), scratch: new Int32Array(0) };
  const mark = new Int32Array(maxUniq), bucketOf = new Int32Array(maxUniq), present = new Int32Array(maxUniq);
  const dv = new Float64Array(maxUniq);
  let stamp = 0;
  const thr = new Float64Array(MAXT);
  let rowBucket = new Int32Array(0);
  const counts = new Float64Array((MAXT + 1) * K), left = new Float64Array(K), right = new Float64Array(K);
  const total = new Float64Array(K);
  const sumL = new Float64Array(MAXT), sumR = new Float64Array(MAXT), ssL = new Float64Array(MAXT), ssR = new Float64Array(MAXT);
  const nLeft = new Int32Array(MAXT + 1), bucketSum = new Float64Array(MAXT + 1);
  const perm = new Int32Array(p);

  function ensure(len) {
    if (buf.idx.length < len) { buf.idx = new Int32Array(len); buf.scratch = new Int32Array(len); rowBucket = new Int32Array(len); }
  }

  function leafOf(s, e, depth) {
    const idx = buf.idx, len = e - s;
    let prediction, impurity = 0;
    if (classification) {
      total.fill(0);
      for (let q = s; q < e; q++) total[yv[idx[q]]]++;
      if (len) impurity = giniOfCounts(total, K, len);
      prediction = majorityOfCounts(total, K);
    } else {
      const rows = idx.subarray(s, e);
      prediction = meanY(yv, rows);
      if (len) impurity = squaredDeviations(yv, rows, prediction) / len;
    }
    return { leaf: true, prediction, samples: len, impurity, depth };
  }

  // The node's thresholds for column f, into thr; gives their number. The
  // node's distinct values come from the ranks, ascending, into dv.
  function thresholdsOf(f, s, e) {
    const idx = buf.idx, r = rank[f], u = uniq[f], nu = u.length;
    stamp++;
    let d = 0;
    for (let q = s; q < e; q++) {
      const k = r[idx[q]];
      if (k >= 0 && mark[k] !== stamp) { mark[k] = stamp; present[d++] = k; }
    }
    if (d < 2) return 0;
    if (d * 8 > nu) {
      d = 0;
      for (let k = 0; k < nu; k++) if (mark[k] === stamp) present[d++] = k;
    } else {
      present.subarray(0, d).sort();
    }
    for (let k = 0; k < d; k++) dv[k] = u[present[k]];
    const T = thresholdsOfDistinct(dv, d, MAXT, thr);
    // Bucket of each distinct value: the first threshold it does not exceed.
    let b = 0;
    for (let k = 0; k < d; k++) {
      const v = dv[k];
      while (b < T && !(v <= thr[b])) b++;
      bucketOf[present[k]] = b;
    }
    return T;
  }

  // Puts every row of the stretch into its bucket, counting the rows per
  // bucket (into nLeft) and, for classification, per bucket and class.
  function bucketRows(f, s, e, T) {
    const idx = buf.idx, r = rank[f];
    nLeft.fill(0, 0, T + 1);
    if (classification) counts.fill(0, 0, (T + 1) * K);
    for (let q = s; q < e; q++) {
      const i = idx[q], k = r[i];
      let b;
      if (k >= 0) b = bucketOf[k];
      else {
        const v = cols[f * n + i];
        b = 0;
        while (b < T && !(v <= thr[b])) b++;
      }
      nLeft[b]++;
      if (classification) counts[b * K + yv[i]]++;
      else rowBucket[q] = b;
    }
  }

  function grow(s, e, depth, opts, rng) {
    const node = leafOf(s, e, depth);
    const len = e - s, minS = opts.minSamples;
    if (depth >= opts.maxDepth || len < 2 * minS || node.impurity <= 1e-12) return node;
    let nf = p;
    for (let f = 0; f < p; f++) perm[f] = f;
    if (opts.maxFeatures && opts.maxFeatures < p) {
      for (let i = p - 1; i > 0; i--) {
        const j = Math.floor(rng() * (i + 1));
        const t = perm[i]; perm[i] = perm[j]; perm[j] = t;
      }
      nf = opts.maxFeatures;
    }
    const idx = buf.idx;
    let found = false, bestCost = 0, bestF = 0, bestT = 0;
    for (let fi = 0; fi < nf; fi++) {
      const f = perm[fi];
      const T = thresholdsOf(f, s, e);
      if (!T) continue;
      bucketRows(f, s, e, T);
      // Left sizes per threshold, and the range of thresholds that leave
      // at least minSamples rows on each side.
      for (let k = 1; k < T; k++) nLeft[k] += nLeft[k - 1];
      let lo = 0, hi = T - 1;
      while (lo < T && nLeft[lo] < minS) lo++;
      while (hi >= lo && len - nLeft[hi] < minS) hi--;
      if (lo > hi) continue;
      if (classification) {
        left.fill(0);
        for (let k = 0; k <= hi; k++) {
          for (let c = 0; c < K; c++) left[c] += counts[k * K + c];
          if (k < lo) continue;
          const nL = nLeft[k], nR = len - nL;
          for (let c = 0; c < K; c++) right[c] = total[c] - left[c];
          const cost = (nL * giniOfCounts(left, K, nL) + nR * giniOfCounts(right, K, nR)) / len;
          if (!found || cost < bestCost - 1e-12) { found = true; bestCost = cost; bestF = f; bestT = thr[k]; }
        }
      } else {
        sumL.fill(0); sumR.fill(0); ssL.fill(0); ssR.fill(0);
        if (wholeTargets) {
          // Sums of whole numbers that stay below 2^53 are exact in any order.
          bucketSum.fill(0, 0, T + 1);
          let all = 0;
          for (let q = s; q < e; q++) { const v = yv[idx[q]]; bucketSum[rowBucket[q]] += v; all += v; }
          let run = 0;
          for (let k = 0; k <= hi; k++) { run += bucketSum[k]; sumL[k] = run; sumR[k] = all - run; }
        } else {
          for (let q = s; q < e; q++) {
            const b = rowBucket[q], v = yv[idx[q]];
            const mid = b < lo ? lo : b > hi + 1 ? hi + 1 : b;
            for (let k = lo; k < mid; k++) sumR[k] += v;
            for (let k = mid; k <= hi; k++) sumL[k] += v;
          }
        }
        for (let k = lo; k <= hi; k++) { sumL[k] /= nLeft[k]; sumR[k] /= len - nLeft[k]; }
        for (let q = s; q < e; q++) {
          const b = rowBucket[q], v = yv[idx[q]];
          const mid = b < lo ? lo : b > hi + 1 ? hi + 1 : b;
          for (let k = lo; k < mid; k++) { const d = v - sumR[k]; ssR[k] += d * d; }
          for (let k = mid; k <= hi; k++) { const d = v - sumL[k]; ssL[k] += d * d; }
        }
        for (let k = lo; k <= hi; k++) {
          const nL = nLeft[k], nR = len - nL;
          const cost = (nL * (ssL[k] / nL) + nR * (ssR[k] / nR)) / len;
          if (!found || cost < bestCost - 1e-12) { found = true; bestCost = cost; bestF = f; bestT = thr[k]; }
        }
      }
    }
    if (!found) return node;
    // Stable partition of the stretch: rows that pass the test first.
    const scratch = buf.scratch, col = bestF * n;
    let w = s, o = 0;
    for (let q = s; q < e; q++) {
      const i = idx[q];
      if (cols[col + i] <= bestT) idx[w++] = i; else scratch[o++] = i;
    }
    for (let q = 0; q < o; q++) idx[w + q] = scratch[q];
    node.leaf = false;
    node.featureIndex = bestF;
    node.threshold = bestT;
    node.gain = node.impurity - bestCost;
    node.left = grow(s, w, depth + 1, opts, rng);
    node.right = grow(w, e, depth + 1, opts, rng);
    return node;
  }

  // Grows a tree from the row positions `rows` (any list, repeats allowed).
  return function growFrom(rows, depth, opts, rng) {
    ensure(rows.length);
    buf.idx.set(rows);
    return grow(0, rows.length, depth, opts, rng);
  };
}

function buildNumericTree(X, y, task, opts, idx, depth = 0, rng) {
  if (!idx) idx = X.map((_, i) => i);
  if (!rng) rng = mlRng(opts.seed);
  return makeTreeGrower(X, y, task)(idx, depth, opts, rng);
}

// A value that is not a number goes right.
function predictTree(tree, row) {
  let node = tree;
  if (!node) return 0;
  while (!node.leaf) node = row[node.featureIndex] <= node.threshold ? node.left : node.right;
  return node.prediction;
}

// A parameter as a number: `fallback` when it is 0 or not a number, then
// held within [lo, hi].
function clampParam(value, fallback, lo, hi) {
  let v = Number(value);
  if (v === 0 || Number.isNaN(v)) v = fallback;
  return Math.min(hi, Math.max(lo, v));
}

function trainDT(data) {
  const params = activeParams('dt');
  const opts = {
    maxDepth: clampParam(params.depth, 4, 1, 20),
    minSamples: clampParam(params.mins, 2, 1, Infinity),
  };
  const tree = buildNumericTree(data.Xtrain, data.yTrain, data.type, opts);
  return {
    predict: (rows) => rows.map((row) => predictTree(tree, row)),
    tree,
  };
}

function forestMaxFeatures(p, type) {
  return Math.max(1, Math.round(type === 'classification' ? Math.sqrt(p) : p / 3));
}

function trainRF(data) {
  const params = activeParams('rf');
  const rng = mlRng($('seed').value);
  const nTrees = clampParam(params.trees, 40, 5, 150);
  const X = data.Xtrain, y = data.yTrain, n = X.length;
  const opts = {
    maxDepth: clampParam(params.depth, 8, 1, 20),
    minSamples: 2,
    maxFeatures: forestMaxFeatures(X[0].length, data.type),
  };
  const trees = [];
  const growFrom = makeTreeGrower(X, y, data.type);
  const idx = new Int32Array(n);
  for (let t = 0; t < nTrees; t++) {
    for (let i = 0; i < n; i++) idx[i] = Math.floor(rng() * n);
    trees.push(growFrom(idx, 0, opts, rng));
  }
  const flat = flattenTrees(trees);
  const votes = data.type === 'classification' ? new Int32Array(flat.classCount) : null;
  const predictRow = data.type === 'classification'
    ? (row) => {
      votes.fill(0);
      for (let t = 0; t < trees.length; t++) votes[flat.predict(t, row)]++;
      let best = 0;
      for (let c = 1; c < votes.length; c++) if (votes[c] > votes[best]) best = c;
      return best;
    }
    : (row) => {
      let sum = 0;
      for (let t = 0; t < trees.length; t++) sum += flat.predict(t, row);
      return sum / trees.length;
    };
  return {
    predict: (rows) => rows.map(predictRow),
    trees,
  };
}

// The trees' nodes in typed arrays (a leaf's column is -1), for descending
// many rows quickly; `predict(t, row)` is predictTree on the t-th tree.
function flattenTrees(trees) {
  let count = 0;
  const countNodes = (node) => { count++; if (!node.leaf) { countNodes(node.left); countNodes(node.right); } };
  trees.forEach(countNodes);
  const feature = new Int32Array(count), left = new Int32Array(count), right = new Int32Array(count);
  const threshold = new Float64Array(count), value = new Float64Array(count);
  const roots = new Int32Array(trees.length);
  let next = 0, classCount = 1;
  const put = (node) => {
    const at = next++;
    value[at] = node.prediction;
    classCount = Math.max(classCount, node.prediction + 1);
    if (node.leaf) { feature[at] = -1; return at; }
    feature[at] = node.featureIndex;
    threshold[at] = node.threshold;
    left[at] = put(node.left);
    right[at] = put(node.right);
    return at;
  };
  trees.forEach((tree, t) => { roots[t] = put(tree); });
  return {
    classCount,
    predict(t, row) {
      let at = roots[t];
      for (let f = feature[at]; f >= 0; f = feature[at]) at = row[f] <= threshold[at] ? left[at] : right[at];
      return value[at];
    },
  };
}
