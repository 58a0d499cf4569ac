// Runs script inside the shipped executable's page: build/virelka on its own
// virtual display (tools/virtual-display.mjs), with the page driver module
// loaded through GTK_MODULES.
//
//   const { value, alerts } = await runInWindow(`
//     pickDataset('house'); return S.data;
//   `);
//
// `body` is the body of an async function run in the page's main world once
// the page has loaded; its returned value must be JSON-serialisable. `files`
// answers the file chooser the page opens; `prefix` is a command the host
// runs under on the display (such as `['env', 'TMPDIR=…']`). The promise
// rejects with the page's error, or when the window does not answer within
// `timeoutMs`, saying who did not answer. `onStart` is called with the
// process id of the window's process group (the process started: the host,
// or the first program of `prefix`) once it has been started.
// The answer also holds `fileChoosers`, the file chooser requests the page
// made, and `mainLoopLongestMs`, the longest the host's main loop went
// without running a 10 ms timeout while the body ran, and `mainLoopStalls`,
// each such wait over 50 ms as [wall-clock ms it ended at, its ms].
//
// `openWindow` keeps the window open for a session of several bodies, with
// real input sent from outside in between:
//
//   const w = await openWindow({ wm: true });
//   await w.run(`$('split').focus();`);
//   await w.xdotool('type', '2,5');
//   const value = await w.run(`return $('split').value;`);
//   await w.close();
//
// `wm` starts openbox on the virtual display first, so that the window can be
// activated, focused and resized as on a desktop; `xdotool(...args)` runs
// xdotool on that display (its output is returned) and `windowId` names the
// window for it. `w.alerts` and `w.fileChoosers` (file chooser requests so far)
// follow each run. `w.env` is the environment for other programs to run on
// the window's display, and `w.ended` settles with the host's exit code once
// the window's process has ended. The window's end rejects every other call
// as a lost answer; `w.closeByKeys('alt+F4')` is the one whose outcome it is:
// it types the keys and settles with the exit code once the window has
// ended, or rejects at once when the window manager's request to close the
// window reached it and left it open, when the program still runs at the
// deadline (`timeoutMs` for the whole call), and when the driver does not
// answer by then, saying so. xdotool may fail or return after the window is
// gone; only the window's end counts. `w.closeRequests` counts the requests to close
// the window that reached the host, and `w.windowClosed` tells whether the
// window has closed.
// `w.toplevels` (and the answer's `toplevels`) lists the host's visible GTK
// windows as "<type> <title>", read in the host as the last body answered,
// so that a dialog the host was made to open is seen without waiting on the
// display. `w.menus` lists the labels of the items of each visible popup menu
// of the host, read in the same way, and `w.navigations` what the page's view
// did since it loaded: "asked <address>" once the window has decided a
// navigation, "committed <address>", "failed <address>".
// `w.contextMenus` counts the view's context menu requests (a menu let show
// is open by then). `w.readHost()` reads these from the host alone, which
// answers while a menu is open and the page does not; `w.download(address)`
// has the view start a download of `address` of its own, as the engine's
// menu would, and reads them too; `w.downloads` lists each such download
// once it has ended: "cancelled <address>", "failed <address>: <message>"
// or "finished <address>". `w.readHost(ms)` and `w.syncHost(ms)` may be given
// a deadline of their own. `w.keys` lists the names of the keys the window
// got (see page_driver.cpp), and `w.answerBytes` is the size of the driver's
// last answer: each answer brings only the keys and stalls since the one
// before. `w.close()` settles once every process of the window has ended and
// its display has stopped, its server having removed its socket; it rejects
// naming what had to be killed. `w.display` names that display (":<n>").
// Interrupted by a signal (Ctrl-C), this process first cleans up every
// session still open.
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { constants, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { until } from './wait.mjs';
import { groupRunning, onInterrupt, startDisplay } from '../../tools/virtual-display.mjs';

export { displaySocket, fileIdentity, sameFile } from '../../tools/virtual-display.mjs';

const BUILD = fileURLToPath(new URL('../../build/', import.meta.url));
export const HOST = join(BUILD, 'virelka');
export const DRIVER = join(BUILD, 'libvirelka-page-driver.so');

// The session's own folder, the window's temporary home: the list of files
// the file chooser answers with and the driver's socket.
function makeFolder(files) {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-window-'));
  const folder = { dir, fileList: join(dir, 'files.txt'), socket: join(dir, 'driver.sock') };
  writeFileList(folder.fileList, files);
  return folder;
}

const writeFileList = (list, paths) => writeFileSync(list, paths.map((f) => f + '\n').join(''));

// The shipped executable (under `prefix`) on the display, in a process group
// of its own, with the session's folder as its home and the driver module
// serving the folder's socket.
function startWindow(folder, display, { env = {}, prefix = [] } = {}) {
  for (const f of [HOST, DRIVER]) if (!existsSync(f)) throw new Error(`build first: ${f} is missing`);
  const { dir } = folder;
  const [program, ...args] = [...prefix, HOST];
  return spawn(program, args, {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...display.env,
      HOME: dir,
      XDG_DATA_HOME: join(dir, 'data'),
      XDG_CACHE_HOME: join(dir, 'cache'),
      XDG_CONFIG_HOME: join(dir, 'config'),
      GTK_MODULES: DRIVER,
      VIRELKA_DRIVER_SOCKET: folder.socket,
      VIRELKA_DRIVER_FILES: folder.fileList,
      // Mesa's shader cache is still being written as the window ends and
      // would keep its temporary home from being removed.
      MESA_SHADER_CACHE_DISABLE: 'true',
      ...env,
    },
  });
}

