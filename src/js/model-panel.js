// Model selection and hyper-parameter panel: the model cards, the
// recommended values or the per-model parameter cards, and the train button.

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

const PARAM_DESCRIPTIONS = {
  dt: 'Kontroliše složenost jednog stabla. Veća dubina može bolje naučiti trening skup, ali i povećati rizik od preprilagođenosti.',
  rf: 'Broj stabala utiče na stabilnost modela. Više stabala obično daje stabilniji rezultat, ali zahteva više računanja.',
  svr: 'C određuje koliko model kažnjava greške. Kernel određuje oblik granice/funkcije koju model može da nauči.',
  svc: 'C određuje koliko model kažnjava pogrešne klasifikacije. Kernel određuje oblik granice između klasa.',
  nb: 'Gaussian Naive Bayes u ovoj osnovnoj vežbi koristi podrazumevana podešavanja.',
  knn: 'k određuje koliko najbližih primera učestvuje u odluci. Premalo k može biti nestabilno, preveliko može zagladiti razlike.',
  logistic: 'C kontroliše jačinu regularizacije. Manji C znači jaču regularizaciju.',
  linear: 'Linearna regresija u ovoj osnovnoj vežbi nema ključne hiperparametre koje student mora da podešava.',
};

function paramDescription(modelId) {
  return Object.hasOwn(PARAM_DESCRIPTIONS, modelId) ? PARAM_DESCRIPTIONS[modelId] : '';
}

// Field lists per model, in the record's field order. A number field names
// its limits; a choice field its options as [value, text].
const SVM_FIELDS = [
  { p: 'svmC', label: 'C', step: 0.1, help: 'Veće C jače kažnjava greške; manje C daje jednostavniju granicu.' },
  { p: 'kernel', label: 'Kernel', options: [['rbf', 'rbf'], ['linear', 'linear'], ['poly', 'poly']], help: 'Određuje oblik funkcije/granice koju model koristi.' },
];
const PARAM_FIELDS = {
  dt: [
    { p: 'depth', label: 'Maksimalna dubina', min: 1, max: 30, help: 'Koliko nivoa stablo sme da ima. Veća vrednost = složenije stablo.' },
    { p: 'mins', label: 'Minimalan broj uzoraka za podelu', min: 2, help: 'Koliko primera mora biti u čvoru da bi se dalje delio.' },
  ],
  rf: [
    { p: 'trees', label: 'Broj stabala', min: 10, max: 1000, help: 'Koliko različitih stabala Random Forest kombinuje.' },
    { p: 'depth', label: 'Maksimalna dubina', min: 1, max: 40, help: 'Ograničava složenost pojedinačnih stabala.' },
  ],
  svr: SVM_FIELDS,
  svc: SVM_FIELDS,
  knn: [
    { p: 'neighbors', label: 'Broj suseda k', min: 1, max: 50, help: 'Koliko najbližih primera učestvuje u predikciji.' },
    { p: 'weights', label: 'Težine', options: [['uniform', 'jednake'], ['distance', 'po udaljenosti']], help: 'Da li svi susedi imaju isti značaj ili bliži imaju veću težinu.' },
  ],
  logistic: [
    { p: 'regc', label: 'C', step: 0.1, help: 'Manji C = jača regularizacija i jednostavniji model.' },
    { p: 'iter', label: 'Maksimalan broj iteracija', help: 'Koliko koraka optimizator sme da koristi da pronađe rešenje.' },
  ],
};

const NO_FIELDS_NOTES = {
  nb: 'Za osnovni Gaussian Naive Bayes u ovoj vežbi koristimo preporučena podrazumevana podešavanja.',
  linear: 'Linearna regresija u ovoj osnovnoj vežbi nema obavezne hiperparametre za podešavanje.',
};

// Element ids are made of a model key and a field name: dt, depth → DtDepth.
const upperFirst = (text) => text[0].toUpperCase() + text.slice(1);

function paramControl(id, field, value) {
  let control;
  if (field.options) {
    control = el('select');
    for (const [v, text] of field.options) {
      const option = el('option', undefined, [text]);
      option.value = v;
      if (v === value) option.setAttribute('selected', '');
      control.append(option);
    }
  } else {
    control = el('input');
    control.type = 'number';
    for (const k of ['min', 'max', 'step']) if (field[k] !== undefined) control.setAttribute(k, String(field[k]));
    control.setAttribute('value', value === undefined ? '' : String(value));
  }
  control.dataset.model = id;
  control.dataset.p = field.p;
  return control;
}

