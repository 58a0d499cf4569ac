// The real window sealed against its own page, under openbox with real
// input: printing opens no dialog, the fullscreen API leaves the window as it
// is, link clicks reach no network, and a dropped link or text never runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { openWindow } from './window.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The value of `promise`, or `late` when it does not settle within `ms`.
const within = (promise, ms, late) => Promise.race([promise, sleep(ms).then(() => late)]);

// Page helpers: a training run shows the laboratory still works.
const LAB = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const labWorks = async () => {
    $('train').click();
    for (let i = 0; i < 600 && !S.trained; i++) await sleep(20);
    return S.trained && S.results.length > 0;
  };
`;

// The visible windows on the display that have a name, with their names.
async function visibleWindows(w) {
  let ids;
  try {
    ids = (await w.xdotool('search', '--onlyvisible', '--name', '.')).split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool fails when nothing matches
  }
  return Promise.all(ids.map(async (id) => `${id} ${await w.xdotool('getwindowname', id)}`));
}

// The window's state as the window manager keeps it, and its size.
async function windowState(w) {
  const { stdout } = await promisify(execFile)('xprop', ['-id', w.windowId, '_NET_WM_STATE'], { env: w.env });
  const geometry = await w.xdotool('getwindowgeometry', w.windowId);
  return { state: stdout.trim(), size: geometry.match(/Geometry: (\S+)/)[1] };
}

test('window.print() opens no dialog and returns at once, and the window still closes', async () => {
  const w = await openWindow({ wm: true });
  try {
    const before = await visibleWindows(w);
    await w.run(`
      setTimeout(() => {
        const start = performance.now();
        for (let i = 0; i < 20; i++) window.print();
        window.printedIn = performance.now() - start;
      }, 200);
    `);
    await sleep(1500);
    const opened = (await visibleWindows(w)).filter((x) => !before.includes(x));
    const printedIn = await within(w.run('return window.printedIn;'), 5000, 'the page is blocked');
    const lab = typeof printedIn === 'number' ? await w.run(LAB + 'return labWorks();') : printedIn;
    // The window manager's close (Alt+F4) ends the program.
    await w.xdotool('windowactivate', '--sync', w.windowId);
    await w.xdotool('key', 'alt+F4');
    const closed = await within(w.ended, 10000, 'still open');
    assert.deepEqual({ opened, closed }, { opened: [], closed: 0 });
    assert.equal(typeof printedIn, 'number', String(printedIn));
    assert.ok(printedIn < 1000, `20 calls took ${printedIn} ms`);
    assert.equal(lab, true);
  } finally {
    await w.close();
  }
});

test('the fullscreen API leaves the real window as it is, even after a real click', async () => {
  const w = await openWindow({ wm: true });
  try {
    const before = await windowState(w);
    assert.doesNotMatch(before.state, /FULLSCREEN/);
    const enabled = await w.run(`
      const b = document.createElement('button');
      b.textContent = 'ceo ekran';
      b.style.cssText = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; z-index: 9999';
      window.outcomes = [];
      b.onclick = () => {
        outcomes.push('clicked');
        const root = document.documentElement;
        try {
          root.requestFullscreen().then(() => outcomes.push('entered'), (e) => outcomes.push(e.name));
        } catch (e) {
          outcomes.push(e.name);
        }
        try { root.webkitRequestFullscreen(); } catch (e) {}
      };
      document.body.append(b);
      return document.fullscreenEnabled === true;
    `);
    await w.xdotool('mousemove', '--window', w.windowId, 150, 100);
    await w.xdotool('click', 1);
    await sleep(1500);
    const page = await w.run(`return { outcomes, full: !!(document.fullscreenElement || document.webkitFullscreenElement || document.webkitIsFullScreen) };`);
    const after = await windowState(w);
    assert.equal(enabled, false);
    assert.equal(page.outcomes[0], 'clicked');
    assert.ok(!page.outcomes.includes('entered'), page.outcomes.join());
    assert.equal(page.full, false);
    assert.deepEqual(after, before);
    assert.equal(await w.run(LAB + 'return labWorks();'), true);
  } finally {
    await w.close();
  }
});
