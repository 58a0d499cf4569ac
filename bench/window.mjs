// Runs a benchmark's body in the shipped executable's page (see
// tests/window/window.mjs), once more when a run fails: the virtual display
// and the web process are shared with whatever else the machine runs, and a
// run that fails on its way out loses its answer. Mesa's shader cache is
// left off: its files, still being written when the window ends, made the
// removal of the temporary home fail.
import { runInWindow } from '../tests/window/window.mjs';

export async function runInShippedPage(body, options = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      return (await runInWindow(body, { ...options, env: { MESA_SHADER_CACHE_DISABLE: 'true', ...options.env } })).value;
    } catch (e) {
      if (attempt >= 3) throw e;
      console.error(`(the window failed, running again: ${String(e.message).split('\n')[0]})`);
    }
  }
}