// The markup of one model's fields showing the values of record `p`. Built
// as elements and written out, so every value is escaped on the way.
function paramFieldsHtml(id, p) {
  const box = el('div');
  if (Object.hasOwn(PARAM_FIELDS, id)) {
    const grid = el('div', 'form2');
    for (const field of PARAM_FIELDS[id]) {
      const control = paramControl(id, field, p[field.p]);
      const label = el('label', undefined, [field.label]);
      const help = el('div', 'param-help', [field.help]);
      control.id = 'param' + upperFirst(id) + upperFirst(field.p);
      help.id = control.id + 'Help';
      label.htmlFor = control.id;
      control.setAttribute('aria-describedby', help.id);
      grid.append(el('div', undefined, [label, control, help]));
    }
    box.append(grid);
  } else if (Object.hasOwn(NO_FIELDS_NOTES, id)) {
    box.append(el('div', 'call info', [NO_FIELDS_NOTES[id]]));
  }
  return box.innerHTML;
}

function trainLabel(n) {
  return n === 0 ? '▶ IZABERI MODEL' : '▶ OBUČI ' + n + (n === 1 ? ' MODEL' : ' MODELA');
}

// The last training no longer matches the selection or the values: it stops
// standing, its comparison stays on screen, its prediction card goes.
function markTrainingStale() {
  S.trained = false;
  hidePrediction();
}

function setModelSelected(id, selected) {
  if (selected) {
    if (!S.selectedModels.includes(id)) S.selectedModels.push(id);
    S.model = id;
  } else {
    S.selectedModels = S.selectedModels.filter((k) => k !== id);
    if (S.model === id) S.model = S.selectedModels[0] || null;
  }
  markTrainingStale();
  renderModels();
  renderParams();
  renderCode();
  progress(4);
}

function makeModelActive(id) {
  S.model = id;
  renderModels();
  renderParams();
  renderCode();
}

// Ids of a model card's texts, for its checkbox's name and description.
const modelTextId = (kind, id) => 'model' + kind + upperFirst(id);

function modelCard(id) {
  const entry = M[id];
  const selected = S.selectedModels.includes(id);
  const card = el('div', 'pick modelpick');
  card.dataset.id = id;
  if (selected) card.classList.add('on');
  if (S.model === id) card.classList.add('active-config');
  if (!entry.real) card.classList.add('unavailable');
  const box = el('input', 'model-check');
  box.type = 'checkbox';
  box.dataset.id = id;
  box.checked = selected;
  box.disabled = !entry.real;
  const badge = entry.real ? el('div', 'engine-badge', ['REAL OFFLINE']) : el('div', 'engine-badge pending', ['NIJE JOŠ U REAL ENGINE-U']);
  const name = bold(entry.name);
  const sub = el('span', undefined, [entry.sub]);
  const texts = [[name, 'Name'], [sub, 'Sub'], [badge, 'Badge']];
  card.append(box, name, sub, badge);
  if (selected) {
    const configure = el('div', 'configure', [S.model === id ? 'Podešavaš ovaj model' : 'Klikni naziv za podešavanje']);
    card.append(configure);
    texts.push([configure, 'Configure']);
  }
  for (const [node, kind] of texts) node.id = modelTextId(kind, id);
  // The checkbox is the card's one control: it takes the focus, is named by
  // the model's name and described by the card's other lines. Space ticks or
  // unticks it; Enter on it and a click on the card choose the model.
  box.setAttribute('aria-labelledby', name.id);
  box.setAttribute('aria-describedby', texts.slice(1).map(([node]) => node.id).join(' '));
  if (entry.real) {
    const choose = () => {
      if (S.selectedModels.includes(id)) makeModelActive(id);
      else setModelSelected(id, true);
    };
    box.addEventListener('click', (e) => e.stopPropagation());
    box.addEventListener('change', () => setModelSelected(id, box.checked));
    box.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.altKey || e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      if (!e.repeat) choose();
    });
    card.addEventListener('click', choose);
  } else {
    // An inactive control, its checkbox disabled: dimmed on purpose.
    card.setAttribute('aria-disabled', 'true');
  }
  return card;
}

// The cards of the shown problem type in groups, the count, the train button
// and the flow chip. The button stays disabled while a training run is under
// way.
function renderModels() {
  normalizeSelectedModels();
  const type = $('ptype').value;
  const keys = Object.keys(M).filter((k) => M[k].types.includes(type));
  const groups = [];
  for (const k of keys) if (!groups.includes(M[k].group)) groups.push(M[k].group);
  const cards = document.createDocumentFragment();
  for (const g of groups) {
    cards.append(el('div', 'model-group-label', [g]));
    for (const k of keys) if (M[k].group === g) cards.append(modelCard(k));
  }
  const focused = focusedCardKey($('models'));
  $('models').replaceChildren(cards);
  refocusCard($('models'), focused);

  const n = S.selectedModels.length;
  $('modelCount').textContent = 'Izabrano: ' + n + (n === 1 ? ' model' : ' modela');
  const button = $('train');
  button.textContent = trainLabel(n);
  button.disabled = n === 0 || trainRunning;
  if (n > 0) $('pModel').classList.add('done');
}

function paramValueText(v) {
  return typeof v === 'number' ? String(v) : v;
}

