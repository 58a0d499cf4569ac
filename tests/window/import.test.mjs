// Files loaded through the shipped window's file input, as a student's
// spreadsheet saves them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';
import { cp1250 } from '../fixtures/cp1250.mjs';

// Each text saved in windows-1250 and in UTF-8: the loaded names and cells
// are the same. In the small ones a capital followed by an en dash or a
// closing quote forms a well-formed UTF-8 pair, in Latin Extended-B; in
// "BAČ–NOVI SAD" that pair is the only one and nothing is broken.
const lines = ['ime;mesto;šifra_škole;učinak'];
const people = ['Đorđe', 'Ćira', 'Žana', 'Šime', 'Čedomir', 'Ljiljana'];
const places = ['Čačak', 'Šabac', 'Šid', 'Žid', 'Niš', 'Požega'];
for (let i = 0; i < 30; i++) lines.push(`${people[i % 6]};${places[i % 6]};ž${i % 4};${i % 7},5`);
const TEXTS = {
  ocene: lines.join('\r\n') + '\r\n',
  prezimena: 'prezime;ocena\r\nJOVANOVIĆ–PETROVIĆ;5\r\nMarko;4\r\n',
  firme: 'naziv;grad\r\n„KUĆ”;Novi Sad\r\n',
  relacije: 'relacija;km\r\nBAČ–NOVI SAD;80\r\n',
};

// Loads `bytes` as the file `name` through the file input, and answers what
// the laboratory then shows of it.
async function load(w, dir, name, bytes) {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  w.setFiles([path]);
  return w.run(UNTIL + `
    $('uploadStatus').textContent = '';
    $('datasetFile').click();
    await until(() => $('uploadStatus').textContent, 'the status line after loading ${name}');
    const cells = (sel) => [...document.querySelectorAll(sel)].map((n) => n.textContent);
    return {
      status: $('uploadStatus').textContent.replace(${JSON.stringify(name)}, 'FILE'),
      cols: S.custom.cols,
      rows: S.custom.rows,
      preview: [...$('preview').rows].map((r) => [...r.cells].map((c) => c.textContent)),
      chips: cells('#columnChips .colchip'),
      inputs: cells('#featureList .feature-item'),
    };
  `);
}

test('a windows-1250 file reads with the same names and cells as its UTF-8 copy', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-cp1250-'));
  const w = await openWindow();
  try {
    const seen = {};
    for (const [key, text] of Object.entries(TEXTS)) {
      for (const [name, bytes] of [[`${key}-1250.csv`, cp1250(text)], [`${key}-utf8.csv`, Buffer.from(text)]]) {
        seen[name] = await load(w, dir, name, bytes);
      }
    }
    const utf8 = seen['ocene-utf8.csv'];
    assert.equal(utf8.status, 'Učitano: FILE · 30 redova · 4 kolona.');
    assert.deepEqual(utf8.cols, ['ime', 'mesto', 'šifra_škole', 'učinak']);
    assert.deepEqual(utf8.rows[2], ['Žana', 'Šid', 'ž2', '2,5']);
    assert.deepEqual(utf8.rows[3], ['Šime', 'Žid', 'ž3', '3,5']);
    assert.deepEqual(seen['prezimena-utf8.csv'].preview, [['prezime', 'ocena'], ['JOVANOVIĆ–PETROVIĆ', '5'], ['Marko', '4']]);
    assert.deepEqual(seen['firme-utf8.csv'].preview, [['naziv', 'grad'], ['„KUĆ”', 'Novi Sad']]);
    assert.deepEqual(seen['relacije-utf8.csv'].preview, [['relacija', 'km'], ['BAČ–NOVI SAD', '80']]);
    for (const key of Object.keys(TEXTS)) assert.deepEqual(seen[`${key}-1250.csv`], seen[`${key}-utf8.csv`], key);
    assert.equal(w.fileChoosers, 2 * Object.keys(TEXTS).length);
  } finally {
    await w.close();
    rmSync(dir, { recursive: true, force: true });
  }
});

// UTF-8 files whose letters lie in Latin Extended-B and the spacing
// modifiers, where windows-1250 could make a well-formed pair too: each reads
// as written.
const OTHER_LANGUAGES = {
  orase: [['oraș', 'nr'], ['Iași', '1'], ['Timișoara', '2']],
  nume: [['nume', 'nr'], ['ȘTEFAN', '1'], ['ȚARĂ', '2']],
  imena: [['imʼya', 'nr'], ['Olesʼ', '1'], ['Marʼyana', '2']],
  sozler: [['söz', 'nr'], ['əli', '1'], ['mə', '2']],
};

test('a UTF-8 file in Romanian, Azerbaijani or Latin-script Ukrainian reads as written', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-utf8-'));
  const w = await openWindow();
  try {
    const seen = {}, expected = {};
    for (const [key, rows] of Object.entries(OTHER_LANGUAGES)) {
      const text = rows.map((r) => r.join(';')).join('\r\n') + '\r\n';
      seen[key] = (await load(w, dir, `${key}.csv`, Buffer.from(text))).preview;
      expected[key] = rows;
    }
    assert.deepEqual(seen, expected);
  } finally {
    await w.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
