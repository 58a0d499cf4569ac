import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './harness.mjs';
import { accessibleDescription, accessibleName } from './accessible.mjs';

const texts = (p, sel) => [...p.document.querySelectorAll(sel)].map((n) => n.textContent);
const card = (p, id) => p.document.querySelector(`#models .modelpick[data-id="${id}"]`);
const box = (p, id) => card(p, id).querySelector('.model-check');
const tick = (p, id, on) => p.change(box(p, id), on);
const field = (p, id, name) => p.document.querySelector(`#params [data-model="${id}"][data-p="${name}"]`);
const paramCard = (p, id) => p.document.querySelector(`#params .param-card[data-param-card="${id}"]`);
const status = (p, id) => paramCard(p, id).querySelector('.status').textContent;
const manual = (p) => p.change(p.document.querySelector('input[name="paramMode"][value="manual"]'), true);

// Types into a number field as the web view does: every keystroke fires input
// with the field's value, which is empty while the text is no valid number.
function type(p, el, value) {
  el.value = value;
  el.dispatchEvent(new p.window.Event('input', { bubbles: true }));
}

// What the grid shows: group labels and card keys in order, with their marks.
function grid(p) {
  return [...p.$('models').children].map((n) => {
    if (n.classList.contains('model-group-label')) return n.textContent;
    const marks = ['on', 'active-config', 'unavailable'].filter((c) => n.classList.contains(c));
    return [n.dataset.id, ...marks].join(' ');
  });
}

test('at load the classification cards show "Logistička regresija" selected, active and recommended', () => {
  const p = loadPage();
  assert.deepEqual(grid(p), [
    'Stabla', 'dt', 'Ansambli', 'rf', 'SVM', 'svc', 'Boosting', 'xgb unavailable', 'gb unavailable', 'ada unavailable',
    'Verovatnosni', 'nb', 'Susjedstvo', 'knn', 'Linearni', 'logistic on active-config',
  ]);
  const c = card(p, 'logistic');
  assert.equal(c.querySelector('b').textContent, 'Logistička regresija');
  assert.equal(c.querySelector('span').textContent, 'Stvarna softmax logistička regresija');
  assert.equal(c.querySelector('.engine-badge').textContent, 'REAL OFFLINE');
  assert.equal(c.querySelector('.configure').textContent, 'Podešavaš ovaj model');
  assert.equal(card(p, 'dt').querySelector('.configure'), null);
  assert.equal(p.$('modelCount').textContent, 'Izabrano: 1 model');
  assert.equal(p.$('train').textContent, '▶ OBUČI 1 MODEL');
  assert.equal(p.$('train').disabled, false);
  assert.equal(p.$('trainCountHint').textContent, 'Biće obučen 1 izabrani model.');
  assert.ok(p.$('pModel').classList.contains('done'));
  assert.ok(p.$('recommendedModeLabel').classList.contains('on'));
  assert.ok(!p.$('manualModeLabel').classList.contains('on'));
  assert.deepEqual(texts(p, '#params .recommended-row'), ['Logistička regresijaPreporučene početne vrednostiregc=1 · iter=1000']);
  assert.equal(p.document.querySelector('#params .recommended-list + .call.info').textContent,
    'Početniku je najlakše da prvo uporedi modele sa preporučenim vrednostima. Posle toga uključi ručno podešavanje i posmatraj kako hiperparametri menjaju rezultat.');
});