// The started window: `group` is its process group (the id of the process
// started, the host or its prefix), `log` what it has printed so far,
// `ended` settles with its exit code (128 and the signal's number when a
// signal ended it, as a shell tells it).
function launchWindow(folder, display, options) {
  const child = startWindow(folder, display, options);
  const window = {
    group: child.pid,
    log: '',
    ended: new Promise((resolve) => {
      child.on('exit', (code, signal) => resolve(code ?? 128 + constants.signals[signal]));
      child.on('error', (e) => {
        window.log += `${e.message}\n`;
        resolve(127);
      });
    }),
  };
  child.stdout.on('data', (d) => (window.log += d));
  child.stderr.on('data', (d) => (window.log += d));
  return window;
}

// `promise`, unless the window ends or `timeoutMs` passes first: then an
// error saying that `who` did not answer `what` in time, with what the
// window printed.
function answerWithin(window, timeoutMs, promise, who, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${who} did not answer within ${timeoutMs} ms (${what})\n${window.log}`)), timeoutMs);
  });
  const gone = window.ended.then((c) => { throw new Error(`the window ended (${c}) without an answer\n${window.log}`); });
  return Promise.race([promise, late, gone]).finally(() => clearTimeout(timer));
}

// Ends every process of the window's group that is still running (the host
// and the web view's processes) and waits until none is left. Once its
// display has stopped, what remains of the group is given `graceMs` to end
// by itself: the session bus that GLib starts for a window on a display
// without one is ended by a process of the group once the display closes.
async function killWindow(window, graceMs = 0) {
  if (!window.group) return;
  await until(() => !groupRunning(window.group), 'the window ending', { ms: graceMs }).catch(() => {});
  try { process.kill(-window.group, 'SIGKILL'); } catch {}
  await until(() => !groupRunning(window.group), `no process of the window's group ${window.group} running after it was killed`, { ms: 30000 });
}

function removeFolder(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (e) {
    // A leftover temporary folder is not the window's fault.
    console.error(`could not remove ${dir}: ${e.message}`);
  }
}

// The session's last step, however it ends: its display stopped, nothing
// of the window left running, the driver's socket no longer served, and the
// folder removed.
function cleanUp(session) {
  session.cleaning ??= stopSession(session);
  return session.cleaning;
}

async function stopSession(session) {
  const { window, display, server, folder } = session;
  try {
    if (display) await display.stop();
  } finally {
    try {
      if (window) await killWindow(window, display ? 3000 : 0);
    } finally {
      server.close();
      removeFolder(folder.dir);
      session.release();
    }
  }
}

// Settles once every process of the window has gone and its display has
// stopped. The host ends as its session does; what is still running a
// little later is killed.
async function closeSession(session) {
  session.connection?.end();
  await Promise.race([session.window.ended, new Promise((r) => setTimeout(r, 3000))]);
  await cleanUp(session);
}

