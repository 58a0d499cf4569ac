// axe-core in Chromium over every state a student reaches: no finding but
// low contrast in the colour pairs that the laboratory's look fixes.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from './harness.mjs';
import { CHECK, INSTALL_AXE, STATES, unexpected } from '../a11y/states.mjs';

const browser = await openBrowser();
after(() => browser.close());
const run = (body) => browser.page.evaluate(`(async () => {\n${body}\n})()`);

test('axe finds nothing but the fixed low-contrast colour pairs, in every state', async () => {
  assert.equal(await run(INSTALL_AXE), '4.14.1');
  const found = {};
  for (const [name, body] of STATES) {
    await run(body);
    const faults = unexpected(await run(CHECK));
    if (faults.length) found[name] = faults;
  }
  assert.deepEqual(found, {});
  assert.deepEqual(browser.errors, []);
});
