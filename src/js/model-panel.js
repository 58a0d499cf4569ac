// Model selection panel.

// Real models that serve the problem type shown in #ptype, in registry order.
function validModelsForType() {
  const type = $('ptype').value;
  return Object.keys(M).filter((k) => M[k].real && M[k].types.includes(type));
}

// Keeps only selectable keys; the active model stays when it is still
// selected, otherwise it passes to the first remaining key (or null).
function normalizeSelectedModels() {
  const valid = validModelsForType();
  S.selectedModels = S.selectedModels.filter((k) => valid.includes(k));
  if (!S.selectedModels.includes(S.model)) S.model = S.selectedModels[0] || null;
}

// The count, the train button and the flow chip follow the selection; the
// button stays disabled while a training run is under way.
function renderModels() {
  normalizeSelectedModels();
  const n = S.selectedModels.length;
  $('modelCount').textContent = 'Izabrano: ' + n + (n === 1 ? ' model' : ' modela');
  const button = $('train');
  button.textContent = n === 0 ? '▶ IZABERI MODEL' : '▶ OBUČI ' + n + (n === 1 ? ' MODEL' : ' MODELA');
  button.disabled = n === 0 || trainRunning;
  if (n > 0) $('pModel').classList.add('done');
}

function renderParams() {}
