// Linear learners: softmax logistic regression, one-vs-rest linear SVC,
// least-squares linear regression and epsilon-insensitive linear SVR, with
// the column standardisation and the linear solver that they use.

// Per column the mean and the population standard deviation (1 when it is
// 0 or not a number) of the rows it is built on.
function internalStandardize(X) {
  const n = X.length, p = X[0].length;
  const mean = [], sd = [];
  for (let j = 0; j < p; j++) {
    let sum = 0;
    for (let i = 0; i < n; i++) sum += X[i][j];
    const m = sum / n;
    let ss = 0;
    for (let i = 0; i < n; i++) { const d = X[i][j] - m; ss += d * d; }
    const s = Math.sqrt(ss / n);
    mean.push(m);
    sd.push(s === 0 || Number.isNaN(s) ? 1 : s);
  }
  return {
    transform: (rows) => rows.map((row) => row.map((v, j) => (v - mean[j]) / sd[j])),
  };
}

// The learners' C: 1 when it is 0 or not a number, then at least 0.001.
function regularisationC(value) {
  let c = Number(value);
  if (c === 0 || Number.isNaN(c)) c = 1;
  return Math.max(0.001, c);
}

function logisticIterations(value) {
  let t = Number(value);
  if (t === 0 || Number.isNaN(t)) t = 600;
  return Math.floor(Math.min(900, Math.max(100, t)));
}

// b + w·x: the dot product in column order, the bias added to the finished sum.
function linearScore(b, w, x) {
  let s = 0;
  for (let j = 0; j < w.length; j++) s += w[j] * x[j];
  return b + s;
}

function trainLogistic(data) {
  const std = internalStandardize(data.Xtrain);
  const params = activeParams('logistic');
  const W = fitSoftmaxWeights(std.transform(data.Xtrain), data.yTrain, data.classes.length,
    regularisationC(params.regc), logisticIterations(params.iter));
  return {
    predict: (rows) => std.transform(rows).map((r) => bestScoreIndex(W.map((Wk) => linearScore(Wk[0], Wk.slice(1), r)))),
  };
}

// Full-batch Adam on the L2-regularised softmax loss (the bias is not
// regularised). Gives K weight vectors, the bias first.
function fitSoftmaxWeights(X, y, K, C, T) {
  const n = X.length, p = X[0].length;
  const lambda = 1 / (C * n);
  const zeros = () => Array.from({ length: K }, () => new Array(p + 1).fill(0));
  const W = zeros(), m = zeros(), v = zeros();
  const lr = 0.03, b1 = 0.9, b2 = 0.999, eps = 1e-8;
  for (let t = 1; t <= T; t++) {
    const G = zeros();
    for (let i = 0; i < n; i++) {
      const x = X[i];
      const z = W.map((Wk) => linearScore(Wk[0], Wk.slice(1), x));
      const zMax = Math.max(...z);
      const e = z.map((zk) => Math.exp(Math.min(40, Math.max(-40, zk - zMax))));
      let den = 0;
      for (let k = 0; k < K; k++) den += e[k];
      for (let k = 0; k < K; k++) {
        const err = e[k] / den - (y[i] === k ? 1 : 0);
        G[k][0] += err;
        for (let j = 0; j < p; j++) G[k][j + 1] += err * x[j];
      }
    }
    for (let k = 0; k < K; k++) {
      for (let j = 0; j <= p; j++) {
        let g = G[k][j] / n;
        if (j > 0) g += lambda * W[k][j];
        m[k][j] = b1 * m[k][j] + (1 - b1) * g;
        v[k][j] = b2 * v[k][j] + (1 - b2) * (g * g);
        const mHat = m[k][j] / (1 - Math.pow(b1, t));
        const vHat = v[k][j] / (1 - Math.pow(b2, t));
        W[k][j] -= lr * mHat / (Math.sqrt(vHat) + eps);
      }
    }
  }
  return W;
}

function rowIndices(n) {
  const out = [];
  for (let i = 0; i < n; i++) out.push(i);
  return out;
}

function trainLinearSVC(data) {
  const std = internalStandardize(data.Xtrain);
  const models = fitOneVsRestSVC(std.transform(data.Xtrain), data.yTrain, data.classes.length,
    regularisationC(activeParams('svc').svmC), mlRng($('seed').value));
  return {
    predict: (rows) => std.transform(rows).map((r) => bestScoreIndex(models.map((mk) => linearScore(mk.b, mk.w, r)))),
  };
}

