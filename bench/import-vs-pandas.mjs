// The page's import and preparation of a generated file against pandas on
// the same file. The file is picked from disk through the shipped window's
// file chooser, as a student loads it; the page's time runs from the file
// input's change event until the loaded dataset is shown, then through
// buildPreparedData with standardisation ticked. pandas' time is read_csv,
// get_dummies, the median fill and StandardScaler (bench/import_pandas.py,
// Debian's Python), modules imported beforehand. The two take turns, five
// runs each; the figures are the medians.
//
//   node bench/import-vs-pandas.mjs [--rows 100000,1000000] [--shapes mixed,numeric,categories] [--runs 5]
//
// Needs the built executable and the page driver (make build).
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { openWindow } from '../tests/window/window.mjs';

const args = process.argv.slice(2);
const listArg = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback).split(',');
const sizes = listArg('--rows', '100000,1000000').map(Number);
const shapes = listArg('--shapes', 'mixed,numeric,categories');
const runs = Number(listArg('--runs', '5')[0]);
const PEER = fileURLToPath(new URL('import_pandas.py', import.meta.url));

// A linear congruential generator: the same file at every run.
function generator(seed) {
  let a = seed >>> 0;
  return () => (a = (a * 1103515245 + 12345) >>> 0) / 4294967296;
}
const CITIES = ['Beograd', 'Novi Sad', 'Niš', 'Kragujevac', 'Subotica', 'Čačak', 'Zrenjanin', 'Pančevo'];
const SECTORS = ['IT', 'Prodaja', 'Podrška', 'Finansije', 'Uprava'];

// Each shape: its header and a maker of one row's fields; the last column is
// the class label. Decimals are written with a point, so that pandas reads
// the same numbers as the page.
const SHAPES = {
  // 8 numeric columns (one with blanks), 4 categorical (one with blanks and
  // a quoted field with a comma), a class label: 13 columns.
  mixed: {
    header: 'godine,plata,staz,ocena,udaljenost,deca,bodovi,visina,sektor,grad,ugovor,napomena,ishod',
    row: (r, i) => [
      20 + Math.floor(r() * 45), 40000 + Math.floor(r() * 90000), Math.floor(r() * 30), (r() * 10).toFixed(2),
      r() < 0.05 ? '' : (r() * 50).toFixed(1), Math.floor(r() * 4), Math.floor(r() * 1000) - 500, (150 + r() * 50).toFixed(1),
      SECTORS[i % SECTORS.length], CITIES[Math.floor(r() * CITIES.length)], r() < 0.5 ? 'Mesečni' : 'Godišnji',
      r() < 0.1 ? '' : r() < 0.5 ? 'bez napomene' : '"kasni, ponekad"', ['Da', 'Ne', 'Možda'][Math.floor(r() * 3)],
    ],
  },
  // 12 numeric columns, some with blanks: 13 columns.
  numeric: {
    header: [...Array.from({ length: 12 }, (_, j) => `x${j + 1}`), 'klasa'].join(','),
    row: (r) => [
      ...Array.from({ length: 12 }, (_, j) => (j % 4 === 3 && r() < 0.03 ? '' : j % 3 ? (r() * 1000 - 300).toFixed(j % 5) : Math.floor(r() * 5000))),
      r() < 0.5 ? 'A' : 'B',
    ],
  },
  // 3 numeric and 9 categorical columns of 3 to 11 categories (one with
  // blanks), 63 one-hot columns in all: 13 columns.
  categories: {
    header: ['a', 'b', 'c', ...Array.from({ length: 9 }, (_, j) => `kat${j + 1}`), 'klasa'].join(','),
    row: (r) => [
      Math.floor(r() * 100), (r() * 10).toFixed(3), r() < 0.05 ? '' : Math.floor(r() * 1e6),
      ...Array.from({ length: 9 }, (_, j) => (j === 4 && r() < 0.05 ? '' : `${CITIES[j % CITIES.length]}_${Math.floor(r() * (3 + j))}`)),
      ['Da', 'Ne'][Math.floor(r() * 2)],
    ],
  },
};

