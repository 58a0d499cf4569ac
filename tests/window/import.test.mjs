// Files loaded through the shipped window's file input, as a student's
// spreadsheet saves them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window.mjs';
import { cp1250 } from '../fixtures/cp1250.mjs';

test('a windows-1250 file reads with the same names and cells as its UTF-8 copy', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-cp1250-'));
  const lines = ['ime;mesto;šifra_škole;učinak'];
  const people = ['Đorđe', 'Ćira', 'Žana', 'Šime', 'Čedomir', 'Ljiljana'];
  const places = ['Čačak', 'Šabac', 'Šid', 'Žid', 'Niš', 'Požega'];
  for (let i = 0; i < 30; i++) lines.push(`${people[i % 6]};${places[i % 6]};ž${i % 4};${i % 7},5`);
  const text = lines.join('\r\n') + '\r\n';
  const files = { 'ocene-1250.csv': cp1250(text), 'ocene-utf8.csv': Buffer.from(text) };
  const w = await openWindow();
  try {
    const seen = {};
    for (const [name, bytes] of Object.entries(files)) {
      const path = join(dir, name);
      writeFileSync(path, bytes);
      w.setFiles([path]);
      seen[name] = await w.run(`
        $('uploadStatus').textContent = '';
        $('datasetFile').click();
        while ($('uploadStatus').textContent === '') await new Promise((r) => setTimeout(r, 20));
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
    const [cp, utf8] = [seen['ocene-1250.csv'], seen['ocene-utf8.csv']];
    assert.equal(utf8.status, 'Učitano: FILE · 30 redova · 4 kolona.');
    assert.deepEqual(utf8.cols, ['ime', 'mesto', 'šifra_škole', 'učinak']);
    assert.deepEqual(utf8.rows[2], ['Žana', 'Šid', 'ž2', '2,5']);
    assert.deepEqual(utf8.rows[3], ['Šime', 'Žid', 'ž3', '3,5']);
    assert.deepEqual(cp, utf8);
    assert.equal(w.fileChoosers, 2);
  } finally {
    await w.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