// Hinge-loss SGD, one model per class against all others; every epoch
// visits the rows in a fresh shuffle, all classes drawing from one stream.
function fitOneVsRestSVC(X, y, K, C, rng) {
  const n = X.length, p = X[0].length;
  const models = [];
  for (let k = 0; k < K; k++) {
    const w = new Array(p).fill(0);
    let b = 0;
    for (let e = 0; e < 140; e++) {
      const order = shuffled(rowIndices(n), rng);
      const eta = 0.03 / (1 + 0.03 * e);
      for (const i of order) {
        const yi = y[i] === k ? 1 : -1;
        const score = linearScore(b, w, X[i]);
        for (let j = 0; j < p; j++) w[j] -= eta * 0.001 * w[j];
        if (yi * score < 1) {
          for (let j = 0; j < p; j++) w[j] += eta * C * yi * X[i][j];
          b += eta * C * yi;
        }
      }
    }
    models.push({ w, b });
  }
  return models;
}

// Gauss-Jordan elimination with partial pivoting; a pivot below 1e-10 in
// magnitude gets 1e-8 added so that singular systems still give an answer.
function solveLinear(A, b) {
  const n = A.length;
  const M = A.map((row, i) => [...row, b[i]]);
  for (let c = 0; c < n; c++) {
    let piv = c;
    for (let r = c + 1; r < n; r++) if (Math.abs(M[r][c]) > Math.abs(M[piv][c])) piv = r;
    [M[c], M[piv]] = [M[piv], M[c]];
    let pv = M[c][c];
    if (Math.abs(pv) < 1e-10) { M[c][c] += 1e-8; pv = M[c][c]; }
    for (let j = c; j <= n; j++) M[c][j] /= pv;
    for (let r = 0; r < n; r++) {
      const f = M[r][c];
      if (r === c || !f) continue;
      for (let j = c; j <= n; j++) M[r][j] -= f * M[c][j];
    }
  }
  return M.map((row) => row[n]);
}

function trainLinearRegression(data) {
  const X = data.Xtrain, y = data.yTrain;
  const q = X[0].length + 1;
  const A = Array.from({ length: q }, () => new Array(q).fill(0));
  const b = new Array(q).fill(0);
  for (let i = 0; i < X.length; i++) {
    const x = [1, ...X[i]];
    for (let r = 0; r < q; r++) {
      for (let c = 0; c < q; c++) A[r][c] += x[r] * x[c];
      b[r] += x[r] * y[i];
    }
  }
  for (let r = 1; r < q; r++) A[r][r] += 1e-8;
  const beta = solveLinear(A, b);
  return {
    predict: (rows) => rows.map((r) => linearScore(beta[0], beta.slice(1), r)),
  };
}

function trainLinearSVR(data) {
  const std = internalStandardize(data.Xtrain);
  const y = data.yTrain, n = y.length;
  let sum = 0;
  for (let i = 0; i < n; i++) sum += y[i];
  const yMean = sum / n;
  let ss = 0;
  for (let i = 0; i < n; i++) { const d = y[i] - yMean; ss += d * d; }
  let ySd = Math.sqrt(ss / n);
  if (ySd === 0) ySd = 1;
  const { w, b } = fitLinearSVR(std.transform(data.Xtrain), y.map((v) => (v - yMean) / ySd),
    regularisationC(activeParams('svr').svmC), mlRng($('seed').value));
  return {
    predict: (rows) => std.transform(rows).map((r) => linearScore(b, w, r) * ySd + yMean),
  };
}

// Epsilon-insensitive SGD (tube 0.1) on standardised targets.
function fitLinearSVR(X, Y, C, rng) {
  const n = X.length, p = X[0].length;
  const w = new Array(p).fill(0);
  let b = 0;
  for (let e = 0; e < 220; e++) {
    const order = shuffled(rowIndices(n), rng);
    const eta = 0.02 / (1 + 0.02 * e);
    for (const i of order) {
      const err = linearScore(b, w, X[i]) - Y[i];
      for (let j = 0; j < p; j++) w[j] -= eta * 0.0005 * w[j];
      if (Math.abs(err) > 0.1) {
        const sigma = err > 0 ? 1 : -1;
        for (let j = 0; j < p; j++) w[j] -= eta * C * sigma * X[i][j];
        b -= eta * C * sigma;
      }
    }
  }
  return { w, b };
}
