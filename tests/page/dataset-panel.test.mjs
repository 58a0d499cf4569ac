import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, until } from './harness.mjs';

const V = (p, expr) => structuredClone(p.E(expr));

const texts = (p, sel) => [...p.document.querySelectorAll(sel)].map((n) => n.textContent);
const pick = (p, key) => p.click(p.document.querySelector(`#datasets .pick[data-id="${key}"]`));
const meta = (p) => texts(p, '#datasetMeta .meta-box b');
const features = (p) => [...p.document.querySelectorAll('#featureList input')].map((b) => [b.dataset.feature, b.checked]);
const previewRow = (p, i) => [...p.$('preview').rows[i].cells].map((c) => c.textContent);

async function loadText(p, text, name = 'f.csv') {
  p.$('uploadStatus').textContent = '';
  p.chooseFiles(p.$('datasetFile'), [p.file(Buffer.from(text), name)]);
  await until(() => p.$('uploadStatus').textContent !== '', 'the upload status line');
  return p.$('uploadStatus').textContent;
}

test('on start the panel shows "Odlazak zaposlenih" with its target and inputs', () => {
  const p = loadPage();
  assert.deepEqual(texts(p, '#datasets .pick b'), ['Odlazak zaposlenih', 'Cene stanova', 'Otkazivanje pretplate']);
  assert.deepEqual(texts(p, '#datasets .pick span'), ['Klasifikacija', 'Regresija', 'Klasifikacija']);
  assert.deepEqual(texts(p, '#datasets .pick.on b'), ['Odlazak zaposlenih']);
  assert.deepEqual(texts(p, '#datasetMeta .meta-box small'), ['Redovi', 'Kolone', 'Numeričke']);
  assert.deepEqual(meta(p), ['140', '6', '3']);
  assert.deepEqual(texts(p, '#columnChips .colchip.target'), ['napustio_firmu']);
  assert.equal(p.document.querySelectorAll('#columnChips .colchip').length, 6);
  assert.equal(p.$('preview').rows.length, 9);
  assert.deepEqual(previewRow(p, 0), ['godine', 'plata', 'godine_u_firmi', 'prekovremeno', 'sektor', 'napustio_firmu']);
  assert.deepEqual(previewRow(p, 1), ['22', '44000', '0', 'Da', 'IT', 'Da']);
  assert.deepEqual(previewRow(p, 8), ['32', '73519', '2', 'Ne', 'Finansije', 'Ne']);
  assert.equal(p.$('target').value, 'napustio_firmu');
  assert.deepEqual(texts(p, '#target option'), V(p, 'D.attr.cols'));
  assert.equal(p.$('ptype').value, 'classification');
  assert.equal(p.$('problemInfo').textContent,
    'Ciljna promenljiva napustio_firmu izgleda kategorijski → predlog je klasifikacija. Tip problema možeš ručno promeniti.');
  assert.deepEqual(texts(p, '#problemInfo b'), ['napustio_firmu', 'klasifikacija']);
  assert.deepEqual(features(p), ['godine', 'plata', 'godine_u_firmi', 'prekovremeno', 'sektor'].map((c) => [c, true]));
  assert.deepEqual(V(p, 'S.featureCols'), ['godine', 'plata', 'godine_u_firmi', 'prekovremeno', 'sektor']);
  assert.ok(p.$('pTarget').classList.contains('done') && p.$('pPrep').classList.contains('done'));
});

test('pick cards switch the dataset and its default model', () => {
  const p = loadPage();
  p.E('S.best = 0.7; S.trained = true; S.results = [{}]; S.last = {}; S.params = { knn: {} }; S.paramMode = "manual"');
  p.$('uploadStatus').textContent = 'Učitano: x.csv · 1 redova · 2 kolona.';
  p.$('seed').value = '7';
  pick(p, 'house');
  assert.deepEqual(texts(p, '#datasets .pick.on b'), ['Cene stanova']);
  assert.deepEqual(meta(p), ['170', '5', '5']);
  assert.deepEqual(previewRow(p, 6), ['80', '3', '6', '7', '162509']);
  assert.equal(p.$('ptype').value, 'regression');
  assert.match(p.$('problemInfo').textContent, /^Ciljna promenljiva cena izgleda kao kontinuirana brojčana vrednost → predlog je regresija\./);
  assert.deepEqual(V(p, '[S.data, S.custom, S.model, S.selectedModels, S.params, S.paramMode, S.trained, S.results, S.last, S.best]'),
    ['house', null, 'linear', ['linear'], {}, 'recommended', false, [], null, 0.7]);
  assert.equal(p.$('uploadStatus').textContent, '');
  assert.equal(p.$('seed').value, '7');
  assert.equal(p.$('progressText').textContent, '3 / 5');
  pick(p, 'churn');
  assert.deepEqual(meta(p), ['150', '5', '3']);
  assert.deepEqual(V(p, '[S.model, S.selectedModels]'), ['logistic', ['logistic']]);
});

