// Loads build/index.html in jsdom with its script running, the way the web
// view does, and offers the few actions a test needs to drive it like a user.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { JSDOM } from 'jsdom';

export const PAGE_FILE = fileURLToPath(new URL('../../build/index.html', import.meta.url));
const html = readFileSync(PAGE_FILE, 'utf8');

export function loadPage() {
  const alerts = [];
  const dom = new JSDOM(html, {
    runScripts: 'dangerously',
    pretendToBeVisual: true,
    url: 'app://localhost/index.html',
    beforeParse(window) {
      window.alert = (msg) => alerts.push(String(msg));
      // Web views have TextDecoder; jsdom does not, so lend it Node's.
      window.TextDecoder = TextDecoder;
    },
  });
  const { window } = dom;
  const { document } = window;
  const page = {
    window,
    document,
    alerts,
    // Evaluates an expression in the page's global scope (its const globals
    // such as S, D and M are not properties of window).
    E: (expr) => window.eval(expr),
    // The same, copied into this realm: arrays and records from the page
    // compare with assert's strict deep equality.
    V: (expr) => structuredClone(window.eval(expr)),
    $: (id) => document.getElementById(id),
    click(el) {
      el.dispatchEvent(new window.MouseEvent('click', { bubbles: true, cancelable: true }));
    },
    // Sets a control's value and fires change, as committing an edit does.
    change(el, value) {
      if (el.type === 'checkbox' || el.type === 'radio') el.checked = value;
      else el.value = value;
      el.dispatchEvent(new window.Event('input', { bubbles: true }));
      el.dispatchEvent(new window.Event('change', { bubbles: true }));
    },
    // Hands files to an <input type=file> and fires change.
    chooseFiles(input, files) {
      Object.defineProperty(input, 'files', { value: files, configurable: true });
      input.dispatchEvent(new window.Event('change', { bubbles: true }));
    },
    file(bytes, name, type = 'text/csv') {
      // jsdom's FileReader reads Node strings badly: hand it bytes.
      const data = typeof bytes === 'string' ? Buffer.from(bytes) : bytes;
      return new window.File([data], name, { type });
    },
    close: () => window.close(),
  };
  return page;
}

// The tests wait as the window tests do: until(probe, what, { ms, every })
// polls probe until it answers something truthy, and fails naming what it
// awaited and the last thing it saw. The page's timers are Node's.
export { until } from '../window/wait.mjs';

// A small seeded generator (Mulberry32) for fuzz loops and random files,
// kept apart from the page's own so a fault there cannot hide here.
export function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t = (t + Math.imul(t ^ (t >>> 7), t | 61)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
