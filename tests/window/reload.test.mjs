// Events after the page reloads, and against a page that changes the
// promise machinery: each event reaches the current document once, and a
// window left alone does no work.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow } from './window.mjs';
import { LAB_WORKS } from './probes.mjs';
import { timeBetween, windowProcessTime } from './process-time.mjs';
import { UNTIL, until } from './wait.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Listens for one event, sends it `count` times one by one and then once
// more as an end mark, and answers every payload the listener had by the
// end mark.
const SENT_ONE_BY_ONE = (count) => UNTIL + `
  const O = window.__ORVEN__;
  const got = [];
  await O.signal.listen('proba', (e) => got.push(e.payload));
  for (let i = 0; i < ${count}; i++) await O.signal.send({ event: 'proba', payload: i });
  await O.signal.send({ event: 'proba', payload: 'kraj' });
  await until(() => got[got.length - 1] === 'kraj', 'the end mark', { ms: 30000 }).catch(() => {});
  return got;
`;
const expected = (count) => [...Array(count).keys(), 'kraj'];

test('after a reload the new page gets every event once and the idle window does no work', async () => {
  let group;
  const w = await openWindow({ onStart: (pid) => (group = pid) });
  try {
    await w.run(`window.staro = true; setTimeout(() => location.reload(), 0);`);
    // A run that fails while the page is being replaced counts as not yet.
    await until(() => w.run(`return window.staro === undefined && document.readyState === 'complete' && typeof S === 'object';`),
      'the reloaded page', { every: 100 });
    // Left alone, the window settles: once the new page has done its own
    // start-up work, a stretch of 2 s takes next to no processor time.
    const stretches = [];
    for (const deadline = Date.now() + 40000; Date.now() < deadline;) {
      const before = windowProcessTime(group);
      await sleep(2000);
      const used = timeBetween(before, windowProcessTime(group));
      stretches.push(Object.values(used).reduce((a, b) => a + b, 0));
      if (stretches.at(-1) < 0.25) break;
    }
    assert.ok(stretches.at(-1) < 0.25, `processor seconds of each 2 s left alone after the reload: ${stretches.map((t) => t.toFixed(2)).join(', ')}`);

    assert.deepEqual(await w.run(SENT_ONE_BY_ONE(40)), expected(40));
    assert.equal(await w.run(LAB_WORKS + 'return labWorks();'), true);
    assert.equal(await w.run('return location.href;'), 'orven://localhost/index.html');
  } finally {
    await w.close();
  }
});

// The page changes what then() would look up on a promise; the bridge's own
// open call does not see it. Nothing that calls then() or awaits works while
// it is changed, so the page changes it only after the body has handed the
// driver a promise of its answer, and undoes the change once the events are
// in or a deadline has passed, before it settles that promise.
test('events still arrive when the page replaces the promise constructor or its species', async () => {
  const cases = [
    { name: 'a constructor whose species throws', change: `Promise.prototype.constructor = { [Symbol.species]: function () { throw new Error('nema'); } };` },
    { name: 'a species that throws', change: `Object.defineProperty(Promise, Symbol.species, { get() { throw new Error('nema'); } });` },
  ];
  const seen = {};
  for (const c of cases) {
    const w = await openWindow();
    try {
      seen[c.name] = await w.run(UNTIL + `
        const got = [];
        const O = window.__ORVEN__;
        await O.signal.listen('proba', (e) => got.push(e.payload));
        await O.signal.send({ event: 'proba', payload: 'pre' });
        await until(() => got.length >= 1, 'the first event', { ms: 30000 }).catch(() => {});
        const species = Object.getOwnPropertyDescriptor(Promise, Symbol.species);
        return new Promise((resolve) => setTimeout(() => {
          ${c.change}
          for (let i = 0; i < 5; i++) O.signal.send({ event: 'proba', payload: i });
          let turns = 0;
          const check = () => {
            if (got.length < 6 && ++turns < 3000) return setTimeout(check, 10);
            Promise.prototype.constructor = Promise;
            Object.defineProperty(Promise, Symbol.species, species);
            resolve(got);
          };
          setTimeout(check, 10);
        }, 0));
      `);
    } finally {
      await w.close();
    }
  }
  assert.deepEqual(seen, Object.fromEntries(cases.map((c) => [c.name, ['pre', 0, 1, 2, 3, 4]])));
});
