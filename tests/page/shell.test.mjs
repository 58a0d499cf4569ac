import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, until } from './harness.mjs';

const nav = (page, view) => page.document.querySelector(`nav button[data-v="${view}"]`);
const chipsDone = (page) => ['pTarget', 'pPrep', 'pModel', 'pMetrics'].map((id) => page.$(id).classList.contains('done'));

test('after loading the page stands at step 3 of 5 on the first teaching dataset', () => {
  const page = loadPage();
  const { $, E, V } = page;
  assert.equal($('progressText').textContent, '3 / 5');
  assert.equal($('progress').style.width, '60%');
  assert.ok(page.document.querySelector('.pipeline .pipe').classList.contains('done'));
  assert.deepEqual(chipsDone(page), [true, true, true, false]);
  assert.equal($('tip').textContent, 'Izaberi ciljnu promenljivu i tip problema.');
  assert.equal($('pageTitle').textContent, 'Vizuelna Virelka');
  assert.equal(page.document.title, 'Virelka — studentski MVP');
  assert.deepEqual(V('[S.data, S.model, S.selectedModels, S.trained, S.best, S.paramMode]'),
    ['attr', 'logistic', ['logistic'], false, 0, 'recommended']);
  assert.equal(E("'mlData' in S"), false);
  assert.equal($('challengeText').textContent, 'Još nema rezultata.');
  // The script is the body's last element.
  assert.equal(page.document.body.lastElementChild.tagName, 'SCRIPT');
});

test('navigation changes only the views and the title', () => {
  const page = loadPage();
  const { $, V } = page;
  const before = V('JSON.stringify(S)');
  const cases = [['learn', 'Učenje'], ['challenge', 'Izazov'], ['challenge', 'Izazov'], ['lab', 'Vizuelna Virelka']];
  for (const [view, title] of cases) {
    page.click(nav(page, view));
    assert.equal($('pageTitle').textContent, title);
    assert.deepEqual([...page.document.querySelectorAll('.view.on')].map((v) => v.id), [view]);
    assert.deepEqual([...page.document.querySelectorAll('nav button.on')].map((b) => b.dataset.v), [view]);
  }
  assert.equal(V('JSON.stringify(S)'), before);
  assert.equal($('progressText').textContent, '3 / 5');
});

test('Reset and "Vrati primere" return to the first dataset and keep what they must', async () => {
  const page = loadPage();
  const { $, E } = page;
  await E('train()');
  assert.equal(E('S.trained'), true);
  const tip = $('tip').textContent;
  page.click(nav(page, 'challenge'));
  page.change($('seed'), '7');
  assert.equal($('progressText').textContent, '3 / 5', 'a preparation change ends the training');
  assert.equal($('tip').textContent, tip);

  E("S.data = 'churn'; S.params = { knn: { neighbors: 3 } }; S.paramMode = 'manual';");
  page.click($('clearCustomData'));
  assert.deepEqual(page.V('[S.data, S.custom, S.model, S.selectedModels, S.params, S.paramMode, S.trained, S.results, S.last]'),
    ['attr', null, 'logistic', ['logistic'], {}, 'recommended', false, [], null]);
  assert.ok(E('S.best') > 0.82, '"Vrati primere" keeps the challenge score');
  assert.match($('challengeText').textContent, /^Najbolji rezultat: 85\.7%/);

  page.click($('reset'));
  assert.equal(E('S.best'), 0);
  assert.equal($('challengeText').textContent, 'Još nema rezultata.');
  assert.ok($('challenge').classList.contains('on'), 'the shown view stays');
  assert.equal($('pageTitle').textContent, 'Izazov');
  assert.equal($('seed').value, '7');
  assert.equal($('tip').textContent, tip);
  assert.deepEqual(chipsDone(page), [true, true, true, true]);
  assert.equal(E('S.mlData.trainN'), 112, 'the last prepared data stays');
});

test('Reset keeps a teaching dataset\'s changed problem type and target', () => {
  const page = loadPage();
  const { $, E, V } = page;
  page.change($('ptype'), 'regression');
  page.click($('reset'));
  assert.equal($('ptype').value, 'regression');
  assert.equal(E('D.attr.type'), 'regression');
  assert.deepEqual(V('S.selectedModels'), []);
  assert.equal(E('S.model'), null);
  assert.equal($('train').disabled, true);

  page.change($('ptype'), 'classification');
  page.change($('target'), 'plata');
  page.click($('reset'));
  assert.equal(E('D.attr.target'), 'plata');
  assert.equal($('target').value, 'plata');
  assert.deepEqual(V('S.featureCols'), ['godine', 'godine_u_firmi', 'prekovremeno', 'sektor', 'napustio_firmu']);
});

test('a loaded file is current while S.data is "custom"', async () => {
  const page = loadPage();
  const { $, E } = page;
  page.chooseFiles($('datasetFile'), [page.file('a,b,c\n1,2,x\n3,4,y\n5,6,x\n', 'moj.csv')]);
  await until(() => E('S.data') === 'custom', 'the chosen file as the dataset');
  assert.equal(E('Object.hasOwn(D, S.data)'), false);
  assert.equal(E('dset().name'), 'moj');
  assert.equal(E('dset() === S.custom'), true);
});
