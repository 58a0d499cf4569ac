import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './harness.mjs';

// Shows hand-made result records as the standing training.
function showResults(page, records, type = 'classification') {
  page.E(`$('ptype').value = ${JSON.stringify(type)};
    S.results = ${JSON.stringify(records)}; S.last = S.results[0]; S.trained = true; renderResults();`);
}

const cls = (modelId, train, test, extra = {}) => ({
  modelId, type: 'classification', train, test, accuracy: test, precision: test, recall: test, f1: test, runtimeMs: 12.6, ...extra,
});
const reg = (modelId, train, test, extra = {}) => ({
  modelId, type: 'regression', train, test, r2: test, mae: 1234.5678, rmse: 2000, runtimeMs: 3.2, ...extra,
});

const cells = (page, row) => [...page.document.querySelectorAll('#compareTable tr')[row].children].map((c) => c.textContent);

test('without a training the card shows only its empty state', () => {
  const page = loadPage();
  const { $ } = page;
  assert.equal($('emptyMetrics').className, 'call info');
  assert.equal($('emptyMetrics').textContent, 'Model još nije obučen.');
  assert.ok($('results').classList.contains('hidden'));
  assert.equal($('chart').getAttribute('viewBox'), '0 0 500 230');
  const texts = [...$('chart').children];
  assert.equal(texts.length, 1);
  assert.equal(texts[0].textContent, 'Obuči izabrane modele da vidiš poređenje.');
  assert.deepEqual(['x', 'y', 'text-anchor'].map((a) => texts[0].getAttribute(a)), ['250', '115', 'middle']);
});

test('the classification comparison formats every column', () => {
  const page = loadPage();
  showResults(page, [cls('dt', 0.9821428571428571, 0.9285714285714286, { precision: 0.9, recall: 0.8571, f1: 0.8796 }), cls('logistic', 0.5, 0.5004)]);
  assert.deepEqual(cells(page, 0), ['Rang', 'Model', 'Obuka', 'Test / tačnost', 'Preciznost', 'Odziv', 'F1', 'Razlika', 'Vreme']);
  assert.deepEqual(cells(page, 1), ['1', 'DT — stablo odlučivanjaNAJBOLJI', '98.2%', '92.9%', '90.0%', '85.7%', '88.0%', '5.4 pp', '13 ms']);
  assert.equal(cells(page, 2)[7], '-0.0 pp');
  assert.equal(page.$('bestSummary').textContent, '🏆 Najbolji model trenutno: DT — stablo odlučivanjaTačnost na test skupu: 92.9%');
  assert.deepEqual([...page.$('compareLegend').children].map((s) => s.textContent), [
    'Za klasifikaciju je rangiranje trenutno po test tačnosti.', 'Manja razlika Obuka–Test uglavnom znači bolju generalizaciju.']);
  assert.ok(page.$('regressionMetricHelp').classList.contains('hidden'));
  assert.ok(page.$('emptyMetrics').classList.contains('hidden'));
});

test('the regression comparison shows R², euros and negative scores', () => {
  const page = loadPage();
  showResults(page, [reg('linear', 0.99, 0.9915), reg('knn', -0.1, -0.25)], 'regression');
  assert.deepEqual(cells(page, 0), ['Rang', 'Model', 'Obuka', 'R² test', 'MAE', 'RMSE', 'Razlika', 'Vreme']);
  const mae = (1234.5678).toLocaleString();
  assert.deepEqual(cells(page, 1), ['1', 'Linearna regresijaNAJBOLJI', '0.990', '0.992', `€ ${mae}`, `€ ${(2000).toLocaleString()}`, '-0.2 pp', '3 ms']);
  assert.equal(cells(page, 2)[3], '-0.250');
  assert.match(page.$('bestSummary').textContent, /R² na test skupu: 0\.992$/);
  assert.ok(!page.$('regressionMetricHelp').classList.contains('hidden'));
  // The negative scores draw no visible bar but keep their labels.
  const bars = [...page.$('chart').querySelectorAll('rect')].slice(0, 4);
  assert.deepEqual(bars.map((b) => b.getAttribute('height')), [String(0.99 * 190), String(0.9915 * 190), '0', '0']);
  assert.ok([...page.$('chart').querySelectorAll('text')].some((t) => t.textContent === '-25.0% test'));
});

