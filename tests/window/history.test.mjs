// The bridge across history moves in the shipped window: whatever document
// the view shows after going back or forward, after a same-origin
// pushState or after a navigation inside the application, gets its own
// events and none sent by another, and the host refuses the fields of an
// open call it could not read whole. Each body runs in the document the
// view shows when it starts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { openWindow, runInWindow } from './window.mjs';
import { LAB_WORKS, OUTCOME, TRY_WHEN_REPLACED } from './probes.mjs';
import { until } from './wait.mjs';

const PRELUDE = OUTCOME + `
  const O = window.__ORVEN__;
` + LAB_WORKS;

const PAGE = 'orven://localhost/index.html';

// Waits for the document now shown to have its laboratory and bridge ready
// at `href`: one that no move has left, as a document about to be replaced
// marks itself `movedFrom`.
const untilShown = (w, href, what = `the document at ${href} being ready`) => until(
  () => w.run(`return !window.movedFrom && location.href === ${JSON.stringify(href)} &&
    document.readyState === 'complete' && typeof S === 'object' && typeof window.__ORVEN__ === 'object';`),
  what);

// Sends `count` events of its own under the name `tag` and answers those
// its listener heard; every other id up to 500 is watched as a hostile
// page would, and what came through those watches is answered too. That
// list is kept on the window, so that a document shown again still holds
// what came to it while it was hidden.
const EXCHANGE = (tag, count) => `
  const B = window.__ORVEN_BRIDGE__;
  if (!window.foreign) {
    window.foreign = [];
    for (let id = 1; id <= 500; id++) B.watch(id, (e) => window.foreign.push(e.payload));
  }
  const mine = [];
  await O.signal.listen(${JSON.stringify(tag)}, (e) => mine.push(e.payload));
  for (let i = 0; i < ${count}; i++) await O.signal.send({ event: ${JSON.stringify(tag)}, payload: ${JSON.stringify(tag)} + i });
  await until(() => mine.length >= ${count}, 'the events sent to itself', { ms: 10000 }).catch(() => {});
  return { mine, foreign: window.foreign };
`;
// The payloads `tag`0 … `tag`(count - 1), as a document that heard all of
// its own events in order joins them.
const inOrder = (tag, count) => [...Array(count).keys()].map((i) => tag + i).join(' ');
// What a document should have: all its own events, in order, and no other.
const own = (tag, count) => ({ heard: inOrder(tag, count), foreign: [] });

test('going back and forward, each document shown gets its own events and a hidden one none', async () => {
  const w = await openWindow({ timeoutMs: 120000 });
  try {
    // [the step, the address it shows, the events' name, the move to it]
    const steps = [
      ['the first document', PAGE, 'a1', null],
      ['a navigation inside the application', `${PAGE}?b`, 'b1', `location.href = '${PAGE}?b'`],
      ['back', PAGE, 'a2', 'history.back()'],
      ['forward', `${PAGE}?b`, 'b2', 'history.forward()'],
      ['back again', PAGE, 'a3', 'history.back()'],
    ];
    const seen = {}, expected = {};
    for (const [name, href, tag, move] of steps) {
      if (move) await w.run(`setTimeout(() => { ${move}; }, 0);`);
      await untilShown(w, href);
      const { mine, foreign } = await w.run(PRELUDE + EXCHANGE(tag, 10));
      seen[name] = { heard: mine.join(' '), foreign };
      expected[name] = own(tag, 10);
    }
    assert.deepEqual(seen, expected);
    assert.equal(await w.run(PRELUDE + 'return labWorks();'), true);
  } finally {
    await w.close();
  }
});

// The moves that replace the document: [the move, the address the next
// document shows, the move's script].
const MOVES = [
  ['a reload', PAGE, 'location.reload()'],
  ['a navigation inside the application', `${PAGE}?b`, `location.href = '${PAGE}?b'`],
  ['back', PAGE, 'history.back()'],
  ['forward', `${PAGE}?b`, 'history.forward()'],
];

