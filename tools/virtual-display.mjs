// A virtual display of its own, for the window tests and for the scripts
// that run a command on one.
//
//   const display = await startDisplay({ wm: true });
//   spawn(program, args, { env: display.env });
//   await display.stop();
//
//   node tools/virtual-display.mjs [--wm] COMMAND [ARGS...]
//
// The X server (Xvfb, 1920x1080 at 24 bits) takes a free display number
// itself and reports it once it listens, so displays started at the same
// moment never share a number; each has an authority cookie of its own, in a
// private folder (`folder`). `name` is the display's name (":<n>"), `env`
// the environment with DISPLAY and XAUTHORITY naming it. `wm` starts openbox
// and waits until it manages the display, so that windows can be activated,
// focused and resized as on a desktop. Programs on the display have no
// session bus unless the caller has one (DBUS_SESSION_BUS_ADDRESS names
// none): GLib would otherwise have dbus-launch start one for the display,
// which writes into the home folder and outlives a program killed with its
// process group.
//
// The server and openbox are children of the caller, in its process group,
// so that Ctrl-C reaches them as it reaches the caller. `stop()` ends
// openbox, then the server, each with TERM (the server removes its socket on
// its way out) and with KILL when it still runs STOP_MS later, and removes
// the private folder; it rejects, once all of that is done, naming what had
// to be killed or was left behind. Every wait of starting has a deadline,
// and a failure names what did not answer. Interrupted (INT, TERM or HUP),
// the caller stops every display it started, and whatever it put in hand
// with `onInterrupt`, before the signal ends it.
//
// As a command, it runs COMMAND (in a process group of its own, with this
// process's standard input and output) on a display of its own and ends with
// its exit code. When COMMAND ends, what it left running in its group, then
// the display, are stopped; when this process is interrupted, COMMAND's group
// is sent TERM, and KILL when it still runs STOP_MS later, before the display
// is stopped.
import { execFile, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readFileSync, realpathSync, rmSync, statSync } from 'node:fs';
import { constants, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

// How long the server, and openbox when asked for, may take to start, and
// how long a process is given to end after TERM.
export const START_MS = 30000;
export const STOP_MS = 5000;

// The socket of display `name` (":<n>"): the X server keeps it in /tmp,
// whatever TMPDIR says. A server that picks its own number makes no lock
// file; one that is killed leaves its socket behind.
export const displaySocket = (name) => `/tmp/.X11-unix/X${name.slice(1)}`;

// The file at `path` as { path, ino, ctimeNs }, or null when there is none:
// a file made at the same path later is another (its inode or its change
// time differs).
export function fileIdentity(path) {
  try {
    const { ino, ctimeNs } = statSync(path, { bigint: true });
    return { path, ino, ctimeNs };
  } catch {
    return null;
  }
}

export const sameFile = (a, b) => !!a && !!b && a.path === b.path && a.ino === b.ino && a.ctimeNs === b.ctimeNs;

// A session bus address that no bus answers at.
const NO_BUS = 'unix:path=/dev/null';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Settles with whichever comes first: `promise`, or `late()` after `ms`.
function within(promise, ms, late) {
  let timer;
  const deadline = new Promise((resolve) => { timer = setTimeout(() => resolve(late()), ms); });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}

// What the caller stops when it is interrupted, in the reverse order of
// putting it in hand: `stop` (a promise) on a signal, `abandon` (at once,
// nothing awaited) when the process exits with it still in hand.
const inHand = new Set();
const SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];

// The first signal has everything in hand stopped, then ends the process
// as it would have without a handler. Signals that come meanwhile wait for
// that: a test runner interrupted with Ctrl-C sends TERM to its test files
// right after.
let stopping = null;

function interrupted(signal) {
  if (stopping) return;
  const entries = [...inHand].reverse();
  stopping = (async () => {
    for (const entry of entries) await entry.stop().catch(() => {});
  })().finally(() => {
    for (const s of SIGNALS) process.removeAllListeners(s);
    process.kill(process.pid, signal);
  });
}

function abandonAll() {
  for (const entry of [...inHand].reverse()) {
    try {
      entry.abandon();
    } catch {
      // the process is ending: what can still be done is done
    }
  }
}

// Puts `{ stop, abandon }` in hand until the function it answers is called.
export function onInterrupt(stop, abandon = () => {}) {
  const entry = { stop, abandon };
  if (!inHand.size) {
    for (const s of SIGNALS) process.on(s, interrupted);
    process.on('exit', abandonAll);
  }
  inHand.add(entry);
  return () => {
    if (!inHand.delete(entry) || inHand.size || stopping) return;
    for (const s of SIGNALS) process.removeListener(s, interrupted);
    process.removeListener('exit', abandonAll);
  };
}