test('the diagnosis flags gaps above 10 pp, strictly', () => {
  const page = loadPage();
  const cases = [
    [[cls('dt', 1.0, 0.9)], 'call good', '✓ Nijedan izabrani model nema veliki jaz između rezultata na skupu za obuku i test skupu.'],
    [[cls('dt', 0.8, 0.7)], 'call warn', '⚠ 1 model pokazuje moguću preprilagođenost: DT — stablo odlučivanja.'],
    [[cls('knn', 1, 0.95), cls('dt', 0.95, 0.7), cls('rf', 1, 0.6)], 'call warn',
      '⚠ 2 modela pokazuju moguću preprilagođenost: DT — stablo odlučivanja, RF — Random Forest.'],
  ];
  for (const [records, className, text] of cases) {
    showResults(page, records);
    assert.equal(page.$('diagnosis').className, className);
    assert.equal(page.$('diagnosis').textContent, text);
  }
  showResults(page, [cls('dt', 1.0, 0.9), cls('rf', 0.8, 0.7)]);
  assert.deepEqual([1, 2].map((r) => cells(page, r)[7]), ['10.0 pp', '10.0 pp']);
});

test('the quiz follows the best model\'s gap and keeps every mark', () => {
  const page = loadPage();
  const { $ } = page;
  // A large gap only in a lower-ranked model asks the usual question.
  showResults(page, [cls('dt', 0.95, 0.9), cls('rf', 1, 0.5)]);
  assert.equal($('qtext').textContent, 'Šta rezultat na test skupu govori?');
  showResults(page, [cls('dt', 1, 0.85)]);
  assert.equal($('qtext').textContent, 'Skup za obuku score je mnogo veći od test score-a. Šta je najverovatnije?');
  const buttons = [...$('qopts').children];
  assert.deepEqual(buttons.map((b) => [b.textContent, b.dataset.c]), [
    ['Nedovoljna prilagođenost (underfitting)', '0'], ['Preprilagođenost (overfitting)', '1'], ['Broj ulaznih promenljivih', '0']]);
  page.click(buttons[0]);
  assert.equal($('qfeedback').textContent, 'Nije tačno — probaj ponovo.');
  page.click(buttons[1]);
  assert.equal($('qfeedback').textContent, 'Tačno.');
  assert.deepEqual(buttons.map((b) => b.className), ['no', 'ok', '']);
  showResults(page, [cls('dt', 1, 0.85)]);
  assert.equal($('qfeedback').textContent, '');
  assert.ok([...$('qopts').children].every((b) => b.className === ''));
});

test('the chart scales its groups to the number of models', () => {
  const page = loadPage();
  const { $ } = page;
  showResults(page, [cls('logistic', 1, 0.5)]);
  assert.equal($('chart').getAttribute('viewBox'), '0 0 560 280');
  const [trainBar, testBar] = $('chart').querySelectorAll('rect');
  assert.deepEqual(['x', 'y', 'width', 'height'].map((a) => trainBar.getAttribute(a)), ['270', '25', '28', '190']);
  assert.deepEqual(['x', 'y', 'height'].map((a) => testBar.getAttribute(a)), ['302', '120', '95']);
  const labels = [...$('chart').querySelectorAll('text')].map((t) => t.textContent);
  assert.deepEqual(labels.slice(0, 5), ['0%', '25%', '50%', '75%', '100%']);
  assert.ok(labels.includes('Logistička regresi') && labels.includes('50.0% test'));
  assert.deepEqual(labels.slice(-2), ['Obuka', 'Test']);
  const lines = [...$('chart').querySelectorAll('line')].map((l) => l.getAttribute('y1'));
  assert.deepEqual(lines, ['215', '167.5', '120', '72.5', '25']);

  showResults(page, ['dt', 'rf', 'svc', 'nb', 'knn', 'logistic'].map((id) => cls(id, 1, 0.5)));
  assert.equal($('chart').getAttribute('viewBox'), '0 0 750 280');
  const firstGroup = [...$('chart').querySelectorAll('rect')].slice(0, 2).map((r) => Number(r.getAttribute('x')));
  // Group width (750 − 84) / 6 = 111, centred at 62 + 55.5.
  assert.deepEqual(firstGroup, [117.5 - 28 - 2, 117.5 + 2]);
  assert.deepEqual([...$('chart').querySelectorAll('text')].map((t) => t.textContent).filter((t) => /^[A-Z]/.test(t) && t.length < 19).slice(0, 6),
    ['DT', 'RF', 'SVC', 'Naive Bayes', 'KNN', 'Logistička regresi']);
});
