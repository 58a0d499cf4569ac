// Times the import and the preparation on generated delimited files of
// growing size, so that the growth per row can be read off.
// Run after building the page: node tools/build-page.mjs && node bench/data-in.mjs
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { performance } from 'node:perf_hooks';
import { JSDOM } from 'jsdom';

const html = readFileSync(fileURLToPath(new URL('../build/index.html', import.meta.url)), 'utf8');
const { window } = new JSDOM(html, { runScripts: 'dangerously', pretendToBeVisual: true, url: 'app://localhost/index.html' });
const E = (expr) => window.eval(expr);

const SECTORS = ['IT', 'Prodaja', 'Podrška', 'Finansije', 'Uprava'];
const CITIES = ['Beograd', 'Novi Sad', 'Niš', 'Kragujevac', 'Subotica', 'Čačak', 'Zrenjanin', 'Pančevo'];

// 12 columns: 7 numeric (one with comma decimals, one with blanks), 4
// categorical (one with blanks and a quoted field) and a class label.
function makeFile(rows) {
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

function best(times) {
  return Math.min(...times);
}

function timeIt(fn, repeat) {
  const times = [];
  for (let k = 0; k < repeat; k++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  return best(times);
}

console.log('rows     bytes        parse ms  µs/row   prepare ms  µs/row');
for (const rows of [10000, 100000]) {
  const text = makeFile(rows);
  window.__benchText = text;
  const repeat = rows > 50000 ? 3 : 5;
  const parseMs = timeIt(() => E('globalThis.__benchRecord = parseDatasetText(__benchText, "bench.csv")'), repeat);
  E('S.custom = __benchRecord; S.data = "custom"; S.featureCols = []; renderData()');
  const check = E('(() => { const r = buildPreparedData(); return [r.trainN, r.testN, r.featureNames.length].join(" / "); })()');
  const prepMs = timeIt(() => E('buildPreparedData()'), repeat);
  console.log(
    String(rows).padEnd(8), String(Buffer.byteLength(text)).padEnd(12),
    parseMs.toFixed(1).padStart(8), (parseMs * 1000 / rows).toFixed(2).padStart(8),
    prepMs.toFixed(1).padStart(12), (prepMs * 1000 / rows).toFixed(2).padStart(8),
    `  (train / test / encoded columns: ${check})`,
  );
}
window.close();
