// Results view: best model, comparison table, legend, overfitting
// diagnosis, the quick quiz and the comparison chart.

// Training-test gaps above this (strictly, in double precision) count as
// possible overfitting.
const LARGE_GAP = 0.1;

const pct1 = (x) => (x * 100).toFixed(1) + '%';
const pp1 = (x) => (x * 100).toFixed(1) + ' pp';
const money = (x) => '€ ' + x.toLocaleString();

const RESULT_COLUMNS = {
  classification: [
    ['Obuka', (r) => pct1(r.train)],
    ['Test / tačnost', (r) => bold(pct1(r.accuracy))],
    ['Preciznost', (r) => pct1(r.precision)],
    ['Odziv', (r) => pct1(r.recall)],
    ['F1', (r) => pct1(r.f1)],
  ],
  regression: [
    ['Obuka', (r) => r.train.toFixed(3)],
    ['R² test', (r) => bold(r.r2.toFixed(3))],
    ['MAE', (r) => money(r.mae)],
    ['RMSE', (r) => money(r.rmse)],
  ],
};

const LEGENDS = {
  classification: ['Za klasifikaciju je rangiranje trenutno po test tačnosti.', 'Manja razlika Obuka–Test uglavnom znači bolju generalizaciju.'],
  regression: ['Za regresiju je rangiranje trenutno po R² na test skupu.', 'Za MAE i RMSE je niža vrednost bolja.'],
};

function renderResults() {
  const empty = $('emptyMetrics');
  empty.className = 'call info';
  // Only a failed run's message in this box is live (an alert).
  empty.removeAttribute('role');
  empty.removeAttribute('aria-live');
  empty.textContent = 'Model još nije obučen.';
  if (!S.trained || !S.results.length) {
    $('results').classList.add('hidden');
    $('trainedTreeCard').classList.add('hidden');
    hidePrediction();
    chart();
    return;
  }
  empty.classList.add('hidden');
  $('results').classList.remove('hidden');
  const type = $('ptype').value === 'regression' ? 'regression' : 'classification';
  const sorted = rankResults(S.results);
  const best = sorted[0];

  fill($('bestSummary'), [el('div', 'call good', ['🏆 ', bold('Najbolji model trenutno: ' + M[best.modelId].name), el('br'),
    bestScoreText(best, type)])]);

  renderCompareTable(sorted, RESULT_COLUMNS[type]);
  fill($('compareLegend'), LEGENDS[type].map((t) => el('span', undefined, [t])));
  $('regressionMetricHelp').classList.toggle('hidden', type !== 'regression');
  renderDiagnosis(sorted);

  quiz(best.train - best.test);
  renderTrainedDecisionTree();
  chart();
}

function bestScoreText(best, type) {
  return type === 'classification'
    ? 'Tačnost na test skupu: ' + pct1(best.accuracy)
    : 'R² na test skupu: ' + best.r2.toFixed(3);
}

function renderCompareTable(sorted, columns) {
  const head = el('tr', undefined, ['Rang', 'Model', ...columns.map((c) => c[0]), 'Razlika', 'Vreme'].map((h) => el('th', undefined, [h])));
  const rows = sorted.map((r, i) => {
    const name = [bold(M[r.modelId].name)];
    if (i === 0) name.push(el('span', 'winner', ['NAJBOLJI']));
    const cells = [
      [el('span', 'rankbadge', [String(i + 1)])],
      name,
      ...columns.map((c) => [c[1](r)]),
      [pp1(r.train - r.test)],
      [r.runtimeMs.toFixed(0) + ' ms'],
    ];
    return el('tr', i === 0 ? 'best-row' : '', cells.map((parts) => el('td', undefined, parts)));
  });
  fill($('compareTable'), [head, ...rows]);
}

function renderDiagnosis(sorted) {
  const box = $('diagnosis');
  const flagged = sorted.filter((r) => r.train - r.test > LARGE_GAP);
  if (!flagged.length) {
    box.className = 'call good';
    box.textContent = '✓ Nijedan izabrani model nema veliki jaz između rezultata na skupu za obuku i test skupu.';
    return;
  }
  const k = flagged.length;
  box.className = 'call warn';
  fill(box, [
    '⚠ ', bold(k + ' model'), (k === 1 ? ' pokazuje' : 'a pokazuju') + ' moguću preprilagođenost:',
    ' ' + flagged.map((r) => M[r.modelId].name).join(', ') + '.',
  ]);
}