// Sends a request to the driver over `connection` as one JSON line; the
// promise settles with its answer, the next JSON line that comes back, as
// { doc, bytes }.
function driverChannel(connection) {
  let buffered = '';
  const waiting = [];
  connection.setEncoding('utf8');
  // A host that ends with a request on its way resets the connection: that
  // is the window's end, which every call waiting for an answer meets.
  connection.on('error', () => {});
  connection.on('data', (d) => {
    buffered += d;
    for (let nl; (nl = buffered.indexOf('\n')) >= 0; buffered = buffered.slice(nl + 1)) {
      const line = buffered.slice(0, nl);
      waiting.shift()({ doc: JSON.parse(line), bytes: Buffer.byteLength(line) + 1 });
    }
  });
  return (request) => {
    const answer = new Promise((resolve) => waiting.push(resolve));
    connection.write(JSON.stringify(request) + '\n');
    return answer;
  };
}

// What each of the driver's answers reports about the window, as it stands
// before the first. The driver sends the keys and the main loop's stalls
// that came since its previous answer; the session keeps them all.
const firstReport = () => ({
  alerts: [],
  fileChoosers: 0,
  mainLoopLongestMs: 0,
  mainLoopStalls: [],
  toplevels: [],
  menus: [],
  navigations: [],
  contextMenus: 0,
  downloads: [],
  keys: [],
  closeRequests: 0,
  windowClosed: false,
});
const ADDED = ['keys', 'mainLoopStalls'];
const REPORTED = Object.keys(firstReport()).filter((k) => !ADDED.includes(k));

function takeReport(session, doc) {
  for (const k of REPORTED) session[k] = doc[k];
  for (const k of ADDED) session[k] = session[k].concat(doc[k]);
}

// xdotool's output with `args` on the display `env` names, or an error
// with what it printed; one still running after `ms` is killed.
function runXdotool(env, args, ms) {
  return new Promise((resolve, reject) =>
    execFile('xdotool', args.map(String), { env, timeout: ms, killSignal: 'SIGKILL' }, (e, out, err) =>
      e ? reject(new Error(`xdotool ${args.join(' ')}: ${err || e.message}${e.killed ? ` (killed after ${ms} ms)` : ''}`)) : resolve(out.trim()),
    ),
  );
}

// How many times closeByKeys types its keys when the window, not the window
// manager, gets them.
const CLOSE_TYPINGS = 5;

// xdotool's error, or null, once it has typed `keys` on the display `env`
// names: the server has handled them by the time it has ended.
const typeKeys = (env, keys, ms) => runXdotool(env, ['key', ...keys], ms).then(() => null, (e) => e.message.trim());

// Types `keys` (such as 'alt+F4') on the window's display and settles with
// the host's exit code once the window has ended. When the window itself
// got the keys, the window manager cannot have taken them (a window manager
// that is grabbing its keys anew lets them pass), and they are typed again,
// up to CLOSE_TYPINGS times; the host is asked once the server has handled
// them. Then the host is asked meanwhile whether the window manager's close
// request has reached the window: GTK closes a window as it handles the
// request, so a window still open once the host answers after one has
// refused it, and that fails at once. All of it has `timeoutMs`: what is
// still running then fails, saying whether a request came and whether the
// window closed, and a driver that does not answer in that time fails
// saying so.
async function closeByKeys(window, session, timeoutMs, keys) {
  const end = Date.now() + timeoutMs;
  const left = () => Math.max(1, end - Date.now());
  const ended = window.ended.then((code) => ({ code }));
  // The window's end, or null once the host has answered. A call that fails
  // as the window ends is its end; any other failure is the driver's.
  const untilEnded = (call) => Promise.race([ended, call(left()).then(() => null, (e) =>
    Promise.race([ended, new Promise((resolve) => setImmediate(resolve))]).then((gone) => {
      if (gone) return gone;
      throw new Error(`closing the window by the keys ${keys.join(' ')}: ${e.message}`);
    }))]);
  const names = keys.map((k) => String(k).split('+').at(-1));
  let typed;
  for (let typings = 1; ; typings++) {
    let gone = await untilEnded(session.readHost);
    if (gone) return gone.code;
    const before = session.keys.length;
    typed = await typeKeys(session.env, keys.map(String), left());
    gone = await untilEnded(session.syncHost);
    if (gone) return gone.code;
    if (!session.keys.slice(before).some((k) => names.includes(k))) break;
    if (typings === CLOSE_TYPINGS) {
      throw new Error(`the window itself got the keys ${keys.join(' ')} each of ${typings} times, never the window manager\n${window.log}`);
    }
  }
  const seen = await until(async () => {
    const gone = await untilEnded(session.readHost).catch((failed) => ({ failed }));
    return gone ?? (session.closeRequests > 0 && !session.windowClosed && { refused: true });
  }, `the window ending after the keys ${keys.join(' ')}`, { ms: left() }).catch(() => ({ late: true }));
  if ('code' in seen) return seen.code;
  if (seen.failed) throw seen.failed;
  const what = seen.refused ? `the window was asked to close by the keys ${keys.join(' ')} and stayed open`
    : session.windowClosed ? `the window closed after the keys ${keys.join(' ')}, and its program was still running ${timeoutMs} ms after them`
      : `no request to close the window reached it within ${timeoutMs} ms after the keys ${keys.join(' ')}`;
  throw new Error(what + (typed ? ` (xdotool: ${typed})` : '') + `\n${window.log}`);
}

