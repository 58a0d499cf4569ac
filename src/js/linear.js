// Linear learners: softmax logistic regression, one-vs-rest linear SVC,
// least-squares linear regression and epsilon-insensitive linear SVR, with
// the column standardisation and the linear solver that they use. The
// trainers work on flat Float64Arrays, row after row; every sum still runs
// over the rows in row order and over the columns in column order.

// Per column the mean and the population standard deviation (1 when it is
// 0 or not a number) of the rows X. `transformFlat(rows)` standardises rows
// into one flat array, row after row (the trainers' form), `transform(rows)`
// into new rows; `width` is the number of columns.
function internalStandardize(X) {
  const n = X.length, p = X[0].length;
  const mean = new Float64Array(p), sd = new Float64Array(p);
  for (let i = 0; i < n; i++) { const row = X[i]; for (let j = 0; j < p; j++) mean[j] += row[j]; }
  for (let j = 0; j < p; j++) mean[j] /= n;
  for (let i = 0; i < n; i++) { const row = X[i]; for (let j = 0; j < p; j++) { const d = row[j] - mean[j]; sd[j] += d * d; } }
  for (let j = 0; j < p; j++) {
    const s = Math.sqrt(sd[j] / n);
    sd[j] = s === 0 || Number.isNaN(s) ? 1 : s;
  }
  const transformFlat = (rows) => {
    const out = new Float64Array(rows.length * p);
    for (let i = 0; i < rows.length; i++) {
      const row = rows[i], o = i * p;
      for (let j = 0; j < p; j++) out[o + j] = (row[j] - mean[j]) / sd[j];
    }
    return out;
  };
  return {
    width: p,
    transformFlat,
    transform: (rows) => {
      const flat = transformFlat(rows), out = new Array(rows.length);
      for (let i = 0; i < rows.length; i++) out[i] = Array.from(flat.subarray(i * p, i * p + p));
      return out;
    },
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

// b + w·x over p columns of flat arrays: the dot product in column order,
// the bias added to the finished sum.
function linearScore(b, w, wo, x, xo, p) {
  let s = 0;
  for (let j = 0; j < p; j++) s += w[wo + j] * x[xo + j];
  return b + s;
}

// Per row of `flat` (p columns) the class whose score b_k + w_k·x is highest.
function predictClasses(flat, p, bias, weights) {
  const K = bias.length, rows = flat.length / p, out = new Array(rows), scores = new Float64Array(K);
  for (let i = 0; i < rows; i++) {
    for (let k = 0; k < K; k++) scores[k] = linearScore(bias[k], weights, k * p, flat, i * p, p);
    out[i] = bestScoreIndex(scores);
  }
  return out;
}

function trainLogistic(data) {
  const st = internalStandardize(data.Xtrain), p = st.width;
  const params = activeParams('logistic');
  const W = fitSoftmaxWeights(st.transformFlat(data.Xtrain), p, data.yTrain, data.classes.length,
    regularisationC(params.regc), logisticIterations(params.iter));
  const bias = W.map((Wk) => Wk[0]);
  const weights = Float64Array.from(W.flatMap((Wk) => Wk.slice(1)));
  return { predict: (rows) => predictClasses(st.transformFlat(rows), p, bias, weights) };
}

// Turns the K scores at Z[o] of a row of class c into its error terms
// (e^0 is 1: the top score needs no exponential).
function softmaxErrors(Z, o, K, c) {
  let zMax = -Infinity;
  for (let k = 0; k < K; k++) zMax = Math.max(zMax, Z[o + k]);
  let den = 0;
  for (let k = 0; k < K; k++) {
    const d = Z[o + k] - zMax;
    const e = d === 0 ? 1 : Math.exp(Math.min(40, Math.max(-40, d)));
    Z[o + k] = e;
    den += e;
  }
  for (let k = 0; k < K; k++) Z[o + k] = Z[o + k] / den - (c === k ? 1 : 0);
}

// The K scores of each of four rows starting at row i of X (p columns)
// into Z from o on, with the weights W (K rows of q = p + 1, bias first):
// two classes per pass over the weights.
function softmaxScores4(W, X, Z, K, p, i, o) {
  const q = p + 1;
  const o0 = i * p, o1 = o0 + p, o2 = o1 + p, o3 = o2 + p;
  const z0 = o, z1 = o + K, z2 = o + 2 * K, z3 = o + 3 * K;
  let k = 0;
  for (; k + 1 < K; k += 2) {
    const wa = k * q + 1, wb = wa + q;
    let a0 = 0, a1 = 0, a2 = 0, a3 = 0, c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    for (let j = 0; j < p; j++) {
      const u = W[wa + j], w = W[wb + j];
      const x0 = X[o0 + j], x1 = X[o1 + j], x2 = X[o2 + j], x3 = X[o3 + j];
      a0 += u * x0; a1 += u * x1; a2 += u * x2; a3 += u * x3;
      c0 += w * x0; c1 += w * x1; c2 += w * x2; c3 += w * x3;
    }
    const ba = W[k * q], bb = W[k * q + q];
    Z[z0 + k] = ba + a0; Z[z1 + k] = ba + a1; Z[z2 + k] = ba + a2; Z[z3 + k] = ba + a3;
    Z[z0 + k + 1] = bb + c0; Z[z1 + k + 1] = bb + c1; Z[z2 + k + 1] = bb + c2; Z[z3 + k + 1] = bb + c3;
  }
  if (k < K) {
    const wo = k * q + 1;
    let s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (let j = 0; j < p; j++) {
      const w = W[wo + j];
      s0 += w * X[o0 + j]; s1 += w * X[o1 + j]; s2 += w * X[o2 + j]; s3 += w * X[o3 + j];
    }
    const b = W[k * q];
    Z[z0 + k] = b + s0; Z[z1 + k] = b + s1; Z[z2 + k] = b + s2; Z[z3 + k] = b + s3;
  }
}

// Full-batch Adam on the L2-regularised softmax loss (the bias is not
// regularised), over the flat standardised rows X of p columns. Gives K
// weight vectors, the bias first. The weights stay fixed within an
// iteration, so rows are scored four at a time, two classes per pass over
// the weights; the gradient terms of eight rows are then added in row order
// in one pass over the gradient.
function fitSoftmaxWeights(X, p, y, K, C, T) {
  const n = X.length / p, q = p + 1;
  const lambda = 1 / (C * n);
  const W = new Float64Array(K * q), G = new Float64Array(K * q);
  const m = new Float64Array(K * q), v = new Float64Array(K * q);
  const Z = new Float64Array(8 * K);
  const lr = 0.03, b1 = 0.9, b2 = 0.999, eps = 1e-8, c1 = 1 - b1, c2 = 1 - b2;
  const cls = Int32Array.from(y);

  for (let t = 1; t <= T; t++) {
    G.fill(0);
    let i = 0;
    for (; i + 7 < n; i += 8) {
      softmaxScores4(W, X, Z, K, p, i, 0); softmaxScores4(W, X, Z, K, p, i + 4, 4 * K);
      for (let r = 0; r < 8; r++) softmaxErrors(Z, r * K, K, cls[i + r]);
      const o0 = i * p;
      for (let k = 0; k < K; k++) {
        const e0 = Z[k], e1 = Z[K + k], e2 = Z[2 * K + k], e3 = Z[3 * K + k];
        const e4 = Z[4 * K + k], e5 = Z[5 * K + k], e6 = Z[6 * K + k], e7 = Z[7 * K + k], go = k * q;
        G[go] = (((((((G[go] + e0) + e1) + e2) + e3) + e4) + e5) + e6) + e7;
        for (let j = 0, g = go + 1, x = o0; j < p; j++, g++, x++) {
          G[g] = (((((((G[g] + e0 * X[x]) + e1 * X[x + p]) + e2 * X[x + 2 * p]) + e3 * X[x + 3 * p])
            + e4 * X[x + 4 * p]) + e5 * X[x + 5 * p]) + e6 * X[x + 6 * p]) + e7 * X[x + 7 * p];
        }
      }
    }
    for (; i < n; i++) {
      const o0 = i * p;
      for (let k = 0; k < K; k++) Z[k] = linearScore(W[k * q], W, k * q + 1, X, o0, p);
      softmaxErrors(Z, 0, K, cls[i]);
      for (let k = 0; k < K; k++) {
        const e0 = Z[k], go = k * q;
        G[go] += e0;
        for (let j = 0; j < p; j++) G[go + 1 + j] += e0 * X[o0 + j];
      }
    }
    const bc1 = 1 - Math.pow(b1, t), bc2 = 1 - Math.pow(b2, t);
    for (let k = 0; k < K; k++) {
      for (let j = 0; j < q; j++) {
        const at = k * q + j;
        let g = G[at] / n;
        if (j > 0) g += lambda * W[at];
        m[at] = b1 * m[at] + c1 * g;
        v[at] = b2 * v[at] + c2 * (g * g);
        const mHat = m[at] / bc1;
        const vHat = v[at] / bc2;
        W[at] -= lr * mHat / (Math.sqrt(vHat) + eps);
      }
    }
  }
  return Array.from({ length: K }, (_, k) => Array.from(W.subarray(k * q, k * q + q)));
}

// The row indices 0 … n−1 in a fresh shuffle, drawn exactly as `shuffled`
// draws them, into `order`.
function shuffleRowIndices(order, rng) {
  const n = order.length;
  for (let i = 0; i < n; i++) order[i] = i;
  for (let i = n - 1; i > 0; i--) {
    const j = Math.floor(rng() * (i + 1));
    const t = order[i]; order[i] = order[j]; order[j] = t;
  }
}

function trainLinearSVC(data) {
  const st = internalStandardize(data.Xtrain), p = st.width;
  const models = fitOneVsRestSVC(st.transformFlat(data.Xtrain), p, data.yTrain, data.classes.length,
    regularisationC(activeParams('svc').svmC), mlRng($('seed').value));
  const bias = models.map((mk) => mk.b);
  const weights = Float64Array.from(models.flatMap((mk) => mk.w));
  return { predict: (rows) => predictClasses(st.transformFlat(rows), p, bias, weights) };
}

// Hinge-loss SGD, one model per class against all others, over the flat
// standardised rows X of p columns; every epoch visits the rows in a fresh
// shuffle, all classes drawing from one stream. One pass over the weights
// per row decays them, adds the row's update and scores the next row.
function fitOneVsRestSVC(X, p, y, K, C, rng) {
  const n = X.length / p;
  const order = new Int32Array(n);
  const models = [];
  for (let k = 0; k < K; k++) {
    const w = new Float64Array(p);
    let b = 0;
    for (let e = 0; e < 140; e++) {
      shuffleRowIndices(order, rng);
      const eta = 0.03 / (1 + 0.03 * e), decay = eta * 0.001, step = eta * C;
      let score = linearScore(b, w, 0, X, order[0] * p, p);
      for (let t = 0; t < n; t++) {
        const xo = order[t] * p, yi = y[order[t]] === k ? 1 : -1;
        const no = t + 1 < n ? order[t + 1] * p : xo;
        let next = 0;
        if (yi * score < 1) {
          const a = step * yi;
          for (let j = 0; j < p; j++) {
            let wj = w[j];
            wj = wj - decay * wj;
            wj = wj + a * X[xo + j];
            w[j] = wj;
            next += wj * X[no + j];
          }
          b += a;
        } else {
          for (let j = 0; j < p; j++) {
            const wj = w[j] - decay * w[j];
            w[j] = wj;
            next += wj * X[no + j];
          }
        }
        score = b + next;
      }
    }
    models.push({ w: Array.from(w), b });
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

// Normal equations of the design rows (1, x); the matrix is symmetric, so
// only its upper half is summed (x_r·x_c and x_c·x_r are the same number).
function trainLinearRegression(data) {
  const X = data.Xtrain, y = data.yTrain;
  const p = X[0].length, q = p + 1;
  const A = new Float64Array(q * q), b = new Float64Array(q);
  const x = new Float64Array(q);
  x[0] = 1;
  for (let i = 0; i < X.length; i++) {
    x.set(X[i], 1);
    for (let r = 0; r < q; r++) {
      const xr = x[r], o = r * q;
      for (let c = r; c < q; c++) A[o + c] += xr * x[c];
      b[r] += xr * y[i];
    }
  }
  const rows = [];
  for (let r = 0; r < q; r++) {
    const row = new Array(q);
    for (let c = 0; c < q; c++) row[c] = c >= r ? A[r * q + c] : A[c * q + r];
    if (r > 0) row[r] += 1e-8;
    rows.push(row);
  }
  const beta = solveLinear(rows, Array.from(b));
  const coef = Float64Array.from(beta.slice(1));
  return {
    predict: (list) => list.map((r) => linearScore(beta[0], coef, 0, r, 0, p)),
  };
}

function trainLinearSVR(data) {
  const st = internalStandardize(data.Xtrain), p = st.width;
  const y = data.yTrain, n = y.length;
  let sum = 0;
  for (let i = 0; i < n; i++) sum += y[i];
  const yMean = sum / n;
  let ss = 0;
  for (let i = 0; i < n; i++) { const d = y[i] - yMean; ss += d * d; }
  let ySd = Math.sqrt(ss / n);
  if (ySd === 0) ySd = 1;
  const Y = Float64Array.from(y, (v) => (v - yMean) / ySd);
  const { w, b } = fitLinearSVR(st.transformFlat(data.Xtrain), p, Y,
    regularisationC(activeParams('svr').svmC), mlRng($('seed').value));
  const weights = Float64Array.from(w);
  return {
    predict: (rows) => {
      const flat = st.transformFlat(rows);
      return rows.map((_, i) => linearScore(b, weights, 0, flat, i * p, p) * ySd + yMean);
    },
  };
}

// Epsilon-insensitive SGD (tube 0.1) on standardised targets, over the flat
// standardised rows X of p columns; like the SVC, one pass per row.
function fitLinearSVR(X, p, Y, C, rng) {
  const n = X.length / p;
  const order = new Int32Array(n);
  const w = new Float64Array(p);
  let b = 0;
  for (let e = 0; e < 220; e++) {
    shuffleRowIndices(order, rng);
    const eta = 0.02 / (1 + 0.02 * e), decay = eta * 0.0005, step = eta * C;
    let pred = linearScore(b, w, 0, X, order[0] * p, p);
    for (let t = 0; t < n; t++) {
      const i = order[t], xo = i * p;
      const no = t + 1 < n ? order[t + 1] * p : xo;
      const err = pred - Y[i];
      let next = 0;
      if (Math.abs(err) > 0.1) {
        const a = step * (err > 0 ? 1 : -1);
        for (let j = 0; j < p; j++) {
          let wj = w[j];
          wj = wj - decay * wj;
          wj = wj - a * X[xo + j];
          w[j] = wj;
          next += wj * X[no + j];
        }
        b -= a;
      } else {
        for (let j = 0; j < p; j++) {
          const wj = w[j] - decay * w[j];
          w[j] = wj;
          next += wj * X[no + j];
        }
      }
      pred = b + next;
    }
  }
  return { w: Array.from(w), b };
}
