// Where the shipped window keeps its request filter while it starts: in a
// private temporary folder, so an unusable cache folder does not stop the
// start, and without any usable folder the window never opens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runInWindow } from '../window/window.mjs';
import { LAB_WORKS, withServer } from '../window/probes.mjs';

// A folder nothing can write in. An ordinary user is held back by its mode;
// root writes through modes, so the host then runs in a mount namespace of
// its own in which the folder is bound read-only.
function readOnly(dir) {
  mkdirSync(dir);
  chmodSync(dir, 0o555);
  if (process.getuid() !== 0) return [];
  return ['unshare', '--mount', 'sh', '-c', 'mount --bind -o ro "$0" "$0" && exec "$@"', dir];
}

// Requests the filter blocks, and a training run: the page works and
// nothing reaches the server.
const requestsAndTraining = (host) => LAB_WORKS + `
  const url = 'http://${host}/';
  let fetched;
  try { fetched = 'status ' + (await fetch(url)).status; } catch (e) { fetched = 'error'; }
  const image = await new Promise((done) => {
    const i = new Image(); i.onload = () => done('loaded'); i.onerror = () => done('error'); i.src = url + 'i.png';
  });
  return { fetched, image, trained: await labWorks() };
`;

test('the window starts without a usable cache folder, with the request filter in force', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-start-'));
  try {
    const cases = [
      { name: 'cache folder under a file', env: { XDG_CACHE_HOME: '/dev/null/cache' }, prefix: [] },
      { name: 'read-only cache folder', env: { XDG_CACHE_HOME: join(dir, 'cache') }, prefix: readOnly(join(dir, 'cache')) },
    ];
    for (const c of cases) {
      const temp = join(dir, `tmp-${cases.indexOf(c)}`);
      mkdirSync(temp);
      const { value, connections } = await withServer((host) =>
        runInWindow(requestsAndTraining(host), {
          timeoutMs: 60000,
          env: c.env,
          prefix: [...c.prefix, 'env', `TMPDIR=${temp}`],
        }).then((r) => r.value));
      assert.deepEqual(value, { fetched: 'error', image: 'error', trained: true }, c.name);
      assert.equal(connections, 0, c.name);
      // The private folder the filter was compiled in is gone again.
      assert.deepEqual(readdirSync(temp).filter((f) => f.startsWith('orven-filter-')), [], c.name);
    }
  } finally {
    chmodSync(join(dir, 'cache'), 0o755);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('with no usable temporary folder the window never opens: one line, exit code 101', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-start-'));
  try {
    const cases = [
      { name: 'temporary folder under a file', prefix: ['env', 'TMPDIR=/dev/null/tmp'] },
      { name: 'read-only temporary folder', prefix: [...readOnly(join(dir, 'tmp')), 'env', `TMPDIR=${join(dir, 'tmp')}`] },
    ];
    for (const c of cases) {
      const error = await runInWindow('return location.href;', { timeoutMs: 60000, prefix: c.prefix }).then(
        (r) => assert.fail(`${c.name}: the page loaded: ${JSON.stringify(r)}`),
        (e) => e.message);
      const lines = error.split('\n').filter((l) => l !== '');
      assert.equal(lines[0], 'the window ended (101) without an answer', c.name);
      assert.match(lines[1], /^fatal error in thread 'main' at host\/src\/startup\.cpp:\d+:$/, c.name);
      assert.match(lines[2], /^Greska pri pokretanju Orvenskog sistema: Error \{ kind: RequestFilter, message: "no private temporary folder to compile it in: .+" \}$/, c.name);
      assert.equal(lines.length, 3, `${c.name}: ${error}`);
    }
  } finally {
    chmodSync(join(dir, 'tmp'), 0o755);
    rmSync(dir, { recursive: true, force: true });
  }
});

test('an engine without the setting that turns off link preconnection never opens the window: exit code 101', async () => {
  const hider = fileURLToPath(new URL('../../build/libvirelka-feature-hider.so', import.meta.url));
  const start = (feature) => runInWindow('return location.href;', {
    timeoutMs: 60000,
    env: { LD_PRELOAD: hider, VIRELKA_HIDDEN_FEATURE: feature },
  });
  // Hiding a feature the window does not ask for changes nothing.
  assert.equal((await start('NoSuchFeature')).value, 'orven://localhost/index.html');
  const error = await start('LinkPreconnect').then(
    (r) => assert.fail(`the page loaded: ${JSON.stringify(r)}`),
    (e) => e.message);
  const lines = error.split('\n').filter((l) => l !== '');
  assert.equal(lines[0], 'the window ended (101) without an answer');
  assert.match(lines[1], /^fatal error in thread 'main' at orven\/src\/window\.cpp:\d+:$/);
  assert.match(lines[2], /the web view has no setting for the feature LinkPreconnect/);
  assert.equal(lines.length, 3, error);
});
