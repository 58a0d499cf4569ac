// Times the import (parseDatasetText) and the preparation (buildPreparedData)
// on generated delimited files of growing size, so that the growth per row
// can be read off, in the shipped executable's page (WebKitGTK), in Chromium
// and in jsdom. Each page generates the file itself; a figure is the mean of
// several runs timed together (the shipped engine's clock ticks in whole
// milliseconds). Every parsed and prepared record is also checked against
// the digest that the earlier, plainer import and preparation gave for the
// same file, with each preparation option on and off; a record that differs
// makes the script say which and end with a failure.
//
//   node bench/data-in.mjs [--rows 10000,100000] [--engines webkit,chromium,jsdom]
//
// Needs the built executable, the page driver and build/index.html (make build).
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const args = process.argv.slice(2);
const listArg = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1].split(',') : fallback);
const sizes = listArg('--rows', ['10000', '100000']).map(Number);
const engines = listArg('--engines', ['webkit', 'chromium', 'jsdom']);

const SECTORS = ['IT', 'Prodaja', 'Podrška', 'Finansije', 'Uprava'];
const CITIES = ['Beograd', 'Novi Sad', 'Niš', 'Kragujevac', 'Subotica', 'Čačak', 'Zrenjanin', 'Pančevo'];

// 12 columns: 7 numeric (one with comma decimals, one with blanks), 4
// categorical (one with blanks and a quoted field) and a class label.
function makeFile(rows, SECTORS, CITIES) {
  const out = ['godine,plata,staz,ocena,udaljenost,deca,bodovi,sektor,grad,ugovor,napomena,ishod'];
  let a = 12345;
  const rnd = () => (a = (a * 1103515245 + 12345) >>> 0) / 4294967296;
  for (let i = 0; i < rows; i++) {
    out.push([
      20 + Math.floor(rnd() * 45),
      40000 + Math.floor(rnd() * 90000),
      Math.floor(rnd() * 30),
      `"${(rnd() * 10).toFixed(2).replace('.', ',')}"`,
      rnd() < 0.05 ? '' : (rnd() * 50).toFixed(1),
      Math.floor(rnd() * 4),
      Math.floor(rnd() * 1000) - 500,
      SECTORS[i % SECTORS.length],
      `"${CITIES[Math.floor(rnd() * CITIES.length)]}"`,
      rnd() < 0.5 ? 'Mesečni' : 'Godišnji',
      rnd() < 0.1 ? '' : rnd() < 0.5 ? 'bez napomene' : '"kasni, ponekad"',
      ['Da', 'Ne', 'Možda'][Math.floor(rnd() * 3)],
    ].join(','));
  }
  return out.join('\n') + '\n';
}

// The records' digests, taken once from the earlier import and preparation
// (see `digest` below) for the files of the default sizes: the parsed record,
// then the prepared record (without its encoder, with the encoder's answer
// for one sample row) or the failure message, for each variant listed in
// dataInPage.
const PINNED = {
  10000: ['e020961372ce009d', 'c723d39f61b3751d', '61ec2b54846db1b6', '3935c667862723da', '1fa35c04476607db', '0140bf107e727a30', 'ce4e24f684753dfd'],
  100000: ['2808e3736f3db1bf', '9a10d28a8fef8eb8', 'cd78ca4a81cd36b5', '203ff0af042d16e3', '416c94455802d0eb', '0140bf107e727a30', 'ce4e24f684753dfd'],
};

