// Drops from another program of things that have a path but are not
// regular files: the window refuses them, and its page stays responsive.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { openWindow } from './window.mjs';
import { dragOnto } from './drag.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const within = (promise, ms, late) => Promise.race([promise, sleep(ms).then(() => late)]);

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
      const input = $('datasetFile');
      input.scrollIntoView({ block: 'center' });
      const r = input.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    `);
    const seen = {};
    for (const [name, path] of Object.entries(cases)) {
      const source = await dragOnto(w, offers(path), at);
      // A web process blocked in opening the pipe would never answer.
      const page = await within(w.run('return { custom: S.custom ? S.custom.name : null, page: location.href };'), 60000, 'blocked');
      seen[name] = { source, page };
    }
    const refused = { source: 'not dropped', page: { custom: null, page: 'orven://localhost/index.html' } };
    assert.deepEqual(seen, Object.fromEntries(Object.keys(cases).map((name) => [name, refused])));
  } finally {
    await w.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
