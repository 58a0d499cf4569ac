// Tree learners: one grower for both problem types (Gini and the majority
// class for classification, population variance and the mean for
// regression), the decision tree and the random forest built on it.

function classImpurity(y, idx) {
  const n = idx.length;
  if (!n) return 0;
  const counts = [];
  for (const i of idx) counts[y[i]] = (counts[y[i]] || 0) + 1;
  let g = 1;
  for (let c = 0; c < counts.length; c++) {
    if (counts[c]) { const q = counts[c] / n; g -= q * q; }
  }
  return g;
}

function regImpurity(y, idx) {
  const n = idx.length;
  if (!n) return 0;
  let sum = 0;
  for (const i of idx) sum += y[i];
  const mean = sum / n;
  let ss = 0;
  for (const i of idx) { const d = y[i] - mean; ss += d * d; }
  return ss / n;
}

// Ties go to the smallest class index.
function majorityY(y, idx) {
  const counts = [];
  for (const i of idx) counts[y[i]] = (counts[y[i]] || 0) + 1;
  let best = 0, bestCount = 0;
  for (let c = 0; c < counts.length; c++) {
    if ((counts[c] || 0) > bestCount) { best = c; bestCount = counts[c]; }
  }
  return best;
}

function meanY(y, idx) {
  let sum = 0;
  for (const i of idx) sum += y[i];
  return sum / Math.max(1, idx.length);
}

// Midpoints between neighbouring distinct finite values; above `max`
// midpoints an evenly spaced subset that never includes the highest one.
function candidateThresholds(values, max = 18) {
  const u = [...new Set(values.filter(Number.isFinite))].sort((a, b) => a - b);
  if (u.length < 2) return [];
  const mids = [];
  for (let i = 0; i + 1 < u.length; i++) mids.push((u[i] + u[i + 1]) / 2);
  const m = mids.length;
  if (m <= max) return mids;
  const out = [];
  for (let k = 1; k <= max; k++) {
    const t = mids[Math.floor((k * (m - 1)) / (max + 1))];
    if (!out.includes(t)) out.push(t);
  }
  return out;
}

function treeLeaf(y, task, idx, depth) {
  const cls = task === 'classification';
  return {
    leaf: true,
    prediction: cls ? majorityY(y, idx) : meanY(y, idx),
    samples: idx.length,
    impurity: cls ? classImpurity(y, idx) : regImpurity(y, idx),
    depth,
  };
}

// The columns a node tries: all of them, or with maxFeatures the first
// maxFeatures of a fresh shuffle of all columns.
function nodeFeatures(p, maxFeatures, rng) {
  const all = [];
  for (let f = 0; f < p; f++) all.push(f);
  if (maxFeatures && maxFeatures < p) return shuffled(all, rng).slice(0, maxFeatures);
  return all;
}

function buildNumericTree(X, y, task, opts, idx, depth = 0, rng) {
  if (!idx) idx = X.map((_, i) => i);
  if (!rng) rng = mlRng(opts.seed);
  const node = treeLeaf(y, task, idx, depth);
  if (depth >= opts.maxDepth || idx.length < 2 * opts.minSamples || node.impurity <= 1e-12) return node;
  const impurity = task === 'classification' ? classImpurity : regImpurity;
  let best = null;
  for (const f of nodeFeatures(X[0].length, opts.maxFeatures, rng)) {
    for (const t of candidateThresholds(idx.map((i) => X[i][f]))) {
      const L = [], R = [];
      for (const i of idx) (X[i][f] <= t ? L : R).push(i);
      if (L.length < opts.minSamples || R.length < opts.minSamples) continue;
      const cost = (L.length * impurity(y, L) + R.length * impurity(y, R)) / idx.length;
      if (!best || cost < best.cost - 1e-12) best = { f, t, cost, L, R };
    }
  }
  if (!best) return node;
  node.leaf = false;
  node.featureIndex = best.f;
  node.threshold = best.t;
  node.gain = node.impurity - best.cost;
  node.left = buildNumericTree(X, y, task, opts, best.L, depth + 1, rng);
  node.right = buildNumericTree(X, y, task, opts, best.R, depth + 1, rng);
  return node;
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

// Most votes wins; equal votes go to the smallest class index.
function majorityVote(preds) {
  const votes = [];
  for (const c of preds) votes[c] = (votes[c] || 0) + 1;
  let best = 0, bestVotes = 0;
  for (let c = 0; c < votes.length; c++) {
    if ((votes[c] || 0) > bestVotes) { best = c; bestVotes = votes[c]; }
  }
  return best;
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
  for (let t = 0; t < nTrees; t++) {
    const idx = [];
    for (let i = 0; i < n; i++) idx.push(Math.floor(rng() * n));
    trees.push(buildNumericTree(X, y, data.type, opts, idx, 0, rng));
  }
  const predictRow = data.type === 'classification'
    ? (row) => majorityVote(trees.map((tree) => predictTree(tree, row)))
    : (row) => {
      let sum = 0;
      for (const tree of trees) sum += predictTree(tree, row);
      return sum / trees.length;
    };
  return {
    predict: (rows) => rows.map(predictRow),
    trees,
  };
}
