import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, until } from './harness.mjs';

const attrs = (node, names) => names.map((a) => node.getAttribute(a));
const texts = (root, sel) => [...root.querySelectorAll(sel)].map((n) => n.textContent);

// Makes a hand-made dataset record the current one and redraws the panel.
function useRecord(p, cols, target) {
  const rows = [cols.map((_, i) => String(i))];
  p.E(`S.custom = ${JSON.stringify({ name: 't', sub: '', type: 'classification', target, cols, rows, totalRows: 1 })};
    S.data = 'custom'; S.featureCols = []; renderData();`);
}

test('escapeSvg turns any value into text safe inside markup', () => {
  const { E } = loadPage();
  const cases = [
    ['undefined', ''], ['null', ''], ['3', '3'], ['0', '0'], ['false', 'false'],
    ['"a&b"', 'a&amp;b'], ['"&amp;"', '&amp;amp;'],
    [`'<b class="x">it\\'s</b>'`, '&lt;b class=&quot;x&quot;&gt;it&#39;s&lt;/b&gt;'],
  ];
  for (const [arg, want] of cases) assert.equal(E(`escapeSvg(${arg})`), want, arg);
});

test('the SVG builder keeps a value with quotes, markup and ampersands inside its attribute', () => {
  const p = loadPage();
  const values = ['a" onload="x', '<g>&amp;</g>', "it's & \"that\"", 3.5];
  for (const v of values) {
    const markup = p.E(`svgTag('text', { class: ${JSON.stringify(v)}, x: 1 }, escapeSvg('t'))`);
    const svg = p.document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    svg.innerHTML = markup;
    assert.equal(svg.children.length, 1, markup);
    const node = svg.firstElementChild;
    assert.deepEqual(node.getAttributeNames(), ['class', 'x'], markup);
    assert.deepEqual([node.getAttribute('class'), node.getAttribute('x'), node.textContent], [String(v), '1', 't'], markup);
  }
});

test('the explainer draws the fixed tree labelled with the dataset\'s columns', () => {
  const p = loadPage();
  const panel = p.$('classificationTreePanel');
  assert.equal(panel.style.display, 'block');
  assert.equal(panel.querySelector('h3').textContent, 'Primer kako izgleda klasifikaciono drvo');
  assert.equal(panel.querySelector('.muted').textContent,
    'Ovo je samo edukativni primer grananja. Kada izabereš DT i obučiš modele, stvarno dobijeno drvo biće prikazano u delu Rezultati.');
  assert.equal(panel.querySelector('.call.info').textContent,
    'Kako da čitaš drvo: počinješ od vrha, proveravaš uslov i pratiš odgovarajuću granu dok ne stigneš do lista sa konačnom klasom.');
  assert.equal(panel.querySelector('.call.info b').textContent, 'Kako da čitaš drvo:');

  const svg = panel.querySelector('.tree-wrap > svg');
  assert.equal(svg.namespaceURI, 'http://www.w3.org/2000/svg');
  assert.deepEqual(attrs(svg, ['viewBox', 'width']), ['0 0 720 330', '100%']);
  // Edges, then branch labels, then each box followed by its texts.
  assert.deepEqual([...svg.children].map((n) => n.tagName).join(' '),
    'line '.repeat(6) + 'text '.repeat(6) + 'rect text text '.repeat(3) + 'rect text '.repeat(4).trimEnd());
  assert.deepEqual([...svg.querySelectorAll('line')].map((l) => attrs(l, ['class', 'x1', 'y1', 'x2', 'y2']).join(' ')), [
    'tree-edge 360 65 220 145', 'tree-edge 360 65 500 145', 'tree-edge 220 190 130 265',
    'tree-edge 220 190 310 265', 'tree-edge 500 190 430 265', 'tree-edge 500 190 590 265']);
  assert.deepEqual([...svg.querySelectorAll('.tree-branch')].map((t) => [t.textContent, ...attrs(t, ['x', 'y', 'text-anchor'])].join(' ')), [
    'DA 270 102 ', 'NE 450 102 ', 'DA 160 228 ', 'NE 275 228 ', 'DA 455 228 ', 'NE 550 228 ']);
  assert.deepEqual([...svg.querySelectorAll('rect')].map((r) => attrs(r, ['class', 'x', 'y', 'width', 'height', 'rx']).join(' ')), [
    'tree-node root 275 25 170 55 10', 'tree-node 145 140 150 55 10', 'tree-node 425 140 150 55 10',
    'tree-node leaf-yes 65 260 130 45 10', 'tree-node leaf-no 245 260 130 45 10',
    'tree-node leaf-yes 365 260 130 45 10', 'tree-node leaf-no 525 260 130 45 10']);
  const boxTexts = [...svg.querySelectorAll('.tree-label, .tree-small')]
    .map((t) => [t.getAttribute('class'), t.textContent, ...attrs(t, ['x', 'y', 'text-anchor'])].join(' | '));
  assert.deepEqual(boxTexts, [
    'tree-label | godine | 360 | 49 | middle', 'tree-small | ispunjava uslov? | 360 | 65 | middle',
    'tree-label | plata | 220 | 164 | middle', 'tree-small | drugi uslov | 220 | 180 | middle',
    'tree-label | plata | 500 | 164 | middle', 'tree-small | drugi uslov | 500 | 180 | middle',
    'tree-label | napustio_firmu = klasa A | 130 | 286 | middle', 'tree-label | napustio_firmu = klasa B | 310 | 286 | middle',
    'tree-label | napustio_firmu = klasa A | 430 | 286 | middle', 'tree-label | napustio_firmu = klasa B | 590 | 286 | middle',
  ]);
});