test('a changed problem type stays with its teaching dataset, also after Reset', () => {
  const p = loadPage();
  pick(p, 'house');
  p.E('S.trained = true; S.results = [{}]; S.last = {}');
  const info = p.$('problemInfo').textContent;
  p.change(p.$('ptype'), 'classification');
  assert.equal(V(p, 'D.house.type'), 'classification');
  assert.deepEqual(V(p, '[S.trained, S.results, S.last]'), [false, [], null]);
  assert.equal(p.$('progressText').textContent, '2 / 5');
  assert.equal(p.$('problemInfo').textContent, info); // not rebuilt
  assert.deepEqual(V(p, '[S.model, S.selectedModels]'), ['logistic', ['logistic']]); // linear serves regression only
  pick(p, 'attr');
  pick(p, 'house');
  assert.equal(p.$('ptype').value, 'classification');
  assert.match(p.$('problemInfo').textContent, /kategorijski → predlog je klasifikacija/);
  assert.deepEqual(V(p, '[S.model, S.selectedModels]'), ['logistic', ['logistic']]);
  p.click(p.$('reset'));
  pick(p, 'house');
  assert.equal(p.$('ptype').value, 'classification');
});

test('a target change rebuilds the inputs and chips, and infers the type only for a loaded file', async () => {
  const p = loadPage();
  p.change(p.document.querySelector('#featureList input[data-feature="plata"]'), false);
  p.E('S.trained = true; S.results = [{}]; S.last = {}');
  p.change(p.$('target'), 'plata');
  assert.equal(V(p, 'D.attr.target'), 'plata');
  assert.equal(p.$('ptype').value, 'classification');
  assert.deepEqual(features(p), ['godine', 'godine_u_firmi', 'prekovremeno', 'sektor', 'napustio_firmu'].map((c) => [c, true]));
  assert.deepEqual(V(p, 'S.featureCols'), ['godine', 'godine_u_firmi', 'prekovremeno', 'sektor', 'napustio_firmu']);
  assert.deepEqual(texts(p, '#columnChips .colchip.target'), ['plata']);
  assert.deepEqual(V(p, '[S.trained, S.results, S.last]'), [false, [], null]);
  assert.equal(p.$('progressText').textContent, '2 / 5');
  p.click(p.$('reset'));
  assert.equal(p.$('target').value, 'plata');
  assert.deepEqual(texts(p, '#columnChips .colchip.target'), ['plata']);

  const rows = Array.from({ length: 30 }, (_, i) => `${i * 2.5},${i % 3},grupa${i % 2}`);
  await loadText(p, ['iznos,broj,grupa', ...rows].join('\n'));
  assert.equal(p.$('ptype').value, 'classification');
  p.change(p.$('target'), 'iznos');
  assert.deepEqual(V(p, '[S.custom.target, S.custom.type, S.model, S.selectedModels]'), ['iznos', 'regression', 'linear', ['linear']]);
  assert.equal(p.$('ptype').value, 'regression');
  p.change(p.$('target'), 'broj');
  assert.deepEqual(V(p, '[S.custom.type, S.model]'), ['classification', 'logistic']);
});

test('after a target change the problem note names the new target and the type shown', async () => {
  const p = loadPage();
  const note = () => [p.$('problemInfo').textContent, texts(p, '#problemInfo b')];
  const classes = (t) => [`Ciljna promenljiva ${t} izgleda kategorijski → predlog je klasifikacija. Tip problema možeš ručno promeniti.`,
    [t, 'klasifikacija']];
  const values = (t) => [`Ciljna promenljiva ${t} izgleda kao kontinuirana brojčana vrednost → predlog je regresija. `
    + 'Tip problema možeš ručno promeniti.', [t, 'regresija']];
  // A teaching dataset keeps its type under its new target.
  p.change(p.$('target'), 'plata');
  assert.deepEqual(note(), classes('plata'));
  // A loaded file whose last column is a year: each target brings its own type.
  const rows = Array.from({ length: 40 }, (_, i) => `${i % 4 ? 'da' : 'ne'},${(i * 37.5) % 900},${1935 + i}`);
  await loadText(p, ['firma,invest,year', ...rows].join('\n'), 'grunfeld.csv');
  assert.deepEqual(note(), values('year'));
  const steps = [['firma', classes('firma')], ['invest', values('invest')], ['year', values('year')]];
  for (const [target, shown] of steps) {
    p.change(p.$('target'), target);
    assert.deepEqual(note(), shown, target);
  }
  // A type chosen by hand is the student's: the note keeps the suggestion.
  p.change(p.$('ptype'), 'classification');
  assert.deepEqual(note(), values('year'));
});

