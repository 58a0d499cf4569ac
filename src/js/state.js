// The laboratory state and the two lookup helpers every view uses.

const S = {
  data: 'attr',
  model: 'logistic',
  selectedModels: ['logistic'],
  trained: false,
  last: null,
  results: [],
  best: 0,
  custom: null,
  featureCols: [],
  params: {},
  paramMode: 'recommended',
};

function $(id) {
  return document.getElementById(id);
}

function dset() {
  return S.custom || D[S.data];
}