// A child process with its end: `exited` settles with { code, signal }.
function child(what, file, args, options) {
  const c = spawn(file, args, options);
  const started = { what, process: c, done: false };
  started.exited = new Promise((resolve) => {
    c.on('exit', (code, signal) => resolve({ code, signal }));
    c.on('error', (e) => resolve({ code: null, signal: null, error: e }));
  }).then((end) => {
    started.done = true;
    return end;
  });
  return started;
}

// Ends `started` with TERM, and KILL when it still runs `ms` later: null, or
// what went wrong.
async function endWithin(started, ms) {
  if (started.done) return null;
  const name = `${started.what} (pid ${started.process.pid})`;
  started.process.kill('SIGTERM');
  const ended = await within(started.exited.then(() => true), ms, () => false);
  if (ended) return null;
  started.process.kill('SIGKILL');
  const killed = await within(started.exited.then(() => true), ms, () => false);
  return killed ? `${name} did not end within ${ms} ms of TERM and was killed`
    : `${name} did not end within ${ms} ms of TERM, nor of KILL`;
}

// Whether any process of process group `group` runs.
export function groupRunning(group) {
  try {
    process.kill(-group, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
}

async function groupGoneWithin(group, ms) {
  for (const end = Date.now() + ms; groupRunning(group);) {
    if (Date.now() > end) return false;
    await pause(20);
  }
  return true;
}

// Ends every process of process group `group` with TERM, and KILL when one
// still runs `ms` later: null, or what went wrong.
export async function endGroupWithin(group, what, ms) {
  try {
    process.kill(-group, 'SIGTERM');
  } catch {
    return null;  // nothing of it runs
  }
  if (await groupGoneWithin(group, ms)) return null;
  try { process.kill(-group, 'SIGKILL'); } catch {}
  return (await groupGoneWithin(group, ms)) ? `${what} (process group ${group}) did not end within ${ms} ms of TERM and was killed`
    : `${what} (process group ${group}) did not end within ${ms} ms of TERM, nor of KILL`;
}

// xauth's run with `args` on the authority file `file`, within `ms`.
function xauth(file, args, ms) {
  return new Promise((resolve, reject) => execFile('xauth', ['-q', '-f', file, ...args], { timeout: ms, killSignal: 'SIGKILL' },
    (e, out, err) => (e ? reject(new Error(`xauth ${args.join(' ')}: ${err.trim() || e.message}${e.killed ? ` (no end within ${ms} ms)` : ''}`)) : resolve())));
}

// Whether a window manager manages the display that `env` names: openbox
// has taken the display once the root window names its check window; until
// then xprop says the root has no such property, or that no window has the
// atom at all.
export function managed(env, ms = STOP_MS) {
  return new Promise((resolve) => execFile('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env, timeout: ms, killSignal: 'SIGKILL' },
    (e, out) => resolve(!e && out.includes('window id #'))));
}

const logOf = (path) => {
  try {
    return readFileSync(path, 'utf8').trim();
  } catch {
    return '';
  }
};

// The display number the server writes to `stream` once it accepts
// connections, or null when the stream ends without one (the server has
// ended).
function reportedNumber(stream) {
  return new Promise((resolve) => {
    let text = '';
    stream.setEncoding('ascii');
    stream.on('data', (d) => {
      text += d;
      const m = /^(\d+)\n/.exec(text);
      if (m) {
        resolve(m[1]);
        stream.destroy();
      }
    });
    stream.on('end', () => resolve(null));
    stream.on('error', () => resolve(null));
  });
}

export async function startDisplay({ wm = false } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'virelka-display-'));
  const xauthority = join(folder, 'authority');
  const display = { name: null, folder, env: null, server: null, wm: null, socket: null, stop: null };
  let server = null, openbox = null, stopping = null;
  const abandon = () => {
    for (const c of [openbox, server]) if (c && !c.done) c.process.kill('SIGTERM');
    rmSync(folder, { recursive: true, force: true });
  };
  const release = onInterrupt(() => display.stop(), abandon);
  // openbox first, then the server it talks to.
  const stopAll = async () => {
    const problems = [];
    try {
      for (const c of [openbox, server]) {
        const problem = c && (await endWithin(c, STOP_MS));
        if (problem) problems.push(problem);
      }
      // Only a killed server leaves its socket; another server may have
      // taken the number since, with a socket of its own.
      if (display.socket && sameFile(display.socket, fileIdentity(display.socket.path))) {
        rmSync(display.socket.path, { force: true });
        problems.push(`the server of display ${display.name} left its socket ${display.socket.path}`);
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
      release();
    }
    if (problems.length) throw new Error(`virtual display: ${problems.join('; ')}`);
  };
  display.stop = () => (stopping ??= stopAll());

  const fail = async (what, log) => {
    const text = logOf(log);
    await display.stop().catch(() => {});
    throw new Error(`virtual display: ${what}${text ? `\n${text}` : ''}`);
  };
  try {
    // The server reads its cookies from the authority file at start; it takes
    // every cookie there, whatever display the entry names. The entry for the
    // number it picks is added for the clients once the number is known.
    const cookie = randomBytes(16).toString('hex');
    await xauth(xauthority, ['add', ':0', '.', cookie], START_MS);
    const serverLog = join(folder, 'xvfb.log');
    const out = openSync(serverLog, 'w');
    // Without -noreset the server starts itself anew each time its last
    // client leaves, and a client that connects meanwhile (openbox, as the
    // first look for it ends) can be turned away.
    server = child('Xvfb', 'Xvfb', ['-displayfd', '3', '-auth', xauthority, '-nolisten', 'tcp', '-noreset', '-screen', '0', '1920x1080x24'],
      { stdio: ['ignore', out, out, 'pipe'] });
    closeSync(out);
    display.server = server.process.pid;
    const number = await within(Promise.race([reportedNumber(server.process.stdio[3]), server.exited.then(() => null)]), START_MS, () => undefined);
    if (number === undefined) return await fail(`Xvfb reported no display number within ${START_MS} ms`, serverLog);
    if (number === null) {
      const end = await server.exited;
      return await fail(`Xvfb ended (${end.error ? end.error.message : `exit ${end.code ?? end.signal}`}) before it reported a display number`, serverLog);
    }
    display.name = `:${number}`;
    display.socket = fileIdentity(displaySocket(display.name));
    display.env = { DBUS_SESSION_BUS_ADDRESS: NO_BUS, ...process.env, DISPLAY: display.name, XAUTHORITY: xauthority };
    await xauth(xauthority, ['add', display.name, '.', cookie], START_MS);
    if (wm) {
      const wmLog = join(folder, 'openbox.log');
      const wmOut = openSync(wmLog, 'w');
      openbox = child('openbox', 'openbox', ['--sm-disable'], { stdio: ['ignore', wmOut, wmOut], env: display.env });
      closeSync(wmOut);
      display.wm = openbox.process.pid ?? null;
      for (const end = Date.now() + START_MS; !(await managed(display.env));) {
        if (openbox.done) {
          const e = await openbox.exited;
          return await fail(`openbox ended (${e.error ? e.error.message : `exit ${e.code ?? e.signal}`}) before it managed display ${display.name}`, wmLog);
        }
        if (Date.now() > end) {
          return await fail(`openbox did not manage display ${display.name} within ${START_MS} ms (no _NET_SUPPORTING_WM_CHECK window on its root)`, wmLog);
        }
        await pause(50);
      }
    }
  } catch (e) {
    await display.stop().catch(() => {});
    throw e;
  }
  return display;
}

const signalNumber = (signal) => constants.signals[signal] ?? 0;

// The command line: COMMAND on a display of its own.
async function main(args) {
  const wm = args[0] === '--wm';
  const command = wm ? args.slice(1) : args;
  if (!command.length || command[0].startsWith('--')) {
    console.error('usage: virtual-display.mjs [--wm] COMMAND [ARGS...]');
    process.exit(2);
  }
  let display;
  try {
    display = await startDisplay({ wm });
  } catch (e) {
    console.error(e.message);
    process.exit(1);
  }
  const name = command.join(' ');
  const run = child(name, command[0], command.slice(1), { stdio: 'inherit', detached: true, env: display.env });
  let interrupt = null;
  // On a signal, COMMAND's group is stopped first, then the display.
  onInterrupt(() => (interrupt ??= endGroupWithin(run.process.pid, name, STOP_MS).then((problem) => {
    if (problem) console.error(`virtual display: ${problem}`);
  })));
  const end = await run.exited;
  if (interrupt) return;  // the signal ends this process once all has stopped
  if (end.error) console.error(`virtual display: ${name}: ${end.error.message}`);
  let rc = end.error ? 127 : end.code ?? 128 + signalNumber(end.signal);
  const problems = [];
  if (run.process.pid) problems.push(await endGroupWithin(run.process.pid, `what ${name} left running`, STOP_MS));
  problems.push(await display.stop().then(() => null, (e) => e.message.replace(/^virtual display: /, '')));
  for (const p of problems.filter(Boolean)) {
    console.error(`virtual display: ${p}`);
    if (rc === 0) rc = 1;
  }
  process.exit(rc);
}

if (process.argv[1] && realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) await main(process.argv.slice(2));
