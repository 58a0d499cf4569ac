// The prediction form in the shipped window, with real keys typed into its
// number field.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';

const STOPPED = 'Ne mogu da napravim predikciju: Vrednost za „povrsina_m2“ nije broj. Decimale piši sa tačkom, npr. 2.5.';
const PREDICTED = 'Predikcija je izračunata pomoću stvarno obučenih modela.';

test('"2,5" typed into a number field stops the prediction; "2.5" predicts', async () => {
  const w = await openWindow({ wm: true });
  try {
    await w.run(UNTIL + `
      document.querySelector('#datasets .pick[data-id="house"]').click();
      $('train').click();
      await until(() => S.trained && !$('train').disabled, 'the training run on the house prices ending');
      $('fillPredictionExample').click();
    `);
    await w.xdotool('windowactivate', '--sync', w.windowId);
    const outcomes = {};
    for (const typed of ['2,5', '2.5']) {
      await w.run(`
        const field = document.querySelector('#predictionForm [data-predict-feature="povrsina_m2"]');
        field.value = '';
        window.keysUp = 0;
        field.onkeyup = () => keysUp++;
        field.focus();
      `);
      await w.xdotool('type', '--delay', '40', typed);
      // Every key has reached the field: a key is let go after its text is in.
      outcomes[typed] = await w.run(UNTIL + `
        await until(() => { if (keysUp < ${typed.length}) throw new Error(keysUp + ' keys up'); return true; }, 'every key of ${typed} reaching the field');
        const field = document.querySelector('#predictionForm [data-predict-feature="povrsina_m2"]');
        const read = { value: field.value, badInput: field.validity.badInput };
        $('predictNewBtn').click();
        return {
          ...read,
          message: $('predictionMessage').textContent,
          shown: !$('predictionResults').classList.contains('hidden'),
          best: document.querySelector('#predictionBestSummary .prediction-value')?.textContent,
          // The best model's answer for the example with this area and with the median.
          asTyped: formatRegressionPrediction(S.results[0].model.predict([S.mlData.encodeNewValues(
            { ...predictionValuesFromForm(), povrsina_m2: '2.5' })])[0]),
        };
      `);
    }
    const comma = outcomes['2,5'];
    assert.deepEqual([comma.value, comma.badInput], ['', true], 'what the engine makes of a decimal comma');
    assert.deepEqual([comma.message, comma.shown], [STOPPED, false]);
    const point = outcomes['2.5'];
    assert.deepEqual([point.value, point.badInput, point.message, point.shown], ['2.5', false, PREDICTED, true]);
    assert.equal(point.best, point.asTyped);
  } finally {
    await w.close();
  }
});
