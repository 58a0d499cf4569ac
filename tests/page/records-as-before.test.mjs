// The import and the preparation give, for any file and any options, the
// very records that the earlier, plainer code gave: every field, every number
// to the bit, -0 included, and the same message when one fails. The digests
// were taken once from that earlier code; each is the first 16 hex digits of
// the SHA-256 of the outcomes named with it, written as JSON that tells -0,
// NaN and the infinities apart ("error: " and the message for a failure).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { loadPage, seededRandom } from './harness.mjs';

const page = loadPage();
const { E } = page;
E(`var exact = (v) => JSON.stringify(v, (k, x) => (typeof x === 'number' && (Object.is(x, -0) || !Number.isFinite(x)) ? String(Object.is(x, -0) ? '-0' : x) : x));
  var outcome = (fn) => { try { return exact(fn()); } catch (e) { return 'error: ' + e.message; } };`);
const digest = (text) => createHash('sha256').update(text).digest('hex').slice(0, 16);

// parseNum of every text below, then median of every list below.
const NUMBERS_DIGEST = 'e89f5ead0c8420ca';
const MEDIANS_DIGEST = 'ca5b046a59c080ad';
// Per random file: its parsed record, then its four prepared records.
const FILE_DIGESTS = [
  'b5aae62895dcd98b', 'fbaa73b69e481b1f', 'a168a6a38eda2f88', 'b82bcfaacf0de8a0', '8b2135d2aec177f1', '9cca8b6528ec83b3',
  '3759e641cfb058ed', '09f3b3ead3924d13', '98c5ef26ca9325f2', '88eb47ae93d3ff9b', 'bb018f6872e91f73', '9c3f85d6eaf2812f',
  'a3efab4a3d497550', '55e74ca5486bc648', 'b057bd9eec0e2627', '70b8eeb977043596', '12af1b9e03e58f5c', '74da958e231ceeff',
  '393f7d2bcd9d67a9', '1b2ac1984380327e', '0bb4b94990d50791', '7403b284cf6f01d2', '86111ee07f017a63', 'c5a42388d4ee7839',
  'ef7373562affba42', '215de160d98b7c70', 'ba756d04bb0bcc50', '8d5da3e633f509c3', 'fa699424c62bd510', '19a1d613097c4526',
  'a4ca7a72d2ffac31', 'bb018f6872e91f73', 'ea3b891eb30f55ea', '3410e37d8850e87f', 'faedd6eee8b398a4', '663b217bb6fda9a6',
  '48fbe79335904d65', '18a7b4e0d6e77100', 'fb084c76e5f6c80e', '4a29a845e5d7d967', '846d91715e443419', '397d2d1534ee0aa7',
  '8589949d53679b97', 'c3d0e8296eb6a0eb', '673b2da521ee2a0e', '007e17dff519487d', '4f160ff6cf8e8e9f', 'da4b8f3b518a8729',
  'b14479e096deeeed', '0622f7ca08b89920', '321ac82c86153b11', '7192311e7a238be2', 'd42d3a042b9f0173', '40f241de52b5f919',
  '6207b3e43e76c529', '10f22d7920f44687', 'f651b0f29d8ea992', '09f33e17e7fe3e53', '6c8d4f70184f7ba7', '3ca5509805cd9301',
];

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
  assert.equal(digest(E(`exact(${JSON.stringify(texts)}.map((t) => parseNum(t)))`)), NUMBERS_DIGEST);
  const lists = [[0, -0], [-0, 0], [-0, 1, 0], [0, 1, -0], [3, -0, 0, -0, 5], [-0], [NaN, -0, Infinity, 0, 0], [2, 1], [1, 1, -0, 0, -0, 0]];
  for (let n = 0; n < 200; n++) lists.push(Array.from({ length: Math.floor(r() * 9) }, () => [0, -0, 1, -1, 2.5, NaN][Math.floor(r() * 6)]));
  const literal = (l) => `[${l.map((v) => (Object.is(v, -0) ? '-0' : String(v))).join(',')}]`;
  assert.equal(digest(E(`exact([${lists.map(literal).join(',')}].map((l) => median(l)))`)), MEDIANS_DIGEST);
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

// The message for a file whose outcomes are not those of before: each
// outcome with what it is (the digest covers them together, so any may be
// the one that changed), long ones cut short.
function differs(n, outcomes, labels) {
  const shown = outcomes.map((o, k) => `  ${labels[k]}:\n    ${o.length > 1500 ? `${o.slice(0, 1500)}… (${o.length} characters)` : o}`);
  return `file ${n}: the outcomes below are not those of before (digest ${digest(JSON.stringify(outcomes))}, pinned ${FILE_DIGESTS[n]})\n${shown.join('\n')}`;
}

test('random files parse and prepare into the same records as before', () => {
  const r = seededRandom(2026);
  const pick = (xs) => xs[Math.floor(r() * xs.length)];
  let prepared = 0;
  for (let n = 0; n < 60; n++) {
    const text = randomFile(r, Math.floor(r() * (n < 50 ? 60 : 1500)));
    E(`var text = ${JSON.stringify(text)}`);
    const parsed = E(`outcome(() => parseDatasetText(text, 'f.csv'))`);
    const outcomes = [parsed];
    const labels = ['parsed record'];
    if (parsed.startsWith('error')) {
      assert.equal(digest(JSON.stringify(outcomes)), FILE_DIGESTS[n], differs(n, outcomes, labels));
      continue;
    }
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
      const run = (fn) => E(`outcome(() => { const d = ${fn}(); const { encodeNewValues, omittedRows, totalRows, ...rest } = d;
        let x; try { x = encodeNewValues(${sample}); } catch (e) { x = e.message; }
        return [rest, x]; })`);
      const now = run('buildPreparedData');
      outcomes.push(now);
      labels.push(`prepared record and encoded sample for ${JSON.stringify(o)}`);
      if (!now.startsWith('error')) prepared++;
    }
    assert.equal(digest(JSON.stringify(outcomes)), FILE_DIGESTS[n], differs(n, outcomes, labels));
  }
  assert.ok(prepared > 60, `only ${prepared} records were prepared`);
});
