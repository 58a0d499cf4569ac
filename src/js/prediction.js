// Prediction of a new case with every trained model: the form built from the
// last training's input specs, the case encoded like the training rows, the
// best model's answer, the consensus or the mean, and one row per model.

function trainingStands() {
  return S.trained && !!S.mlData && S.results.length > 0;
}

// The field's label names its control by the column's name (ids count the
// fields, as a column name may hold any character).
function predictionField(input, i) {
  const control = input.numeric ? el('input') : el('select');
  control.id = 'predictionField' + i;
  control.setAttribute('data-predict-feature', input.name);
  let note;
  if (input.numeric) {
    control.type = 'number';
    control.step = 'any';
    control.min = String(input.min);
    control.max = String(input.max);
    control.placeholder = 'npr. ' + String(input.example);
    note = 'U datasetu: ' + String(input.min) + ' – ' + String(input.max);
  } else {
    const none = el('option', undefined, ['— izaberi —']);
    none.value = '';
    control.append(none);
    for (const c of input.categories) {
      const option = el('option', undefined, [c]);
      option.value = c;
      control.append(option);
    }
    note = 'Kategorijska promenljiva';
  }
  const label = el('label', undefined, [input.name]);
  label.htmlFor = control.id;
  const noteBox = el('div', 'prediction-note', [note]);
  noteBox.id = control.id + 'Note';
  control.setAttribute('aria-describedby', noteBox.id);
  return el('div', 'prediction-field', [label, control, noteBox]);
}

// The card and its result area go out of sight until the next successful
// training builds the form anew.
function hidePrediction() {
  $('predictionCard').classList.add('hidden');
  $('predictionResults').classList.add('hidden');
}

function renderPredictionForm() {
  if (!trainingStands()) {
    hidePrediction();
    return;
  }
  $('predictionCard').classList.remove('hidden');
  $('predictionForm').replaceChildren(...S.mlData.inputSpecs.map(predictionField));
  $('predictionResults').classList.add('hidden');
  setStatus($('predictionMessage'), '');
}

function predictionControls() {
  return [...$('predictionForm').querySelectorAll('[data-predict-feature]')];
}

// Column name to the control's text. The map has no prototype, so any column
// name, "__proto__" included, is a key of its own.
function predictionValuesFromForm() {
  const values = Object.create(null);
  for (const control of predictionControls()) values[control.getAttribute('data-predict-feature')] = control.value;
  return values;
}

// A number field holding an entry it cannot read, such as a decimal comma,
// gives the empty text like an empty field; the prediction stops on it
// rather than take the training median in its place.
function checkPredictionEntries() {
  const bad = predictionControls().find((c) => c.validity && c.validity.badInput);
  if (bad) {
    throw new Error('Vrednost za „' + bad.getAttribute('data-predict-feature') +
      '“ nije broj. Decimale piši sa tačkom, npr. 2.5.');
  }
}

function formatRegressionPrediction(v) {
  if (typeof v !== 'number' || !Number.isFinite(v)) return '—';
  const digits = Math.abs(v) >= 1000 ? 2 : 4;
  return new Intl.NumberFormat('sr-RS', { maximumFractionDigits: digits }).format(v);
}

// Most votes wins; on a tie the whole-number labels come first in ascending
// order, then the others in the order they were first predicted.
function consensusLabel(labels) {
  const counts = new Map();
  for (const label of labels) counts.set(label, (counts.get(label) || 0) + 1);
  const numeric = [...counts.keys()].filter(isIndexLikeLabel).sort((a, b) => Number(a) - Number(b));
  const order = numeric.concat([...counts.keys()].filter((l) => !isIndexLikeLabel(l)));
  let best = order[0];
  for (const label of order) if (counts.get(label) > counts.get(best)) best = label;
  return { label: best, votes: counts.get(best) };
}

function predictionEntries(x, data) {
  return S.results.map((r) => {
    const raw = r.model.predict([x])[0];
    if (data.type !== 'classification') return { modelId: r.modelId, test: r.test, value: raw };
    const K = data.classes.length;
    const index = Math.min(K - 1, Math.max(0, Math.floor(raw + 0.5)));
    return { modelId: r.modelId, test: r.test, label: data.classes[index] };
  });
}

function bestSummary(entry, shown, secondLine) {
  return el('div', 'call good', [
    bold('Predikcija najboljeg modela (' + M[entry.modelId].name + '):'), ' ',
    el('span', 'prediction-value', [shown]), el('br'), el('span', 'muted', secondLine),
  ]);
}

function predictionTableRows(entries, headers, shown, score) {
  const head = el('tr', undefined, headers.map((h) => el('th', undefined, [h])));
  const rows = entries.map((e, i) => {
    const name = [bold(M[e.modelId].name)];
    if (i === 0) name.push(el('span', 'winner', ['NAJBOLJI NA TESTU']));
    const cells = [name, [el('span', 'prediction-value', [shown(e)])], [score(e.test)]];
    return el('tr', i === 0 ? 'prediction-best' : undefined, cells.map((parts) => el('td', undefined, parts)));
  });
  $('predictionTable').replaceChildren(head, ...rows);
}

function showPrediction(entries, type) {
  const best = entries[0];
  if (type === 'classification') {
    const { label, votes } = consensusLabel(entries.map((e) => e.label));
    fill($('predictionBestSummary'), [bestSummary(best, best.label,
      ['Većinsko slaganje svih modela: ', bold(label), ' (' + votes + '/' + entries.length + ')'])]);
    predictionTableRows(entries, ['Model', 'Predikcija klase', 'Test tačnost modela'],
      (e) => e.label, pct1);
  } else {
    const finite = entries.map((e) => e.value).filter((v) => typeof v === 'number' && Number.isFinite(v));
    let sum = 0;
    for (const v of finite) sum += v;
    const mean = finite.length ? sum / finite.length : NaN;
    fill($('predictionBestSummary'), [bestSummary(best, formatRegressionPrediction(best.value),
      ['Prosek predikcija svih obučenih modela: ', bold(formatRegressionPrediction(mean))])]);
    predictionTableRows(entries, ['Model', 'Predikovana vrednost', 'R² na test skupu'],
      (e) => formatRegressionPrediction(e.value), (t) => t.toFixed(3));
  }
}

function predictNewCase() {
  if (!trainingStands()) return;
  const message = $('predictionMessage');
  const resultsBox = $('predictionResults');
  try {
    checkPredictionEntries();
    const data = S.mlData;
    const x = data.encodeNewValues(predictionValuesFromForm());
    const entries = predictionEntries(x, data);
    // Shown before it is filled: the summary, a live region, is then heard.
    resultsBox.classList.remove('hidden');
    showPrediction(entries, data.type);
    setStatus(message, 'Predikcija je izračunata pomoću stvarno obučenih modela.');
  } catch (err) {
    resultsBox.classList.add('hidden');
    setStatus(message, 'Ne mogu da napravim predikciju: ' + (err instanceof Error ? err.message : String(err)), true);
  }
}

function fillPredictionExample() {
  if (!S.mlData) return;
  const controls = predictionControls();
  for (const input of S.mlData.inputSpecs) {
    const control = controls.find((c) => c.getAttribute('data-predict-feature') === input.name);
    if (!control) continue;
    control.value = input.example === undefined ? '' : String(input.example);
  }
  setStatus($('predictionMessage'), 'Popunjen je primer vrednostima iz dataseta. Možeš ih promeniti pre predikcije.');
}
