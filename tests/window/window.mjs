// Runs script inside the shipped executable's page: build/virelka on its own
// virtual display, with the page driver module loaded through GTK_MODULES.
//
//   const { value, alerts } = await runInWindow(`
//     pickDataset('house'); return S.data;
//   `);
//
// `body` is the body of an async function run in the page's main world once
// the page has loaded; its returned value must be JSON-serialisable. `files`
// answers the file chooser the page opens. The promise rejects with the
// page's error, or when the window does not answer within `timeoutMs`.
// `onStart` is called with the process id of the window's process group
// (the virtual display's wrapper) once it has been started. The answer also
// holds `fileChoosers`, the file chooser requests the page made, and
// `mainLoopLongestMs`, the longest the host's main loop went without
// running a 10 ms timeout while the body ran, and `mainLoopStalls`, each
// such wait over 50 ms as [wall-clock ms it ended at, its ms].
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const BUILD = fileURLToPath(new URL('../../build/', import.meta.url));
export const HOST = join(BUILD, 'virelka');
export const DRIVER = join(BUILD, 'libvirelka-page-driver.so');

export async function runInWindow(body, { files = [], timeoutMs = 120000, env = {}, onStart } = {}) {
  for (const f of [HOST, DRIVER]) if (!existsSync(f)) throw new Error(`build first: ${f} is missing`);
  const dir = mkdtempSync(join(tmpdir(), 'virelka-window-'));
  try {
    const script = join(dir, 'body.js');
    const out = join(dir, 'out.json');
    const list = join(dir, 'files.txt');
    writeFileSync(script, body);
    writeFileSync(list, files.map((f) => f + '\n').join(''));
    const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1920x1080x24', HOST], {
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {
        ...process.env,
        HOME: dir,
        XDG_DATA_HOME: join(dir, 'data'),
        XDG_CACHE_HOME: join(dir, 'cache'),
        XDG_CONFIG_HOME: join(dir, 'config'),
        GTK_MODULES: DRIVER,
        VIRELKA_DRIVER_SCRIPT: script,
        VIRELKA_DRIVER_OUT: out,
        VIRELKA_DRIVER_FILES: list,
        // Mesa's shader cache is still being written as the window ends and
        // would keep its temporary home from being removed.
        MESA_SHADER_CACHE_DISABLE: 'true',
        ...env,
      },
    });
    if (onStart) onStart(child.pid);
    let log = '';
    child.stdout.on('data', (d) => (log += d));
    child.stderr.on('data', (d) => (log += d));
    const code = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        try { process.kill(-child.pid, 'SIGKILL'); } catch {}
        reject(new Error(`the window did not answer within ${timeoutMs} ms\n${log}`));
      }, timeoutMs);
      child.on('error', (e) => { clearTimeout(timer); reject(e); });
      child.on('exit', (c) => {
        clearTimeout(timer);
        // The web process outlives the host for a few seconds; end the rest
        // of the window's process group so nothing writes into its folder.
        try { process.kill(-child.pid, 'SIGKILL'); } catch {}
        resolve(c);
      });
    });
    if (!existsSync(out)) throw new Error(`the window ended (${code}) without an answer\n${log}`);
    const doc = JSON.parse(readFileSync(out, 'utf8'));
    if ('error' in doc) throw new Error(doc.error);
    return { value: doc.value, alerts: doc.alerts, fileChoosers: doc.fileChoosers,
      mainLoopLongestMs: doc.mainLoopLongestMs, mainLoopStalls: doc.mainLoopStalls };
  } finally {
    try {
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (e) {
      // A leftover temporary folder is not the window's fault.
      console.error(`could not remove ${dir}: ${e.message}`);
    }
  }
}
