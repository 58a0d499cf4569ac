// The laboratory from the keyboard in Chromium, with real key events: the
// pick cards and model cards chosen with Tab, Enter and Space, and an entry
// the prediction form's number field cannot read.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openBrowser } from './harness.mjs';

const browser = await openBrowser();
const { page } = browser;
after(() => browser.close());

// The focused element by name: a card by its kind and key (a model card
// when its checkbox has the focus), with `!` when it is a boosting card; the
// outline is the card's.
const focused = () => page.evaluate(() => {
  const a = document.activeElement;
  const card = a.closest('.pick');
  const name = a.matches('#datasets .pick') ? 'dataset:' + a.dataset.id
    : card && card.matches('#models .pick') ? 'model:' + card.dataset.id + (card.matches('.unavailable') ? '!' : '')
    : a.id || a.tagName.toLowerCase();
  return { name, visible: a.matches(':focus-visible'), outline: getComputedStyle(card || a).outlineStyle,
    checked: a.type === 'checkbox' ? String(a.checked) : a.getAttribute('aria-checked') };
});

async function tabUntil(stop, max = 80) {
  const names = [];
  for (let i = 0; i < max; i++) {
    await page.keyboard.press('Tab');
    const { name } = await focused();
    names.push(name);
    if (stop(name)) return names;
  }
  throw new Error(`Tab never reached the element: ${names.join(' ')}`);
}

test('Tab, Enter and Space choose a dataset and a model; the boosting cards are never reached', async () => {
  await page.focus('#reset');
  assert.deepEqual(await tabUntil((n) => n === 'datasetFile'), ['dataset:attr', 'dataset:house', 'dataset:churn', 'datasetFile']);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Space');
  assert.deepEqual(await focused(), { name: 'dataset:churn', visible: true, outline: 'solid', checked: null });
  assert.equal(await page.evaluate(() => S.data), 'churn');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  assert.deepEqual(await focused(), { name: 'dataset:house', visible: true, outline: 'solid', checked: null });
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#datasets .pick.on b').textContent, S.selectedModels]),
    ['Cene stanova', ['linear']]);

  assert.equal((await tabUntil((n) => n.startsWith('model:'))).at(-1), 'model:dt');
  const steps = [['Space', ['linear', 'dt'], 'true'], ['Space', ['linear'], 'false'], ['Enter', ['linear', 'dt'], 'true']];
  for (const [key, selected, checked] of steps) {
    await page.keyboard.press(key);
    assert.deepEqual(await focused(), { name: 'model:dt', visible: true, outline: 'solid', checked }, key);
    assert.deepEqual(await page.evaluate(() => S.selectedModels), selected, key);
  }
  // Enter on a selected card makes it the one being configured.
  await page.focus('#models .pick[data-id="linear"] .model-check');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => [S.model, document.querySelector('#models .active-config').dataset.id]), ['linear', 'linear']);
  assert.equal((await focused()).name, 'model:linear');

  await page.focus('#models .pick[data-id="dt"] .model-check');
  const rest = await tabUntil((n) => n === 'reset');
  assert.deepEqual(rest.filter((n) => n.startsWith('model:')), ['model:rf', 'model:svr', 'model:knn', 'model:linear']);
  assert.equal(await page.$$eval('#models .unavailable', (cs) => cs.length), 3);
  assert.deepEqual(browser.errors, []);
});

test('an entry the number field cannot read stops the prediction; "2.5" predicts', async () => {
  await page.click('#datasets .pick[data-id="house"]');
  await page.click('#train');
  await page.waitForFunction(() => S.trained && !document.getElementById('train').disabled);
  await page.click('#fillPredictionExample');
  const field = '#predictionForm [data-predict-feature="povrsina_m2"]';
  const outcome = async (typed) => {
    await page.fill(field, '');
    await page.focus(field);
    await page.keyboard.type(typed);
    await page.click('#predictNewBtn');
    return page.evaluate((sel) => [document.querySelector(sel).validity.badInput, document.getElementById('predictionMessage').textContent,
      !document.getElementById('predictionResults').classList.contains('hidden')], field);
  };
  // This engine's field reads a decimal comma as a group separator, but it
  // cannot read a minus sign inside a number.
  assert.deepEqual(await outcome('1-2'), [true,
    'Ne mogu da napravim predikciju: Vrednost za „povrsina_m2“ nije broj. Decimale piši sa tačkom, npr. 2.5.', false]);
  assert.deepEqual(await outcome('2.5'), [false, 'Predikcija je izračunata pomoću stvarno obučenih modela.', true]);
});

test('real keys: Return on the train button leaves the focus on it after the run; arrows switch the tabs and scroll the tree box', async () => {
  await page.click('#reset');
  await page.focus('#train');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => S.trained && !trainRunning);
  assert.equal((await focused()).name, 'train');

  await page.focus('#explainTabButton');
  const tabs = async () => page.evaluate(() => [document.activeElement.id,
    [...document.querySelectorAll('[role="tab"]')].map((t) => t.getAttribute('aria-selected')).join(' '), $('codeTab').classList.contains('hidden')]);
  for (const [key, shown] of [['ArrowRight', ['codeTabButton', 'false true', false]], ['ArrowRight', ['explainTabButton', 'true false', true]],
    ['ArrowLeft', ['codeTabButton', 'false true', false]]]) {
    await page.keyboard.press(key);
    assert.deepEqual(await tabs(), shown, key);
  }
  // Tab goes from the selected tab into its panel's code box.
  await page.keyboard.press('Tab');
  assert.equal((await focused()).name, 'code');

  const box = '#classificationTreePanel .tree-wrap';
  await page.focus(box);
  const before = await page.$eval(box, (b) => [b.scrollLeft, b.scrollWidth > b.clientWidth]);
  assert.deepEqual(before, [0, true]);
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction((sel) => document.querySelector(sel).scrollLeft > 0, box);
  assert.deepEqual(browser.errors, []);
});
