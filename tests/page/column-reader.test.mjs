// A loaded file is read in one pass into typed columns, and its rows are
// made from them only when read. Here the rows, the problem types and the
// prepared records of such a record are held against those of a record that
// carries the same rows as plain lists, split line by line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, seededRandom } from './harness.mjs';

const page = loadPage();
const { E } = page;
E(`var exact = (v) => JSON.stringify(v, (k, x) => (typeof x === 'number' && (Object.is(x, -0) || !Number.isFinite(x)) ? String(Object.is(x, -0) ? '-0' : x) : x));
  var prepared = (d, o) => {
    S.custom = d; S.data = 'custom'; renderData(); S.featureCols = [];
    $('target').value = o.target; $('ptype').value = o.type;
    $('missing').checked = o.missing; $('onehot').checked = o.onehot; $('scale').checked = o.scale;
    $('split').value = '80'; $('seed').value = '42';
    try { const { encodeNewValues, ...rest } = buildPreparedData(); return exact(rest); } catch (e) { return 'error: ' + e.message; }
  };
  var splitRows = (text) => {
    const lines = text.replace(/^\\ufeff/, '').split(/\\r\\n|\\r|\\n/).filter((l) => l.trim() !== '');
    const sep = detectDelimiter(lines[0]);
    const width = parseDelimitedLine(lines[0], sep).length;
    return lines.slice(1).map((l) => parseDelimitedLine(l, sep)).filter((f) => f.some((x) => x !== ''))
      .map((f) => Array.from({ length: width }, (_, j) => f[j] ?? ''));
  };`);

// Quotes inside fields, comma decimals, blank cells and white space or
// letters outside ASCII; Š and Ž share their low bytes with \` and }.
const FIXTURE = [
  'grad;iznos;ocena;klasa',
  '"Niš, ""jug""";"1,5";7;Da',
  'x"y;z"w;2,5;;Ne',
  '\u00a0Šabac\u2028; 3,25 ;\u00a08\u00a0;Da',
  '`abac;-0,5;"";Ne',
  '}ica;1.000,5;9;Da',
  'Žica;,5; ;Ne',
].join('\r\n');

test('quotes, comma decimals, blanks and letters outside ASCII read into their columns', () => {
  E(`var d = parseDatasetText(${JSON.stringify(FIXTURE)}, 'f.csv')`);
  assert.deepEqual(page.V('d.rows'), [
    ['Niš, "jug"', '1,5', '7', 'Da'], ['xy;zw', '2,5', '', 'Ne'], ['Šabac', '3,25', '8', 'Da'],
    ['`abac', '-0,5', '', 'Ne'], ['}ica', '1.000,5', '9', 'Da'], ['Žica', ',5', '', 'Ne'],
  ]);
  assert.equal(E('numericColumnCount(d)'), 2);
  const o = { target: 'klasa', type: 'classification', missing: true, onehot: true, scale: false };
  const record = JSON.parse(E(`prepared(d, ${JSON.stringify(o)})`));
  assert.deepEqual(record.inputSpecs, [
    { name: 'grad', numeric: false, categories: ['Niš, "jug"', '`abac', 'xy;zw', '}ica', 'Šabac', 'Žica'], example: 'Niš, "jug"' },
    { name: 'iznos', numeric: true, min: -0.5, max: 3.25, example: 1.5 },
    { name: 'ocena', numeric: true, min: 7, max: 9, example: 7 },
  ]);
  const categories = record.inputSpecs[0].categories.map((c) => `grad=${c}`);
  assert.deepEqual(record.featureNames.slice(-2), ['iznos', 'ocena']);
  assert.ok(record.featureNames.slice(0, -2).every((name) => categories.includes(name)), record.featureNames.join(' | '));
  // A numeric target: every cell but the one that is not a number is kept.
  const regression = JSON.parse(E(`prepared(d, ${JSON.stringify({ ...o, target: 'iznos', type: 'regression' })})`));
  assert.deepEqual([...regression.yTrain, ...regression.yTest].sort((a, b) => a - b), [-0.5, 0.5, 1.5, 2.5, 3.25]);
  assert.equal(E('prepared(d, { target: "iznos", type: "regression", missing: false, onehot: true, scale: false })'),
    'error: Nedostaje brojčana vrednost u koloni "ocena". Uključi popunjavanje nedostajućih vrednosti.');
});

