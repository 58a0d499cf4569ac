// Runs script inside the shipped executable's page: build/virelka on its own
// virtual display, with the page driver module loaded through GTK_MODULES.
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
// `timeoutMs`. `onStart` is called with the process id of the window's
// process group (the virtual display's helper) once it has been started.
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
// window reached it and left it open, and when the program still runs at
// the deadline. xdotool may fail or return after the window is gone; only
// the window's end counts. `w.closeRequests` counts the requests to close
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
// or "finished <address>". `w.close()` settles once every process
// of the window has ended and its display has left no socket behind;
// `w.display` names that display (":<n>").
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { until } from './wait.mjs';
import { groupProcesses } from './process-time.mjs';

const BUILD = fileURLToPath(new URL('../../build/', import.meta.url));
export const HOST = join(BUILD, 'virelka');
export const DRIVER = join(BUILD, 'libvirelka-page-driver.so');

// Runs a command on a virtual display of its own, openbox first when asked.
const VIRTUAL_DISPLAY = fileURLToPath(new URL('../../tools/virtual-display.sh', import.meta.url));

// The session's own folder, the window's temporary home: the list of files
// the file chooser answers with, the driver's socket, and the note of its
// display's name and key.
function makeFolder(files) {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-window-'));
  const folder = { dir, fileList: join(dir, 'files.txt'), socket: join(dir, 'driver.sock'), displayNote: join(dir, 'display') };
  writeFileList(folder.fileList, files);
  return folder;
}

const writeFileList = (list, paths) => writeFileSync(list, paths.map((f) => f + '\n').join(''));

