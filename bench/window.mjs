// Runs a benchmark's body in the shipped executable's page (see
// tests/window/window.mjs), once more when a run fails: the virtual display
// and the web process are shared with whatever else the machine runs, and a
// run that fails on its way out loses its answer.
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
