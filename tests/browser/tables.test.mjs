import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, screenshotPath } from './harness.mjs';

const browser = await openBrowser();
const { page } = browser;
after(() => browser.close());

// Each comparison table against the frame it scrolls in.
const tables = () => page.evaluate(() => ['compareTable', 'predictionTable'].map((id) => {
  const table = document.getElementById(id);
  const frame = table.closest('.compare-wrap');
  return {
    id,
    table: table.getBoundingClientRect().width,
    frame: frame.clientWidth,
    scrolls: frame.scrollWidth > frame.clientWidth,
    page: document.documentElement.scrollWidth,
  };
}));

test('the comparison and prediction tables fill their frames and keep 760 px in narrow ones', async () => {
  await page.click('#selectAllModels');
  await page.click('#train');
  await page.waitForFunction(() => S.trained && !document.getElementById('train').disabled);
  await page.click('#fillPredictionExample');
  await page.click('#predictNewBtn');
  assert.equal(await page.textContent('#predictionMessage'), 'Predikcija je izračunata pomoću stvarno obučenih modela.');
  await page.screenshot({ path: screenshotPath('results-and-prediction-1440.png'), fullPage: true });
  for (const [width, narrow] of [[1440, false], [900, false], [600, true]]) {
    await page.setViewportSize({ width, height: 900 });
    for (const t of await tables()) {
      const at = `${t.id} at ${width} px`;
      assert.ok(t.table >= 760, `${at}: ${t.table}`);
      assert.ok(t.table >= t.frame, `${at}: ${t.table} in a frame of ${t.frame}`);
      assert.equal(t.scrolls, narrow, `${at}: the frame scrolls`);
      assert.ok(t.page <= width, `${at}: the page is ${t.page} wide`);
    }
  }
  assert.deepEqual(browser.errors, []);
});
