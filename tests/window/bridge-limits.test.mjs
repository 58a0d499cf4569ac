// What the host refuses of a page's messages before it runs anything, in the
// shipped window: texts it could not read whole, oversized posts, and event
// names without a bound.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runInWindow } from './window.mjs';
import { LAB_WORKS, OUTCOME } from './probes.mjs';

const PRELUDE = OUTCOME + `
  const O = window.__ORVEN__;
` + LAB_WORKS;

const run = (body) => runInWindow(PRELUDE + body, { timeoutMs: 120000 }).then((r) => r.value);

const MALFORMED = { error: 'refused: malformed message' };
const TOO_LARGE = { error: 'refused: message too large' };

test('a lone surrogate in a field, a member name a text cannot hold and an oversized field are refused', async () => {
  const v = await run(`
    const h = window.webkit.messageHandlers.orven;
    const raw = (m) => outcome(h.postMessage(m));
    const B = window.__ORVEN_BRIDGE__;
    const guess = '0'.repeat(32);
    const big = 'x'.repeat(10 * 1024 * 1024);
    const got = [];
    await O.signal.listen('go', (e) => got.push(e.payload));
    const answers = {
      loneCommand: await outcome(B.invoke('window.readTitle\\uD800garbage', {})),
      loneLowCommand: await outcome(B.invoke('window.readTitle\\uDC00', {})),
      loneListen: await outcome(B.invoke('signal.listen\\uDBFF!!', { event: 'go' })),
      loneKey: await raw({ key: guess + '\\uD800x', cmd: 'window.readTitle', args: '{}' }),
      nulName: await outcome(O.signal.send({ event: 'go', payload: 'nul', 'e\\0': 1 })),
      loneName: await outcome(O.signal.send({ event: 'go', payload: 'lone', 'event\\uD800': 'x' })),
      loneNameSendTo: await outcome(O.signal.sendTo({ target: 'main', event: 'go', payload: 'lone', '\\uDC00': 1 })),
      bigKey: await raw({ key: big, cmd: 'window.readTitle', args: '{}' }),
      bigCommand: await raw({ key: guess, cmd: big, args: '{}' }),
      bigArgs: await raw({ key: guess, cmd: 'window.readTitle', args: big }),
      bigAfterLone: await raw({ key: '\\uD800' + big, cmd: 'window.readTitle', args: '{}' }),
      wrongKey: await raw({ key: guess, cmd: 'window.readTitle', args: '{}' }),
      title: await outcome(O.window.readTitle()),
      join: await outcome(O.path.join({ paths: ['a', 'b/../c'] })),
      joinOddName: await outcome(O.path.join({ paths: ['a'], 'x\\uD800': 1 })),
      send: await outcome(O.signal.send({ event: 'go', payload: 'whole' })),
    };
    // Events reach the page in order: once the last has come, no refused
    // send's can follow.
    await until(() => got.includes('whole'), "the whole send's event reaching the page");
    return { answers, got, lab: await labWorks() };
  `);
  assert.deepEqual(v.answers, {
    loneCommand: MALFORMED,
    loneLowCommand: MALFORMED,
    loneListen: MALFORMED,
    loneKey: MALFORMED,
    nulName: MALFORMED,
    loneName: MALFORMED,
    loneNameSendTo: MALFORMED,
    bigKey: TOO_LARGE,
    bigCommand: TOO_LARGE,
    bigArgs: TOO_LARGE,
    bigAfterLone: TOO_LARGE,
    wrongKey: { error: "refused: not the application's page" },
    title: { ok: 'Virelka - Quillane' },
    join: { ok: 'a/c' },
    joinOddName: { ok: 'a' },
    send: { ok: null },
  });
  assert.deepEqual(v.got, ['whole']);
  assert.equal(v.lab, true);
});

test('event names are bounded in each signal command, and so are the bytes of names a page listens for', async () => {
  const v = await run(`
    const long = 'n'.repeat(1025);
    const wide = '\\u010d'.repeat(513); // 1026 bytes in 513 characters
    const answers = {
      listen: await outcome(O.signal.listen(long, () => {})),
      listenWide: await outcome(O.signal.listen(wide, () => {})),
      unlisten: await outcome(O.core.invoke('signal.unlisten', { id: 1, event: long })),
      send: await outcome(O.signal.send({ event: long, payload: 1 })),
      sendTo: await outcome(O.signal.sendTo({ target: 'main', event: long, payload: 1 })),
      sendToWide: await outcome(O.signal.sendTo({ target: 'main', event: wide, payload: 1 })),
    };
    // 1024 names of 1024 bytes fill the page's bound exactly.
    const heard = [];
    const name = (i) => String(i).padStart(4, '0') + 'n'.repeat(1020);
    const ids = [];
    for (let i = 0; i < 1024; i++) ids.push((await outcome(O.signal.listen(name(i), (e) => heard.push(e.payload)))).ok);
    const granted = ids.filter((id) => typeof id === 'number').length;
    const over = await outcome(O.signal.listen('x', () => heard.push('x')));
    await O.signal.unlisten(ids[0]);
    const again = await outcome(O.signal.listen('x', (e) => heard.push(e.payload)));
    await O.signal.send({ event: name(1023), payload: 'last' });
    await O.signal.send({ event: 'x', payload: 'x' });
    await O.signal.send({ event: name(0), payload: 'first' });
    await O.signal.send({ event: 'x', payload: 'end' });
    await until(() => heard.includes('end'), 'the end event reaching the page');
    return { answers, granted, over, again: typeof again.ok, heard, lab: await labWorks() };
  `);
  const refused = (cmd) => ({ error: `${cmd} refused: an event name is at most 1024 bytes` });
  assert.deepEqual(v.answers, {
    listen: refused('listen'),
    listenWide: refused('listen'),
    unlisten: refused('unlisten'),
    send: refused('send'),
    sendTo: refused('sendTo'),
    sendToWide: refused('sendTo'),
  });
  assert.equal(v.granted, 1024);
  assert.deepEqual(v.over, { error: 'listen refused: the listeners of a page hold at most 1048576 bytes of event names' });
  assert.equal(v.again, 'number');
  assert.deepEqual(v.heard, ['last', 'x', 'end']);
  assert.equal(v.lab, true);
});
