// The whole laboratory used as a student uses it, through its real controls:
// a teaching dataset, then an own file, its target and type, every model,
// one hand-set value, training, the comparison, the trained tree, the
// prediction of a new case and the exported code. Each step leaves a
// screenshot in build/screenshots/.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openBrowser, screenshotPath, examCsv } from './harness.mjs';

const CLASSIFIERS = ['DT — stablo odlučivanja', 'RF — Random Forest', 'SVC — linearni Support Vector Classification',
  'Naive Bayes', 'KNN — k najbližih suseda', 'Logistička regresija'];
const INPUTS = ['sati_učenja', 'prisustvo_%', 'smer', 'bodovi'];

const browser = await openBrowser();
const { page, dialogs } = browser;
const dir = mkdtempSync(join(tmpdir(), 'virelka-lab-'));
const file = join(dir, 'ispit.csv');
writeFileSync(file, examCsv());
after(async () => {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
});

const texts = (sel) => page.$$eval(sel, (ns) => ns.map((n) => n.textContent.trim()));
const shown = (sel) => page.$eval(sel, (n) => !n.closest('.hidden'));
const shot = (name) => page.screenshot({ path: screenshotPath(name), fullPage: true });
// Rows of a table as lists of cell texts, the header row included.
const table = (sel) => page.$$eval(`${sel} tr`, (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent.trim())));

test('picking a teaching dataset shows its table and its default model', async () => {
  await page.click('#datasets .pick[data-id="house"]');
  assert.deepEqual(await texts('#datasets .pick.on b'), ['Cene stanova']);
  assert.deepEqual(await texts('#datasetMeta b'), ['170', '5', '5']);
  assert.equal(await page.$eval('#ptype', (s) => s.value), 'regression');
  assert.match(await page.textContent('#problemInfo'), /→ predlog je regresija\./);
  assert.equal(await page.textContent('#modelCount'), 'Izabrano: 1 model');
  await shot('lab-01-cene-stanova.png');
});

test('a file chosen in the file input becomes the dataset, its last column the target', async () => {
  await page.setInputFiles('#datasetFile', file);
  await page.waitForFunction(() => document.getElementById('uploadStatus').textContent !== '');
  assert.equal(await page.textContent('#uploadStatus'), 'Učitano: ispit.csv · 80 redova · 5 kolona.');
  assert.deepEqual(await texts('#datasets .pick.on'), []);
  assert.deepEqual(await texts('#preview th'), [...INPUTS.slice(0, 3), 'položio', 'bodovi']);
  // The decimal comma stays as the file wrote it.
  assert.deepEqual(await texts('#preview tr:nth-child(3) td'), ['8,5', '74', 'Fizika', 'Da', '50']);
  assert.equal(await page.$eval('#target', (s) => s.value), 'bodovi');
  assert.equal(await page.$eval('#ptype', (s) => s.value), 'regression');
  await shot('lab-02-ucitan-fajl.png');
});

test('choosing the pass mark as the target makes it a classification problem', async () => {
  await page.selectOption('#target', 'položio');
  assert.equal(await page.$eval('#ptype', (s) => s.value), 'classification');
  await page.selectOption('#ptype', 'classification');
  assert.deepEqual(await texts('#featureList .feature-item'), INPUTS);
  assert.deepEqual(await texts('#columnChips .colchip.target'), ['položio']);
  assert.equal(await page.textContent('#progressText'), '2 / 5');
  // The regression default gave way to the classification default.
  assert.deepEqual(await page.evaluate(() => S.selectedModels), ['logistic']);
  await shot('lab-03-cilj-i-tip.png');
});

test('"Izaberi sve" selects every classifier and leaves the boosting cards out', async () => {
  await page.click('#selectAllModels');
  assert.deepEqual(await texts('#models .modelpick.on b'), CLASSIFIERS);
  assert.deepEqual(await texts('#models .modelpick.unavailable b'), ['XGBoost', 'Gradient Boosting', 'AdaBoost']);
  assert.deepEqual(await page.$$eval('#models .modelpick.unavailable .model-check', (ns) => ns.map((n) => [n.checked, n.disabled])),
    [[false, true], [false, true], [false, true]]);
  assert.equal(await page.textContent('#modelCount'), 'Izabrano: 6 modela');
  assert.equal(await page.textContent('#train'), '▶ OBUČI 6 MODELA');
  assert.equal(await page.$eval('#train', (b) => b.disabled), false);
  assert.equal(await page.textContent('#trainCountHint'), 'Biće obučeno 6 izabranih modela i rezultati će biti upoređeni.');
  assert.deepEqual(await texts('#params .recommended-row b'), CLASSIFIERS);
  assert.equal(await page.textContent('#progressText'), '4 / 5');
  await shot('lab-04-izaberi-sve.png');
});

