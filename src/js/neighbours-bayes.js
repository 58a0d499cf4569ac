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

// The column of the largest population variance (the first of equals), or 0.
function widestColumn(flat, n, p) {
  let best = 0, bestVar = -1;
  for (let j = 0; j < p; j++) {
    let sum = 0;
    for (let i = 0; i < n; i++) sum += flat[i * p + j];
    const mean = sum / n;
    let ss = 0;
    for (let i = 0; i < n; i++) { const d = flat[i * p + j] - mean; ss += d * d; }
    if (ss / n > bestVar) { best = j; bestVar = ss / n; }
  }
  return best;
}

// The k nearest training rows are those of the first k places of a stable
// sort by distance: ordered by (distance, training position). A prediction
// keeps the k best so far in that order and visits the rows from the query
// outward along the column of the widest spread, whose squared difference
// is one term of the distance and so bounds it from below: once that term
// alone puts a row beyond the k-th distance, every row further out on that
// side is beyond it too. A row is also dropped as soon as its partial sum
// of squares (which never decreases) passes the bound. The bound lies a
// hair above the k-th squared distance, so that a row at exactly the k-th
// distance is still compared by training position.
function trainKNN(data) {
  const { k, weighted } = knnSettings(data);
  const X = data.Xtrain, y = data.yTrain;
  const n = X.length, p = X[0].length;
  const flat = flatRows(X, p);
  const regression = data.type === 'regression';
  const f = widestColumn(flat, n, p);
  const finite = [], other = [];
  for (let i = 0; i < n; i++) (Number.isFinite(flat[i * p + f]) ? finite : other).push(i);
  finite.sort((a, b) => flat[a * p + f] - flat[b * p + f] || a - b);
  const byValue = Int32Array.from(finite), m = byValue.length;
  const values = Float64Array.from(finite, (i) => flat[i * p + f]);
  const nearD = new Float64Array(k), nearS = new Float64Array(k), nearI = new Int32Array(k);
  const q = new Float64Array(p);
  let filled = 0, bound = Infinity;

  const consider = (i) => {
    const off = i * p;
    let s = 0;
    for (let j = 0; j < p; j++) {
      const d = flat[off + j] - q[j];
      s += d * d;
      if (s > bound) return;
    }
    const dist = Math.sqrt(s);
    if (filled === k && (dist > nearD[k - 1] || (dist === nearD[k - 1] && i > nearI[k - 1]))) return;
    let at = filled < k ? filled++ : k - 1;
    while (at > 0 && (nearD[at - 1] > dist || (nearD[at - 1] === dist && nearI[at - 1] > i))) {
      nearD[at] = nearD[at - 1]; nearS[at] = nearS[at - 1]; nearI[at] = nearI[at - 1];
      at--;
    }
    nearD[at] = dist; nearS[at] = s; nearI[at] = i;
    if (filled === k) bound = nearS[k - 1] * (1 + 4e-15);
  };

  const predictRow = (row) => {
    q.set(row);
    filled = 0;
    bound = Infinity;
    const qf = q[f];
    let hi = 0, top = m;
    while (hi < top) { const mid = (hi + top) >> 1; if (values[mid] < qf) hi = mid + 1; else top = mid; }
    let lo = hi - 1;
    while (lo >= 0 || hi < m) {
      const dLo = lo >= 0 ? values[lo] - qf : NaN, dHi = hi < m ? values[hi] - qf : NaN;
      const tLo = dLo * dLo, tHi = dHi * dHi;
      if (hi >= m || (lo >= 0 && !(tHi < tLo))) {
        if (tLo > bound) lo = -1; else consider(byValue[lo--]);
      } else if (tHi > bound) hi = m; else consider(byValue[hi++]);
    }
    for (const i of other) consider(i);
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
function fitGaussianNB(X, y, K) {
  const n = X.length, p = X[0].length;
  const stats = [];
  const byClass = Array.from({ length: K }, () => []);
  for (let i = 0; i < n; i++) if (byClass[y[i]]) byClass[y[i]].push(X[i]);
  for (let k = 0; k < K; k++) {
    const rows = byClass[k];
    const c = rows.length;
    const mean = [], variance = [];
    for (let j = 0; j < p; j++) {
      let sum = 0;
      for (const r of rows) sum += r[j];
      const m = sum / Math.max(1, c);
      let ss = 0;
      for (const r of rows) { const d = r[j] - m; ss += d * d; }
      mean.push(m);
      variance.push(ss / Math.max(1, c) + 1e-9);
    }
    stats.push({ prior: Math.max(1e-12, c / n), mean, variance });
  }
  return stats;
}

// Log prior plus the Gaussian log density of every column, per class.
function gaussianNBScores(stats, row) {
  return stats.map(({ prior, mean, variance }) => {
    let score = Math.log(prior);
    for (let j = 0; j < mean.length; j++) {
      const d = row[j] - mean[j];
      score += -0.5 * Math.log(2 * Math.PI * variance[j]) - (d * d) / (2 * variance[j]);
    }
    return score;
  });
}

// A later index must score strictly higher; no score above minus infinity gives 0.
function bestScoreIndex(scores) {
  let best = 0, bestScore = -Infinity;
  for (let k = 0; k < scores.length; k++) {
    if (scores[k] > bestScore) { best = k; bestScore = scores[k]; }
  }
  return best;
}
