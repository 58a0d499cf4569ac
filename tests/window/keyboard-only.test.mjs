// A student without a mouse in the shipped window: every step from the
// dataset to the exported code taken with real keys alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';
import { FOCUS_WATCH, press, tabTo } from './keys.mjs';

const PREDICTED = 'Predikcija je izračunata pomoću stvarno obučenih modela.';

// Whether the element `id` lies whole inside the viewport.
const inView = (id) => `(() => { const r = $('${id}').getBoundingClientRect();
  return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight; })()`;

test('dataset, target, two models, training, best result, prediction and the code tab with the keyboard alone', { timeout: 300000 }, async (t) => {
  const w = await openWindow({ wm: true });
  try {
    await w.xdotool('windowactivate', '--sync', w.windowId);
    await w.run(FOCUS_WATCH);

    await t.test('a dataset and a target', async () => {
      await tabTo(w, 'dataset:churn');
      await press(w, 'Return', `S.data === 'churn'`);
      await tabTo(w, 'target');
      // The column before the default target, chosen in the closed list.
      assert.equal(await press(w, 'Up', `$('target').value === 'ugovor'`), 'target');
      assert.deepEqual(await w.run(`return [$('ptype').value, S.featureCols];`),
        ['classification', ['meseci', 'mesecna_naknada', 'tiketi', 'otkazao']]);
    });

    await t.test('the tree box is reached and scrolled with the arrow keys', async () => {
      await tabTo(w, 'tree-wrap');
      const wide = await w.run(`const b = document.querySelector('.tree-wrap'); return [b.scrollLeft, b.scrollWidth > b.clientWidth];`);
      assert.deepEqual(wide, [0, true], 'the drawing is wider than its box');
      assert.equal(await press(w, 'Right', `document.querySelector('.tree-wrap').scrollLeft > 0`), 'tree-wrap');
    });

    await t.test('two models, and the focus back on the train button when the run ends', async () => {
      for (const [card, selected] of [['dt', true], ['knn', true], ['logistic', false]]) {
        await tabTo(w, `model:${card}`);
        await press(w, 'space', `S.selectedModels.includes('${card}') === ${selected}`);
      }
      assert.deepEqual(await w.run('return S.selectedModels;'), ['dt', 'knn']);
      await tabTo(w, 'train');
      await press(w, 'Return', `trainRunning || S.trained`);
      await w.run(UNTIL + `await until(() => !trainRunning && S.trained, 'the run ending', { ms: 120000 });`);
      const after = await w.run(UNTIL + `
        await until(() => document.activeElement === $('train'), 'the focus on the train button', { ms: 10000 })
          .catch(() => { throw new Error('the focus is on ' + focusName(document.activeElement) + ' after the run'); });
        return { focus: focusName(document.activeElement), disabled: $('train').disabled, page: document.hasFocus() };
      `);
      assert.deepEqual(after, { focus: 'train', disabled: false, page: true });
    });

    await t.test('the best result read, then a new case predicted', async () => {
      // Page Down from the train button until the best result is in sight.
      for (let i = 0; !(await w.run(`return ${inView('bestSummary')};`)); i++) {
        assert.ok(i < 10, 'Page Down never brought the best result into sight');
        const y = await w.run('return scrollY;');
        await press(w, 'Next', `scrollY !== ${y}`);
      }
      const best = await w.run(`return [$('bestSummary').textContent, M[S.last.modelId].name];`);
      assert.ok(best[0].includes(best[1]), `${best[0]} names ${best[1]}`);

      await tabTo(w, 'predict:meseci');
      await w.xdotool('type', '12');
      await w.run(UNTIL + `await until(() => document.activeElement.value === '12', 'the typed months in the field');`);
      await tabTo(w, 'predict:otkazao');
      await press(w, 'Down', `document.activeElement.value !== ''`);
      await tabTo(w, 'predictNewBtn');
      await press(w, 'Return', `!$('predictionResults').classList.contains('hidden')`);
      const predicted = await w.run(`return { message: $('predictionMessage').textContent, values: { ...predictionValuesFromForm() },
        first: S.mlData.inputSpecs.find((s) => s.name === 'otkazao').categories[0] };`);
      assert.equal(predicted.message, PREDICTED);
      assert.deepEqual(predicted.values, { meseci: '12', mesecna_naknada: '', tiketi: '', otkazao: predicted.first });
    });

    await t.test('the code tab chosen with the arrow keys', async () => {
      await tabTo(w, 'tab:explain');
      assert.equal(await press(w, 'Right', `focusName(document.activeElement) === 'tab:code'`), 'tab:code');
      assert.equal(await press(w, 'Left', `focusName(document.activeElement) === 'tab:explain'`), 'tab:explain');
      await press(w, 'Right', `focusName(document.activeElement) === 'tab:code'`);
      await press(w, 'Return', `!$('codeTab').classList.contains('hidden')`);
      const shown = await w.run(`return { explain: $('explainTab').classList.contains('hidden'),
        selected: [...document.querySelectorAll('[data-tab]')].map((b) => b.getAttribute('aria-selected')),
        code: $('code').textContent.includes('KNeighborsClassifier') };`);
      assert.deepEqual(shown, { explain: true, selected: ['false', 'true'], code: true });
    });
  } finally {
    await w.close();
  }
});