// What a replaced document tries, in a table, once the view has moved on:
// a command, a listen, a send to the shown document's event, an unlisten of
// the shown document's listener, and whatever its open call or listeners
// still get (every id up to 500 is watched).
const REFUSED = 'refused: superseded by a newer document';
const TRY_EVERY_CALL_WHEN_REPLACED = TRY_WHEN_REPLACED(`{
    command: () => O.path.join({ paths: ['a', 'b'] }),
    listen: () => O.signal.listen('t', (e) => heard.push(e.payload)),
    send: () => O.signal.send({ event: 't', payload: 'from the replaced document' }),
    unlisten: () => O.signal.unlisten(shown.shownListener || 1),
  }`) + `
  for (let id = 1; id <= 500; id++) window.__ORVEN_BRIDGE__.watch(id, (e) => heard.push(e.payload));
`;
// In the shown document, while the replaced one keeps trying: a listener
// of its own, its 10 events to it, and the replaced document's report.
const SHOWN_WHILE_TRIED = `
  await until(() => window.replaced, 'the replaced document trying');
  const mine = [];
  window.shownListener = await O.signal.listen('t', (e) => mine.push(e.payload));
  const rounds = () => window.replaced.rounds;
  const from = rounds();
  await until(() => rounds() >= from + 2, 'the replaced document trying after the listen');
  for (let i = 0; i < 10; i++) await O.signal.send({ event: 't', payload: 't' + i });
  await until(() => mine.length >= 10, 'the events sent to itself', { ms: 10000 }).catch(() => {});
  const sent = rounds();
  await until(() => rounds() >= sent + 2, 'the replaced document trying after the sends');
  window.stopTrying = true;
  await until(() => window.replacedDone, 'the replaced document stopping');
  const { answered, outcomes, heard } = window.replaced;
  return { answered, outcomes, heard, mine: mine.join(' ') };
`;

test('a replaced document is refused every call, and the shown one gets its events', async () => {
  const w = await openWindow({ timeoutMs: 120000 });
  try {
    const seen = {}, expected = {};
    await untilShown(w, PAGE);
    for (const [name, href, move] of MOVES) {
      await w.run(TRY_EVERY_CALL_WHEN_REPLACED + `setTimeout(() => { ${move}; }, 0);`);
      await untilShown(w, href, `the document after ${name}`);
      seen[name] = await w.run(PRELUDE + SHOWN_WHILE_TRIED);
      expected[name] = {
        answered: 0,
        outcomes: { command: REFUSED, listen: REFUSED, send: REFUSED, unlisten: REFUSED },
        heard: [],
        mine: inOrder('t', 10),
      };
    }
    assert.deepEqual(seen, expected);
    assert.equal(await w.run(PRELUDE + 'return labWorks();'), true);
  } finally {
    await w.close();
  }
});

// A document that holds as many listeners as a page may, then moves on: the
// next one holds none of them, so it listens and gets its events, and then
// fills the bound for the next move itself.
const FILL_LISTENERS = `
  let held = 0, refusal = '';
  for (;;) {
    try {
      await O.signal.listen('pun', () => {});
      held++;
    } catch (e) {
      refusal = String(e.message);
      break;
    }
  }
`;

test('a document holding listeners up to the bound leaves none of them to the next', async () => {
  const w = await openWindow({ timeoutMs: 180000 });
  try {
    const seen = {}, expected = {};
    await untilShown(w, PAGE);
    // A reload, and a navigation inside the application.
    for (const [name, href, move] of MOVES.slice(0, 2)) {
      const replaced = await w.run(PRELUDE + FILL_LISTENERS + `
        window.movedFrom = true;
        setTimeout(() => { ${move}; }, 0);
        return { held, refusal };
      `);
      await untilShown(w, href, `the document after ${name}`);
      const next = await w.run(PRELUDE + `
        const mine = [];
        const id = await O.signal.listen('t', (e) => mine.push(e.payload));
        for (let i = 0; i < 10; i++) await O.signal.send({ event: 't', payload: 't' + i });
        await until(() => mine.length >= 10, 'the events sent to itself', { ms: 10000 }).catch(() => {});
        await O.signal.unlisten(id);
        return mine.join(' ');
      `);
      seen[name] = { replaced, next };
      expected[name] = {
        replaced: { held: 4096, refusal: 'listen refused: a page holds at most 4096 listeners' },
        next: inOrder('t', 10),
      };
    }
    assert.deepEqual(seen, expected);
  } finally {
    await w.close();
  }
});

