import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser, screenshotPath } from './harness.mjs';
import { OVERFLOWING } from './overflowing.mjs';

const browser = await openBrowser();
const { page } = browser;
after(() => browser.close());

// Column counts of the grids whose form changes with the window width.
const layout = () => page.evaluate(() => {
  const columns = (sel) => getComputedStyle(document.querySelector(sel)).gridTemplateColumns.split(' ').length;
  // The pick and model cards stand in wrapping rows: their columns are the
  // distinct left edges of the cards.
  const cardColumns = (sel) => new Set([...document.querySelectorAll(sel + ' > .pick')].map((c) => Math.round(c.getBoundingClientRect().left))).size;
  const aside = document.querySelector('aside');
  return {
    shell: columns('.app'),
    grid: columns('#lab .grid'),
    picks: cardColumns('#datasets'),
    models: cardColumns('#models'),
    prediction: columns('#predictionForm'),
    asidePosition: getComputedStyle(aside).position,
    asideAboveMain: aside.getBoundingClientRect().bottom <= document.querySelector('main').getBoundingClientRect().top,
    pageWidth: document.documentElement.scrollWidth,
  };
});

test('the page loads without script errors and shows the laboratory', async () => {
  assert.deepEqual(browser.errors, []);
  assert.equal(await page.textContent('#progressText'), '3 / 5');
  await page.screenshot({ path: screenshotPath('laboratory-1440.png'), fullPage: true });
});

test('the narrow form starts at 900 px', async () => {
  // The prediction card is shown once a training stands; its form grid is
  // measured with a few fields in it.
  await page.evaluate(() => {
    document.getElementById('predictionCard').classList.remove('hidden');
    for (let i = 0; i < 4; i++) document.getElementById('predictionForm').appendChild(document.createElement('div')).className = 'prediction-field';
  });
  const cases = [
    [1440, { shell: 2, grid: 2, picks: 3, models: 3, prediction: 3, asidePosition: 'sticky', asideAboveMain: false }],
    [901, { shell: 2, grid: 2, picks: 3, models: 3, prediction: 3, asidePosition: 'sticky', asideAboveMain: false }],
    [900, { shell: 1, grid: 1, picks: 1, models: 1, prediction: 2, asidePosition: 'static', asideAboveMain: true }],
    [601, { shell: 1, grid: 1, picks: 1, models: 1, prediction: 2, asidePosition: 'static', asideAboveMain: true }],
    [600, { shell: 1, grid: 1, picks: 1, models: 1, prediction: 1, asidePosition: 'static', asideAboveMain: true }],
  ];
  for (const [width, expected] of cases) {
    await page.setViewportSize({ width, height: 900 });
    const got = await layout();
    const { pageWidth, ...rest } = got;
    assert.deepEqual(rest, expected, `at ${width} px`);
    assert.ok(pageWidth <= width, `nothing widens the page at ${width} px (${pageWidth})`);
  }
  await page.screenshot({ path: screenshotPath('laboratory-600.png'), fullPage: true });
});

test('long texts break or end in an ellipsis instead of widening the page', async () => {
  await page.setViewportSize({ width: 900, height: 900 });
  const long = 'x'.repeat(400);
  const widths = await page.evaluate((text) => {
    const cell = document.querySelector('#preview td .cell');
    cell.textContent = text;
    document.getElementById('uploadStatus').textContent = text;
    const pick = document.querySelector('#datasets .pick b');
    if (pick) pick.textContent = text;
    return {
      cell: cell.getBoundingClientRect().width,
      page: document.documentElement.scrollWidth,
      ellipsis: getComputedStyle(cell).textOverflow,
    };
  }, long);
  assert.equal(widths.cell, 240);
  assert.equal(widths.ellipsis, 'ellipsis');
  assert.ok(widths.page <= 900, `page ${widths.page}`);
});

test('every bordered box holds its content at common widths, drawn there and after a resize', async () => {
  const overflowing = () => page.evaluate(`(() => {${OVERFLOWING}})()`);
  for (const width of [1050, 1280, 1440, 1920]) {
    await page.setViewportSize({ width: 1440, height: 900 });
    await page.evaluate(() => render());
    await page.setViewportSize({ width, height: 900 });
    assert.deepEqual(await overflowing(), [], `1440 -> ${width} px`);
    await page.evaluate(() => render());
    assert.deepEqual(await overflowing(), [], `drawn at ${width} px`);
  }
});
