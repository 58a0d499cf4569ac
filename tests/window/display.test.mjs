// The virtual display helper on its own, as the window harness starts it and
// as a command: each display answers as soon as it is given (openbox
// managing it when asked for), and once it has stopped nothing of it is left
// running, no socket of its X server is left in /tmp (where a program given
// that display would connect to nothing) and no private folder of its
// authority file. What is checked is what the helper itself leaves. Windows
// leave their display so however they end, and displays started at the
// same moment each take a number of their own and let in only their own key.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { displaySocket, fileIdentity, groupRunning, managed, sameFile, startDisplay, STOP_MS } from '../../tools/virtual-display.mjs';
import { openWindow } from './window.mjs';
import { childProcesses, groupProcesses, hostUnder, processInfo } from './process-time.mjs';
import { until } from './wait.mjs';

const HELPER = fileURLToPath(new URL('../../tools/virtual-display.mjs', import.meta.url));

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
}

// What a display left once it stopped: its processes still running, and
// whether its socket (as it was while the display ran) and its folder are
// still there.
const leftOf = ({ pids, socket, folder }) => ({
  running: pids.filter(isRunning),
  socket: sameFile(socket, fileIdentity(socket.path)),
  folder: existsSync(folder),
});
const NOTHING = { running: [], socket: false, folder: false };

for (const wm of [false, true]) {
  test(`a display ${wm ? 'with openbox' : 'alone'} answers once started, and its stop leaves nothing of it`, async () => {
    const d = await startDisplay({ wm });
    try {
      // Asked at once: the display is ready when it is handed over.
      assert.equal(await managed(d.env), wm, 'managed by a window manager');
      assert.match(execFileSync('xdpyinfo', { env: d.env, encoding: 'utf8' }), /dimensions: {4}1920x1080 pixels/);
      assert.equal(dirname(d.env.XAUTHORITY), d.folder);
      const own = { pids: [d.server, ...(wm ? [d.wm] : [])], socket: fileIdentity(displaySocket(d.name)), folder: d.folder };
      assert.ok(own.socket, `display ${d.name} has its socket while it runs`);
      assert.deepEqual(leftOf(own), { running: own.pids, socket: true, folder: true });
      await d.stop();
      assert.deepEqual(leftOf(own), NOTHING);
    } finally {
      await d.stop().catch(() => {});
    }
  });
}

// The helper as a command in a process group of its own, with `args`: its
// process, its output so far, and its end ({ code, signal }).
function helper(args) {
  const child = spawn(process.execPath, [HELPER, ...args], { detached: true, stdio: ['pipe', 'pipe', 'pipe'] });
  const h = { child, out: '', err: '', exited: false, ended: new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal }))) };
  h.ended.then(() => (h.exited = true));
  child.stdout.on('data', (b) => (h.out += b));
  child.stderr.on('data', (b) => (h.err += b));
  return h;
}

// The helper's command says what it runs on, and what it left running in
// the background; once it has said so, the helper's own children and the
// command's process group are known.
async function running(h) {
  const [, name, xauthority] = await until(() => /^display (:\d+) (\S+)$/m.exec(h.out) || (h.exited && { h }), 'the command naming its display');
  assert.ok(name, `the helper ended first: ${h.err}`);
  const left = Number(/^left (\d+)$/m.exec(await until(() => /^left \d+$/m.test(h.out) && h.out, 'the command naming its background process'))[1]);
  // Forked, the background process runs sleep a moment later.
  await until(() => processInfo(left).name === 'sleep', `the command's background process ${left} running sleep`);
  const children = childProcesses(h.child.pid);
  const command = children.find((p) => p.name === 'sh' || p.name === 'bash').pid;
  h.command = command;
  return {
    name,
    processes: [...children, ...groupProcesses(command).filter((p) => p.pid !== command)].map((p) => p.name).sort(),
    own: { pids: [...children.map((p) => p.pid), command, left], socket: fileIdentity(displaySocket(name)), folder: dirname(xauthority) },
  };
}

// What a test leaves, whatever the helper did: the helper's group and its
// command's.
const cleanUp = (h) => {
  for (const group of [h.child.pid, h.command]) {
    try { if (group) process.kill(-group, 'SIGKILL'); } catch {}
  }
};

