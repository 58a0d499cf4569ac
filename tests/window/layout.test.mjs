// The laboratory in the shipped window at the widths of common screens: every
// bordered box holds its content when the page is drawn at a width and after
// the window is made narrower or wider as a desktop does it.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';
import { OVERFLOWING } from '../browser/overflowing.mjs';

const settle = 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50))));';
const WIDTHS = [1050, 1280, 1440, 1920];

let w;
before(async () => {
  w = await openWindow({ wm: true });
});
after(() => w?.close());

async function size(width) {
  await w.xdotool('windowsize', '--sync', w.windowId, width, 900);
  const seen = await w.run(UNTIL + `
    await until(async () => {
      ${settle}
      if (innerWidth !== ${width}) throw new Error('innerWidth ' + innerWidth);
      return true;
    }, 'the page being ${width} wide');
    ${settle}
    return innerWidth;
  `);
  assert.equal(seen, width, 'the page\'s width within a minute of the window\'s');
}

// The page drawn anew at `from`, then the window set to `to`.
async function overflowing(from, to) {
  await size(from);
  await w.run('render(); ' + settle);
  if (to !== from) await size(to);
  return w.run(OVERFLOWING);
}

const states = [
  ['as it opens', ''],
  ['after a training run of every model, with the prediction card shown', `
    $('selectAllModels').click();
    $('train').click();
    await until(() => !trainRunning && S.trained, 'the training run of every model ending');`],
  // Long unbroken names wrap in the meta boxes, the column chips and the
  // input-column items, whose lines change with the width.
  ['with a file of long names loaded and trained on', `
    const cols = ['koncentracija_suspendovanih_cestica_PM10_mikrograma_po_kubnom_metru',
      'relativna_vlaznost_vazduha_izmerena_na_automatskoj_stanici', 'zagadjenje_iznad_granice'];
    const lines = [cols.join(';')];
    for (let i = 0; i < 60; i++) lines.push((i % 13) * 3.5 + ';' + (40 + (i % 7)) + ';' + (i % 13 > 6 ? 'da' : 'ne'));
    useCustomDataset(parseDatasetText(lines.join('\\n'), 'merenja_kvaliteta_vazduha_Beograd_Novi_Sad_Nis_2026.csv'));
    render();
    $('selectAllModels').click();
    $('train').click();
    await until(() => !trainRunning && S.trained, 'the training run on the long names ending');`],
];

for (const [name, prepare] of states) {
  test(`every bordered box holds its content ${name}`, async () => {
    if (prepare) await w.run(UNTIL + prepare);
    for (const width of WIDTHS) {
      assert.deepEqual(await overflowing(width, width), [], `drawn at ${width} px`);
      for (const from of [1440, 1920]) {
        if (from !== width) assert.deepEqual(await overflowing(from, width), [], `${from} -> ${width} px`);
      }
    }
  });
}