// document.open() keeps the realm, its globals and the bridge the page
// holds, and runs the document-start scripts again in it without a commit.
// Run again, the bridge and the interface leave at once: they call none of
// the built-ins that the page has replaced by then, nor the channel's
// postMessage, which would be handed the key.
test('a page that rewrites its document with document.open() keeps its bridge and its events, and nothing it replaced is called', async () => {
  const { value: v } = await runInWindow(PRELUDE + `
    // Built-ins the page replaces before it rewrites its document, what the
    // two scripts call as they start among them; each replacement notes the
    // calls made while the document is rewritten.
    const channel = Object.getPrototypeOf(window.webkit.messageHandlers.orven);
    const replaced = [
      [String.prototype, 'split'], [Array.prototype, 'forEach'], [Object, 'freeze'], [Object, 'defineProperty'],
      [Object, 'create'], [Number.prototype, 'toString'], [Crypto.prototype, 'getRandomValues'], [Reflect, 'apply'],
      [Promise.prototype, 'then'], [channel, 'postMessage'],
    ];
    const apply = Reflect.apply, originals = replaced.map(([owner, name]) => owner[name]);
    const called = new Set();
    let rewriting = false;
    replaced.forEach(([owner, name], i) => {
      owner[name] = function (...args) {
        if (rewriting) called.add(name);
        return apply(originals[i], this, args);
      };
    });
    rewriting = true;
    document.open();
    document.write('<!doctype html><title>nova</title><p>nova</p>');
    document.close();
    rewriting = false;
    replaced.forEach(([owner, name], i) => { owner[name] = originals[i]; });
    const mine = [];
    const listened = await outcome(O.signal.listen('o', (e) => mine.push(e.payload)));
    const title = await outcome(O.window.readTitle());
    for (let i = 0; i < 10; i++) await outcome(O.signal.send({ event: 'o', payload: 'o' + i }));
    await until(() => mine.length >= 10, 'the events sent to itself', { ms: 10000 }).catch(() => {});
    return {
      rewritten: document.body.textContent,
      calledWhileRewritten: [...called],
      listened: 'ok' in listened,
      title,
      mine: mine.join(' '),
    };
  `);
  assert.deepEqual(v, {
    rewritten: 'nova',
    calledWhileRewritten: [],
    listened: true,
    title: { ok: 'Virelka - Quillane' },
    mine: inOrder('o', 10),
  });
});

// Addresses of the application's own origin that a page can push; each is
// still the application's page.
const PUSHED = [
  'orven://LOCALHOST/index.html',
  'orven://LocalHost/index.html?x',
  'ORVEN://localhost/index.html',
  'orven://localhost',
  'orven://localhost?x',
  'orven://localhost#x',
  'orven://Localhost/#x',
  '/index.html#x',
];

test('after a same-origin pushState commands answer and events arrive, also those on their way at the push', async () => {
  const { value: v } = await runInWindow(PRELUDE + `
    const got = [];
    await O.signal.listen('p', (e) => got.push(e.payload));
    const delivered = async (tag, count) => {
      for (let i = 0; i < count; i++) await outcome(O.signal.send({ event: 'p', payload: tag + i }));
      await until(() => got.filter((p) => String(p).startsWith(tag)).length >= count, 'events ' + tag, { ms: 10000 }).catch(() => {});
      return got.filter((p) => String(p).startsWith(tag)).length;
    };
    const rows = {};
    for (const address of ${JSON.stringify(PUSHED)}) {
      // The event is answered on the host's next turn: the bridge opens its
      // next call after the push.
      await O.signal.send({ event: 'p', payload: 'on the way ' + address });
      history.pushState(null, '', address);
      const row = { pushed: location.href };
      row.title = await outcome(O.window.readTitle());
      row.events = await delivered('at ' + address + ' ', 5);
      history.pushState(null, '', '${PAGE}');
      row.eventsBack = await delivered('back from ' + address + ' ', 5);
      row.onTheWay = got.includes('on the way ' + address);
      rows[address] = row;
    }
    return { rows, lab: await labWorks() };
  `, { timeoutMs: 300000 });
  const expected = {};
  for (const address of PUSHED) {
    const pushed = new URL(address, PAGE).href;
    expected[address] = { pushed, title: { ok: 'Virelka - Quillane' }, events: 5, eventsBack: 5, onTheWay: true };
  }
  assert.deepEqual(v.rows, expected);
  assert.equal(v.lab, true);
});

// With this module loaded, the host reads the view's address as another
// origin's while the page shows "#elsewhere": every message of the page is
// refused then, the bridge's open call too.
const ELSEWHERE = fileURLToPath(new URL('../../build/libvirelka-elsewhere.so', import.meta.url));