test('the explainer falls back to placeholder names and draws markup characters literally', () => {
  const p = loadPage();
  const cases = [
    [['a', 'b', 'c', 'cilj'], 'cilj', ['a', 'b', 'b']],
    [['a', 'cilj'], 'cilj', ['a', 'ulazna_2', 'ulazna_2']],
    [['cilj'], 'cilj', ['ulazna_1', 'ulazna_2', 'ulazna_2']],
    // The target is left out wherever it stands.
    [['cilj', 'x', 'y'], 'cilj', ['x', 'y', 'y']],
    [['<b>x</b>', 'a & "b" \'c\'', '<i>t</i>'], '<i>t</i>', ['<b>x</b>', 'a & "b" \'c\'', 'a & "b" \'c\'']],
  ];
  for (const [cols, target, want] of cases) {
    useRecord(p, cols, target);
    const svg = p.$('classificationTreePanel').querySelector('svg');
    assert.deepEqual(texts(svg, '.tree-label').slice(0, 3), want, cols.join(','));
    assert.equal(svg.querySelectorAll('.tree-label')[3].textContent, target + ' = klasa A');
    assert.equal(svg.querySelectorAll('b, i').length, 0, 'no element made from a name');
  }
});

test('the explainer hides for regression and comes back for classification', () => {
  const p = loadPage();
  const panel = p.$('classificationTreePanel');
  p.change(p.$('ptype'), 'regression');
  assert.equal(panel.style.display, 'none');
  assert.equal(panel.childNodes.length, 0);
  p.change(p.$('ptype'), 'classification');
  assert.equal(panel.style.display, 'block');
  assert.equal(panel.querySelector('.tree-label').textContent, 'godine');
});

// Shows a hand-made decision-tree result as the last training's.
function drawTree(p, tree, { featureNames = ['x0', 'x1'], classes = ['A', 'B'], modelId = 'dt' } = {}) {
  p.E(`S.results = [{ modelId: 'logistic' }, ${JSON.stringify({ modelId, model: { tree }, featureNames, classes })}];
    S.mlData = { trainN: 12, testN: 3, type: 'classification', omittedRows: 0, totalRows: 15 }; S.trained = true; renderTrainedDecisionTree();`);
  return p.$('trainedTreeSvg');
}

const leaf = (prediction, samples, impurity = 0) => ({ leaf: true, prediction, samples, impurity });
const split = (featureIndex, threshold, left, right, samples, impurity) => ({ leaf: false, featureIndex, threshold, left, right, samples, impurity });
const xorTree = split(0, 0.5, split(1, 0.5, leaf(0, 1), leaf(1, 1), 2, 0.5), split(1, 0.5, leaf(1, 1), leaf(0, 1), 2, 0.5), 4, 0.5);

// Centre x (the titles are centred on it) and top y of every box, in drawing order.
const boxes = (svg) => [...svg.querySelectorAll('g')].map((g) => [g.querySelector('.dt-title').getAttribute('x'), g.querySelector('rect').getAttribute('y')]);