// The shipped executable on its own virtual display, with the session's
// folder as its home and the driver module serving the folder's socket.
// The display's name and key are noted down for xdotool as soon as its
// server listens; openbox, when asked for, has taken the display before the
// window maps.
function startWindow(folder, { env = {}, wm = false, prefix = [] } = {}) {
  for (const f of [HOST, DRIVER]) if (!existsSync(f)) throw new Error(`build first: ${f} is missing`);
  const { dir } = folder;
  const display = [...(wm ? ['--wm'] : []), '--note', folder.displayNote];
  return spawn('bash', [VIRTUAL_DISPLAY, ...display, ...prefix, HOST], {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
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

// The started window: `group` is its process group (the id of the virtual
// display's helper), `log` what it has printed so far, `ended` settles
// with its exit code, `servers` are its X servers and `socket` its
// display's socket once they are known.
function launchWindow(folder, options) {
  const child = startWindow(folder, options);
  const window = {
    group: child.pid,
    log: '',
    ended: new Promise((resolve) => child.on('exit', resolve)),
    displayNote: folder.displayNote,
    servers: [],
    socket: null,
  };
  child.stdout.on('data', (d) => (window.log += d));
  child.stderr.on('data', (d) => (window.log += d));
  return window;
}

// `promise`, unless the window ends or `timeoutMs` passes first: then an
// error naming `what` it was waiting on, with what the window printed.
function answerWithin(window, timeoutMs, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the window did not answer within ${timeoutMs} ms (${what})\n${window.log}`)), timeoutMs);
  });
  const gone = window.ended.then((c) => { throw new Error(`the window ended (${c}) without an answer\n${window.log}`); });
  return Promise.race([promise, late, gone]).finally(() => clearTimeout(timer));
}

// Waits until no process of the process group is left (SIGKILL has been
// sent to it), so that nothing of a closed window still runs.
function groupGone(group) {
  return until(() => {
    try {
      process.kill(-group, 0);
    } catch (e) {
      if (e.code === 'ESRCH') return true;
      throw e;
    }
    return false;
  }, `no process of the window's group ${group} running after it was killed`);
}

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

// Whether the process `pid` is running, another user's as well. What is no
// process id names none.
function isRunning(pid) {
  if (!Number.isInteger(pid) || pid <= 0) return false;
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
}

// The X servers of the window's process group.
const xServers = (group) => groupProcesses(group).filter((p) => p.name === 'Xvfb').map((p) => p.pid);

// Waits until the X servers `servers` have gone: the display's helper stops
// its server once the command it runs has ended, and the server removes its
// socket on its way out. The deadline is short, as nothing is awaited by
// then but the server's own end.
function serversGone(servers) {
  return until(() => !servers.some(isRunning), `the X servers ${servers.join(', ')} ending`, { ms: 10000 }).catch(() => {});
}

// The display's name and authority file as its helper noted them down
// when its server started listening, or null before then.
function displayNote(window) {
  try {
    const [name, xauthority] = readFileSync(window.displayNote, 'utf8').split('\n');
    return { name, xauthority };
  } catch {
    return null;
  }
}

// The socket of the window's display as its server made it, read while that
// server runs (once it has ended, another server may take the number and
// make a socket of its own there), or null when the display is not known or
// its server has ended.
function ownSocket(window) {
  const note = displayNote(window);
  const socket = note && fileIdentity(displaySocket(note.name));
  return window.servers.some(isRunning) ? socket : null;
}

function removeFolder(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (e) {
    // A leftover temporary folder is not the window's fault.
    console.error(`could not remove ${dir}: ${e.message}`);
  }
}

// Ends every process of the window that is still running, and removes what
// a display helper killed with them leaves: its server's socket (unless
// another server has made one of its own there since) and its private
// folder, the one of its authority file.
async function killWindow(window) {
  if (!window.servers.length) window.servers = xServers(window.group);
  window.socket ??= ownSocket(window);
  const note = displayNote(window);
  try { process.kill(-window.group, 'SIGKILL'); } catch {}
  try {
    await groupGone(window.group);
  } finally {
    if (window.socket && sameFile(window.socket, fileIdentity(window.socket.path))) rmSync(window.socket.path, { force: true });
    const folder = note && dirname(note.xauthority);
    if (folder && basename(folder).startsWith('virelka-display-')) rmSync(folder, { recursive: true, force: true });
  }
}

// The session's last step, however it ends: nothing of the window left
// running, the driver's socket no longer served, and the folder removed.
async function cleanUp(window, server, folder) {
  try {
    await killWindow(window);
  } finally {
    server.close();
    removeFolder(folder.dir);
  }
}

// Settles once every process of the window has gone. The host ends as its
// session does, and its display then ends as its helper ends it; what is
// still running a little later is killed.
async function closeSession(window, connection, server, folder) {
  connection.end();
  const gone = await Promise.race([window.ended.then(() => true), new Promise((r) => setTimeout(r, 3000, false))]);
  if (gone) await serversGone(window.servers);
  await cleanUp(window, server, folder);
}

// The display the window runs on, as its helper noted it down, and the
// environment for other programs to run on it.
function readDisplay(window) {
  const { name, xauthority } = displayNote(window);
  return { name, env: { ...process.env, DISPLAY: name, XAUTHORITY: xauthority } };
}

// Sends a request to the driver over `connection` as one JSON line; the
// promise settles with its answer, the next JSON line that comes back.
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
      waiting.shift()(JSON.parse(buffered.slice(0, nl)));
    }
  });
  return (request) => {
    const answer = new Promise((resolve) => waiting.push(resolve));
    connection.write(JSON.stringify(request) + '\n');
    return answer;
  };
}

// What each of the driver's answers reports about the window, as it stands
// before the first.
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
const REPORTED = Object.keys(firstReport());

// xdotool's output with `args` on the display `env` names, or an error
// with what it printed.
function runXdotool(env, args) {
  return new Promise((resolve, reject) =>
    execFile('xdotool', args.map(String), { env }, (e, out, err) =>
      e ? reject(new Error(`xdotool ${args.join(' ')}: ${err || e.message}`)) : resolve(out.trim()),
    ),
  );
}

// How many times closeByKeys types its keys when the window, not the window
// manager, gets them.
const CLOSE_TYPINGS = 5;

