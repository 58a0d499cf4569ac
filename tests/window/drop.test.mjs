// Drops from another program of things that have a path but are not
// regular files: the window refuses them, and its page stays responsive.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { openWindow } from './window.mjs';

const DRAG_SOURCE = fileURLToPath(new URL('../../build/virelka-drag-source', import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const within = (promise, ms, late) => Promise.race([promise, sleep(ms).then(() => late)]);

// Drags the offers from the drag source onto a point of the window with real
// pointer input; the source's own account of whether the window took them.
async function dragOnto(w, offers, at) {
  const source = spawn(DRAG_SOURCE, ['1700', '60', ...offers.flat()], { env: w.env, stdio: ['ignore', 'pipe', 'inherit'] });
  let told = '';
  source.stdout.on('data', (d) => (told += d));
  const ended = new Promise((resolve) => source.on('exit', resolve));
  try {
    const id = (await w.xdotool('search', '--sync', '--onlyvisible', '--name', '^izvor$')).split('\n')[0];
    const screen = async (window, x, y) => {
      await w.xdotool('mousemove', '--window', window, x, y);
      const [, sx, sy] = (await w.xdotool('getmouselocation')).match(/x:(\d+) y:(\d+)/);
      return { x: Number(sx), y: Number(sy) };
    };
    const to = await screen(w.windowId, at.x, at.y);
    const from = await screen(id, 100, 100);
    await w.xdotool('mousedown', 1);
    for (let i = 1; i <= 12; i++) {
      await w.xdotool('mousemove', Math.round(from.x + ((to.x - from.x) * i) / 12), Math.round(from.y + ((to.y - from.y) * i) / 12));
      await sleep(20);
    }
    // A few moves over the target, so that the window has the drag's data.
    for (let i = 0; i < 4; i++) {
      await w.xdotool('mousemove', to.x + (i % 2), to.y);
      await sleep(80);
    }
    await w.xdotool('mouseup', 1);
    await within(ended, 20000, null);
    return told.trim();
  } finally {
    source.kill();
  }
}

test('a dropped pipe, folder or link to a pipe is refused and the page stays responsive', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-drop-'));
  const fifo = join(dir, 'cev.csv');
  execFileSync('mkfifo', [fifo]);
  const folder = join(dir, 'fascikla.csv');
  mkdirSync(folder);
  const link = join(dir, 'veza.csv');
  symlinkSync(fifo, link);
  const offers = (path) => [['text/uri-list', pathToFileURL(path).href + '\r\n'], ['text/plain', path]];
  const cases = { pipe: fifo, folder, 'link to a pipe': link };
  const w = await openWindow({ wm: true });
  try {
    const at = await w.run(`
      const r = $('datasetFile').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    `);
    const seen = {};
    for (const [name, path] of Object.entries(cases)) {
      const source = await dragOnto(w, offers(path), at);
      // A web process blocked in opening the pipe would not answer.
      const page = await within(w.run('return { custom: S.custom ? S.custom.name : null, page: location.href };'), 20000, 'blocked');
      seen[name] = { source, page };
    }
    const refused = { source: 'not dropped', page: { custom: null, page: 'orven://localhost/index.html' } };
    assert.deepEqual(seen, Object.fromEntries(Object.keys(cases).map((name) => [name, refused])));
  } finally {
    await w.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
