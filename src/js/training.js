// The training run: dispatch to the learners, scoring, ranking and the
// asynchronous run behind the train button.

// True while a run is between its start and its final block; the model
// panel keeps #train disabled meanwhile.
let trainRunning = false;

function classificationMetrics(y, pred, K) {
  const n = y.length;
  let correct = 0;
  for (let i = 0; i < n; i++) if (y[i] === pred[i]) correct++;
  let precision = 0, recall = 0, f1 = 0;
  for (let k = 0; k < K; k++) {
    let tp = 0, fp = 0, fn = 0;
    for (let i = 0; i < n; i++) {
      if (pred[i] === k) {
        if (y[i] === k) tp++; else fp++;
      } else if (y[i] === k) fn++;
    }
    const p = tp / (tp + fp || 1);
    const r = tp / (tp + fn || 1);
    precision += p;
    recall += r;
    f1 += (2 * p * r) / (p + r || 1);
  }
  return { accuracy: correct / n, precision: precision / K, recall: recall / K, f1: f1 / K };
}

// R² is measured against the mean of the same targets; all-equal targets give 0.
function regressionMetrics(y, pred) {
  const n = y.length;
  let absSum = 0, sqSum = 0, ySum = 0;
  for (let i = 0; i < n; i++) {
    const e = y[i] - pred[i];
    absSum += Math.abs(e);
    sqSum += e * e;
    ySum += y[i];
  }
  const mean = ySum / n;
  let sst = 0;
  for (let i = 0; i < n; i++) sst += (y[i] - mean) * (y[i] - mean);
  return { mae: absSum / n, rmse: Math.sqrt(sqSum / n), r2: sst === 0 ? 0 : 1 - sqSum / sst };
}

const LEARNERS = {
  dt: (data) => trainDT(data),
  rf: (data) => trainRF(data),
  knn: (data) => trainKNN(data),
  nb: (data) => trainNB(data),
  logistic: (data) => trainLogistic(data),
  svc: (data) => trainLinearSVC(data),
  linear: (data) => trainLinearRegression(data),
  svr: (data) => trainLinearSVR(data),
};

function fitRealModel(modelId, data) {
  const entry = Object.hasOwn(M, modelId) ? M[modelId] : null;
  if (!entry || !entry.real) {
    throw new Error((entry ? entry.name : modelId) + ' još nije dostupan u REAL offline engine-u.');
  }
  if (!Object.hasOwn(LEARNERS, modelId)) throw new Error('Model ' + modelId + ' nije implementiran.');
  return LEARNERS[modelId](data);
}

function calcReal(modelId, data) {
  const t0 = performance.now();
  const model = fitRealModel(modelId, data);
  const trainPred = model.predict(data.Xtrain);
  const testPred = model.predict(data.Xtest);
  const runtimeMs = performance.now() - t0;
  if (data.type === 'classification') {
    const K = data.classes.length;
    const tr = classificationMetrics(data.yTrain, trainPred, K);
    const te = classificationMetrics(data.yTest, testPred, K);
    return {
      modelId, type: 'classification', train: tr.accuracy, test: te.accuracy, accuracy: te.accuracy,
      precision: te.precision, recall: te.recall, f1: te.f1, runtimeMs, model,
      featureNames: data.featureNames, classes: data.classes,
    };
  }
  const tr = regressionMetrics(data.yTrain, trainPred);
  const te = regressionMetrics(data.yTest, testPred);
  return {
    modelId, type: 'regression', train: tr.r2, test: te.r2, r2: te.r2, mae: te.mae, rmse: te.rmse,
    runtimeMs, model, featureNames: data.featureNames,
  };
}

// Highest test score first; the sort is stable, so equal scores keep the
// selection order. A score that is not a number ranks last.
function rankResults(results) {
  const key = (r) => (Number.isNaN(r.test) ? -Infinity : r.test);
  return results.slice().sort((a, b) => key(b) - key(a));
}

function wait(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Trains the selection one model at a time, yielding to the page before
// each. A change that clears the results while the run is under way (a new
// dataset, target, problem type, preparation option, parameter mode or
// selection reset) replaces S.results; the run then ends without results,
// so a finished run never stands for a problem that is no longer chosen.
// Runs never overlap: a call while one is going (a script's click reaches
// the disabled button) returns at once.
async function train() {
  if (trainRunning) return;
  if (!S.selectedModels.length) {
    alert('Izaberi najmanje jedan REAL model.');
    return;
  }
  const button = $('train');
  // The disabled button loses the focus; a run started from it gives it back.
  const startedHere = document.activeElement === button;
  trainRunning = true;
  button.disabled = true;
  button.textContent = '⏳ OBUČAVANJE...';
  // Each run starts its announcements anew; its end is added after its start.
  setStatus($('trainStatus'), 'Obučavanje je počelo.');
  try {
    await wait(20);
    const data = buildPreparedData();
    S.mlData = data;
    const results = (S.results = []);
    const models = S.selectedModels.slice();
    for (const id of models) {
      await wait(0);
      if (S.results !== results) return;
      results.push(calcReal(id, data));
    }
    // A selection emptied before the run reached its models (Reset on a
    // dataset whose type leaves no model, say) trains nothing: the run ends
    // without results and marks nothing done.
    if (!results.length) {
      clearResults();
      renderResults();
      addStatus($('trainStatus'), 'Obučavanje je završeno bez rezultata.');
      return;
    }
    S.results = rankResults(results);
    S.last = S.results[0] || null;
    S.trained = S.last !== null;
    if (S.trained && Number.isFinite(S.last.test)) S.best = Math.max(S.best, S.last.test);
    renderResults();
    renderCode();
    renderChallenge();
    renderPredictionForm();
    progress(5);
    $('pMetrics').classList.add('done');
    showTrainingTip(S.results.length, data);
    addStatus($('trainStatus'), 'Obučavanje je završeno. Najbolji model: ' + M[S.last.modelId].name + ' · ' +
      bestScoreText(S.last, S.last.type));
  } catch (err) {
    showTrainingFailure(err);
  } finally {
    trainRunning = false;
    button.disabled = S.selectedModels.length === 0;
    renderModels();
    renderParams();
    const active = document.activeElement;
    if (startedHere && !button.disabled && (!active || active === document.body)) button.focus();
  }
}

// The flow card's tip: what the run trained on, every count in bold.
function showTrainingTip(models, data) {
  const parts = ['Stvarno obučeno: ', models, ' modela · train: ', data.trainN, ' redova · test: ', data.testN, ' redova.'];
  const left = omittedRowsParts(data);
  if (left.length) parts.push(' ', ...left);
  setStatus($('tip'), parts.map((part) => (typeof part === 'number' ? bold(String(part)) : part)));
}

function showTrainingFailure(err) {
  clearResults();
  const box = $('emptyMetrics');
  box.className = 'errorbox';
  // The alert tells that the run has ended, and why without results.
  setStatus(box, 'Ne mogu da obučim modele: ' + (err instanceof Error ? err.message : String(err)), true);
  $('results').classList.add('hidden');
  hidePrediction();
  chart();
}
