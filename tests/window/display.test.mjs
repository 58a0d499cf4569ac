// A window's virtual display ends with it, however the window ends: no
// socket of its X server is left in /tmp, where a program given that display
// would connect to nothing, and no private folder of its authority file.
// Displays started at the same moment each take a number of their own and
// let in only their own key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openWindow, displaySocket, fileIdentity, sameFile } from './window.mjs';
import { hostUnder } from './process-time.mjs';
import { until } from './wait.mjs';

const VIRTUAL_DISPLAY = fileURLToPath(new URL('../../tools/virtual-display.sh', import.meta.url));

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
  test(`a window that ${ending} leaves no socket or folder of its display`, async () => {
    let group;
    const w = await openWindow({ wm: true, onStart: (pid) => (group = pid) });
    const socket = fileIdentity(displaySocket(w.display));
    const folder = dirname(w.env.XAUTHORITY);
    try {
      assert.ok(socket, `display ${w.display} has its socket while it runs`);
      await until(() => hostUnder(group), 'the host process');
      await end(w, group);
    } finally {
      await w.close();
    }
    // Another window's server may have taken the number since, with a
    // socket of its own.
    assert.ok(!sameFile(socket, fileIdentity(socket.path)), `${socket.path} is left after the window's display ended`);
    assert.ok(!existsSync(folder), `${folder} is left after the window's display ended`);
  });
}

// Starts a display that runs `script` (sh) in a process group of its own,
// and answers its process, its exit code once it has ended, and its output
// so far.
function display(script) {
  const child = spawn('bash', [VIRTUAL_DISPLAY, 'sh', '-c', script], { detached: true, stdio: ['pipe', 'pipe', 'pipe'] });
  const d = { child, out: '', exited: false, ended: new Promise((resolve) => child.on('exit', resolve)) };
  d.ended.then(() => (d.exited = true));
  child.stdout.on('data', (b) => (d.out += b));
  child.stderr.on('data', (b) => (d.out += b));
  return d;
}

test('displays started at the same moment each take a number of their own, which only their own key opens', async () => {
  // Each names its display, is let in with its own key and not without
  // one, and stays up until its input ends, so that all run at once.
  const displays = Array.from({ length: 16 }, () => display(`
    echo "display $DISPLAY"
    xdpyinfo >/dev/null 2>&1 && echo "own key: in" || echo "own key: refused"
    XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 && echo "no key: in" || echo "no key: refused"
    read -r _`));
  try {
    // A display that ends before it has answered has failed: its output says how.
    await until(() => displays.every((d) => d.out.includes('no key:') || d.exited), 'every display answering', { ms: 120000 });
    const seen = displays.map((d) => d.out.replace(/^display :\d+$/m, 'display').trim());
    assert.deepEqual(seen, displays.map(() => 'display\nown key: in\nno key: refused'));
    const names = displays.map((d) => /^display (:\d+)$/m.exec(d.out)[1]);
    assert.equal(new Set(names).size, names.length, `displays ${names.join(' ')}`);
    const sockets = names.map((n) => fileIdentity(displaySocket(n)));
    for (const d of displays) d.child.stdin.end('\n');
    assert.deepEqual(await Promise.all(displays.map((d) => d.ended)), displays.map(() => 0));
    for (const s of sockets) assert.ok(!sameFile(s, fileIdentity(s.path)), `${s.path} is left after its display ended`);
  } finally {
    for (const d of displays) {
      try { process.kill(-d.child.pid, 'SIGKILL'); } catch {}
    }
  }
});
