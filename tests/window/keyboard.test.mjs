// The pick cards and model cards chosen with real keys in the shipped window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';

// Every element that takes the focus is written down in the page, a card by
// its kind and key, with `!` when it is a boosting card.
const WATCH = `
  window.focusName = (n) => !n || !n.matches ? String(n)
    : n.matches('#datasets .pick') ? 'dataset:' + n.dataset.id
    : n.closest('#models .pick') ? 'model:' + n.closest('.pick').dataset.id + (n.closest('.unavailable') ? '!' : '')
    : n.id || n.tagName.toLowerCase();
  window.focusLog = [];
  document.addEventListener('focusin', (e) => focusLog.push(focusName(e.target)));
  // Tab past the last element takes the focus out of the page for a step.
  window.addEventListener('blur', () => focusLog.push('(outside)'));
`;
const FOCUS = `
  const a = document.activeElement;
  return { name: focusName(a), visible: a.matches(':focus-visible'), outline: getComputedStyle(a.closest('.pick') || a).outlineStyle,
    checked: a.type === 'checkbox' ? String(a.checked) : a.getAttribute('aria-checked') };
`;

// Types the key, then waits until `settled` holds in the page; a key that
// has not had its effect within a minute fails.
async function key(w, name, settled) {
  await w.xdotool('key', name);
  return w.run(UNTIL + `
    await until(() => ${settled}, ${JSON.stringify(`the key ${name} bringing about ${settled}`)});
    ${FOCUS}`);
}

// Tab until `stop` names the focused element (at most `max` times); the
// names passed on the way.
async function tabUntil(w, stop, max = 60) {
  const names = [];
  for (let i = 0; i < max; i++) {
    const n = await w.run('return focusLog.length;');
    const { name } = await key(w, 'Tab', `focusLog.length > ${n}`);
    names.push(name);
    if (stop(name)) return names;
  }
  throw new Error(`Tab never reached the element: ${names.join(' ')}`);
}

test('Tab, Enter and Space choose a dataset and a model; the boosting cards are never reached', async () => {
  const w = await openWindow({ wm: true });
  try {
    await w.xdotool('windowactivate', '--sync', w.windowId);
    await w.run(WATCH + `$('reset').focus(); focusLog = [];`);
    // Reset, then the dataset cards, then the file input.
    assert.deepEqual(await tabUntil(w, (n) => n === 'datasetFile'), ['dataset:attr', 'dataset:house', 'dataset:churn', 'datasetFile']);
    await w.run(`document.querySelector('#datasets .pick[data-id="house"]').focus();`);
    const chosen = await key(w, 'Return', `S.data === 'house'`);
    assert.deepEqual(chosen, { name: 'dataset:house', visible: true, outline: 'solid', checked: null });
    assert.deepEqual(await w.run(`return [document.querySelector('#datasets .pick.on b').textContent, $('ptype').value, S.selectedModels];`),
      ['Cene stanova', 'regression', ['linear']]);

    const passed = await tabUntil(w, (n) => n.startsWith('model:'));
    assert.equal(passed.at(-1), 'model:dt');
    // Space ticks and unticks the focused card; Enter chooses it as a click does.
    const steps = [
      ['space', `S.selectedModels.includes('dt')`, ['linear', 'dt'], 'true'],
      ['space', `!S.selectedModels.includes('dt')`, ['linear'], 'false'],
      ['Return', `S.selectedModels.includes('dt')`, ['linear', 'dt'], 'true'],
    ];
    for (const [name, settled, selected, checked] of steps) {
      assert.deepEqual(await key(w, name, settled), { name: 'model:dt', visible: true, outline: 'solid', checked }, name);
      assert.deepEqual(await w.run('return S.selectedModels;'), selected, name);
    }
    // Once round the page and back to Reset: the real cards only.
    const rest = await tabUntil(w, (n) => n === 'reset', 80);
    assert.deepEqual(rest.filter((n) => n.startsWith('model:')), ['model:rf', 'model:svr', 'model:knn', 'model:linear']);
    assert.deepEqual(await w.run(`return [...document.querySelectorAll('#models .unavailable')].map((c) => focusName(c));`),
      ['model:xgb!', 'model:gb!', 'model:ada!']);
    assert.ok(!(await w.run('return focusLog;')).some((n) => n.endsWith('!')));
  } finally {
    await w.close();
  }
});
