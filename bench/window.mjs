// Runs a benchmark's body in the shipped executable's page (see
// tests/window/window.mjs), once more when a run fails: the virtual display
// and the web process are shared with whatever else the machine runs, and a
// run that fails on its way out loses its answer.
import { readdirSync, readFileSync } from 'node:fs';
import { runInWindow } from '../tests/window/window.mjs';

export async function runInShippedPage(body, options = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      return (await runInWindow(body, options)).value;
    } catch (e) {
      if (attempt >= 3) throw e;
      console.error(`(the window failed, running again: ${String(e.message).split('\n')[0]})`);
    }
  }
}

// The host under the virtual display's wrapper: the first process of the
// group whose command is the executable.
export function hostUnder(root) {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const group = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
      if (comm === 'virelka' && group === root) return Number(name);
    } catch {
      // the process ended while the table was read
    }
  }
  return null;
}
