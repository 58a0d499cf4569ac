// The import and the preparation give, for any file and any options, the
// very records that the earlier, plainer code gave (kept in bench/reference/
// for the benchmark too): every field, every number to the bit, -0 included,
// and the same message when one fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadPage, seededRandom } from './harness.mjs';

const page = loadPage();
const { E } = page;
const reference = ['import', 'preparation']
  .map((f) => readFileSync(new URL(`../../bench/reference/${f}.js`, import.meta.url), 'utf8')).join('\n');
E(`var ref = new Function(${JSON.stringify(reference)} + '\\nreturn { parseNum, median, parseDatasetText, buildPreparedData };')();
  // JSON that tells -0, NaN and the infinities apart.
  var exact = (v) => JSON.stringify(v, (k, x) => (typeof x === 'number' && (Object.is(x, -0) || !Number.isFinite(x)) ? String(Object.is(x, -0) ? '-0' : x) : x));
  var outcome = (fn) => { try { return exact(fn()); } catch (e) { return 'error: ' + e.message; } };`);

const NUMBER_TEXTS = ['0', '-0', '+5', '.5', '5.', '-.5', '3,75', ',5', '1.000,5', '1,2,3', '007', '-0.0', '12345678901234',
  '123456789012345', '1234567890123456', '0.1', '0.30000000000000004', '99999999999999.9', '1e3', '2E-2', '0x1A', '0b11',
  'Infinity', '-Infinity', 'NaN', '1 000', '+-1', '-', '.', ',', '', ' 4 ', '\u00a07', '1.5e', '٣'];

test('numbers read from text and medians are the same as before', () => {
  const r = seededRandom(77);
  const digits = (k) => Array.from({ length: k }, () => Math.floor(r() * 10)).join('');
  const texts = [...NUMBER_TEXTS];
  for (let n = 0; n < 3000; n++) {
    const sign = ['', '-', '+'][Math.floor(r() * 3)];
    const point = ['.', ','][Math.floor(r() * 2)];
    const a = digits(Math.floor(r() * 10)), b = digits(Math.floor(r() * 9));
    texts.push(sign + a + (r() < 0.7 ? point + b : ''));
  }
  const differ = E(`(() => { const texts = ${JSON.stringify(texts)};
    return texts.filter((t) => !Object.is(parseNum(t), ref.parseNum(t))); })()`);
  assert.deepEqual([...differ], []);
  const lists = [[0, -0], [-0, 0], [-0, 1, 0], [0, 1, -0], [3, -0, 0, -0, 5], [-0], [NaN, -0, Infinity, 0, 0], [2, 1], [1, 1, -0, 0, -0, 0]];
  for (let n = 0; n < 200; n++) lists.push(Array.from({ length: Math.floor(r() * 9) }, () => [0, -0, 1, -1, 2.5, NaN][Math.floor(r() * 6)]));
  const literal = (l) => `[${l.map((v) => (Object.is(v, -0) ? '-0' : String(v))).join(',')}]`;
  const medians = E(`[${lists.map(literal).join(',')}].filter((l) => !Object.is(median(l), ref.median(l))).length`);
  assert.equal(medians, 0);
});

// A random delimited file: a header, then rows of numbers written many ways,
// words, blanks, quoted fields with separators and quotes, blank lines and
// every line ending.
function randomFile(r, rows) {
  const pick = (xs) => xs[Math.floor(r() * xs.length)];
  const sep = pick([',', ';', '\t']);
  const width = 2 + Math.floor(r() * 6);
  const kinds = Array.from({ length: width }, () => pick(['int', 'dec', 'comma', 'word', 'mixed', 'label']));
  const cell = (kind) => {
    if (r() < 0.04) return pick(['', ' ', '""']);
    switch (kind) {
      case 'int': return String(Math.floor(r() * 200) - 50);
      case 'dec': return (r() * 100 - 20).toFixed(Math.floor(r() * 4));
      case 'comma': return `"${(r() * 10).toFixed(2).replace('.', ',')}"`;
      case 'word': return pick(['Beograd', 'Novi Sad', '"Niš, jug"', 'He said ""Da""', ' a ', 'x"y' + sep + 'z"w']);
      case 'mixed': return r() < 0.85 ? String(Math.floor(r() * 9)) : pick(NUMBER_TEXTS);
      default: return pick(['Da', 'Ne', 'Možda', '1', '1.0', '01']);
    }
  };
  const eol = () => pick(['\n', '\r\n', '\r']);
  let text = (r() < 0.3 ? '\ufeff' : '') + (r() < 0.2 ? eol() : '');
  text += kinds.map((k, j) => (r() < 0.1 ? '' : `${k}_${j}`)).join(sep) + eol();
  for (let i = 0; i < rows; i++) {
    if (r() < 0.02) text += pick(['', '   ', sep + sep]) + eol();
    const fields = kinds.map(cell);
    if (r() < 0.03) fields.pop();
    if (r() < 0.03) fields.push('9');
    text += fields.join(sep) + eol();
  }
  return text;
}

test('random files parse and prepare into the same records as before', () => {
  const r = seededRandom(2026);
  const pick = (xs) => xs[Math.floor(r() * xs.length)];
  let prepared = 0;
  for (let n = 0; n < 60; n++) {
    const text = randomFile(r, Math.floor(r() * (n < 50 ? 60 : 1500)));
    E(`var text = ${JSON.stringify(text)}`);
    const parsed = E(`outcome(() => parseDatasetText(text, 'f.csv'))`);
    assert.equal(parsed, E(`outcome(() => ref.parseDatasetText(text, 'f.csv'))`), `file ${n}`);
    if (parsed.startsWith('error')) continue;
    E(`S.custom = parseDatasetText(text, 'f.csv'); S.data = 'custom'; renderData();`);
    const cols = [...E('S.custom.cols')];
    for (let v = 0; v < 4; v++) {
      const o = {
        featureCols: r() < 0.3 ? cols.slice(1) : [], target: pick(cols), type: pick(['classification', 'regression']),
        missing: r() < 0.75, onehot: r() < 0.85, scale: r() < 0.4, split: pick(['80', '50', '95', '63.5', '']), seed: pick(['42', '7', '-5', '3.7']),
      };
      E(`S.featureCols = ${JSON.stringify(o.featureCols)}; $('target').value = ${JSON.stringify(o.target)}; $('ptype').value = '${o.type}';
        $('missing').checked = ${o.missing}; $('onehot').checked = ${o.onehot}; $('scale').checked = ${o.scale};
        $('split').value = '${o.split}'; $('seed').value = '${o.seed}';`);
      const sample = JSON.stringify(Object.fromEntries(cols.map((c) => [c, pick(['', '4,5', 'Da', 'x', '12', ' -0 '])])));
      const run = (fn) => E(`outcome(() => { const d = ${fn}(); const { encodeNewValues, ...rest } = d;
        let x; try { x = encodeNewValues(${sample}); } catch (e) { x = e.message; }
        return [rest, x]; })`);
      const now = run('buildPreparedData');
      assert.equal(now, run('ref.buildPreparedData'), `file ${n}, variant ${v}`);
      if (!now.startsWith('error')) prepared++;
    }
  }
  assert.ok(prepared > 60, `only ${prepared} records were prepared`);
});
