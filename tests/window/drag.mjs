// Real drags onto the window from another program: the drag source (at the
// right of the screen), moved with real pointer input.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { until } from './wait.mjs';

const DRAG_SOURCE = fileURLToPath(new URL('../../build/virelka-drag-source', import.meta.url));

// Drags from another program (the drag source, at the right of the screen)
// onto the window with real pointer input, and the source's own account of
// whether the window took the drop. The button is let go once the source
// says that the drag is over the window.
export async function dragOnto(w, offers, at) {
  const source = spawn(DRAG_SOURCE, ['1700', '60', ...offers.flat()], { env: w.env, stdio: ['ignore', 'pipe', 'inherit'] });
  let told = '';
  let exited = false;
  source.stdout.on('data', (d) => { told += d; });
  source.on('exit', () => { exited = true; });
  // The source's lines once `done` holds for them; a source that says nothing
  // of it within a minute fails the drag, naming what it said and whether it
  // had ended.
  const said = (done, what) => until(() => {
    const lines = told.split('\n').filter(Boolean);
    if (done(lines)) return lines;
    if (exited) throw new Error(`the drag source ended: ${JSON.stringify(told)}`);
    throw new Error(`the drag source said ${JSON.stringify(told)}`);
  }, `the drag source saying ${what}`);
  try {
    // The source names its own window once it is mapped: a search by name
    // could find an earlier source's window as it goes.
    const shown = (lines) => lines.find((l) => l.startsWith('shown '));
    const id = shown(await said(shown, 'that its window is shown')).slice('shown '.length);
    const screen = async (window, x, y) => {
      await w.xdotool('mousemove', '--window', window, x, y);
      const [, sx, sy] = (await w.xdotool('getmouselocation')).match(/x:(\d+) y:(\d+)/);
      return { x: Number(sx), y: Number(sy) };
    };
    const to = await screen(w.windowId, at.x, at.y);
    const from = await screen(id, 100, 100);
    await w.xdotool('mousedown', 1);
    const steps = 12;
    for (let i = 1; i <= steps; i++) {
      await w.xdotool('mousemove', Math.round(from.x + ((to.x - from.x) * i) / steps), Math.round(from.y + ((to.y - from.y) * i) / steps));
    }
    await w.xdotool('mousemove', to.x + 1, to.y);
    await w.xdotool('mousemove', to.x, to.y);
    await said((lines) => lines.at(-1) === `over ${w.windowId}`, `that the drag is over the window ${w.windowId}`);
    await w.xdotool('mouseup', 1);
    const lines = await said((lines) => /dropped$/.test(lines.at(-1)), 'how the drag ended');
    return lines.at(-1);
  } finally {
    source.kill();
  }
}