function writeShape(dir, shape, rows) {
  const { header, row } = SHAPES[shape];
  const r = generator(12345);
  const parts = [header];
  for (let i = 0; i < rows; i++) parts.push(row(r, i).join(','));
  const file = join(dir, `${shape}-${rows}.csv`);
  writeFileSync(file, parts.join('\n') + '\n');
  return { file, target: header.split(',').at(-1) };
}

// Runs in the page: picks the file through the chooser and times the load
// until the status line changes, then the preparation.
const PAGE_RUN = (target) => `
  const status = $('uploadStatus');
  status.textContent = '';
  let picked = 0;
  document.addEventListener('change', () => { picked = performance.now(); }, { capture: true, once: true });
  const shown = new Promise((resolve) => {
    const watch = new MutationObserver(() => { watch.disconnect(); resolve(performance.now()); });
    watch.observe(status, { childList: true, characterData: true, subtree: true });
  });
  $('datasetFile').click();
  const loaded = await shown;
  if (!S.custom) throw new Error(status.textContent);
  $('target').value = ${JSON.stringify(target)};
  $('scale').checked = true;
  const t0 = performance.now();
  const d = buildPreparedData();
  const prepMs = performance.now() - t0;
  return { readMs: loaded - picked, prepMs, rows: S.custom.totalRows, width: d.featureNames.length };`;

const run = promisify(execFile);
async function pandasRun(file, target) {
  const { stdout } = await run('/usr/bin/python3', [PEER, file, target], { maxBuffer: 1 << 20 });
  return JSON.parse(stdout);
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const ms = (x) => x.toFixed(0).padStart(7);

const dir = mkdtempSync(join(tmpdir(), 'virelka-import-'));
const w = await openWindow({ timeoutMs: 10 * 60000 });
try {
  console.log(`Read + prepare of generated 13-column files: the shipped window (file picked through its chooser) against pandas,`);
  console.log(`median of ${runs} alternating runs, milliseconds.`);
  console.log('shape       rows       MB     page read  prepare    both  µs/row   pandas read  prepare    both  µs/row   page/pandas');
  for (const shape of shapes) {
    for (const rows of sizes) {
      const { file, target } = writeShape(dir, shape, rows);
      w.setFiles([file]);
      const page = [], peer = [];
      for (let k = 0; k < runs; k++) {
        page.push(await w.run(PAGE_RUN(target)));
        peer.push(await pandasRun(file, target));
      }
      if (page[0].rows !== rows || peer[0].rows !== rows) throw new Error(`${shape} ${rows}: read ${page[0].rows} rows in the page, ${peer[0].rows} in pandas`);
      const p = { read: median(page.map((x) => x.readMs)), prep: median(page.map((x) => x.prepMs)), both: median(page.map((x) => x.readMs + x.prepMs)) };
      const q = { read: median(peer.map((x) => x.readMs)), prep: median(peer.map((x) => x.prepMs)), both: median(peer.map((x) => x.readMs + x.prepMs)) };
      console.log(shape.padEnd(12) + String(rows).padEnd(10) + (statSync(file).size / 1e6).toFixed(1).padStart(5),
        `  ${ms(p.read)}  ${ms(p.prep)} ${ms(p.both)}  ${(p.both * 1000 / rows).toFixed(2).padStart(6)}`,
        `     ${ms(q.read)}  ${ms(q.prep)} ${ms(q.both)}  ${(q.both * 1000 / rows).toFixed(2).padStart(6)}`,
        `   ${(p.both / q.both).toFixed(2).padStart(8)}`,
        `  (encoded columns: page ${page[0].width}, pandas ${peer[0].width})`);
      rmSync(file);
    }
  }
} finally {
  await w.close();
  rmSync(dir, { recursive: true, force: true });
}