test('the trained drawing lays out a lone leaf and the four-leaf exclusive-or tree', () => {
  const p = loadPage();
  let svg = drawTree(p, leaf(1, 12, 0.25));
  assert.ok(!p.$('trainedTreeCard').classList.contains('hidden'));
  assert.equal(svg.getAttribute('viewBox'), '0 0 820 340');
  assert.equal(svg.querySelectorAll('path').length, 0);
  assert.deepEqual(boxes(svg), [['410', '28']]);
  const g = svg.querySelector('g');
  assert.equal(g.getAttribute('class'), 'dt-node leaf');
  assert.deepEqual(attrs(g.querySelector('rect'), ['x', 'width', 'height', 'rx']), ['332.5', '155', '58', '9']);
  assert.deepEqual([...g.querySelectorAll('text')].map((t) => [t.getAttribute('class'), t.textContent, ...attrs(t, ['y', 'text-anchor'])].join(' | ')),
    ['dt-title | Klasa: B | 50 | middle', 'dt-sub | n=12 · gini=0.250 | 68 | middle']);
  assert.equal(p.$('trainedTreeInfo').textContent,
    'Ovo je stvarno obučeno DT stablo. Nacrtano je iz trening dela dataseta (12 redova), a rezultat u tabeli je izračunat na odvojenom test delu (3 redova).');
  assert.equal(p.$('trainedTreeInfo').querySelector('b').textContent, 'Ovo je stvarno obučeno DT stablo.');

  svg = drawTree(p, xorTree);
  assert.equal(svg.getAttribute('viewBox'), '0 0 820 370');
  assert.deepEqual(boxes(svg), [
    ['410', '28'], ['196.66666666666666', '138'], ['90', '248'], ['303.3333333333333', '248'],
    ['623.3333333333334', '138'], ['516.6666666666666', '248'], ['730', '248']]);
  assert.deepEqual([...svg.querySelectorAll('g')].map((n) => n.getAttribute('class')), [
    'dt-node internal', 'dt-node internal', 'dt-node leaf', 'dt-node leaf', 'dt-node internal', 'dt-node leaf', 'dt-node leaf']);
  // Edges come first, each followed by its label, a child's subtree before its sibling.
  assert.deepEqual([...svg.children].slice(0, 12).map((n) => n.tagName), Array(6).fill(['path', 'text']).flat());
  const paths = [...svg.querySelectorAll('path')];
  assert.equal(paths[0].getAttribute('d'), 'M 410 86 C 410 112, 196.66666666666666 112, 196.66666666666666 138');
  assert.equal(paths[0].getAttribute('class'), 'dt-edge');
  assert.deepEqual(paths.map((e) => e.getAttribute('d').split(' ').slice(-2).join(' ')), [
    '196.66666666666666 138', '90 248', '303.3333333333333 248', '623.3333333333334 138', '516.6666666666666 248', '730 248']);
  const labels = [...svg.querySelectorAll('.dt-edge-label')];
  assert.deepEqual([labels[0].textContent, ...attrs(labels[0], ['x', 'y', 'text-anchor'])], ['≤ 0.500', '303.3333333333333', '108', 'middle']);
  assert.deepEqual(labels.map((l) => l.textContent), ['≤ 0.500', '≤ 0.500', '> 0.500', '> 0.500', '≤ 0.500', '> 0.500']);
  const root = svg.querySelector('g');
  assert.deepEqual([...root.querySelectorAll('text')].map((t) => [t.getAttribute('class'), t.textContent, t.getAttribute('y')].join(' | ')),
    ['dt-title | x0 | 47', 'dt-sub | ≤ 0.500 | 63', 'dt-sub | n=4 · gini=0.500 | 77']);
});

test('names and classes holding markup are drawn as those characters', () => {
  const p = loadPage();
  const name = '<i>x</i> & "y" \'z\'';
  const svg = drawTree(p, split(0, -0.00001, leaf(0, 1), leaf(1, 1), 2, 0.5), { featureNames: [name], classes: ['<b>A</b>', 'B&amp;'] });
  assert.deepEqual(texts(svg, '.dt-title'), [name, 'Klasa: <b>A</b>', 'Klasa: B&amp;']);
  assert.equal(svg.querySelectorAll('i, b').length, 0);
  // A threshold just below zero keeps its sign in fixed-point form.
  assert.deepEqual(texts(svg, '.dt-edge-label'), ['≤ -0.000', '> -0.000']);
});

test('without a classification tree to show the card is hidden and the drawing emptied', () => {
  const cases = [
    ['no decision tree among the results', (p) => drawTree(p, xorTree, { modelId: 'rf' })],
    ['a regression problem', (p) => { p.$('ptype').value = 'regression'; drawTree(p, xorTree); }],
    ['a record without a tree', (p) => drawTree(p, null)],
  ];
  for (const [what, show] of cases) {
    const p = loadPage();
    drawTree(p, xorTree);
    const info = p.$('trainedTreeInfo').textContent;
    show(p);
    assert.ok(p.$('trainedTreeCard').classList.contains('hidden'), what);
    assert.equal(p.$('trainedTreeSvg').childNodes.length, 0, what);
    assert.equal(p.$('trainedTreeInfo').textContent, info, what);
  }
});

async function trainSelection(p, models) {
  p.E(`S.selectedModels = ${JSON.stringify(models)}; S.model = S.selectedModels[0]; renderModels();`);
  p.click(p.$('train'));
  await until(() => p.E('S.trained'), 'the models trained');
}

