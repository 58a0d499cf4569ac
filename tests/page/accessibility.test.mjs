// What a screen-reader or keyboard user is given: a name for every control,
// the input columns as a group, no control inside another, status texts in
// live regions, the focus back on the train button after a run, the tabs as
// tabs, and the drawings as named images with their text alternatives.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, until } from './harness.mjs';
import { accessibleDescription, accessibleName } from './accessible.mjs';

const CONTROLS = 'button, input, select, textarea, a[href], [tabindex], [role="checkbox"], [role="button"], [role="tab"]';

// Runs a training as the button does and waits until it has ended.
async function trainToEnd(p) {
  p.click(p.$('train'));
  await until(() => !p.E('trainRunning'), 'the run ending');
}

// A page with every model selected and trained, in manual mode.
async function everyModelTrained() {
  const p = loadPage();
  p.click(p.$('selectAllModels'));
  p.change(p.document.querySelector('input[name="paramMode"][value="manual"]'), true);
  await trainToEnd(p);
  return p;
}

test('every control has a name; the fields are named by their own labels', async () => {
  const p = await everyModelTrained();
  const unnamed = [...p.document.querySelectorAll(CONTROLS)].filter((c) => !accessibleName(c)).map((c) => c.outerHTML.slice(0, 80));
  assert.deepEqual(unnamed, []);
  const named = (sel) => accessibleName(p.document.querySelector(sel));
  const cases = [
    ['#datasetFile', 'Učitaj svoj dataset'],
    ['#params [data-model="dt"][data-p="depth"]', 'Maksimalna dubina'],
    ['#params [data-model="dt"][data-p="mins"]', 'Minimalan broj uzoraka za podelu'],
    ['#params [data-model="knn"][data-p="weights"]', 'Težine'],
    ['#params [data-model="logistic"][data-p="regc"]', 'C'],
    ['#predictionForm [data-predict-feature="godine"]', 'godine'],
    ['#predictionForm [data-predict-feature="sektor"]', 'sektor'],
    ['#models .model-check[data-id="xgb"]', 'XGBoost'],
  ];
  for (const [sel, name] of cases) assert.equal(named(sel), name, sel);
  // A field's help line and the range of a prediction field are its description.
  assert.equal(accessibleDescription(p.document.querySelector('#params [data-model="dt"][data-p="depth"]')),
    'Koliko nivoa stablo sme da ima. Veća vrednost = složenije stablo.');
  assert.equal(accessibleDescription(p.document.querySelector('#predictionForm [data-predict-feature="godine"]')), 'U datasetu: 22 – 60');
  // The manual fields of all six cards, each a name of its own.
  const ids = [...p.document.querySelectorAll('#params [data-p]')].map((c) => c.id);
  assert.equal(new Set(ids).size, ids.length);
  assert.equal(ids.length, 10);
});

test('the input columns are one group named "Ulazne promenljive"', () => {
  const p = loadPage();
  const group = p.$('featureList');
  assert.equal(group.getAttribute('role'), 'group');
  assert.equal(accessibleName(group), 'Ulazne promenljive');
  assert.deepEqual([...group.querySelectorAll('input')].map((c) => accessibleName(c)),
    ['godine', 'plata', 'godine_u_firmi', 'prekovremeno', 'sektor']);
});

test('no control holds another; the model cards are still chosen by a click', async () => {
  const p = await everyModelTrained();
  const nested = [...p.document.querySelectorAll(CONTROLS)].filter((c) => c.querySelector(CONTROLS)).map((c) => c.outerHTML.slice(0, 80));
  assert.deepEqual(nested, []);
  p.click(p.document.querySelector('#models .modelpick[data-id="knn"]'));
  assert.equal(p.E('S.model'), 'knn');
});