test('the helper runs its command on a display with openbox and, once it ends, leaves nothing of either', async () => {
  const h = helper(['--wm', 'sh', '-c', `
    echo "display $DISPLAY $XAUTHORITY"
    xprop -root _NET_SUPPORTING_WM_CHECK
    sleep 300 &
    echo "left $!"
    read -r _
    exit 3`]);
  try {
    const { own, processes } = await running(h);
    // openbox managed the display before the command started.
    assert.match(h.out, /_NET_SUPPORTING_WM_CHECK\(WINDOW\): window id #/);
    assert.deepEqual(processes, ['Xvfb', 'openbox', 'sh', 'sleep']);
    h.child.stdin.end('\n');
    assert.deepEqual(await until(() => h.exited && h.ended, 'the helper ending after its command', { ms: 3 * STOP_MS }), { code: 3, signal: null });
    assert.deepEqual(leftOf(own), NOTHING);
    assert.equal(h.err, '');
  } finally {
    cleanUp(h);
  }
});

test('TERM to the helper ends a command that ignores TERM within the deadline, then the display', async () => {
  const h = helper(['bash', '-c', 'trap "" TERM; echo "display $DISPLAY $XAUTHORITY"; sleep 300 & echo "left $!"; wait']);
  try {
    const { own, processes } = await running(h);
    assert.deepEqual(processes, ['Xvfb', 'bash', 'sleep']);
    const sent = Date.now();
    h.child.kill('SIGTERM');
    // KILL comes STOP_MS after TERM; the rest is slack for a loaded machine.
    const end = await until(() => h.exited && h.ended, 'the helper ending after TERM', { ms: STOP_MS + 15000 });
    assert.deepEqual(end, { code: null, signal: 'SIGTERM' });
    assert.ok(Date.now() - sent >= STOP_MS, 'the command was given its time');
    assert.deepEqual(leftOf(own), NOTHING);
    assert.match(h.err, new RegExp(`^virtual display: bash -c .* \\(process group \\d+\\) did not end within ${STOP_MS} ms of TERM and was killed$`, 'm'));
  } finally {
    cleanUp(h);
  }
});

const ENDINGS = {
  'is closed': async () => {},
  'has its host killed': async (w, group) => {
    process.kill(hostUnder(group), 'SIGKILL');
    await w.ended;
  },
  'has its whole process group killed, the web view\'s processes and all': async (w, group) => {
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
    assert.ok(!groupRunning(group), `a process of the window's group ${group} is left`);
  });
}

test('displays started at the same moment each take a number of their own, which only their own key opens', async () => {
  // Each names its display, is let in with its own key and not without
  // one, and stays up until its input ends, so that all run at once.
  const displays = Array.from({ length: 16 }, () => helper(['sh', '-c', `
    echo "display $DISPLAY"
    xdpyinfo >/dev/null 2>&1 && echo "own key: in" || echo "own key: refused"
    XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 && echo "no key: in" || echo "no key: refused"
    read -r _`]));
  try {
    // A display that ends before it has answered has failed: its output says how.
    await until(() => displays.every((d) => d.out.includes('no key:') || d.exited), 'every display answering', { ms: 120000 });
    const seen = displays.map((d) => (d.out.replace(/^display :\d+$/m, 'display') + d.err).trim());
    assert.deepEqual(seen, displays.map(() => 'display\nown key: in\nno key: refused'));
    const names = displays.map((d) => /^display (:\d+)$/m.exec(d.out)[1]);
    assert.equal(new Set(names).size, names.length, `displays ${names.join(' ')}`);
    const sockets = names.map((n) => fileIdentity(displaySocket(n)));
    for (const d of displays) d.child.stdin.end('\n');
    assert.deepEqual(await Promise.all(displays.map((d) => d.ended)), displays.map(() => ({ code: 0, signal: null })));
    for (const s of sockets) assert.ok(!sameFile(s, fileIdentity(s.path)), `${s.path} is left after its display ended`);
  } finally {
    displays.forEach(cleanUp);
  }
});