test('an input-column checkbox changes only the chosen columns', () => {
  const p = loadPage();
  p.E('S.trained = true; S.results = [{ mark: 1 }]; S.last = { mark: 1 }');
  p.$('predictionCard').classList.remove('hidden');
  const box = (c) => p.document.querySelector(`#featureList input[data-feature="${c}"]`);
  p.change(box('godine'), false);
  p.change(box('godine'), true);
  assert.deepEqual(V(p, 'S.featureCols'), ['plata', 'godine_u_firmi', 'prekovremeno', 'sektor', 'godine']);
  p.change(box('godine'), true);
  assert.equal(V(p, 'S.featureCols').filter((c) => c === 'godine').length, 1);
  assert.deepEqual(V(p, '[S.trained, S.results, S.last]'), [true, [{ mark: 1 }], { mark: 1 }]);
  assert.ok(!p.$('predictionCard').classList.contains('hidden'));
  for (const b of p.document.querySelectorAll('#featureList input')) p.change(b, false);
  assert.deepEqual(V(p, 'S.featureCols'), []);
});

test('a single-column file has no inputs and its column is the target; blanks show a dash', async () => {
  const p = loadPage();
  await loadText(p, 'samo\n1\n2\n3');
  assert.deepEqual(meta(p), ['3', '1', '1']);
  assert.deepEqual(features(p), []);
  assert.deepEqual(texts(p, '#columnChips .colchip.target'), ['samo']);
  await loadText(p, 'a,b,c\n1,,x\n,2,');
  assert.deepEqual(previewRow(p, 1), ['1', '—', 'x']);
  assert.deepEqual(previewRow(p, 2), ['—', '2', '—']);
});

test('markup in a file name, column names and cells shows as text and never runs', async () => {
  const p = loadPage();
  const evil = '<img src=x onerror=alert(1)>';
  const csv = [
    `"${evil}",&amp;,"""q""",<b>cilj</b>`,
    `"${evil}",&lt;,"a""b",<script>alert(2)</script>`,
    '<i>x</i>,&,\'s\',<u>u</u>',
  ].join('\n');
  const name = `<svg onload=alert(3)>${evil}.csv`;
  const status = await loadText(p, csv, name);
  assert.equal(status, `Učitano: ${name} · 2 redova · 4 kolona.`);
  const cols = [evil, '&amp;', '"q"', '<b>cilj</b>'];
  assert.deepEqual(previewRow(p, 0), cols);
  assert.deepEqual(previewRow(p, 1), [evil, '&lt;', 'a"b', '<script>alert(2)</script>']);
  assert.deepEqual(texts(p, '#columnChips .colchip'), cols);
  assert.deepEqual(texts(p, '#target option'), cols);
  assert.deepEqual([...p.$('target').options].map((o) => o.value), cols);
  assert.equal(p.$('target').value, '<b>cilj</b>');
  assert.deepEqual(features(p), cols.slice(0, 3).map((c) => [c, true]));
  assert.deepEqual(texts(p, '#featureList .feature-item').map((t) => t.trim()), cols.slice(0, 3));
  assert.deepEqual(texts(p, '#problemInfo b'), ['<b>cilj</b>', 'klasifikacija']);
  for (const id of ['datasets', 'uploadStatus', 'datasetMeta', 'columnChips', 'preview', 'target', 'problemInfo', 'featureList']) {
    assert.equal(p.$(id).querySelectorAll('img, script, svg, b b, i, u').length, 0, id);
  }
  // Choosing such a column as target, and ticking it, keeps it exact.
  p.change(p.$('target'), evil);
  assert.deepEqual(texts(p, '#columnChips .colchip.target'), [evil]);
  p.change(p.document.querySelector('#featureList input'), false);
  assert.deepEqual(V(p, 'S.featureCols'), ['"q"', '<b>cilj</b>']);
  p.change(p.document.querySelector('#featureList input'), true);
  assert.deepEqual(V(p, 'S.featureCols'), ['"q"', '<b>cilj</b>', '&amp;']);
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(p.alerts, []);
});
