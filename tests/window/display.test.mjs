// A window's virtual display ends with it, however the window ends: no lock
// file or socket of its X server is left in /tmp, where a later xvfb-run
// would skip the number and a program given that display would connect to
// nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { openWindow, displayFiles, isRunning, lockHolder } from './window.mjs';
import { hostUnder } from './process-time.mjs';
import { until } from './wait.mjs';

const ENDINGS = {
  'is closed': async () => {},
  'has its host killed': async (w, group) => {
    process.kill(hostUnder(group), 'SIGKILL');
    await w.ended;
  },
  'has its whole process group killed, display and all': async (w, group) => {
    process.kill(-group, 'SIGKILL');
    await w.ended;
  },
};

for (const [ending, end] of Object.entries(ENDINGS)) {
  test(`a window that ${ending} leaves no lock or socket of its display`, async () => {
    let group;
    const w = await openWindow({ wm: true, onStart: (pid) => (group = pid) });
    const n = w.display.slice(1);
    const [lock, socket] = displayFiles(n);
    try {
      assert.ok(existsSync(lock) && existsSync(socket), `display :${n} has its lock file and socket while it runs`);
      await until(() => hostUnder(group), 'the host process');
      await end(w, group);
    } finally {
      await w.close();
    }
    // A lock held by a running process is another window's server, which
    // may have taken the number since.
    for (const file of [lock, socket]) {
      assert.ok(!existsSync(file) || isRunning(lockHolder(lock)), `${file} is left after the window's display ended`);
    }
  });
}