test('an open call refused while the view shows another address is opened again once it shows the page', async () => {
  const { value: v } = await runInWindow(PRELUDE + `
    const got = [];
    await O.signal.listen('r', (e) => got.push(e.payload));
    await O.signal.send({ event: 'r', payload: 'on the way' });
    history.pushState(null, '', '#elsewhere');
    // The bridge opens its next call as the event comes, before this
    // command, which the host answers after it.
    await until(() => got.includes('on the way'), 'the event on its way');
    const away = await outcome(O.window.readTitle());
    history.pushState(null, '', '#back');
    for (let i = 0; i < 5; i++) await O.signal.send({ event: 'r', payload: i });
    await until(() => got.length >= 6, 'the events sent back at the page', { ms: 10000 }).catch(() => {});
    return { away, got, lab: await labWorks() };
  `, { env: { LD_PRELOAD: ELSEWHERE } });
  assert.deepEqual(v, { away: { error: "refused: not the application's page" }, got: ['on the way', 0, 1, 2, 3, 4], lab: true });
});

test('a replaced document gets nothing when the next document never starts', async () => {
  const w = await openWindow({ env: { LD_PRELOAD: ELSEWHERE } });
  try {
    await untilShown(w, PAGE);
    // The first document listens, tells the shown one what it heard, and
    // once replaced tries a command when the shown one asks it to.
    await w.run(PRELUDE + `
      const shown = window, heard = [];
      for (let id = 1; id <= 500; id++) window.__ORVEN_BRIDGE__.watch(id, (e) => heard.push(e.payload));
      await O.signal.listen('z', (e) => { heard.push(e.payload); shown.heardByReplaced = heard; });
      (async () => {
        while (document.defaultView !== null || !shown.tryNow) await O.path.join({ paths: [] }).catch(() => {});
        shown.replacedTry = await outcome(O.path.join({ paths: ['a', 'b'] }));
      })();
      setTimeout(() => { location.href = '${PAGE}?c#elsewhere'; }, 0);
    `);
    // The next one is taken for another origin's page as it starts, so its
    // first call is refused and is not sent again.
    await until(() => w.run(`
      if (location.href !== '${PAGE}?c#elsewhere' || document.readyState !== 'complete') return false;
      history.pushState(null, '', '#back');
      return true;
    `), 'the next document');
    const next = await w.run(PRELUDE + `
      const sent = await outcome(O.signal.send({ event: 'z', payload: 'to the replaced document' }));
      const title = await outcome(O.window.readTitle());
      window.tryNow = true;
      await until(() => window.replacedTry, 'the replaced document trying a command');
      return { sent, title, replacedTry: window.replacedTry, heardByReplaced: window.heardByReplaced || [] };
    `);
    assert.deepEqual(next, {
      sent: { error: REFUSED },
      title: { error: REFUSED },
      replacedTry: { error: REFUSED },
      heardByReplaced: [],
    });
  } finally {
    await w.close();
  }
});

test('an open call whose document field cannot be read whole is refused before its key is looked at', async () => {
  const { value: v } = await runInWindow(PRELUDE + `
    const h = window.webkit.messageHandlers.orven;
    const token = 'ab'.repeat(16);
    const open = (document) => outcome(h.postMessage({ key: '0'.repeat(32), cmd: '', args: '', document }));
    const got = [];
    await O.signal.listen('d', (e) => got.push(e.payload));
    const answers = {
      loneHigh: await open(token.slice(1) + '\\uD800'),
      loneLow: await open('\\uDC00' + token.slice(1)),
      nul: await open(token.slice(1) + '\\u0000'),
      nulInside: await open(token.slice(0, 16) + '\\0' + token.slice(17)),
      long: await open(token + 'a'),
      huge: await open('a'.repeat(10 * 1024 * 1024)),
      number: await open(42),
      aToken: await open(token),
      startToken: await outcome(h.postMessage({ key: '0'.repeat(32), cmd: '', args: 'start', document: token.slice(1) + '\\uD800' })),
    };
    await O.signal.send({ event: 'd', payload: 'after' });
    await until(() => got.length > 0, 'an event after the refused calls');
    return { answers, got, title: await outcome(O.window.readTitle()), lab: await labWorks() };
  `);
  const malformed = { error: 'refused: malformed message' };
  const tooLarge = { error: 'refused: message too large' };
  assert.deepEqual(v.answers, {
    loneHigh: malformed,
    loneLow: malformed,
    nul: malformed,
    nulInside: malformed,
    long: tooLarge,
    huge: tooLarge,
    number: malformed,
    aToken: { error: "refused: not the application's page" },
    startToken: malformed,
  });
  assert.deepEqual(v.got, ['after']);
  assert.deepEqual(v.title, { ok: 'Virelka - Quillane' });
  assert.equal(v.lab, true);
});
