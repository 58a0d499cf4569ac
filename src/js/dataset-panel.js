// Dataset card and problem card: the pick cards, the table's size, columns
// and first rows, the target and problem-type selectors and the input columns.
// Everything taken from a dataset goes in as text, never as markup.

const PREVIEW_ROWS = 8;

// The target the rest of the page works with: the selector, else the record's.
function currentTarget() {
  return $('target').value || dset().target;
}

function defaultModelFor(type) {
  return type === 'regression' ? 'linear' : 'logistic';
}

function renderData() {
  renderPickCards();
  const d = dset();
  renderPreview(d);
  renderTargetOptions(d);
  $('ptype').value = d.type;
  renderProblemInfo(d);
  $('pTarget').classList.add('done');
  $('pPrep').classList.add('done');
  renderFeatures();
  renderDatasetMeta();
  renderClassificationTree();
}

function renderPickCards() {
  const box = $('datasets');
  const focused = focusedCardKey(box);
  box.replaceChildren();
  for (const key of Object.keys(D)) {
    const card = el('div', 'pick');
    card.dataset.id = key;
    const on = !S.custom && S.data === key;
    if (on) card.classList.add('on');
    card.tabIndex = 0;
    card.setAttribute('role', 'button');
    card.setAttribute('aria-pressed', String(on));
    card.append(bold(D[key].name), el('span', '', [D[key].sub]));
    card.addEventListener('click', () => pickDataset(key));
    onCardKeys(card, () => pickDataset(key), () => pickDataset(key));
    box.append(card);
  }
  refocusCard(box, focused);
}

function renderPreview(d) {
  const table = $('preview');
  const head = el('tr');
  for (const c of d.cols) head.append(el('th', '', [el('span', 'cell', [c])]));
  const body = document.createDocumentFragment();
  for (const row of leadingRows(d, PREVIEW_ROWS)) {
    const tr = el('tr');
    for (let j = 0; j < d.cols.length; j++) {
      const text = cellText(row[j]);
      tr.append(el('td', '', [el('span', 'cell', [text === '' ? '—' : text])]));
    }
    body.append(tr);
  }
  table.replaceChildren(head, body);
}

function renderTargetOptions(d) {
  const select = $('target');
  const options = document.createDocumentFragment();
  for (const c of d.cols) {
    const option = el('option', '', [c]);
    option.value = c;
    options.append(option);
  }
  select.replaceChildren(options);
  const chosen = d.cols.indexOf(d.target);
  if (chosen >= 0) select.selectedIndex = chosen;
}

function renderProblemInfo(d) {
  const info = $('problemInfo');
  if (d.type === 'classification') {
    info.replaceChildren('Ciljna promenljiva ', bold(d.target),
      ' izgleda kategorijski → predlog je ', bold('klasifikacija'),
      '. Tip problema možeš ručno promeniti.');
  } else {
    info.replaceChildren('Ciljna promenljiva ', bold(d.target),
      ' izgleda kao kontinuirana brojčana vrednost → predlog je ', bold('regresija'),
      '. Tip problema možeš ručno promeniti.');
  }
}

function metaBox(caption, value) {
  const box = el('div', 'meta-box');
  box.append(el('small', '', [caption]), bold(String(value)));
  return box;
}

function renderDatasetMeta() {
  const d = dset();
  $('datasetMeta').replaceChildren(
    metaBox('Redovi', d.totalRows || d.rows.length),
    metaBox('Kolone', d.cols.length),
    metaBox('Numeričke', numericColumnCount(d)));
  const target = currentTarget();
  const chips = document.createDocumentFragment();
  for (const c of d.cols) chips.append(el('span', c === target ? 'colchip target' : 'colchip', [c]));
  $('columnChips').replaceChildren(chips);
}

// Every column but the target becomes an input, ticked.
function renderFeatures() {
  const target = currentTarget();
  const available = dset().cols.filter((c) => c !== target);
  S.featureCols = available.slice();
  const items = document.createDocumentFragment();
  for (const c of available) {
    const item = el('label', 'feature-item');
    const box = el('input');
    box.type = 'checkbox';
    box.checked = true;
    box.dataset.feature = c;
    box.addEventListener('change', () => toggleFeature(c, box.checked));
    item.append(box, ' ' + c);
    items.append(item);
  }
  $('featureList').replaceChildren(items);
}

// Changes only the exported code: the standing training stays in use.
function toggleFeature(name, ticked) {
  if (ticked) {
    if (!S.featureCols.includes(name)) S.featureCols.push(name);
  } else {
    S.featureCols = S.featureCols.filter((c) => c !== name);
  }
  renderCode();
}

function pickDataset(key) {
  S.custom = null;
  S.data = key;
  S.trained = false;
  S.last = null;
  S.featureCols = [];
  S.model = defaultModelFor(D[key].type);
  S.selectedModels = [S.model];
  S.params = {};
  S.paramMode = 'recommended';
  S.results = [];
  clearUpload();
  render();
}

// Keeps the selected models that serve the shown type; the type's default
// model alone when none is left.
function normalizeSelectionForType() {
  normalizeSelectedModels();
  if (!S.selectedModels.length) {
    S.model = defaultModelFor($('ptype').value);
    S.selectedModels = [S.model];
  }
}

function changeProblemType() {
  dset().type = $('ptype').value;
  normalizeSelectionForType();
  clearResults();
  renderClassificationTree();
  renderModels();
  renderParams();
  renderResults();
  renderCode();
  progress(2);
}

// A loaded dataset's type follows the new target; a teaching one keeps its
// type. The problem note then names the new target and the type shown.
function changeTarget() {
  const d = dset();
  d.target = $('target').value;
  if (S.custom) {
    const j = d.cols.indexOf(d.target);
    d.type = columnProblemType(d, j);
    $('ptype').value = d.type;
  }
  renderProblemInfo(d);
  S.featureCols = [];
  clearResults();
  normalizeSelectionForType();
  renderFeatures();
  renderDatasetMeta();
  renderClassificationTree();
  renderModels();
  renderParams();
  renderResults();
  renderCode();
  progress(2);
}
