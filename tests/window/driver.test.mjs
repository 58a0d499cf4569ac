// The shipped window driven from outside: a file loaded through the page's
// file input, a training run, a dialog and a failing script; and the driver
// itself: its answers keep their size however many keys the window got, and
// a host that has stopped answering fails a call within its limit, naming
// the driver.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow, runInWindow } from './window.mjs';
import { hostUnder } from './process-time.mjs';
import { UNTIL, until } from './wait.mjs';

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

// Each answer brings the keys since the one before; the session keeps them
// all. Sent every key each time, 3,000 of them would add 12 kB to every
// answer after them (and the driver's time to write them).
test('3,000 typed keys all reach the session, and the answers after them are no larger than before', async (t) => {
  const TYPED = 3000;
  const w = await openWindow({ wm: true });
  try {
    await w.xdotool('windowactivate', '--sync', w.windowId);
    await w.run(`const area = document.createElement('textarea'); area.id = 'typed'; document.body.prepend(area); area.focus();`);
    await w.readHost();
    const quiet = w.answerBytes;
    const before = w.keys.length;
    await w.xdotool('type', '--delay', '0', 'a'.repeat(TYPED));
    await until(async () => (await w.syncHost(), w.keys.length - before >= TYPED), `the window getting ${TYPED} keys`);
    assert.deepEqual(w.keys.slice(before).filter((k) => k !== 'a'), [], 'keys other than the typed ones');
    // The view handles them after the window has.
    assert.equal(await w.run(UNTIL + `
      await until(() => $('typed').value.length >= ${TYPED}, 'the keys in the text area');
      return $('typed').value.replaceAll('a', '');`), '');
    const started = performance.now();
    await w.readHost();
    t.diagnostic(`an answer after ${TYPED} keys: ${w.answerBytes} bytes (${quiet} before them), ${(performance.now() - started).toFixed(1)} ms`);
    // What else an answer holds may change meanwhile: the main loop's
    // longest wait, the stalls since the answer before.
    assert.ok(w.answerBytes < quiet + 1000, `${w.answerBytes} bytes after ${TYPED} keys, ${quiet} before them`);
    assert.equal(w.keys.length - before, TYPED);
  } finally {
    await w.close();
  }
});

test('closing by keys a window whose host has stopped fails within the limit, saying that the driver did not answer', async () => {
  const LIMIT = 10000;
  let group;
  const w = await openWindow({ wm: true, timeoutMs: LIMIT, onStart: (pid) => (group = pid) });
  const host = hostUnder(group);
  try {
    await w.xdotool('windowactivate', '--sync', w.windowId);
    process.kill(host, 'SIGSTOP');
    const started = Date.now();
    await assert.rejects(w.closeByKeys('alt+F4'),
      /^Error: closing the window by the keys alt\+F4: the driver did not answer within \d+ ms \(a request to the host\)/);
    // The rest is slack for a loaded machine.
    const took = Date.now() - started;
    assert.ok(took < LIMIT + 2000, `it failed ${took} ms after the keys, with a limit of ${LIMIT} ms`);
  } finally {
    process.kill(host, 'SIGCONT');
    await w.close();
  }
});
