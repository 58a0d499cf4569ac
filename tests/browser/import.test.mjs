import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openBrowser } from './harness.mjs';

const HEADER_MSG = 'Greška: Dataset mora imati zaglavlje i najmanje jedan red podataka.';
const NO_ROWS_MSG = 'Greška: Nisu pronađeni redovi podataka.';
const NOT_TEXT_MSG = 'Greška: Ovo nije tekstualni fajl. Sačuvaj tabelu kao CSV i učitaj taj fajl.';

const browser = await openBrowser();
const { page, dialogs } = browser;
const dir = mkdtempSync(join(tmpdir(), 'virelka-import-'));
after(async () => {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
});

// Chooses a file through the real input and waits for the status line.
async function choose(files) {
  await page.evaluate(() => { document.getElementById('uploadStatus').textContent = ''; });
  await page.setInputFiles('#datasetFile', files);
  await page.waitForFunction(() => document.getElementById('uploadStatus').textContent !== '', null, { timeout: 60000 });
  return page.textContent('#uploadStatus');
}
const chooseBytes = (buffer, name = 'f.csv', mimeType = 'text/csv') => choose({ name, mimeType, buffer });
const cells = (sel) => page.$$eval(sel, (ns) => ns.map((n) => n.textContent));

function utf16be(text) {
  const b = Buffer.from(text, 'utf16le');
  b.swap16();
  return b;
}

test('a file chosen in the input loads and names its rows and columns', async () => {
  const lines = ['a,b,c,d,cilj'];
  for (let i = 0; i < 120; i++) lines.push(`${i},${i % 7},x${i % 3},${i * 0.5},${i % 2 ? 'Da' : 'Ne'}`);
  assert.equal(await chooseBytes(Buffer.from(lines.join('\n')), 'podaci.csv'), 'Učitano: podaci.csv · 120 redova · 5 kolona.');
  assert.deepEqual(await cells('#preview tr:first-child th'), ['a', 'b', 'c', 'd', 'cilj']);
  assert.deepEqual(await cells('#datasetMeta b'), ['120', '5', '3']);
  assert.equal(await page.$eval('#target', (s) => s.value), 'cilj');
  assert.equal(await page.evaluate(() => S.custom.name), 'podaci');
  assert.deepEqual(browser.errors, []);
});

test('byte-order marks choose the encoding; other bytes read as UTF-8, or as windows-1250 when not valid UTF-8', async () => {
  const text = 'ime;grad;ocena\r\n\r\nAna;Čačak;4,5\r\n \r\nMarko;Niš;3\r\n\r\n';
  const cases = [
    ['utf8-bom', Buffer.concat([Buffer.from([0xEF, 0xBB, 0xBF]), Buffer.from(text)]), 'Čačak'],
    ['utf16le', Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from(text, 'utf16le')]), 'Čačak'],
    ['utf16be', Buffer.concat([Buffer.from([0xFE, 0xFF]), utf16be(text)]), 'Čačak'],
    ['utf8', Buffer.from(text), 'Čačak'],
    ['cp1250', Buffer.from('ime;grad;ocena\nAna;\xC8a\xE8ak;4,5\nMarko;Ni\x9A;3\n', 'latin1'), 'Čačak'],
  ];
  for (const [label, bytes, city] of cases) {
    assert.equal(await chooseBytes(bytes, `${label}.txt`, 'text/plain'), `Učitano: ${label}.txt · 2 redova · 3 kolona.`, label);
    assert.deepEqual(await cells('#preview tr:first-child th'), ['ime', 'grad', 'ocena'], label);
    assert.deepEqual(await cells('#preview tr:nth-child(2) td'), ['Ana', city, '4,5'], label);
  }
});

test('markup from the file shows as text and never runs', async () => {
  const evil = '<img src=x onerror=alert(1)>';
  const csv = `"${evil}",&amp;,"""q""",<b>cilj</b>\n<script>alert(2)</script>,&lt;,"a""b",${evil}\n`;
  const name = `${evil}.csv`;
  assert.equal(await chooseBytes(Buffer.from(csv), name), `Učitano: ${name} · 1 redova · 4 kolona.`);
  const cols = [evil, '&amp;', '"q"', '<b>cilj</b>'];
  assert.deepEqual(await cells('#preview th'), cols);
  assert.deepEqual(await cells('#preview td'), ['<script>alert(2)</script>', '&lt;', 'a"b', evil]);
  assert.deepEqual(await cells('#columnChips .colchip'), cols);
  assert.deepEqual(await cells('#target option'), cols);
  assert.deepEqual(await page.$$eval('#featureList input', (ns) => ns.map((n) => n.dataset.feature)), cols.slice(0, 3));
  assert.deepEqual(await cells('#problemInfo b'), ['<b>cilj</b>', 'klasifikacija']);
  const injected = await page.evaluate(() => document.querySelectorAll('.grid img, #preview script, #problemInfo b b').length);
  assert.equal(injected, 0);
  await page.waitForTimeout(100);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(browser.errors, []);
});

