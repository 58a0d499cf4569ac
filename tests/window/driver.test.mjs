// The shipped window driven from outside: a file loaded through the page's
// file input, a training run, a dialog and a failing script.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runInWindow } from './window.mjs';

test('a file chosen through the file input loads and trains in the real window', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-file-'));
  try {
    const file = join(dir, 'mali skup.csv');
    const rows = ['visina;tezina;grupa'];
    for (let i = 0; i < 40; i++) rows.push(`${150 + i};${50 + (i % 7)};${i < 20 ? 'a' : 'b'}`);
    writeFileSync(file, rows.join('\n') + '\n');
    const { value, alerts } = await runInWindow(`
      $('datasetFile').click();
      while (!S.custom) await new Promise((r) => setTimeout(r, 20));
      $('train').click();
      while (!S.trained) await new Promise((r) => setTimeout(r, 20));
      alert('gotovo');
      return { name: S.custom.name, cols: S.custom.cols, models: S.results.map((r) => r.modelId) };
    `, { files: [file] });
    assert.deepEqual(value.cols, ['visina', 'tezina', 'grupa']);
    assert.equal(value.name, 'mali skup');
    assert.ok(value.models.length >= 1);
    assert.deepEqual(alerts, ['gotovo']);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('an error thrown in the page reaches the caller', async () => {
  await assert.rejects(runInWindow('throw new Error("nema modela")'), /nema modela/);
});