function recommendedRow(id) {
  const defaults = defaultParams(id);
  const pairs = Object.keys(defaults).map((k) => k + '=' + paramValueText(defaults[k]));
  return el('div', 'recommended-row', [
    el('div', undefined, [bold(M[id].name), el('br'), el('small', undefined, ['Preporučene početne vrednosti'])]),
    el('span', 'values', [pairs.length ? pairs.join(' · ') : 'nema obaveznih parametara']),
  ]);
}

function setParamStatus(card, id) {
  const changed = isParamChanged(id);
  card.classList.toggle('changed', changed);
  card.querySelector('.status').textContent = changed ? 'PARAMETRI PROMENJENI' : 'PODRAZUMEVANO';
}

function paramCard(id, open) {
  const card = el('details', 'param-card');
  card.dataset.paramCard = id;
  card.open = open;
  const summary = el('summary', undefined, [
    el('div', 'left', [bold(M[id].name), el('small', undefined, [paramDescription(id)])]),
    el('span', 'status'),
  ]);
  const body = el('div', 'param-body');
  body.innerHTML = paramFieldsHtml(id, paramsFor(id));
  const reset = el('button', 'btn param-reset', ['Vrati preporučene vrednosti']);
  reset.type = 'button';
  reset.dataset.resetModel = id;
  body.append(reset);
  card.append(summary, body);
  setParamStatus(card, id);
  return card;
}

// A number field stores the number it reads as (empty, or not yet a valid
// number, stores 0); a list stores its chosen value as text. The area is not
// rebuilt, so the field keeps its focus and every card its open state.
function editParam(control) {
  const id = control.dataset.model;
  const record = paramsFor(id);
  if (control.tagName === 'SELECT') {
    record[control.dataset.p] = control.value;
  } else {
    const num = Number(control.value);
    record[control.dataset.p] = Number.isFinite(num) ? num : 0;
  }
  markTrainingStale();
  renderCode();
  const card = [...$('params').querySelectorAll('.param-card')].find((c) => c.dataset.paramCard === id);
  if (card) setParamStatus(card, id);
}

// The cards are rebuilt: the focus goes to the new button of the same model.
function resetParams(id) {
  const hadFocus = document.activeElement?.dataset?.resetModel === id;
  S.params[id] = defaultParams(id);
  markTrainingStale();
  renderParams();
  renderCode();
  if (!hadFocus) return;
  const button = [...$('params').querySelectorAll('[data-reset-model]')].find((b) => b.dataset.resetModel === id);
  if (button) button.focus({ preventScroll: true });
}

function renderParams() {
  const area = $('params');
  const n = S.selectedModels.length;
  if (n === 0) {
    const box = el('div', 'call info', ['Izaberi najmanje jedan model.']);
    box.style.marginTop = '10px';
    area.replaceChildren(box);
    $('trainCountHint').textContent = '';
    return;
  }
  for (const radio of document.querySelectorAll('input[name="paramMode"]')) radio.checked = radio.value === S.paramMode;
  $('recommendedModeLabel').classList.toggle('on', S.paramMode === 'recommended');
  $('manualModeLabel').classList.toggle('on', S.paramMode === 'manual');

  if (S.paramMode === 'recommended') {
    const note = el('div', 'call info', ['Početniku je najlakše da prvo uporedi modele sa preporučenim vrednostima. Posle toga uključi ručno podešavanje i posmatraj kako hiperparametri menjaju rezultat.']);
    note.style.marginTop = '9px';
    area.replaceChildren(el('div', 'recommended-list', S.selectedModels.map(recommendedRow)), note);
  } else {
    const list = el('div', 'param-list', S.selectedModels.map((id, i) => paramCard(id, i === 0)));
    area.replaceChildren(list);
    for (const control of list.querySelectorAll('[data-p]')) {
      control.addEventListener(control.tagName === 'SELECT' ? 'change' : 'input', () => editParam(control));
    }
    for (const button of list.querySelectorAll('[data-reset-model]')) {
      button.addEventListener('click', () => resetParams(button.dataset.resetModel));
    }
  }
  $('train').textContent = trainLabel(n);
  $('trainCountHint').textContent = n === 1
    ? 'Biće obučen 1 izabrani model.'
    : 'Biće obučeno ' + n + ' izabranih modela i rezultati će biti upoređeni.';
}

function selectAllModels() {
  S.selectedModels = validModelsForType();
  if (!S.selectedModels.includes(S.model)) S.model = S.selectedModels[0] || null;
  clearResults();
  renderModels();
  renderParams();
  renderResults();
  renderCode();
  progress(4);
}

function clearModels() {
  S.selectedModels = [];
  S.model = null;
  clearResults();
  renderModels();
  renderParams();
  renderResults();
  renderCode();
  progress(3);
}

function changeParamMode(radio) {
  S.paramMode = radio.value;
  clearResults();
  renderParams();
  renderResults();
  renderCode();
}