test('status texts are live regions, errors alerts; each new text is a block of its own', async () => {
  const p = loadPage();
  const live = (id) => [id, p.$(id).getAttribute('role'), p.$(id).getAttribute('aria-live')];
  const polite = ['tip', 'uploadStatus', 'predictionMessage', 'qfeedback', 'learnFeedback', 'trainStatus'];
  assert.deepEqual(polite.map(live), polite.map((id) => [id, 'status', 'polite']));
  // The texts a screen reader is told of: the region's blocks (anything
  // else in it is named by its node names).
  const heard = (id) => {
    const kids = [...p.$(id).childNodes];
    return [...live(id), ...(kids.every((n) => n.tagName === 'DIV') ? kids.map((n) => n.textContent) : [kids.map((n) => n.nodeName)])];
  };

  p.click(p.document.querySelectorAll('#learn .quiz button')[2]);
  assert.deepEqual(heard('learnFeedback'), ['learnFeedback', 'status', 'polite', 'Tačno. napustio_firmu je vrednost koju želimo da predvidimo.']);

  p.chooseFiles(p.$('datasetFile'), [p.file('a;b\n', 'prazno.csv')]);
  await until(() => p.$('uploadStatus').textContent, 'the failed load');
  assert.deepEqual(heard('uploadStatus'),
    ['uploadStatus', 'alert', 'assertive', 'Greška: Dataset mora imati zaglavlje i najmanje jedan red podataka.']);
  p.chooseFiles(p.$('datasetFile'), [p.file('a;b\n1;2\n3;4\n', 'mali.csv')]);
  await until(() => p.$('uploadStatus').textContent.startsWith('Učitano'), 'the load');
  assert.deepEqual(heard('uploadStatus'), ['uploadStatus', 'status', 'polite', 'Učitano: mali.csv · 2 redova · 2 kolona.']);

  // A failed run: the message in its box is an alert, which the next redraw takes back.
  p.click(p.$('reset'));
  p.change(p.$('ptype'), 'regression');
  await trainToEnd(p);
  assert.deepEqual(heard('emptyMetrics'), ['emptyMetrics', 'alert', 'assertive',
    'Ne mogu da obučim modele: Za regresiju ciljna kolona mora sadržati brojčane vrednosti.']);
  assert.deepEqual(heard('trainStatus'), ['trainStatus', 'status', 'polite', 'Obučavanje je počelo.']);
  p.change(p.$('ptype'), 'classification');
  assert.deepEqual(live('emptyMetrics'), ['emptyMetrics', null, null]);

  // The next run: its start anew, then its end with the best result after
  // it, so that a reader busy while it ran still finds the start; the tip's
  // summary.
  p.change(p.$('missing'), false);
  p.click(p.$('train'));
  assert.deepEqual(heard('trainStatus'), ['trainStatus', 'status', 'polite', 'Obučavanje je počelo.']);
  await until(() => !p.E('trainRunning'), 'the run ending');
  assert.deepEqual(heard('trainStatus'), ['trainStatus', 'status', 'polite',
    'Obučavanje je počelo.', 'Obučavanje je završeno. Najbolji model: Logistička regresija · Tačnost na test skupu: 85.7%']);
  assert.deepEqual(heard('tip'), ['tip', 'status', 'polite', 'Stvarno obučeno: 1 modela · train: 112 redova · test: 28 redova.']);

  p.click(p.$('qopts').querySelector('[data-c="0"]'));
  assert.deepEqual(heard('qfeedback'), ['qfeedback', 'status', 'polite', 'Nije tačno — probaj ponovo.']);
  // Without fill an empty form cannot be predicted: an alert; then a prediction, politely.
  p.click(p.$('predictNewBtn'));
  assert.deepEqual(heard('predictionMessage'), ['predictionMessage', 'alert', 'assertive',
    'Ne mogu da napravim predikciju: Unesi brojčanu vrednost za "godine".']);
  p.click(p.$('fillPredictionExample'));
  p.click(p.$('predictNewBtn'));
  assert.deepEqual(heard('predictionMessage'), ['predictionMessage', 'status', 'polite', 'Predikcija je izračunata pomoću stvarno obučenih modela.']);
  assert.deepEqual(heard('predictionBestSummary'), ['predictionBestSummary', 'status', 'polite',
    'Predikcija najboljeg modela (Logistička regresija): DaVećinsko slaganje svih modela: Da (1/1)']);
});

test('after a run the focus is back on the train button it started from, and only then', async () => {
  // The engines take the focus from a button as it is disabled, to the
  // body: so does this harness once the run has disabled it (jsdom keeps
  // it there, but moves it to the body when the focused element goes).
  const dropFocus = (p) => {
    const spare = p.document.body.appendChild(p.document.createElement('input'));
    spare.focus();
    spare.remove();
  };
  const cases = [
    ['started from the button', (p) => p.$('train').focus(), () => {}, 'train'],
    ['the focus moved on meanwhile', (p) => p.$('train').focus(), (p) => p.$('seed').focus(), 'seed'],
    ['started with the focus elsewhere', (p) => p.$('reset').focus(), () => {}, 'reset'],
  ];
  for (const [what, before, during, focused] of cases) {
    const p = loadPage();
    before(p);
    p.click(p.$('train'));
    assert.equal(p.$('train').disabled, true, what);
    if (p.document.activeElement === p.$('train')) dropFocus(p);
    during(p);
    await until(() => !p.E('trainRunning'), 'the run ending');
    assert.equal(p.E('S.trained'), true, what);
    assert.equal(p.document.activeElement.id, focused, what);
  }
});