test('manual values: typing a tree depth marks only that card changed and keeps the focus', async () => {
  await page.click('#manualModeLabel');
  assert.equal(await page.$eval('input[name="paramMode"][value="manual"]', (r) => r.checked), true);
  assert.deepEqual(await page.$$eval('#params .param-card', (ns) => ns.map((n) => n.dataset.paramCard)),
    ['dt', 'rf', 'svc', 'nb', 'knn', 'logistic']);
  const depth = page.locator('#params input[data-model="dt"][data-p="depth"]');
  assert.equal(await depth.inputValue(), '4');
  await depth.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('2');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.p + '@' + document.activeElement.dataset.model), 'depth@dt');
  assert.deepEqual(await page.$$eval('#params .param-card', (ns) => ns.map((n) => [n.dataset.paramCard, n.classList.contains('changed')])),
    [['dt', true], ['rf', false], ['svc', false], ['nb', false], ['knn', false], ['logistic', false]]);
  assert.equal(await page.textContent('#params .param-card[data-param-card="dt"] .status'), 'PARAMETRI PROMENJENI');
  assert.equal(await page.textContent('#params .param-card[data-param-card="rf"] .status'), 'PODRAZUMEVANO');
  await shot('lab-05-rucne-vrednosti.png');
});

test('training every selected model fills the comparison in ranked order', async () => {
  await page.click('#train');
  await page.waitForFunction(() => S.trained && !document.getElementById('train').disabled, null, { timeout: 60000 });
  assert.equal(await shown('#results'), true);
  assert.equal(await shown('#emptyMetrics'), false);
  const rows = await table('#compareTable');
  assert.deepEqual(rows[0], ['Rang', 'Model', 'Obuka', 'Test / tačnost', 'Preciznost', 'Odziv', 'F1', 'Razlika', 'Vreme']);
  const body = rows.slice(1);
  assert.deepEqual(body.map((r) => r[0]), ['1', '2', '3', '4', '5', '6']);
  assert.deepEqual(body.map((r) => r[1].replace(/NAJBOLJI$/, '')).sort(), [...CLASSIFIERS].sort());
  assert.match(body[0][1], /NAJBOLJI$/);
  assert.equal(await page.$$eval('#compareTable tr.best-row', (ns) => ns.length), 1);
  const tests = body.map((r) => parseFloat(r[3]));
  assert.deepEqual(tests, [...tests].sort((a, b) => b - a), 'ranked by test accuracy');
  // The shown figures are the trained records' figures.
  const records = await page.evaluate(() => S.results.map((r) => ({ name: M[r.modelId].name, train: r.train, test: r.test })));
  assert.deepEqual(body.map((r) => [r[1].replace(/NAJBOLJI$/, ''), r[2], r[3], r[7]]),
    records.map((r) => [r.name, (r.train * 100).toFixed(1) + '%', (r.test * 100).toFixed(1) + '%', ((r.train - r.test) * 100).toFixed(1) + ' pp']));
  // Depth 2 lets the tree tie with the best linear models; at equal scores the
  // selection order (the tree first) decides.
  assert.equal(body[0][1], CLASSIFIERS[0] + 'NAJBOLJI');
  assert.match(await page.textContent('#bestSummary'), /^🏆 Najbolji model trenutno: DT — stablo odlučivanjaTačnost na test skupu: \d+\.\d%$/);
  assert.match(await page.textContent('#diagnosis'),
    /^(✓ Nijedan izabrani model nema veliki jaz .+|⚠ (1 model pokazuje|[2-6] modela pokazuju) moguću preprilagođenost: .+\.)$/);
  assert.equal(await page.textContent('#progressText'), '5 / 5');
  assert.equal(await page.textContent('#tip'), 'Stvarno obučeno: 6 modela · train: 64 redova · test: 16 redova.');
  assert.equal(await page.textContent('#train'), '▶ OBUČI 6 MODELA');
  await shot('lab-06-poredjenje.png');
});

test('the trained tree is drawn with the hand-set depth from the training rows', async () => {
  assert.equal(await shown('#trainedTreeCard'), true);
  const nodes = await page.$$eval('#trainedTreeSvg .dt-node', (gs) => gs.map((g) => ({
    leaf: g.classList.contains('leaf'),
    texts: [...g.querySelectorAll('text')].map((t) => t.textContent),
  })));
  const leaves = nodes.filter((n) => n.leaf);
  // Depth 2: at most three splits and four leaves (the recommended depth 4 grows seven leaves here).
  assert.ok(leaves.length >= 2 && leaves.length <= 4, `${leaves.length} leaves`);
  assert.equal(nodes.length, 2 * leaves.length - 1);
  for (const leaf of leaves) assert.match(leaf.texts[0], /^Klasa: (Da|Ne)$/);
  const root = nodes[0];
  assert.equal(root.leaf, false);
  assert.ok(INPUTS.some((c) => root.texts[0].startsWith(c)), root.texts[0]);
  assert.match(root.texts[2], /^n=64 · gini=0\.\d{3}$/);
  assert.equal(leaves.reduce((s, l) => s + Number(/n=(\d+)/.exec(l.texts[1])[1]), 0), 64);
  assert.match(await page.textContent('#trainedTreeInfo'), /\(64 redova\).*\(16 redova\)/);
  await page.locator('#trainedTreeCard').screenshot({ path: screenshotPath('lab-07-stablo.png') });
});

