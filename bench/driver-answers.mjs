// How long the page driver takes to answer in the shipped window as keys
// are typed into it. Printed, after 0, 1,000, 2,000 and 3,000 keys typed
// into a text area with real input: the median and the longest of 50
// answers of the host alone (readHost) and of 20 bodies run in the page,
// each timed from the request to the answer, the size of an answer, and the
// longest the host's main loop went without running a 10 ms timeout.
//
//   node bench/driver-answers.mjs
//
// Needs the built executable and the page driver (make build).
import { openWindow } from '../tests/window/window.mjs';
import { until } from '../tests/window/wait.mjs';

const STEP = 1000, STEPS = 3;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function timed(call, count) {
  const ms = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    await call();
    ms.push(performance.now() - start);
  }
  return `${median(ms).toFixed(1)} / ${Math.max(...ms).toFixed(1)}`;
}

const w = await openWindow({ wm: true });
try {
  await w.xdotool('windowactivate', '--sync', w.windowId);
  await w.run(`const area = document.createElement('textarea'); document.body.prepend(area); area.focus();`);
  console.log('keys typed   readHost ms (median / longest)   body ms (median / longest)   answer bytes   main loop longest ms');
  for (let step = 0; step <= STEPS; step++) {
    if (step) {
      const before = w.keys.length;
      await w.xdotool('type', '--delay', '0', 'a'.repeat(STEP));
      await until(async () => (await w.syncHost(), w.keys.length - before >= STEP), `the window getting ${STEP} more keys`);
    }
    const host = await timed(() => w.readHost(), 50);
    const body = await timed(() => w.run('return 1;'), 20);
    console.log(`${String(step * STEP).padStart(10)}   ${host.padStart(31)}   ${body.padStart(27)}   ${String(w.answerBytes).padStart(12)}   ${String(w.mainLoopLongestMs).padStart(20)}`);
  }
} finally {
  await w.close();
}