// Runs in the page; gives the figures and the records' digests.
function dataInPage(sizes, makeFile, SECTORS, CITIES) {
  // 64 bits as 16 hex digits: two multiply-and-xor lanes over the UTF-16
  // code units of JSON that tells -0, NaN and the infinities apart.
  const digest = (v) => {
    const s = JSON.stringify(v, (k, x) => (typeof x === 'number' && (Object.is(x, -0) || !Number.isFinite(x)) ? String(Object.is(x, -0) ? '-0' : x) : x));
    let h1 = 0xdeadbeef ^ s.length, h2 = 0x41c6ce57;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      h1 = Math.imul(h1 ^ c, 2654435761);
      h2 = Math.imul(h2 ^ c, 1597334677);
    }
    h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
    h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
    return (h2 >>> 0).toString(16).padStart(8, '0') + (h1 >>> 0).toString(16).padStart(8, '0');
  };
  const record = (r) => { const { encodeNewValues, omittedRows, totalRows, ...rest } = r; return rest; };
  const setOptions = (o) => { for (const [id, v] of Object.entries(o)) { if (typeof v === 'boolean') $(id).checked = v; else $(id).value = v; } };
  const out = [];
  for (const rows of sizes) {
    const text = makeFile(rows, SECTORS, CITIES);
    const runs = rows > 50000 ? 3 : 10;
    let parsed;
    let t0 = performance.now();
    for (let k = 0; k < runs; k++) parsed = parseDatasetText(text, 'bench.csv');
    const parseMs = (performance.now() - t0) / runs;
    S.custom = parsed; S.data = 'custom'; S.featureCols = []; renderData();
    let prepared;
    t0 = performance.now();
    for (let k = 0; k < runs; k++) prepared = buildPreparedData();
    const prepMs = (performance.now() - t0) / runs;
    // The record from the file, then the prepared record for both problem
    // types and each option changed from its initial value.
    const digests = [digest(parsed)];
    const variants = [
      ['ishod', 'classification', {}],
      ['bodovi', 'regression', {}],
      ['ishod', 'classification', { scale: true }],
      ['plata', 'regression', { scale: true, split: '63.5', seed: '7' }],
      ['ishod', 'classification', { missing: false }],
      ['ishod', 'classification', { onehot: false }],
    ];
    const sample = { godine: '33', plata: '', ocena: '4,5', sektor: 'IT', grad: 'nepoznat', napomena: '' };
    for (const [target, type, options] of variants) {
      S.custom = parsed; S.data = 'custom'; S.featureCols = []; renderData();
      $('target').value = target; $('ptype').value = type;
      setOptions(options);
      const attempt = (fn) => { try { const r = fn(); return { r: record(r), x: r.encodeNewValues(sample) }; } catch (e) { return { error: e.message }; } };
      digests.push(digest(attempt(buildPreparedData)));
      setOptions({ missing: true, onehot: true, scale: false, split: '80', seed: '42' });
    }
    out.push({ rows, bytes: new Blob([text]).size, parseMs, prepMs, trainN: prepared.trainN, testN: prepared.testN,
      width: prepared.featureNames.length, digests });
  }
  return out;
}

const call = `(${dataInPage.toString()})(${JSON.stringify(sizes)}, ${makeFile.toString()}, ${JSON.stringify(SECTORS)}, ${JSON.stringify(CITIES)})`;

async function runWebKit() {
  const { runInShippedPage } = await import('./window.mjs');
  return runInShippedPage(`return ${call};`, { timeoutMs: 10 * 60000 });
}

async function runChromium() {
  const { openBrowser } = await import('../tests/browser/harness.mjs');
  const browser = await openBrowser();
  try { return await browser.page.evaluate(call); } finally { await browser.close(); }
}

async function runJsdom() {
  const { JSDOM } = await import('jsdom');
  const html = readFileSync(fileURLToPath(new URL('../build/index.html', import.meta.url)), 'utf8');
  const { window } = new JSDOM(html, { runScripts: 'dangerously', pretendToBeVisual: true, url: 'app://localhost/index.html' });
  try { return window.eval(call); } finally { window.close(); }
}

const RUN = { webkit: runWebKit, chromium: runChromium, jsdom: runJsdom };
const RECORDS = ['the parsed record', ...['ishod', 'bodovi', 'ishod scaled', 'plata scaled 63.5 % seed 7', 'ishod without filling', 'ishod without one-hot']
  .map((v) => `the prepared record (${v})`)];
const differing = [];
function asBefore(engine, r) {
  const pinned = PINNED[r.rows];
  if (!pinned) return 'not checked (digests pinned for ' + Object.keys(PINNED).join(' and ') + ' rows)';
  const bad = RECORDS.filter((_, k) => r.digests[k] !== pinned[k]);
  for (const what of bad) differing.push(`${engine}, ${r.rows} rows: ${what} differs from the earlier code's (digest ${r.digests[RECORDS.indexOf(what)]}, pinned ${pinned[RECORDS.indexOf(what)]})`);
  return bad.length ? 'DIFFERENT' : 'identical';
}
console.log('Import and preparation of generated 12-column files, mean milliseconds (10 runs, 3 above 50,000 rows).');
console.log('engine    rows     bytes        parse ms  µs/row   prepare ms  µs/row   both ms   records as before');
for (const engine of engines) {
  for (const r of await RUN[engine]()) {
    console.log(
      engine.padEnd(10) + String(r.rows).padEnd(9) + String(r.bytes).padEnd(12),
      r.parseMs.toFixed(1).padStart(8), (r.parseMs * 1000 / r.rows).toFixed(2).padStart(8),
      r.prepMs.toFixed(1).padStart(12), (r.prepMs * 1000 / r.rows).toFixed(2).padStart(8),
      (r.parseMs + r.prepMs).toFixed(0).padStart(9), `  ${asBefore(engine, r)}`,
      ` (train / test / encoded columns: ${r.trainN} / ${r.testN} / ${r.width})`,
    );
  }
}
if (differing.length) {
  console.error(`\nRECORDS NOT AS BEFORE:\n${differing.join('\n')}`);
  process.exit(1);
}