// xdotool's error, or null, once it has typed `keys` on the display `env`
// names: the server has handled them by the time it has ended.
const typeKeys = (env, keys) => new Promise((resolve) =>
  execFile('xdotool', ['key', ...keys], { env }, (e, out, err) => resolve(e ? (err || e.message).trim() : null)));

// Types `keys` (such as 'alt+F4') on the window's display and settles with
// the host's exit code once the window has ended. When the window itself
// got the keys, the window manager cannot have taken them (a window manager
// that is grabbing its keys anew lets them pass), and they are typed again,
// up to CLOSE_TYPINGS times; the host is asked once the server has handled
// them. Then the host is asked meanwhile whether the window manager's close
// request has reached the window: GTK closes a window as it handles the
// request, so a window still open once the host answers after one has
// refused it, and that fails at once. What is still running after
// `timeoutMs` fails too, saying whether a request came and whether the
// window closed.
async function closeByKeys(window, session, timeoutMs, keys) {
  const ended = window.ended.then((code) => ({ code }));
  const untilEnded = (promise) => Promise.race([ended, promise.then(() => null, () => null)]);
  const names = keys.map((k) => String(k).split('+').at(-1));
  let typed;
  for (let typings = 1; ; typings++) {
    let end = await untilEnded(session.readHost());
    if (end) return end.code;
    const before = session.keys.length;
    typed = await typeKeys(session.env, keys.map(String));
    end = await untilEnded(session.syncHost());
    if (end) return end.code;
    if (!session.keys.slice(before).some((k) => names.includes(k))) break;
    if (typings === CLOSE_TYPINGS) {
      throw new Error(`the window itself got the keys ${keys.join(' ')} each of ${typings} times, never the window manager\n${window.log}`);
    }
  }
  const seen = await until(async () => {
    const end = await untilEnded(session.readHost());
    return end ?? (session.closeRequests > 0 && !session.windowClosed && { refused: true });
  }, `the window ending after the keys ${keys.join(' ')}`, { ms: timeoutMs }).catch(() => ({ late: true }));
  if ('code' in seen) return seen.code;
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
// has loaded: the session's folder and the driver's socket, the window, the
// wait for the page, then the calls of the session.
async function startSession({ files = [], timeoutMs = 120000, env = {}, wm = false, prefix = [], onStart } = {}) {
  const folder = makeFolder(files);
  const server = createServer();
  await new Promise((resolve) => server.listen(folder.socket, resolve));
  const window = launchWindow(folder, { env, wm, prefix });
  if (onStart) onStart(window.group);
  const within = (promise, what) => answerWithin(window, timeoutMs, promise, what);
  // The driver connects once the page has loaded.
  let connection;
  try {
    connection = await within(new Promise((resolve) => server.once('connection', resolve)), 'the page loading');
  } catch (e) {
    await cleanUp(window, server, folder).catch(() => {});
    throw e;
  }
  const display = readDisplay(window);
  // The page has loaded on the display: its X server runs.
  window.servers = xServers(window.group);
  window.socket = ownSocket(window);
  const send = driverChannel(connection);
  const ask = async (request) => {
    const doc = await within(send(request), typeof request === 'string' ? 'the page answering' : 'the host answering');
    for (const k of REPORTED) session[k] = doc[k];
    if ('error' in doc) throw new Error(doc.error);
    return doc.value;
  };
  const session = {
    ...firstReport(),
    windowId: null,
    display: display.name,
    env: display.env,
    ended: window.ended,
    setFiles: (paths) => writeFileList(folder.fileList, paths),
    run: (body) => ask(body),
    readHost: () => ask({}),
    syncHost: () => ask({ sync: true }),
    download: (address) => ask({ download: address }),
    xdotool: (...args) => within(runXdotool(display.env, args), `xdotool ${args[0]}`),
    closeByKeys: (...keys) => closeByKeys(window, session, timeoutMs, keys),
    close: () => closeSession(window, connection, server, folder),
  };
  return session;
}
