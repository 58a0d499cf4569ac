// Event delivery in the shipped window: the page holds a number of listeners
// for one event and sends that event several times with a large text
// payload. Printed per shape: the time from the first send until every
// listener has had every event; the longest the host's main loop went
// without running a 10 ms timeout during that time (measured by the page
// driver inside the host, which notes waits over 50 ms only; the longest
// over the whole run, page start included, in brackets) and the longest gap between turns of a 10 ms timer in the page; and
// the resident memory of the window's processes (the host and the web
// processes it started, summed from /proc) before the first send, at its
// peak and three seconds after delivery.
//
//   node bench/events.mjs [--shapes 1000x10x1000000,300x3x1000000]
//
// Needs the built executable and the page driver (make build).
import { runInWindow } from '../tests/window/window.mjs';
import { hostUnder, treeResident } from '../tests/window/process-time.mjs';

const args = process.argv.slice(2);
// A message's arguments are at most 1 MiB, so the payload of the "1 MiB"
// shape is 1 MiB less room for the rest of the message.
const MIB = 1024 * 1024 - 256;
const shapes = (args.includes('--shapes') ? args[args.indexOf('--shapes') + 1]
  : `1000x10x1000000,300x3x1000000,300x10x${MIB}`).split(',').map((s) => s.split('x').map(Number));

const body = (listeners, events, bytes) => `
  const O = window.__ORVEN__;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const payload = 'x'.repeat(${bytes});
  let got = 0, lastLength = 0;
  for (let i = 0; i < ${listeners}; i++) await O.signal.listen('mera', (e) => { got++; lastLength = e.payload.length; });
  await sleep(2000);
  const turns = [];
  const probe = setInterval(() => turns.push(performance.now()), 10);
  await sleep(50);
  const startedAt = Date.now(), start = performance.now();
  for (let i = 0; i < ${events}; i++) await O.signal.send({ event: 'mera', payload });
  while (got < ${listeners * events} && performance.now() - start < 600000) await sleep(5);
  const deliveredAt = Date.now(), ms = performance.now() - start;
  await sleep(50);
  clearInterval(probe);
  let pageGap = 0;
  for (let i = 1; i < turns.length; i++) pageGap = Math.max(pageGap, turns[i] - turns[i - 1]);
  await sleep(3000);
  return { startedAt, deliveredAt, endedAt: Date.now(), ms, got, lastLength, pageGap };
`;

const mb = (bytes) => (bytes / 1e6).toFixed(0) + ' MB';

console.log('Event delivery in the shipped window (listeners × events × payload bytes).');
for (const [listeners, events, bytes] of shapes) {
  let root = null, host = null;
  const samples = [];
  const sampler = setInterval(() => {
    if (root === null) return;
    host = host || hostUnder(root);
    if (host) samples.push({ at: Date.now(), bytes: treeResident(host) });
  }, 50);
  try {
    const answer = await runInWindow(body(listeners, events, bytes), {
      timeoutMs: 20 * 60000,
      onStart: (pid) => { root = pid; },
    });
    const v = answer.value;
    const before = samples.filter((s) => s.at <= v.startedAt).pop();
    const peak = Math.max(...samples.filter((s) => s.at >= v.startedAt).map((s) => s.bytes));
    const after = samples.filter((s) => s.at <= v.endedAt).pop();
    console.log(`\n${listeners} × ${events} × ${bytes} bytes: ${v.got} of ${listeners * events} delivered `
      + `in ${v.ms.toFixed(0)} ms (payload ${v.lastLength} characters at the last listener)`);
    // A stall that ended after the first send began within the delivery.
    const during = answer.mainLoopStalls.filter(([end, ms]) => end >= v.startedAt && end - ms <= v.deliveredAt);
    const stall = during.length ? `${Math.max(...during.map(([, ms]) => ms))} ms` : 'under 50 ms';
    console.log(`  host main loop longest stall during delivery ${stall} (over the whole run `
      + `${answer.mainLoopLongestMs} ms); page 10 ms timer longest gap ${v.pageGap.toFixed(0)} ms`);
    console.log(`  resident memory of the window's processes: before ${mb(before.bytes)}, peak ${mb(peak)}, `
      + `after ${mb(after.bytes)} (kept ${mb(after.bytes - before.bytes)})`);
  } catch (e) {
    console.log(`\n${listeners} × ${events} × ${bytes} bytes: failed: ${String(e.message).slice(-2000)}`);
  } finally {
    clearInterval(sampler);
  }
}