export async function runInWindow(body, options = {}) {
  const w = await startSession(options);
  try {
    const value = await w.run(body);
    const { alerts, fileChoosers, mainLoopLongestMs, mainLoopStalls, toplevels } = w;
    return { value, alerts, fileChoosers, mainLoopLongestMs, mainLoopStalls, toplevels };
  } finally {
    await w.close();
  }
}

export async function openWindow(options = {}) {
  const w = await startSession(options);
  try {
    // GTK's hidden leader window has the same title: take the visible one.
    w.windowId = (await w.xdotool('search', '--sync', '--onlyvisible', '--name', 'Virelka')).split('\n')[0];
  } catch (e) {
    await w.close();
    throw e;
  }
  return w;
}

// The window with the driver serving a session on a socket, once the page
// has loaded: the session's folder and the driver's socket, the display, the
// window, the wait for the page, then the calls of the session. Until it has
// been cleaned up, a signal to this process cleans it up first.
async function startSession({ files = [], timeoutMs = 120000, env = {}, wm = false, prefix = [], onStart } = {}) {
  const parts = { folder: makeFolder(files), server: createServer(), display: null, window: null, connection: null };
  parts.release = onInterrupt(() => cleanUp(parts), () => {
    if (parts.window?.group) try { process.kill(-parts.window.group, 'SIGKILL'); } catch {}
    rmSync(parts.folder.dir, { recursive: true, force: true });
  });
  let window;
  try {
    await new Promise((resolve, reject) => parts.server.once('error', reject).listen(parts.folder.socket, resolve));
    parts.display = await startDisplay({ wm });
    window = parts.window = launchWindow(parts.folder, parts.display, { env, prefix });
    if (!window.group) throw new Error(`the window did not start: ${window.log}`);
    if (onStart) onStart(window.group);
    // The driver connects once the page has loaded.
    const connected = new Promise((resolve) => parts.server.once('connection', resolve));
    parts.connection = await answerWithin(window, timeoutMs, connected, 'the window', 'the page loading');
  } catch (e) {
    await cleanUp(parts).catch(() => {});
    throw e;
  }
  const { display } = parts;
  const send = driverChannel(parts.connection);
  const ask = async (request, ms = timeoutMs) => {
    const what = typeof request === 'string' ? 'a body run in the page' : 'a request to the host';
    const { doc, bytes } = await answerWithin(window, ms, send(request), 'the driver', what);
    session.answerBytes = bytes;
    takeReport(session, doc);
    if ('error' in doc) throw new Error(doc.error);
    return doc.value;
  };
  const session = {
    ...firstReport(),
    answerBytes: 0,
    windowId: null,
    display: display.name,
    env: display.env,
    ended: window.ended,
    setFiles: (paths) => writeFileList(parts.folder.fileList, paths),
    run: (body) => ask(body),
    readHost: (ms) => ask({}, ms),
    syncHost: (ms) => ask({ sync: true }, ms),
    download: (address) => ask({ download: address }),
    xdotool: (...args) => answerWithin(window, timeoutMs, runXdotool(display.env, args, timeoutMs), 'xdotool', args.join(' ')),
    closeByKeys: (...keys) => closeByKeys(window, session, timeoutMs, keys),
    close: () => closeSession(parts),
  };
  return session;
}