// Random files with the same kinds of cells, in every separator and line end.
function randomFile(r) {
  const pick = (xs) => xs[Math.floor(r() * xs.length)];
  const sep = pick([',', ';', '\t']);
  const width = 2 + Math.floor(r() * 5);
  const kinds = Array.from({ length: width }, () => pick(['int', 'dec', 'comma', 'word', 'few']));
  const cell = (kind) => {
    if (r() < 0.08) return pick(['', ' ', '""', '\u00a0', '" "']);
    switch (kind) {
      case 'int': return String(Math.floor(r() * 2000) - 1000);
      case 'dec': return pick(['', '-', '+', ' ']) + (r() * 100).toFixed(Math.floor(r() * 4)) + pick(['', ' ', '\u3000']);
      case 'comma': return (r() < 0.5 ? '"' : '') + (r() * 10).toFixed(2).replace('.', ',') + (r() < 0.5 ? '"' : '');
      case 'word': return pick(['Šabac', '`abac', 'Žica', '}ica', '"Niš, ""jug"""', 'x"y' + sep + 'z"w', ' Čačak ', '1e3', '0x1A', '00', '-0']);
      default: return pick(['0', '1', '1.0', '01', '2', '-0', '+1']);
    }
  };
  const eol = pick(['\n', '\r\n', '\r']);
  const lines = [kinds.map((k, j) => `${k}_${j}`).join(sep)];
  const rows = 3 + Math.floor(r() * 120);
  for (let i = 0; i < rows; i++) {
    const fields = kinds.map(cell);
    if (r() < 0.05) fields.push(cell('word'));
    if (r() < 0.05) fields.pop();
    lines.push(r() < 0.03 ? sep.repeat(width) : fields.join(sep));
  }
  return lines.join(eol) + (r() < 0.5 ? eol : '');
}

test('random files give the rows, types and prepared records of their rows as plain lists', () => {
  const r = seededRandom(36);
  let compared = 0;
  for (let n = 0; n < 80; n++) {
    const text = randomFile(r);
    E(`var text = ${JSON.stringify(text)}; var d = parseDatasetText(text, 'f.csv'); var plain = { ...d, rows: d.rows.map((row) => row.slice()) };`);
    assert.equal(E('exact(d.rows)'), E('exact(splitRows(text))'), `file ${n}:\n${text}`);
    const cols = page.V('d.cols');
    const types = cols.map((_, j) => E(`inferProblemType(plain.rows.map((row) => row[${j}]))`));
    assert.equal(E('d.type'), types.at(-1), `file ${n}`);
    assert.equal(E('numericColumnCount(d)'), E('numericColumnCount(plain)'), `file ${n}`);
    for (let v = 0; v < 3; v++) {
      const j = Math.floor(r() * cols.length);
      const o = { target: cols[j], type: r() < 0.5 ? 'classification' : 'regression', missing: r() < 0.8, onehot: r() < 0.9, scale: r() < 0.5 };
      E(`S.custom = d; S.data = 'custom'; renderData(); $('target').value = ${JSON.stringify(cols[j])}; changeTarget();`);
      assert.equal(E('d.type'), types[j], `file ${n}, target ${cols[j]}`);
      const got = E(`prepared(d, ${JSON.stringify(o)})`);
      assert.equal(got, E(`prepared(plain, ${JSON.stringify(o)})`), `file ${n}, ${JSON.stringify(o)}:\n${text}`);
      if (!got.startsWith('error')) compared++;
    }
  }
  assert.ok(compared > 100, `only ${compared} records were prepared`);
});
