// A window suite interrupted as Ctrl-C interrupts it, with SIGINT to its
// whole process group, leaves nothing behind once it has ended: no process
// of its own nor of its window, no socket of its displays and no folder of
// its window or its displays.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { displaySocket, fileIdentity, groupRunning, sameFile } from '../../tools/virtual-display.mjs';
import { until } from './wait.mjs';

const SUITE = fileURLToPath(new URL('./interrupted-suite.mjs', import.meta.url));

test('a window suite interrupted by Ctrl-C leaves no process, socket or folder', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-interrupt-'));
  const note = join(dir, 'note.json');
  // A runner of its own, not a part of this one's.
  const env = { ...process.env, VIRELKA_INTERRUPTED_NOTE: note };
  delete env.NODE_TEST_CONTEXT;
  const suite = spawn(process.execPath, ['--test', SUITE], { detached: true, stdio: ['ignore', 'pipe', 'pipe'], env });
  let out = '', exited = false;
  suite.stdout.on('data', (d) => (out += d));
  suite.stderr.on('data', (d) => (out += d));
  suite.on('exit', () => (exited = true));
  let seen;
  try {
    seen = await until(() => exited || JSON.parse(readFileSync(note, 'utf8')), 'the suite noting its window down', { ms: 120000 });
    assert.ok(!exited, `the suite ended before it was interrupted: ${out}`);
    const sockets = seen.displays.map((name) => fileIdentity(displaySocket(name)));
    assert.ok(sockets.every(Boolean), `the sockets of displays ${seen.displays.join(' ')} while they run`);
    process.kill(-suite.pid, 'SIGINT');
    // The suite has cleaned up by the time its last process has ended.
    await until(() => !groupRunning(suite.pid), "the suite's process group ending after Ctrl-C", { ms: 60000 });
    const left = {
      running: [...(groupRunning(seen.group) ? [`the window's group ${seen.group}`] : []),
        ...seen.servers.filter((pid) => { try { return process.kill(pid, 0); } catch { return false; } }).map((pid) => `X server ${pid}`)],
      sockets: sockets.filter((s) => sameFile(s, fileIdentity(s.path))).map((s) => s.path),
      folders: seen.folders.filter((f) => existsSync(f)),
    };
    assert.deepEqual(left, { running: [], sockets: [], folders: [] }, out);
  } finally {
    for (const group of [suite.pid, seen?.group]) {
      try { if (group) process.kill(-group, 'SIGKILL'); } catch {}
    }
    rmSync(dir, { recursive: true, force: true });
  }
});
