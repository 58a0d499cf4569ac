// Real keys typed into the shipped window (xdotool, through the window
// manager's active window), each followed by a wait in the page on the
// effect it must have. The page names every element that takes the focus
// (`focusName`) and writes each one down as it does (`focusLog`).
import { UNTIL } from './wait.mjs';

export const FOCUS_WATCH = `
  window.focusName = (n) => !n || !n.matches ? String(n)
    : n.matches('#datasets .pick') ? 'dataset:' + n.dataset.id
    : n.closest('#models .pick') ? 'model:' + n.closest('#models .pick').dataset.id
    : n.matches('[data-tab]') ? 'tab:' + n.dataset.tab
    : n.matches('[data-predict-feature]') ? 'predict:' + n.getAttribute('data-predict-feature')
    : n.matches('#qopts button') ? 'quiz'
    : n.matches('nav button') ? 'nav:' + n.dataset.v
    : n.id || n.className || n.tagName.toLowerCase();
  window.focusLog = [];
  document.addEventListener('focusin', (e) => focusLog.push(focusName(e.target)));
  // Tab past the last element takes the focus out of the page for a step.
  window.addEventListener('blur', () => focusLog.push('(outside)'));
`;

// Types the key `name`, then waits until the page expression `settled`
// holds; answers the name of the focused element then.
export async function press(w, name, settled, { ms = 60000 } = {}) {
  await w.xdotool('key', name);
  return w.run(UNTIL + `
    await until(() => ${settled}, ${JSON.stringify(`the key ${name} bringing about ${settled}`)}, { ms: ${ms} });
    return focusName(document.activeElement);`);
}

// Tab (or Shift+Tab with `back`) until the element named `stop` has the
// focus, at most `max` times; answers the names passed on the way.
export async function tabTo(w, stop, { back = false, max = 80 } = {}) {
  const names = [];
  for (let i = 0; i < max; i++) {
    const n = await w.run('return focusLog.length;');
    const name = await press(w, back ? 'shift+Tab' : 'Tab', `focusLog.length > ${n}`);
    names.push(name);
    if (name === stop) return names;
  }
  throw new Error(`${back ? 'Shift+Tab' : 'Tab'} never reached ${stop}: ${names.join(' ')}`);
}