const QUIZZES = {
  large: {
    text: 'Skup za obuku score je mnogo veći od test score-a. Šta je najverovatnije?',
    options: [['Nedovoljna prilagođenost (underfitting)', '0'], ['Preprilagođenost (overfitting)', '1'], ['Broj ulaznih promenljivih', '0']],
  },
  usual: {
    text: 'Šta rezultat na test skupu govori?',
    options: [['Koliko dobro model generalizuje na podatke koje nije video', '1'], ['Brzina obučavanja', '0'], ['Broj redova u skupu podataka', '0']],
  },
};

function quiz(gap) {
  const q = gap > LARGE_GAP ? QUIZZES.large : QUIZZES.usual;
  $('qtext').textContent = q.text;
  const feedback = $('qfeedback');
  feedback.textContent = '';
  fill($('qopts'), q.options.map(([text, c]) => {
    const b = el('button', undefined, [text]);
    b.dataset.c = c;
    b.addEventListener('click', () => {
      const right = b.dataset.c === '1';
      b.classList.add(right ? 'ok' : 'no');
      setStatus(feedback, right ? 'Tačno.' : 'Nije tačno — probaj ponovo.');
    });
    return b;
  }));
}

const CHART_TRAIN = '#4f63e6';
const CHART_TEST = '#0f8b63';

function chart() {
  const svg = $('chart');
  if (!S.trained || !S.results.length) {
    svg.setAttribute('viewBox', '0 0 500 230');
    svg.replaceChildren(svgEl('text', { x: 250, y: 115, 'text-anchor': 'middle', fill: '#8a94a5', 'font-size': 12 },
      'Obuči izabrane modele da vidiš poređenje.'));
    $('chartText').textContent = 'Grafikon je prazan dok se izabrani modeli ne obuče.';
    return;
  }
  const items = S.results;
  const n = items.length;
  const W = Math.max(560, 120 + 105 * n);
  const H = 280;
  const group = (W - 84) / n;
  const bar = Math.min(28, 0.28 * group);
  const parts = [];
  for (const v of [0, 0.25, 0.5, 0.75, 1]) {
    const y = 25 + 190 * (1 - v);
    parts.push(svgEl('line', { x1: 62, y1: y, x2: W - 22, y2: y, stroke: '#edf0f5' }));
    parts.push(svgEl('text', { x: 54, y: y + 4, 'text-anchor': 'end', fill: '#788397', 'font-size': 10 }, v * 100 + '%'));
  }
  items.forEach((r, i) => {
    const cx = 62 + group * i + group / 2;
    const bars = [[r.train, cx - bar - 2, CHART_TRAIN], [r.test, cx + 2, CHART_TEST]];
    for (const [value, x, color] of bars) {
      // A score of 0 or below leaves no visible bar.
      const h = Math.max(0, value * 190);
      parts.push(svgEl('rect', { x, y: 215 - h, width: bar, height: h, rx: 5, fill: color }));
    }
    const label = M[r.modelId].name.split(' — ')[0].slice(0, 18);
    parts.push(svgEl('text', { x: cx, y: H - 36, 'text-anchor': 'middle', fill: '#4c5668', 'font-size': 9 }, label));
    parts.push(svgEl('text', { x: cx, y: H - 22, 'text-anchor': 'middle', fill: '#788397', 'font-size': 9 }, (r.test * 100).toFixed(1) + '% test'));
  });
  const legend = [[62, CHART_TRAIN, 'Obuka'], [137, CHART_TEST, 'Test']];
  for (const [x, color, text] of legend) {
    parts.push(svgEl('rect', { x, y: H - 10, width: 10, height: 10, rx: 2, fill: color }));
    parts.push(svgEl('text', { x: x + 15, y: H - 1, fill: '#657083', 'font-size': 10 }, text));
  }
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  svg.replaceChildren(...parts);
  $('chartText').textContent = chartDescription(items);
}

// What the bars show, in words, for those who cannot see them.
function chartDescription(items) {
  const bars = items.map((r) => M[r.modelId].name + ': obuka ' + pct1(r.train) + ', test ' + pct1(r.test));
  return 'Stubići rezultata na skupu za obuku i na test skupu, po modelu. ' + bars.join('; ') +
    '. Tačne vrednosti i ostale metrike su u tabeli „Poređenje modela“ u delu Rezultati.';
}
