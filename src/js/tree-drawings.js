// Tree drawings: the classification-tree explainer in the problem card and
// the decision tree grown by the last training. Both are SVG markup built as
// text; every text taken from data goes through escapeSvg first.

const SVG_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Any value as text that is safe inside markup, attribute values included.
function escapeSvg(v) {
  return (v === undefined || v === null ? '' : String(v)).replace(/[&<>"']/g, (c) => SVG_ESCAPES[c]);
}

// One element as markup: attribute values are escaped like texts (numbers
// in the default number-to-text form); `inner` is markup already.
function svgTag(tag, attrs, inner) {
  const list = Object.entries(attrs).map(([k, v]) => ' ' + k + '="' + escapeSvg(v) + '"').join('');
  return inner === undefined ? '<' + tag + list + '/>' : '<' + tag + list + '>' + inner + '</' + tag + '>';
}

// The engine lays out one run of SVG text in a time that grows with the square
// of its length, so a long text (a column name of a whole line) is written as
// short runs. The runs carry no position of their own and draw as the one line
// the text would be; a run ends only between two grapheme clusters, so a
// letter keeps its marks, an emoji its modifier and a flag both its halves.
// Texts of ordinary length stay one run.
const SVG_ONE_RUN = 100;
const SVG_RUN = 20;
const GRAPHEMES = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// Each run ends where the cluster holding its 20th unit ends, found without
// walking the whole text.
function svgTextRuns(v) {
  const text = v === undefined || v === null ? '' : String(v);
  if (text.length <= SVG_ONE_RUN) return escapeSvg(text);
  const clusters = GRAPHEMES.segment(text);
  let out = '';
  for (let at = 0; at < text.length;) {
    let end = Math.min(at + SVG_RUN, text.length);
    if (end < text.length) {
      const { index, segment } = clusters.containing(end - 1);
      end = index + segment.length;
    }
    out += '<tspan>' + escapeSvg(text.slice(at, end)) + '</tspan>';
    at = end;
  }
  return out;
}

const centredText = (cls, x, y, text) => svgTag('text', { class: cls, x, y, 'text-anchor': 'middle' }, svgTextRuns(text));

// The explainer: a fixed two-level tree, its edges, branch labels and boxes.
const EXPLAINER_EDGES = [
  [360, 65, 220, 145], [360, 65, 500, 145],
  [220, 190, 130, 265], [220, 190, 310, 265],
  [500, 190, 430, 265], [500, 190, 590, 265],
];
const EXPLAINER_BRANCHES = [
  ['DA', 270, 102], ['NE', 450, 102], ['DA', 160, 228], ['NE', 275, 228], ['DA', 455, 228], ['NE', 550, 228],
];

function explainerBoxes(f1, f2, target) {
  const question = (x, cx) => ({ cls: 'tree-node', x, y: 140, w: 150, h: 55, label: [f2, cx, 164], small: ['drugi uslov', cx, 180] });
  const leaf = (cls, x, cx, klass) => ({ cls, x, y: 260, w: 130, h: 45, label: [target + ' = klasa ' + klass, cx, 286] });
  return [
    { cls: 'tree-node root', x: 275, y: 25, w: 170, h: 55, label: [f1, 360, 49], small: ['ispunjava uslov?', 360, 65] },
    question(145, 220),
    question(425, 500),
    leaf('tree-node leaf-yes', 65, 130, 'A'),
    leaf('tree-node leaf-no', 245, 310, 'B'),
    leaf('tree-node leaf-yes', 365, 430, 'A'),
    leaf('tree-node leaf-no', 525, 590, 'B'),
  ];
}

function explainerSvg(f1, f2, target) {
  const edges = EXPLAINER_EDGES.map(([x1, y1, x2, y2]) => svgTag('line', { class: 'tree-edge', x1, y1, x2, y2 }));
  const branches = EXPLAINER_BRANCHES.map(([text, x, y]) => svgTag('text', { class: 'tree-branch', x, y }, text));
  const boxes = explainerBoxes(f1, f2, target).map((b) => {
    let out = svgTag('rect', { class: b.cls, x: b.x, y: b.y, width: b.w, height: b.h, rx: 10 });
    out += centredText('tree-label', b.label[1], b.label[2], b.label[0]);
    if (b.small) out += centredText('tree-small', b.small[1], b.small[2], b.small[0]);
    return out;
  });
  return svgTag('svg', {
    viewBox: '0 0 720 330', width: '100%', class: 'tree-explainer',
    role: 'img', 'aria-label': 'Primer klasifikacionog drveta', 'aria-describedby': 'classificationTreeText',
  }, edges.join('') + branches.join('') + boxes.join(''));
}

// The explainer in words: what its root and its two questions test, and
// what the leaves give.
function explainerDescription(f1, f2, target) {
  return 'Nacrtana su 3 nivoa. Koren proverava uslov za ' + f1 + '; obe grane zatim proveravaju drugi uslov za ' + f2 +
    '. Četiri lista daju ' + target + ' = klasa A ili ' + target + ' = klasa B.';
}

function renderClassificationTree() {
  const panel = $('classificationTreePanel');
  if (!panel) return;
  if ($('ptype').value !== 'classification') {
    panel.style.display = 'none';
    panel.replaceChildren();
    return;
  }
  panel.style.display = 'block';
  const d = dset();
  const target = currentTarget();
  const others = d.cols.filter((c) => c !== target);
  const f1 = others.length > 0 ? others[0] : 'ulazna_1';
  const f2 = others.length > 1 ? others[1] : 'ulazna_2';
  panel.innerHTML =
    '<h3>Primer kako izgleda klasifikaciono drvo</h3>' +
    '<div class="muted">Ovo je samo edukativni primer grananja. Kada izabereš DT i obučiš modele, stvarno dobijeno drvo biće prikazano u delu Rezultati.</div>' +
    '<div class="tree-wrap" tabindex="0" role="region" aria-label="Okvir primera drveta">' + explainerSvg(f1, f2, target) + '</div>' +
    '<p id="classificationTreeText" hidden>' + escapeSvg(explainerDescription(f1, f2, target)) + '</p>' +
    '<div class="call info"><b>Kako da čitaš drvo:</b> počinješ od vrha, proveravaš uslov i pratiš odgovarajuću granu dok ne stigneš do lista sa konačnom klasom.</div>';
}

// The trained tree. Leaves are numbered left to right; an internal node
// takes the mean of its two children's numbers, which centres it between
// them rather than over the middle of its leaves.
const DT_BOX_W = 155;
const DT_BOX_H = 58;
const DT_LEVEL_H = 110;
const DT_MARGIN = 90;

function layoutTree(root) {
  const nodes = [];
  let leafN = 0;
  let dep = 0;
  const visit = (node, level) => {
    const item = { node, level, k: 0, left: null, right: null };
    nodes.push(item);
    dep = Math.max(dep, level + 1);
    if (node.leaf) {
      item.k = leafN++;
    } else {
      item.left = visit(node.left, level + 1);
      item.right = visit(node.right, level + 1);
      item.k = (item.left.k + item.right.k) / 2;
    }
    return item;
  };
  const top = visit(root, 0);
  return { top, nodes, leafN, dep };
}

function treeSize(leafN, dep) {
  return {
    W: Math.max(820, 180 + Math.max(1, leafN - 1) * 190),
    H: Math.max(340, 70 + (dep - 1) * DT_LEVEL_H + 80),
  };
}

const nodeStats = (node) => 'n=' + node.samples + ' · gini=' + node.impurity.toFixed(3);

function trainedTreeMarkup(record, layout, W) {
  const { leafN } = layout;
  const cx = (item) => (leafN <= 1 ? W / 2 : DT_MARGIN + (item.k / (leafN - 1)) * (W - 2 * DT_MARGIN));
  const top = (item) => 28 + item.level * DT_LEVEL_H;

  let edges = '';
  const drawEdges = (item) => {
    if (item.node.leaf) return;
    const t = item.node.threshold.toFixed(3);
    for (const [child, label] of [[item.left, '≤ ' + t], [item.right, '> ' + t]]) {
      const ax = cx(item), ay = top(item), bx = cx(child), by = top(child);
      const mid = (ay + DT_BOX_H + by) / 2;
      edges += svgTag('path', { class: 'dt-edge', d: `M ${ax} ${ay + DT_BOX_H} C ${ax} ${mid}, ${bx} ${mid}, ${bx} ${by}` });
      edges += centredText('dt-edge-label', (ax + bx) / 2, mid - 4, label);
      drawEdges(child);
    }
  };
  drawEdges(layout.top);

  // layout.nodes is already in drawing order: a node, its left subtree, its right subtree.
  const nodes = layout.nodes.map((item) => {
    const { node } = item;
    const x = cx(item), y = top(item);
    let out = svgTag('rect', { x: x - DT_BOX_W / 2, y, width: DT_BOX_W, height: DT_BOX_H, rx: 9 });
    if (node.leaf) {
      out += centredText('dt-title', x, y + 22, 'Klasa: ' + record.classes[node.prediction]);
      out += centredText('dt-sub', x, y + 40, nodeStats(node));
    } else {
      out += centredText('dt-title', x, y + 19, record.featureNames[node.featureIndex]);
      out += centredText('dt-sub', x, y + 35, '≤ ' + node.threshold.toFixed(3));
      out += centredText('dt-sub', x, y + 49, nodeStats(node));
    }
    return svgTag('g', { class: node.leaf ? 'dt-node leaf' : 'dt-node internal' }, out);
  });
  return edges + nodes.join('');
}

// A count with its noun as Serbian declines it: 1 list, 3 lista, 9 listova.
function counted(n, one, few, many) {
  const last = n % 10, tens = n % 100;
  const word = last === 1 && tens !== 11 ? one : last >= 2 && last <= 4 && (tens < 12 || tens > 14) ? few : many;
  return n + ' ' + word;
}

// The trained tree in words: its root's test and how much of it is drawn.
function trainedTreeDescription(record, { top, leafN, dep }) {
  const root = top.node;
  const size = 'Nacrtano je ' + counted(dep, 'nivo', 'nivoa', 'nivoa') + ' i ' + counted(leafN, 'list', 'lista', 'listova') + '. ';
  if (root.leaf) return size + 'Stablo je jedan list: Klasa: ' + record.classes[root.prediction] + ' (' + nodeStats(root) + ').';
  const t = root.threshold.toFixed(3);
  return size + 'Koren proverava ' + record.featureNames[root.featureIndex] + ' ≤ ' + t + ' (' + nodeStats(root) +
    '): redovi sa „≤ ' + t + '“ idu levo, ostali desno.';
}

function renderTrainedDecisionTree() {
  const card = $('trainedTreeCard');
  const svg = $('trainedTreeSvg');
  if (!card || !svg) return;
  const ptype = $('ptype');
  const record = S.results.find((r) => r.modelId === 'dt');
  if (!ptype || ptype.value !== 'classification' || !record || !record.model || !record.model.tree) {
    card.classList.add('hidden');
    svg.replaceChildren();
    $('trainedTreeText').textContent = '';
    return;
  }
  card.classList.remove('hidden');
  const layout = layoutTree(record.model.tree);
  const { W, H } = treeSize(layout.leafN, layout.dep);
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  svg.innerHTML = trainedTreeMarkup(record, layout, W);
  $('trainedTreeText').textContent = trainedTreeDescription(record, layout);
  const omitted = omittedRowsParts(S.mlData).join('');
  fill($('trainedTreeInfo'), [
    bold('Ovo je stvarno obučeno DT stablo.'),
    ' Nacrtano je iz trening dela dataseta (' + S.mlData.trainN + ' redova), a rezultat u tabeli je izračunat na odvojenom test delu (' + S.mlData.testN + ' redova).' +
      (omitted ? ' ' + omitted : ''),
  ]);
}
