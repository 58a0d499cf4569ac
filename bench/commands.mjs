// What a bridge command costs, and what a replaced document still gets, in
// the shipped window.
//
// Round trips: the page awaits a run of path.join, window.readTitle and
// signal.send (an event no page listens for) calls one after another.
// Printed per command: the microseconds one call took, the median of five
// runs.
//
// A replaced document: the first document keeps a chain of awaited
// path.join calls going, and navigates inside the application. Printed: how
// many of its calls the host answered and refused in the 4 s after the next
// document committed, how many of 10 events sent to itself that document
// then got, and the processor seconds the window's processes took in those
// 4 s (beside the same 4 s with no chain left running).
//
//   node bench/commands.mjs [--calls 5000]
//
// Needs the built executable and the page driver (make build).
import { openWindow } from '../tests/window/window.mjs';
import { timeBetween, windowProcessTime } from '../tests/window/process-time.mjs';
import { TRY_WHEN_REPLACED } from '../tests/window/probes.mjs';
import { UNTIL, until } from '../tests/window/wait.mjs';

const args = process.argv.slice(2);
const callsPerRun = args.includes('--calls') ? Number(args[args.indexOf('--calls') + 1]) : 5000;
const PAGE = 'orven://localhost/index.html';

const ROUND_TRIPS = `
  const O = window.__ORVEN__;
  const commands = {
    'path.join': () => O.path.join({ paths: ['a', 'b'] }),
    'window.readTitle': () => O.window.readTitle(),
    'signal.send': () => O.signal.send({ event: 'nikome', payload: 1 }),
  };
  const figures = [];
  for (const [name, command] of Object.entries(commands)) {
    const runs = [];
    for (let run = 0; run < 5; run++) {
      const start = performance.now();
      for (let i = 0; i < ${callsPerRun}; i++) await command();
      runs.push(((performance.now() - start) * 1000) / ${callsPerRun});
    }
    runs.sort((a, b) => a - b);
    figures.push([name, runs[2]]);
  }
  return figures;
`;

// The replaced document's chain, which counts only its calls made once the
// view has moved on.
const CHAIN = TRY_WHEN_REPLACED(`{ command: () => O.path.join({ paths: ['a', 'b'] }) }`) +
  `setTimeout(() => { location.href = '${PAGE}?b'; }, 100);`;

const EVENTS = UNTIL + `
  const O = window.__ORVEN__;
  const got = [];
  const listened = await O.signal.listen('mera', () => got.push(1)).then(() => 'ok', (e) => String(e.message));
  for (let i = 0; i < 10; i++) await O.signal.send({ event: 'mera', payload: i }).catch(() => {});
  await until(() => got.length >= 10, 'the events sent to itself', { ms: 3000 }).catch(() => {});
  return { listened, got: got.length };
`;

async function replacedDocument(chain) {
  let group;
  const w = await openWindow({ onStart: (pid) => (group = pid) });
  try {
    if (chain) {
      await w.run(CHAIN);
    } else {
      await w.run(`setTimeout(() => { location.href = '${PAGE}?b'; }, 100);`);
    }
    await until(() => w.run(`return location.href === '${PAGE}?b' && document.readyState === 'complete';`),
      'the next document');
    const before = windowProcessTime(group);
    await new Promise((r) => setTimeout(r, 4000));
    const used = timeBetween(before, windowProcessTime(group));
    const tally = await w.run(UNTIL + `
      if (!window.replaced) return null;
      window.stopTrying = true;
      await until(() => window.replacedDone, 'the replaced document stopping');
      return window.replaced;
    `);
    const events = await w.run(EVENTS);
    return { tally, events, seconds: Object.values(used).reduce((a, b) => a + b, 0) };
  } finally {
    await w.close();
  }
}

console.log(`Bridge commands in the shipped window (${callsPerRun} awaited calls a run, median of 5 runs).`);
{
  const w = await openWindow();
  try {
    const figures = await w.run(ROUND_TRIPS);
    for (const [name, us] of figures) console.log(`  ${name}: ${us.toFixed(1)} µs a call`);
  } finally {
    await w.close();
  }
}

console.log('\nA replaced document keeping a chain of path.join calls, the 4 s after the next commit:');
for (const chain of [true, false]) {
  const { tally, events, seconds } = await replacedDocument(chain);
  const made = tally ? `${tally.answered} answered, ${tally.refused} refused (last: ${tally.outcomes.command})`
    : 'no call made';
  console.log(`  ${chain ? 'with the chain' : 'no chain'}: ${made}; the shown document's listen ${events.listened}, `
    + `${events.got} of 10 events; window processes ${seconds.toFixed(2)} processor s`);
}
