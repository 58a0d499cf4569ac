// Start-up: the teaching rows are generated, the fixed handlers attached and
// every view rendered once.

expandBuiltInDatasets();

// The model panel and the prediction card.
$('selectAllModels').addEventListener('click', selectAllModels);
$('clearModels').addEventListener('click', clearModels);
document.querySelectorAll('input[name="paramMode"]').forEach((r) => r.addEventListener('change', () => changeParamMode(r)));
$('predictNewBtn').addEventListener('click', predictNewCase);
$('fillPredictionExample').addEventListener('click', fillPredictionExample);

$('train').addEventListener('click', train);

// The problem card, the preparation card and the file input.
$('ptype').addEventListener('change', changeProblemType);
$('target').addEventListener('change', changeTarget);
PREP_CONTROLS.forEach((id) => $(id).addEventListener('change', changePreparationOption));
$('datasetFile').addEventListener('change', chooseDatasetFile);

$('clearCustomData').addEventListener('click', restoreExamples);
$('reset').addEventListener('click', resetLab);
document.querySelectorAll('nav button').forEach((b) => b.addEventListener('click', () => showView(b)));
document.querySelectorAll('.tabs button').forEach((b) => {
  b.addEventListener('click', () => showTab(b));
  b.addEventListener('keydown', tabKeys);
});

render();
