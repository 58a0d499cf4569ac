// k nearest neighbours (classification and regression) and Gaussian naive
// Bayes (classification), both on the prepared rows as they are.

function knnSettings(data) {
  const params = activeParams('knn');
  let k = Number(params.neighbors);
  if (k === 0 || Number.isNaN(k)) k = 5;
  k = Math.floor(Math.max(1, Math.min(data.Xtrain.length, k)));
  return { k, weighted: params.weights === 'distance' };
}

function euclidean(a, b) {
  let s = 0;
  for (let j = 0; j < a.length; j++) { const d = a[j] - b[j]; s += d * d; }
  return Math.sqrt(s);
}

function trainKNN(data) {
  const { k, weighted } = knnSettings(data);
  const X = data.Xtrain, y = data.yTrain;
  const regression = data.type === 'regression';
  const predictRow = (row) => {
    const near = X.map((x, i) => ({ d: euclidean(x, row), i }))
      .sort((a, b) => a.d - b.d)
      .slice(0, k);
    if (regression) {
      let num = 0, den = 0;
      for (const { d, i } of near) {
        const w = weighted ? 1 / (d + 1e-9) : 1;
        num += weighted ? w * y[i] : y[i];
        den += w;
      }
      return weighted ? num / den : num / near.length;
    }
    const votes = [];
    for (const { d, i } of near) votes[y[i]] = (votes[y[i]] || 0) + (weighted ? 1 / (d + 1e-9) : 1);
    return bestScoreIndex(votes);
  };
  return { predict: (rows) => rows.map(predictRow) };
}

function trainNB(data) {
  const stats = fitGaussianNB(data.Xtrain, data.yTrain, data.classes.length);
  return { predict: (rows) => rows.map((row) => bestScoreIndex(gaussianNBScores(stats, row))) };
}

// Per class index: prior, and per column the mean and the variance (+1e-9).
function fitGaussianNB(X, y, K) {
  const n = X.length, p = X[0].length;
  const stats = [];
  for (let k = 0; k < K; k++) {
    const rows = X.filter((_, i) => y[i] === k);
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
