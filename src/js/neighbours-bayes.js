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

// Each prediction scans the training rows in order and keeps the k nearest
// so far sorted by distance, a later row only displacing an entry that is
// strictly farther; that is the first k of a stable sort of all distances.
// The squared distance is summed in column order, and a row is dropped as
// soon as its partial sum reaches the k-th smallest one (partial sums of
// squares never decrease, and an equal distance loses to the earlier row).
function trainKNN(data) {
  const { k, weighted } = knnSettings(data);
  const X = data.Xtrain, y = data.yTrain;
  const n = X.length, p = X[0].length;
  const flat = flatRows(X, p);
  const regression = data.type === 'regression';
  const nearD = new Float64Array(k), nearS = new Float64Array(k), nearI = new Int32Array(k);
  const q = new Float64Array(p);
  const predictRow = (row) => {
    q.set(row);
    let filled = 0;
    for (let i = 0, off = 0; i < n; i++, off += p) {
      let s = 0;
      if (filled === k) {
        const limit = nearS[k - 1];
        let j = 0;
        for (; j < p; j++) {
          const d = flat[off + j] - q[j];
          s += d * d;
          if (s >= limit) break;
        }
        if (j < p) continue;
      } else {
        for (let j = 0; j < p; j++) { const d = flat[off + j] - q[j]; s += d * d; }
      }
      const dist = Math.sqrt(s);
      if (filled === k && !(dist < nearD[k - 1])) continue;
      let at = filled < k ? filled++ : k - 1;
      while (at > 0 && nearD[at - 1] > dist) {
        nearD[at] = nearD[at - 1]; nearS[at] = nearS[at - 1]; nearI[at] = nearI[at - 1];
        at--;
      }
      nearD[at] = dist; nearS[at] = s; nearI[at] = i;
    }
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
