// Hyper-parameter values: the recommended defaults, the user's own records
// in S.params and the mode that decides which of the two are in force.

const DEFAULT_PARAMS = {
  dt: { depth: 4, mins: 2 },
  rf: { trees: 40, depth: 8 },
  svr: { svmC: 1, kernel: 'rbf' },
  svc: { svmC: 1, kernel: 'rbf' },
  nb: {},
  knn: { neighbors: 5, weights: 'uniform' },
  logistic: { regc: 1, iter: 1000 },
  linear: {},
};

function defaultParams(modelId) {
  return Object.assign({}, Object.hasOwn(DEFAULT_PARAMS, modelId) ? DEFAULT_PARAMS[modelId] : {});
}

function paramsFor(modelId) {
  if (!Object.hasOwn(S.params, modelId)) S.params[modelId] = defaultParams(modelId);
  return S.params[modelId];
}

function activeParams(modelId) {
  return S.paramMode === 'recommended' ? defaultParams(modelId) : paramsFor(modelId);
}

function isParamChanged(modelId) {
  return JSON.stringify(paramsFor(modelId)) !== JSON.stringify(defaultParams(modelId));
}