test('the two tabs follow the tab pattern; the navigation marks the view shown', () => {
  const p = loadPage();
  const [explain, code] = ['explainTabButton', 'codeTabButton'].map((id) => p.$(id));
  assert.equal(p.document.querySelector('.tabs').getAttribute('role'), 'tablist');
  const tabs = () => [explain, code].map((t) => [t.getAttribute('role'), t.getAttribute('aria-selected'), t.tabIndex,
    t.getAttribute('aria-controls'), p.$(t.getAttribute('aria-controls')).classList.contains('hidden')]);
  const shown = (selected) => [['tab', String(selected === 'explain'), selected === 'explain' ? 0 : -1, 'explainTab', selected !== 'explain'],
    ['tab', String(selected === 'code'), selected === 'code' ? 0 : -1, 'codeTab', selected !== 'code']];
  assert.deepEqual(tabs(), shown('explain'));
  for (const panel of ['explainTab', 'codeTab']) {
    assert.equal(p.$(panel).getAttribute('role'), 'tabpanel');
    assert.equal(accessibleName(p.$(panel)), panel === 'codeTab' ? 'Python kod' : 'Objašnjenje');
  }
  // Left and Right go round the two tabs, showing and focusing each.
  const steps = [[explain, 'ArrowRight', 'code'], [code, 'ArrowRight', 'explain'], [explain, 'ArrowLeft', 'code'],
    [code, 'ArrowLeft', 'explain'], [explain, 'ArrowDown', 'explain']];
  for (const [from, key, selected] of steps) {
    from.focus();
    from.dispatchEvent(new p.window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    assert.deepEqual(tabs(), shown(selected), `${key} from ${from.id}`);
    assert.equal(p.document.activeElement.id, selected + 'TabButton', `${key} from ${from.id}`);
  }
  p.click(code);
  assert.deepEqual(tabs(), shown('code'));

  const current = () => [...p.document.querySelectorAll('nav button')].map((b) => b.getAttribute('aria-current'));
  assert.deepEqual(current(), ['page', null, null]);
  p.click(p.document.querySelector('nav button[data-v="learn"]'));
  assert.deepEqual(current(), [null, 'page', null]);
});

test('the drawings are named images that say what they show; every scrolling box is reached and named', async () => {
  const p = loadPage();
  const image = (el) => [el.getAttribute('role'), accessibleName(el), accessibleDescription(el)];
  const explainer = () => p.document.querySelector('#classificationTreePanel svg');
  assert.deepEqual(image(explainer()), ['img', 'Primer klasifikacionog drveta',
    'Nacrtana su 3 nivoa. Koren proverava uslov za godine; obe grane zatim proveravaju drugi uslov za plata. ' +
    'Četiri lista daju napustio_firmu = klasa A ili napustio_firmu = klasa B.']);
  assert.deepEqual(image(p.$('chart')), ['img', 'Poređenje izabranih modela', 'Grafikon je prazan dok se izabrani modeli ne obuče.']);

  p.click(p.$('clearModels'));
  for (const id of ['dt', 'logistic']) p.change(p.document.querySelector(`#models .model-check[data-id="${id}"]`), true);
  await trainToEnd(p);
  assert.deepEqual(image(p.$('trainedTreeSvg')), ['img', 'Dobijeno DT stablo',
    'Nacrtano je 5 nivoa i 9 listova. Koren proverava prekovremeno=Da ≤ 0.500 (n=112 · gini=0.366): redovi sa „≤ 0.500“ idu levo, ostali desno.']);
  assert.deepEqual(image(p.$('chart')), ['img', 'Poređenje izabranih modela',
    'Stubići rezultata na skupu za obuku i na test skupu, po modelu. DT — stablo odlučivanja: obuka 98.2%, test 92.9%; ' +
    'Logistička regresija: obuka 92.9%, test 85.7%. Tačne vrednosti i ostale metrike su u tabeli „Poređenje modela“ u delu Rezultati.']);
  assert.ok(p.document.querySelector('[role="region"][aria-label="Poređenje modela"] #compareTable'));
  // A column named with markup characters reads as those characters.
  p.chooseFiles(p.$('datasetFile'), [p.file('<b>x</b>;y\n1;Da\n2;Ne\n', 'znaci.csv')]);
  await until(() => p.E('S.custom'), 'the load');
  assert.match(accessibleDescription(explainer()), /^Nacrtana su 3 nivoa\. Koren proverava uslov za <b>x<\/b>; .* y = klasa A/);

  const boxes = ['#preview', '#classificationTreePanel .tree-wrap', '#compareTable', '#predictionTable', '#code']
    .map((sel) => p.document.querySelector(sel))
    .map((n) => n.closest('[role="region"]'))
    .map((n) => [n.tabIndex, accessibleName(n)]);
  assert.deepEqual(boxes, [[0, 'Prvi redovi skupa podataka'], [0, 'Okvir primera drveta'], [0, 'Poređenje modela'],
    [0, 'Predikcije modela'], [0, 'Izvezeni Python kod']]);
});