test('the decision tree of "Odlazak zaposlenih" is drawn as trained', async () => {
  const p = loadPage();
  await trainSelection(p, ['logistic', 'dt']);
  assert.ok(!p.$('trainedTreeCard').classList.contains('hidden'));
  const svg = p.$('trainedTreeSvg');
  assert.equal(svg.getAttribute('viewBox'), '0 0 1700 590');
  const nodes = [...svg.querySelectorAll('g')];
  const read = (g) => texts(g, 'text');
  assert.equal(nodes[0].querySelector('.dt-title').getAttribute('x'), '826.25');
  assert.deepEqual(read(nodes[0]), ['prekovremeno=Da', '≤ 0.500', 'n=112 · gini=0.366']);
  // The root's two curves and the boxes they lead to.
  const children = nodes.filter((g) => g.querySelector('rect').getAttribute('y') === '138');
  assert.deepEqual(children.map(read), [['plata', '≤ 49374.500', 'n=67 · gini=0.086'], ['plata', '≤ 70459.500', 'n=45 · gini=0.498']]);
  const rootEdges = [...svg.querySelectorAll('path')].filter((e) => e.getAttribute('d').startsWith('M 826.25 86 '));
  assert.deepEqual(rootEdges.map((e) => e.nextElementSibling.textContent), ['≤ 0.500', '> 0.500']);
  assert.deepEqual(rootEdges.map((e) => e.getAttribute('d').split(' ').at(-2)), children.map((g) => g.querySelector('.dt-title').getAttribute('x')));

  const leaves = nodes.filter((g) => g.getAttribute('class') === 'dt-node leaf');
  assert.deepEqual(leaves.map((g) => g.querySelector('.dt-title').textContent),
    ['Da', 'Ne', 'Da', 'Ne', 'Ne', 'Da', 'Da', 'Da', 'Ne'].map((c) => 'Klasa: ' + c));
  assert.equal(leaves[2].querySelector('.dt-sub').textContent, 'n=2 · gini=0.500');
  assert.match(p.$('trainedTreeInfo').textContent, /\(112 redova\).*\(28 redova\)\.$/);

  // A change of problem type clears the training and the drawing with it.
  p.change(p.$('ptype'), 'regression');
  assert.ok(p.$('trainedTreeCard').classList.contains('hidden'));
});

test('a training without the decision tree, or for regression, leaves the card hidden and the drawing empty', async () => {
  for (const [dataset, models] of [['attr', ['logistic']], ['house', ['dt', 'linear']]]) {
    const p = loadPage();
    p.click(p.document.querySelector(`#datasets .pick[data-id="${dataset}"]`));
    await trainSelection(p, models);
    assert.ok(p.$('trainedTreeCard').classList.contains('hidden'), dataset);
    assert.equal(p.$('trainedTreeSvg').childNodes.length, 0, dataset);
  }
});

test('a long name is drawn whole, in short runs that keep each character with its marks', () => {
  const p = loadPage();
  const cases = [
    // An ordinary name stays one text.
    ['visina_cm', 0],
    ['x'.repeat(100), 0],
    ['m'.repeat(20000), 1000],
    // Markup characters, a letter with a combining mark and a character
    // outside the basic plane standing where a run would end.
    ['<b>&'.repeat(30) + 'a' + 'č'.normalize('NFD').repeat(50) + '😀'.repeat(40), 0],
    // Emoji with a skin tone, flags, a keycap and a family joined by ZWJ,
    // set off by two letters so that a cut every 20 units would split them.
    ['ab' + '👍🏽'.repeat(40), 0],
    ['ab' + '🇷🇸'.repeat(40), 0],
    ['ab' + '1️⃣'.repeat(40), 0],
    ['abc' + '👩‍👩‍👧'.repeat(20), 0],
  ];
  const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  const boundaries = (text) => new Set([...graphemes.segment(text)].map((g) => g.index).concat(text.length));
  for (const [name, runs] of cases) {
    useRecord(p, [name, 'cilj'], 'cilj');
    const root = p.$('classificationTreePanel').querySelector('svg .tree-label');
    assert.equal(root.textContent, name, name.slice(0, 20));
    const parts = [...root.childNodes];
    if (name.length <= 100) assert.deepEqual(parts.map((n) => n.nodeType), [3], 'one text');
    else {
      assert.ok(parts.every((n) => n.tagName === 'tspan' && n.attributes.length === 0 && n.textContent.length <= 30));
      if (runs) assert.equal(parts.length, runs);
      const cuts = boundaries(name);
      let end = 0;
      for (const n of parts) {
        end += n.textContent.length;
        assert.ok(cuts.has(end), `a run ends between two grapheme clusters: ${JSON.stringify(n.textContent)}`);
      }
    }
    assert.equal(root.querySelectorAll('b').length, 0);
  }
});
