// Events and processor time after the page reloads, in the shipped window.
// Printed: the processor seconds the host, the web process and the network
// process each use while the window is left alone for 10 s after
// location.reload(), and how many of 40 events, sent one by one after the
// reload to a listener of the new page, it receives (with how many
// distinct ones); then the same without a reload, for comparison.
//
//   node bench/reload.mjs
//
// Needs the built executable and the page driver (make build).
import { openWindow } from '../tests/window/window.mjs';
import { timeBetween, windowProcessTime } from '../tests/window/process-time.mjs';
import { until } from '../tests/window/wait.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const SEND_40 = `
  const O = window.__ORVEN__;
  const got = [];
  await O.signal.listen('mera', (e) => got.push(e.payload));
  for (let i = 0; i < 40; i++) await O.signal.send({ event: 'mera', payload: i });
  await new Promise((r) => setTimeout(r, 2000));
  return { got: got.length, distinct: new Set(got).size };
`;

async function measure(reload) {
  let group;
  const w = await openWindow({ onStart: (pid) => (group = pid) });
  try {
    if (reload) {
      await w.run('window.staro = true; setTimeout(() => location.reload(), 0);');
      // A run that fails while the page is being replaced counts as not yet.
      await until(() => w.run("return window.staro === undefined && document.readyState === 'complete';"), 'the reloaded page', { every: 100 });
    }
    const before = windowProcessTime(group);
    await sleep(10000);
    const used = timeBetween(before, windowProcessTime(group));
    const events = await w.run(SEND_40);
    return { used, events };
  } finally {
    await w.close();
  }
}

// Process names as /proc gives them, cut to 15 characters.
const seconds = (used, name) => (used[name.slice(0, 15)] || 0).toFixed(2) + ' s';

for (const reload of [true, false]) {
  const { used, events } = await measure(reload);
  console.log(`${reload ? 'after a reload' : 'without a reload'}: processor time over 10 s idle: host ${seconds(used, 'virelka')}, `
    + `web process ${seconds(used, 'WebKitWebProcess')}, network process ${seconds(used, 'WebKitNetworkProcess')}; `
    + `events received ${events.got} of 40 (${events.distinct} distinct)`);
}
