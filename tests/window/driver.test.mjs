// The shipped window driven from outside: a file loaded through the page's
// file input, a training run, a dialog and a failing script.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runInWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';

test('a file chosen through the file input loads and trains in the real window', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-file-'));
  try {
    const file = join(dir, 'mali skup.csv');
    const rows = ['visina;tezina;grupa'];
    for (let i = 0; i < 40; i++) rows.push(`${150 + i};${50 + (i % 7)};${i < 20 ? 'a' : 'b'}`);
    writeFileSync(file, rows.join('\n') + '\n');
    const { value, alerts } = await runInWindow(UNTIL + `
      $('datasetFile').click();
      await until(() => S.custom, 'the file loaded');
      $('train').click();
      await until(() => S.trained, 'the training finished');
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

// This engine delivers a script's click to a disabled button: it must not
// start a second run beside the first.
test('a script\'s click on the disabled train button during a run starts no second run', async () => {
  const { value } = await runInWindow(UNTIL + `
    // The click comes as the run reaches its first model.
    let prepared = 0, disabled = null;
    const disabledAtFit = [];
    buildPreparedData = ((build) => () => { prepared++; return build(); })(buildPreparedData);
    calcReal = ((calc) => (id, data) => {
      if (disabled === null) {
        disabled = $('train').disabled;
        $('train').dispatchEvent(new MouseEvent('click', { bubbles: true }));
      }
      disabledAtFit.push($('train').disabled);
      return calc(id, data);
    })(calcReal);
    $('selectAllModels').click();
    $('train').click();
    await until(() => !trainRunning, 'the run ending');
    return { disabled, prepared, disabledAtFit, results: S.results.length, selected: S.selectedModels.length };
  `);
  assert.equal(value.disabled, true);
  assert.equal(value.prepared, 1, 'runs started');
  assert.deepEqual(value.disabledAtFit, Array(value.selected).fill(true), 'the button was disabled as each model was fitted');
  assert.equal(value.results, value.selected);
});

test('an error thrown in the page reaches the caller', async () => {
  await assert.rejects(runInWindow('throw new Error("nema modela")'), /nema modela/);
});
