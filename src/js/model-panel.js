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

// The model cards and the parameter area are drawn by the panel's renderers.
function renderModels() {}
function renderParams() {}
