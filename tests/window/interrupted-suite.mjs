// A window suite that waits to be interrupted: once its window (with
// openbox) and a display of its own are open, it notes down in the file
// that VIRELKA_INTERRUPTED_NOTE names where they are, then waits.
import { test } from 'node:test';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { startDisplay } from '../../tools/virtual-display.mjs';
import { openWindow } from './window.mjs';

test('a window waiting to be interrupted', async () => {
  let group;
  const w = await openWindow({ wm: true, onStart: (pid) => (group = pid) });
  const display = await startDisplay();
  try {
    const home = readFileSync(`/proc/${group}/environ`, 'utf8').split('\0').find((v) => v.startsWith('HOME=')).slice('HOME='.length);
    const servers = [display.server];
    writeFileSync(process.env.VIRELKA_INTERRUPTED_NOTE, JSON.stringify({
      group,
      displays: [w.display, display.name],
      folders: [home, dirname(w.env.XAUTHORITY), display.folder],
      servers,
    }));
    await new Promise((resolve) => setTimeout(resolve, 10 * 60000));
  } finally {
    await display.stop();
    await w.close();
  }
});