test('regression shows its own cards; the boosting cards are inert and left out of "Izaberi sve"', () => {
  const p = loadPage();
  p.change(p.$('ptype'), 'regression');
  assert.deepEqual(grid(p), [
    'Stabla', 'dt', 'Ansambli', 'rf', 'SVM', 'svr', 'Boosting', 'xgb unavailable', 'gb unavailable', 'ada unavailable',
    'Susjedstvo', 'knn', 'Linearni', 'linear on active-config',
  ]);
  for (const id of ['xgb', 'gb', 'ada']) {
    const c = card(p, id);
    assert.equal(box(p, id).disabled, true);
    assert.deepEqual([...c.querySelector('.engine-badge').classList], ['engine-badge', 'pending']);
    assert.equal(c.querySelector('.engine-badge').textContent, 'NIJE JOŠ U REAL ENGINE-U');
    p.click(c);
    p.click(box(p, id));
    for (const key of ['Enter', ' ']) c.dispatchEvent(new p.window.KeyboardEvent('keydown', { key, bubbles: true }));
    assert.equal(c.hasAttribute('tabindex'), false, 'not focusable');
    assert.equal(c.getAttribute('aria-disabled'), 'true');
  }
  assert.deepEqual(p.V('S.selectedModels'), ['linear']);
  p.click(p.$('selectAllModels'));
  assert.deepEqual(p.V('S.selectedModels'), ['dt', 'rf', 'svr', 'knn', 'linear']);
  assert.equal(p.E('S.model'), 'linear', 'the active model stays when it is among them');
  assert.equal(p.$('modelCount').textContent, 'Izabrano: 5 modela');
  assert.equal(p.$('train').textContent, '▶ OBUČI 5 MODELA');
  assert.equal(p.$('trainCountHint').textContent, 'Biće obučeno 5 izabranih modela i rezultati će biti upoređeni.');
  assert.equal(p.$('progressText').textContent, '4 / 5');
});

