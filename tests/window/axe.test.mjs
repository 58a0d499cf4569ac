// axe-core inside the shipped window over every state a student reaches, in
// one window: no finding but low contrast in the colour pairs that the
// laboratory's look fixes, as in Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow } from './window.mjs';
import { CHECK, INSTALL_AXE, STATES, unexpected } from '../a11y/states.mjs';

test('axe finds nothing but the fixed low-contrast colour pairs, in every state', async () => {
  const w = await openWindow();
  try {
    assert.equal(await w.run(INSTALL_AXE), '4.14.1');
    const found = {};
    for (const [name, body] of STATES) {
      await w.run(body);
      const faults = unexpected(await w.run(CHECK));
      if (faults.length) found[name] = faults;
    }
    assert.deepEqual(found, {});
    assert.deepEqual(w.alerts, []);
  } finally {
    await w.close();
  }
});