test('a file that does not parse or cannot be read leaves the loaded dataset', async () => {
  await chooseBytes(Buffer.from('x,y\n1,2\n3,4\n'), 'prvi.csv');
  assert.equal(await chooseBytes(Buffer.from('a,b,c\n\n'), 'samo-zaglavlje.csv'), HEADER_MSG);
  assert.equal(await chooseBytes(Buffer.from('a,b,c\n,,,\n'), 'prazni.csv'), NO_ROWS_MSG);
  assert.deepEqual(await cells('#preview th'), ['x', 'y']);

  // A file removed between choosing and reading cannot be read.
  const path = join(dir, 'nestaje.csv');
  writeFileSync(path, 'a,b\n1,2\n');
  await page.evaluate(() => $('datasetFile').removeEventListener('change', chooseDatasetFile));
  await page.setInputFiles('#datasetFile', path);
  rmSync(path);
  await page.evaluate(() => { $('uploadStatus').textContent = ''; loadCustomFile($('datasetFile').files[0]); });
  await page.waitForFunction(() => $('uploadStatus').textContent !== '');
  assert.equal(await page.textContent('#uploadStatus'), 'Fajl nije mogao da se pročita.');
  await page.evaluate(() => $('datasetFile').addEventListener('change', chooseDatasetFile));
  assert.deepEqual(await cells('#preview th'), ['x', 'y']);
  assert.deepEqual(browser.errors, []);
});

test('bad files end in a dataset or a stated message and the page stays usable', async () => {
  let a = 99;
  const random = Buffer.alloc(65536);
  for (let i = 0; i < random.length; i++) random[i] = (a = (a * 1103515245 + 12345) >>> 0) >>> 24;
  const filler = 'Opis stana sa dugim tekstom, terasom i pogledom na reku; '.repeat(2);
  const parts = ['id,a,b,grad,opis,flag\n'];
  let size = parts[0].length;
  for (let i = 0; size < 50 * 1024 * 1024; i++) {
    const s = `${i},${(i * 7919) % 1000},${i % 13}.5,grad_${i % 17},"${i}: ${filler}",${i % 5 ? 'Da' : 'Ne'}\n`;
    parts.push(s);
    size += s.length;
  }
  const bigPath = join(dir, 'velik.csv');
  writeFileSync(bigPath, parts.join(''));
  const ok = /^Učitano: .+ · \d+ redova · \d+ kolona\.(Redova sa više polja nego u zaglavlju: \d+ od \d+\. .+)?$/;
  const cases = [
    ['random bytes', { name: 'nasumicno.bin', mimeType: 'application/octet-stream', buffer: random }, [NOT_TEXT_MSG]],
    ['random bytes without a zero byte', { name: 'nasumicno.txt', mimeType: 'text/plain', buffer: random.map((b) => b || 1) },
      [ok, HEADER_MSG, NO_ROWS_MSG]],
    ['empty file', { name: 'prazan.csv', mimeType: 'text/csv', buffer: Buffer.alloc(0) }, [HEADER_MSG]],
    ['separators and quotes', { name: 'znaci.csv', mimeType: 'text/csv', buffer: Buffer.from(',;\t"",\n"",,""\n,,,\n""\n') }, [NO_ROWS_MSG]],
    ['50 MB', bigPath, [`Učitano: velik.csv · ${parts.length - 1} redova · 6 kolona.`]],
    ['100,000 columns', { name: 'siroko.csv', mimeType: 'text/csv',
      buffer: Buffer.from(Array.from({ length: 100000 }, (_, i) => `k${i}`).join(',')) }, [HEADER_MSG]],
  ];
  for (const [label, file, allowed] of cases) {
    const status = await choose(file);
    assert.ok(allowed.some((x) => (typeof x === 'string' ? x === status : x.test(status))), `${label}: ${status}`);
    await page.click('#datasets .pick[data-id="churn"]', { timeout: 10000 });
    assert.deepEqual(await cells('#preview th'), ['meseci', 'mesecna_naknada', 'tiketi', 'ugovor', 'otkazao'], label);
  }
  assert.deepEqual(browser.errors, []);
});