test('the cards name their state and keep the focus through a rebuild', async () => {
  const p = loadPage();
  const press = (el, key) => el.dispatchEvent(new p.window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  const picks = () => [...p.document.querySelectorAll('#datasets .pick')].map((c) =>
    [c.dataset.id, c.getAttribute('role'), c.getAttribute('aria-pressed'), c.tabIndex]);
  assert.deepEqual(picks(), [['attr', 'button', 'true', 0], ['house', 'button', 'false', 0], ['churn', 'button', 'false', 0]]);
  p.document.querySelector('#datasets .pick[data-id="churn"]').focus();
  press(p.document.activeElement, ' ');
  assert.deepEqual(picks().map((c) => c[2]), ['false', 'false', 'true']);
  assert.equal(p.document.activeElement, p.document.querySelector('#datasets .pick[data-id="churn"]'));

  // The card is no control of its own: its checkbox is the one the keyboard
  // reaches, named by the model and described by the card's other lines.
  const models = () => ['dt', 'logistic'].map((id) => [id, card(p, id).hasAttribute('role'), card(p, id).hasAttribute('tabindex'),
    box(p, id).tabIndex, box(p, id).checked, accessibleName(box(p, id)), accessibleDescription(box(p, id))]);
  assert.deepEqual(models(), [
    ['dt', false, false, 0, false, 'DT — stablo odlučivanja', 'Pravo CART-stablo u JavaScript-u REAL OFFLINE'],
    ['logistic', false, false, 0, true, 'Logistička regresija', 'Stvarna softmax logistička regresija REAL OFFLINE Podešavaš ovaj model'],
  ]);
  // Space is the checkbox's own (a click); Enter on it chooses as a click on
  // the card does: on a selected model it makes it the one being configured.
  box(p, 'dt').focus();
  p.click(box(p, 'dt'));
  assert.deepEqual(p.V('S.selectedModels'), ['logistic', 'dt']);
  assert.equal(p.document.activeElement, box(p, 'dt'), 'the rebuilt card\'s box has the focus');
  box(p, 'logistic').focus();
  press(box(p, 'logistic'), 'Enter');
  assert.deepEqual([p.E('S.model'), p.V('S.selectedModels')], ['logistic', ['logistic', 'dt']]);
  assert.equal(p.document.activeElement, box(p, 'logistic'));
  box(p, 'dt').focus();
  // The end of a training rebuilds the cards; the focus stays on the same one.
  await p.E('train()');
  assert.equal(p.E('S.trained'), true);
  assert.equal(p.document.activeElement, box(p, 'dt'));
});

test('rows and cards follow the order of selection; "Izaberi sve" gives registry order', () => {
  const p = loadPage();
  p.click(p.$('clearModels'));
  p.click(card(p, 'knn'));
  tick(p, 'dt', true);
  p.click(card(p, 'logistic'));
  assert.deepEqual(p.V('S.selectedModels'), ['knn', 'dt', 'logistic']);
  assert.deepEqual(texts(p, '#params .recommended-row b'), ['KNN — k najbližih suseda', 'DT — stablo odlučivanja', 'Logistička regresija']);
  assert.deepEqual(texts(p, '#params .recommended-row .values'), ['neighbors=5 · weights=uniform', 'depth=4 · mins=2', 'regc=1 · iter=1000']);
  manual(p);
  const cards = [...p.document.querySelectorAll('#params .param-card')];
  assert.deepEqual(cards.map((c) => [c.dataset.paramCard, c.open]), [['knn', true], ['dt', false], ['logistic', false]]);
  p.click(p.$('selectAllModels'));
  assert.deepEqual([...p.document.querySelectorAll('#params .param-card')].map((c) => c.dataset.paramCard),
    ['dt', 'rf', 'svc', 'nb', 'knn', 'logistic']);
});

test('the active mark: a click on a selected card moves it; deselecting the active key passes it on', () => {
  const p = loadPage();
  p.click(p.$('selectAllModels'));
  p.click(card(p, 'knn'));
  assert.equal(p.E('S.model'), 'knn');
  assert.equal(card(p, 'knn').querySelector('.configure').textContent, 'Podešavaš ovaj model');
  assert.equal(card(p, 'dt').querySelector('.configure').textContent, 'Klikni naziv za podešavanje');
  assert.equal(p.$('progressText').textContent, '4 / 5', 'a click on a selected card leaves the progress');
  tick(p, 'rf', false);
  assert.equal(p.E('S.model'), 'knn', 'deselecting another model keeps the mark');
  tick(p, 'knn', false);
  assert.equal(p.E('S.model'), 'dt', 'the first remaining in selection order');
  assert.deepEqual(grid(p).filter((g) => g.includes('active-config')), ['dt on active-config']);
  // A card click never deselects.
  p.click(card(p, 'dt'));
  assert.deepEqual(p.V('S.selectedModels'), ['dt', 'svc', 'nb', 'logistic']);
  for (const id of ['dt', 'svc', 'nb', 'logistic']) tick(p, id, false);
  assert.equal(p.E('S.model'), null);
});

test('with no model selected the panel asks for one and the mode labels wait', () => {
  const p = loadPage();
  p.click(p.$('clearModels'));
  assert.equal(p.$('modelCount').textContent, 'Izabrano: 0 modela');
  assert.equal(p.$('train').textContent, '▶ IZABERI MODEL');
  assert.equal(p.$('train').disabled, true);
  assert.equal(p.$('params').textContent, 'Izaberi najmanje jedan model.');
  assert.equal(p.$('params').firstChild.className, 'call info');
  assert.equal(p.$('trainCountHint').textContent, '');
  assert.equal(p.$('progressText').textContent, '3 / 5');
  manual(p);
  assert.equal(p.E('S.paramMode'), 'manual');
  assert.ok(p.$('recommendedModeLabel').classList.contains('on'), 'the highlight follows at the next redraw with a model');
  p.click(card(p, 'dt'));
  assert.ok(p.$('manualModeLabel').classList.contains('on'));
  assert.ok(!p.$('recommendedModeLabel').classList.contains('on'));
});

test('field edits store numbers and texts, keep focus and open cards, and set the status', () => {
  const p = loadPage();
  p.click(p.$('selectAllModels'));
  manual(p);
  // A second card opened by hand stays open while the first one is edited.
  paramCard(p, 'knn').open = true;
  const depth = field(p, 'dt', 'depth');
  depth.focus();
  const cases = [
    // typed, stored, status
    ['35', 35, 'PARAMETRI PROMENJENI'],
    ['4.0', 4, 'PODRAZUMEVANO'],
    ['-', 0, 'PARAMETRI PROMENJENI'],
    ['', 0, 'PARAMETRI PROMENJENI'],
    ['4', 4, 'PODRAZUMEVANO'],
  ];
  for (const [typed, stored, shown] of cases) {
    type(p, depth, typed);
    assert.equal(p.E('S.params.dt.depth'), stored, `typed ${JSON.stringify(typed)}`);
    assert.equal(status(p, 'dt'), shown, `typed ${JSON.stringify(typed)}`);
    assert.equal(paramCard(p, 'dt').classList.contains('changed'), shown === 'PARAMETRI PROMENJENI');
    assert.equal(p.document.activeElement, depth, 'the field keeps the focus');
  }
  assert.deepEqual([...p.document.querySelectorAll('#params .param-card')].map((c) => c.open), [true, false, false, false, true, false]);
  p.change(field(p, 'knn', 'weights'), 'distance');
  assert.equal(p.E('S.params.knn.weights'), 'distance');
  assert.equal(status(p, 'knn'), 'PARAMETRI PROMENJENI');
  // Own values survive a trip through the recommended mode, which shows the defaults.
  p.change(p.document.querySelector('input[name="paramMode"][value="recommended"]'), true);
  assert.deepEqual(texts(p, '#params .recommended-row .values')[4], 'neighbors=5 · weights=uniform');
  manual(p);
  assert.equal(field(p, 'knn', 'weights').value, 'distance');
  // "Vrati preporučene vrednosti" restores the defaults and rebuilds with the first card open.
  p.click(paramCard(p, 'knn').querySelector('[data-reset-model="knn"]'));
  assert.deepEqual(p.V('S.params.knn'), { neighbors: 5, weights: 'uniform' });
  assert.equal(status(p, 'knn'), 'PODRAZUMEVANO');
  assert.equal(field(p, 'knn', 'weights').value, 'uniform');
  assert.deepEqual([...p.document.querySelectorAll('#params .param-card')].map((c) => c.open), [true, false, false, false, false, false]);
});

test('models without fields show a note in place of fields', () => {
  const p = loadPage();
  p.click(card(p, 'nb'));
  assert.equal(p.document.querySelector('#params .recommended-row:last-child .values').textContent, 'nema obaveznih parametara');
  manual(p);
  const nb = paramCard(p, 'nb');
  assert.equal(nb.querySelector('.param-body .call.info').textContent,
    'Za osnovni Gaussian Naive Bayes u ovoj vežbi koristimo preporučena podrazumevana podešavanja.');
  assert.equal(nb.querySelector('.status').textContent, 'PODRAZUMEVANO');
  assert.ok(nb.querySelector('.param-reset'));
  assert.equal(nb.querySelector('[data-p]'), null);
  assert.equal(p.E('paramFieldsHtml("linear", {})'),
    '<div class="call info">Linearna regresija u ovoj osnovnoj vežbi nema obavezne hiperparametre za podešavanje.</div>');
  assert.equal(p.E('paramFieldsHtml("xgb", {})'), '');
  assert.equal(p.E('paramDescription("xgb")'), '');
});

test('the fields carry their limits and show the record\'s values, escaped', () => {
  const p = loadPage();
  const doc = new p.window.DOMParser().parseFromString(
    p.E('paramFieldsHtml("dt", { depth: 35, mins: "\\"><b>x</b>" })'), 'text/html');
  const inputs = [...doc.querySelectorAll('input')];
  assert.deepEqual(inputs.map((i) => [i.dataset.model, i.dataset.p, i.getAttribute('min'), i.getAttribute('max'), i.getAttribute('value')]),
    [['dt', 'depth', '1', '30', '35'], ['dt', 'mins', '2', null, '"><b>x</b>']]);
  assert.equal(doc.querySelector('b'), null);
  assert.deepEqual(texts({ document: doc }, 'label'), ['Maksimalna dubina', 'Minimalan broj uzoraka za podelu']);
  const svm = new p.window.DOMParser().parseFromString(p.E('paramFieldsHtml("svc", { svmC: 0.5, kernel: "poly" })'), 'text/html');
  assert.equal(svm.querySelector('[data-p="svmC"]').getAttribute('step'), '0.1');
  assert.deepEqual([...svm.querySelectorAll('option')].map((o) => [o.value, o.selected]), [['rbf', false], ['linear', false], ['poly', true]]);
  const knn = new p.window.DOMParser().parseFromString(p.E('paramFieldsHtml("knn", { neighbors: 5, weights: "distance" })'), 'text/html');
  assert.deepEqual(texts({ document: knn }, 'option'), ['jednake', 'po udaljenosti']);
  assert.equal(knn.querySelector('select').value, 'distance');
});

test('an emptied logistic C trains with C 1, exported as typed', async () => {
  const p = loadPage();
  await p.E('train()');
  const recommended = p.E('S.results[0].test');
  manual(p);
  type(p, field(p, 'logistic', 'regc'), '');
  assert.match(p.$('code').textContent, /LogisticRegression\(C=0, max_iter=1000\)/);
  await p.E('train()');
  assert.equal(p.E('S.results[0].test'), recommended);
  assert.equal(p.E('S.results[0].model.predict(S.mlData.Xtest).join()'),
    p.E('(S.paramMode = "recommended", trainLogistic(S.mlData).predict(S.mlData.Xtest).join())'));
});

// After a training of two models in manual mode, each action of the panel:
// whether the training stands, whether its results are kept and shown, the
// prediction card, whether the parameter area is rebuilt, and the progress.
test('what each action does to a standing training', async () => {
  const cases = [
    ['tick a box', (p) => tick(p, 'knn', true), { results: 'kept', params: 'rebuilt', progress: '4 / 5' }],
    ['click an unselected card', (p) => p.click(card(p, 'knn')), { results: 'kept', params: 'rebuilt', progress: '4 / 5' }],
    ['untick a box', (p) => tick(p, 'dt', false), { results: 'kept', params: 'rebuilt', progress: '4 / 5' }],
    ['click a selected card', (p) => p.click(card(p, 'dt')), { trained: true, results: 'kept', params: 'rebuilt', progress: '5 / 5' }],
    ['"Izaberi sve"', (p) => p.click(p.$('selectAllModels')), { results: 'cleared', params: 'rebuilt', progress: '4 / 5' }],
    ['"Poništi izbor"', (p) => p.click(p.$('clearModels')), { results: 'cleared', params: 'rebuilt', progress: '3 / 5' }],
    ['mode radio', (p) => p.change(p.document.querySelector('input[name="paramMode"][value="recommended"]'), true),
      { results: 'cleared', params: 'rebuilt', progress: '5 / 5' }],
    ['edit a field', (p) => type(p, field(p, 'dt', 'depth'), '6'), { results: 'kept', params: 'kept', progress: '5 / 5' }],
    ['"Vrati preporučene vrednosti"', (p) => p.click(p.document.querySelector('[data-reset-model="dt"]')),
      { results: 'kept', params: 'rebuilt', progress: '5 / 5' }],
  ];
  for (const [name, act, expected] of cases) {
    const p = loadPage();
    p.click(card(p, 'dt'));
    manual(p);
    await p.E('train()');
    assert.equal(p.E('S.trained'), true);
    assert.ok(!p.$('predictionCard').classList.contains('hidden'));
    const before = p.$('params').firstChild;
    act(p);
    const kept = expected.results === 'kept';
    assert.equal(p.E('S.trained'), expected.trained === true, name);
    assert.equal(p.E('S.results.length'), kept ? 2 : 0, name);
    assert.equal(p.E('S.last') === null, !kept, name);
    assert.equal(p.$('results').classList.contains('hidden'), !kept, `${name}: the comparison`);
    assert.equal(p.$('predictionCard').classList.contains('hidden'), expected.trained !== true, `${name}: the prediction card`);
    assert.equal(p.$('params').firstChild === before, expected.params === 'kept', `${name}: the parameter area`);
    assert.equal(p.$('progressText').textContent, expected.progress, name);
    p.close();
  }
});