// Presses the predict button and reads the summary and the table.
async function predict() {
  await page.click('#predictNewBtn');
  assert.equal(await shown('#predictionResults'), true);
  assert.equal(await page.textContent('#predictionMessage'), 'Predikcija je izračunata pomoću stvarno obučenih modela.');
  const rows = await table('#predictionTable');
  assert.deepEqual(rows[0], ['Model', 'Predikcija klase', 'Test tačnost modela']);
  return { summary: await page.textContent('#predictionBestSummary'), rows: rows.slice(1) };
}

test('a new case is predicted by every trained model, with the values typed into the form', async () => {
  assert.equal(await shown('#predictionCard'), true);
  assert.deepEqual(await texts('#predictionForm .prediction-field label'), INPUTS);
  // The hours written with decimal commas were read as numbers.
  assert.deepEqual(await texts('#predictionForm .prediction-note'),
    ['U datasetu: 0.5 – 20', 'U datasetu: 41 – 100', 'Kategorijska promenljiva', 'U datasetu: 26 – 94']);
  await page.click('#fillPredictionExample');
  assert.equal(await page.textContent('#predictionMessage'), 'Popunjen je primer vrednostima iz dataseta. Možeš ih promeniti pre predikcije.');
  assert.ok((await page.$$eval('#predictionForm [data-predict-feature]', (fs) => fs.map((f) => f.value))).every((v) => v !== ''));
  const hours = page.locator('#predictionForm input[data-predict-feature="sati_učenja"]');
  await hours.fill('');
  await hours.type('19.5');
  const { summary, rows } = await predict();
  // The same models in the same order, with the comparison's test scores.
  const compared = (await table('#compareTable')).slice(1);
  assert.deepEqual(rows.map((r) => [r[0].replace(/NAJBOLJI NA TESTU$/, ''), r[2]]),
    compared.map((r) => [r[1].replace(/NAJBOLJI$/, ''), r[3]]));
  assert.match(rows[0][0], /NAJBOLJI NA TESTU$/);
  const labels = rows.map((r) => r[1]);
  for (const l of labels) assert.ok(l === 'Da' || l === 'Ne', l);
  const m = /^Predikcija najboljeg modela \(DT — stablo odlučivanja\): (Da|Ne)Većinsko slaganje svih modela: (Da|Ne) \((\d)\/6\)$/.exec(summary);
  assert.ok(m, summary);
  assert.equal(m[1], labels[0]);
  assert.equal(Number(m[3]), labels.filter((l) => l === m[2]).length);
  assert.ok(2 * Number(m[3]) >= 6, 'the consensus has at least half of the votes');
  await shot('lab-08-predikcija.png');

  // The drawn tree sends every case of at most 39 points to a "Ne" leaf.
  const points = page.locator('#predictionForm input[data-predict-feature="bodovi"]');
  await points.fill('');
  await points.type('30');
  const low = await predict();
  assert.match(low.summary, /^Predikcija najboljeg modela \(DT — stablo odlučivanja\): Ne/);
  assert.equal(low.rows[0][1], 'Ne');
});

test('the code tab shows the script of this experiment with the hand-set depth', async () => {
  await page.click('.tabs button[data-tab="code"]');
  assert.equal(await shown('#codeTab'), true);
  assert.equal(await shown('#explainTab'), false);
  const code = (await page.textContent('#code')).split('\n');
  assert.equal(code.length, 49);
  assert.equal(code[11], 'X = df[["sati_učenja","prisustvo_%","smer","bodovi"]]');
  assert.equal(code[12], 'y = df["položio"]');
  assert.deepEqual(code.slice(23, 31), [
    'models = {',
    '    "DT — stablo odlučivanja": DecisionTreeClassifier(max_depth=2, min_samples_split=2, random_state=42),',
    '    "RF — Random Forest": RandomForestClassifier(n_estimators=40, max_depth=8, random_state=42),',
    '    "SVC — linearni Support Vector Classification": SVC(C=1, kernel="rbf"),',
    '    "Naive Bayes": GaussianNB(),',
    '    "KNN — k najbližih suseda": KNeighborsClassifier(n_neighbors=5, weights="uniform"),',
    '    "Logistička regresija": LogisticRegression(C=1, max_iter=1000)',
    '}',
  ]);
  await page.locator('#codeTab').scrollIntoViewIfNeeded();
  await shot('lab-09-python-kod.png');
  assert.deepEqual(dialogs, []);
  assert.deepEqual(browser.errors, []);
});
