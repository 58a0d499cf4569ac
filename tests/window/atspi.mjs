// The window as a screen reader sees it: a session bus of the test's own
// with the accessibility bus on it, and a reader (atspi_tree.py) that walks
// the window's accessible objects and hears what it announces.
//
//   const bus = await startAccessibilityBus();
//   const w = await openWindow({ env: bus.env, prefix: bus.prefix });
//   const reader = await startReader(bus);
//   const { nodes } = await reader.tree();
//   …
//   await reader.close(); await w.close(); await bus.stop();
//
// Everything the bus leaves (its sockets, the runtime folder the toolkit
// writes to) is in one temporary folder, removed by `stop`, which settles
// once no process of the bus is left.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { until } from './wait.mjs';
import { groupProcesses } from './process-time.mjs';

const LAUNCHER = '/usr/libexec/at-spi-bus-launcher';
const PYTHON = '/usr/bin/python3';
const READER = fileURLToPath(new URL('./atspi_tree.py', import.meta.url));

// A session bus that starts no service of its own: the accessibility bus's
// launcher is started by hand, and nothing else is wanted on it.
const busConfig = (socket) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

// Settles once no process of group `group` is left, sending SIGTERM first
// and SIGKILL to what is still there after a while.
async function endGroup(group) {
  const gone = () => groupProcesses(group).length === 0;
  try { process.kill(-group, 'SIGTERM'); } catch {}
  try {
    await until(gone, `the processes of group ${group} ending`, { ms: 5000 });
  } catch {
    try { process.kill(-group, 'SIGKILL'); } catch {}
    await until(gone, `the processes of group ${group} ending after SIGKILL`, { ms: 10000 });
  }
}

const dbusSend = (env, ...args) => new Promise((resolve, reject) =>
  execFile('dbus-send', ['--session', '--print-reply', ...args], { env }, (e, out, err) => (e ? reject(new Error(err || e.message)) : resolve(out))));

export async function startAccessibilityBus() {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-atspi-'));
  const config = join(dir, 'session.conf');
  writeFileSync(config, busConfig(join(dir, 'bus')));
  const groups = [];
  const stop = async () => {
    // The launcher ends its accessibility bus, and with it the registry;
    // the session bus last.
    for (const group of groups.reverse()) await endGroup(group);
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'],
      { detached: true, stdio: ['ignore', 'pipe', 'ignore'] });
    groups.push(daemon.pid);
    let printed = '';
    daemon.stdout.setEncoding('utf8');
    daemon.stdout.on('data', (d) => (printed += d));
    const address = await until(() => printed.includes('\n') && printed.trim(), 'the session bus printing its address', { ms: 20000 });
    const env = { DBUS_SESSION_BUS_ADDRESS: address, XDG_RUNTIME_DIR: join(dir, 'runtime') };
    const full = { ...process.env, ...env };
    delete full.DISPLAY;
    delete full.AT_SPI_BUS_ADDRESS;
    delete full.NO_AT_BRIDGE;
    const launcher = spawn(LAUNCHER, ['--launch-immediately'], { detached: true, stdio: 'ignore', env: full });
    groups.push(launcher.pid);
    // The window and the reader ask the launcher for the accessibility bus.
    await until(() => dbusSend(full, '--dest=org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus.GetAddress').then((out) => out.includes('unix:')),
      'the accessibility bus answering on the session bus', { ms: 20000 });
    // The window runs on this bus alone, whatever accessibility bus the
    // environment names, and with its toolkit's bridge to it.
    const prefix = ['env', '-u', 'AT_SPI_BUS_ADDRESS', '-u', 'NO_AT_BRIDGE'];
    return { env, prefix, fullEnv: full, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}

// The reader on `bus`: `tree()` and `events()` answer what atspi_tree.py
// answers, `close()` settles once it has ended.
export async function startReader(bus, { timeoutMs = 60000 } = {}) {
  const child = spawn(PYTHON, [READER], { stdio: ['pipe', 'pipe', 'pipe'], env: bus.fullEnv });
  const ended = new Promise((resolve) => child.on('exit', resolve));
  let buffered = '';
  let errors = '';
  const waiting = [];
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (d) => (errors += d));
  child.stdout.on('data', (d) => {
    buffered += d;
    for (let nl; (nl = buffered.indexOf('\n')) >= 0; buffered = buffered.slice(nl + 1)) waiting.shift()?.(JSON.parse(buffered.slice(0, nl)));
  });
  const next = (what) => {
    let timer;
    return Promise.race([
      new Promise((resolve) => waiting.push(resolve)),
      new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`the reader did not answer within ${timeoutMs} ms (${what})\n${errors}`)), timeoutMs); }),
      ended.then((code) => { throw new Error(`the reader ended (${code}) without an answer (${what})\n${errors}`); }),
    ]).finally(() => clearTimeout(timer));
  };
  const ask = async (command) => {
    const answer = next(command);
    child.stdin.write(command + '\n');
    const doc = await answer;
    if (doc.error) throw new Error(`reader: ${doc.error}`);
    return doc;
  };
  const close = async () => {
    child.stdin.end('quit\n');
    let timer;
    const late = new Promise((resolve) => { timer = setTimeout(resolve, 5000, 'late'); });
    if ((await Promise.race([ended, late])) === 'late') {
      child.kill('SIGKILL');
      await ended;
    }
    clearTimeout(timer);
  };
  try {
    await next('starting');
  } catch (e) {
    await close();
    throw e;
  }
  return { tree: () => ask('tree'), events: () => ask('events').then((d) => d.events), close };
}
