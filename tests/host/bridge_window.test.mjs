// The bridge, navigation and requests in the shipped window: every case runs
// as page script in the real page, which is where a hostile script would run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { openWindow, runInWindow } from '../window/window.mjs';
import { LAB_WORKS, OUTCOME, withServer } from '../window/probes.mjs';
import { until } from '../window/wait.mjs';

// Helpers the page bodies share: the outcome of a promise as data, and a
// training run that shows the laboratory still works (with `until`).
const PRELUDE = OUTCOME + `
  const O = window.__ORVEN__;
  // An event of its own sent last, once it has come back: every event sent
  // before it has reached the page by then, as events arrive in order.
  const lastEvent = async () => {
    let heard = false;
    const id = await O.signal.listen('poslednji', () => { heard = true; });
    await O.signal.send({ event: 'poslednji' });
    await until(() => heard, 'the last event coming back');
    await O.signal.unlisten(id);
  };
` + LAB_WORKS;

const run = (body, options) => runInWindow(PRELUDE + body, options).then((r) => r.value);

test('granted queries answer, window-changing commands are refused and change nothing', async () => {
  const v = await run(`
    return {
      title: await outcome(O.window.readTitle()),
      retitle: await outcome(O.window.changeTitle({ title: 'x' })),
      close: await outcome(O.window.close()),
      hide: await outcome(O.window.hide()),
      titleAfter: await outcome(O.window.readTitle()),
      visible: await outcome(O.window.readVisible()),
      inner: await outcome(O.window.readInnerSize()),
      views: await outcome(O.view.list()),
      viewMake: await outcome(O.view.make({})),
      viewPrint: await outcome(O.view.print()),
      name: await outcome(O.application.readName()),
      version: await outcome(O.application.readVersion()),
      join: await outcome(O.path.join({ paths: ['a', 'b/../c', 'd.txt'] })),
      extension: await outcome(O.path.extension({ path: '/x/y/arhiva.tar.gz' })),
      tray: await outcome(O.tray.make({})),
      unknown: await outcome(O.core.invoke('window.explode')),
      lab: await labWorks(),
    };
  `);
  assert.deepEqual(v.title, { ok: 'Virelka - Quillane' });
  for (const k of ['retitle', 'close', 'hide', 'viewMake', 'viewPrint']) assert.match(v[k].error, /^refused: .* is not permitted$/, k);
  assert.deepEqual(v.titleAfter, { ok: 'Virelka - Quillane' });
  assert.deepEqual(v.visible, { ok: true });
  assert.ok(v.inner.ok.width >= 1440 && v.inner.ok.height >= 900, JSON.stringify(v.inner));
  assert.deepEqual(v.views, { ok: ['main'] });
  assert.deepEqual(v.name, { ok: 'Virelka - Quillane' });
  assert.deepEqual(v.version, { ok: '1.0.0' });
  assert.deepEqual(v.join, { ok: 'a/c/d.txt' });
  assert.deepEqual(v.extension, { ok: 'gz' });
  assert.deepEqual(v.tray, { error: 'unsupported' });
  assert.match(v.unknown.error, /not permitted/);
  assert.equal(v.lab, true);
});

test('events reach the listeners of the page', async () => {
  const v = await run(`
    const got = [];
    const id = await O.signal.listen('ucitano', (e) => got.push(e.payload));
    await O.signal.send({ event: 'ucitano', payload: { redova: 3 } });
    await O.signal.sendTo({ target: 'main', event: 'ucitano', payload: 'drugi' });
    await O.signal.send({ event: 'drugo', payload: 1 });
    await until(() => got.length >= 2, 'two events heard');
    await O.signal.unlisten(id);
    await O.signal.send({ event: 'ucitano', payload: 'posle' });
    await lastEvent();
    return got;
  `);
  assert.deepEqual(v, [{ redova: 3 }, 'drugi']);
});

test('a listener runs without a user activation: full screen, clipboard, pointer lock and file chooser are refused', async () => {
  const w = await openWindow({ timeoutMs: 120000 });
  try {
    // The driver's own script runs as a user's action: wait until that has
    // run out, so that only the event could give the listener one.
    const v = await w.run(PRELUDE + `
      await until(() => !navigator.userActivation.isActive, 'the driver\\'s user activation running out');
      const input = document.createElement('input');
      input.type = 'file';
      document.body.append(input);
      const picked = window.picked = [], pointer = [];
      input.addEventListener('change', () => picked.push('change'));
      input.addEventListener('cancel', () => picked.push('cancel'));
      document.addEventListener('pointerlockchange', () => pointer.push('change'));
      document.addEventListener('pointerlockerror', () => pointer.push('error'));
      // A call the page no longer has at all (the fullscreen API is off in the
      // window) counts as refused too.
      const settle = (call) => new Promise((resolve) => resolve(call())).then(() => 'allowed', (e) => 'refused ' + e.name);
      let inside = null;
      await O.signal.listen('go', () => {
        const active = navigator.userActivation.isActive;
        const fullscreen = settle(() => document.documentElement.requestFullscreen());
        const clipboard = settle(() => navigator.clipboard.writeText('x'));
        const lock = document.documentElement.requestPointerLock();
        input.click();
        inside = { active, fullscreen, clipboard, lock };
      });
      await O.signal.send({ event: 'go' });
      await until(() => inside, 'the listener called');
      await until(() => pointer.length > 0, 'the pointer lock answered');
      return {
        active: inside.active,
        fullscreen: await inside.fullscreen,
        fullscreenElement: document.fullscreenElement === null ? null : 'set',
        clipboard: await inside.clipboard,
        // This engine's requestPointerLock answers with a promise.
        lock: inside.lock instanceof Promise ? await settle(() => inside.lock) : typeof inside.lock,
        pointer,
        pointerLockElement: document.pointerLockElement === null ? null : 'set',
        lab: await labWorks(),
      };
    `);
    assert.equal(v.active, false);
    assert.match(v.fullscreen, /^refused/);
    assert.equal(v.fullscreenElement, null);
    assert.match(v.clipboard, /^refused/);
    assert.match(v.lock, /^refused/);
    assert.deepEqual(v.pointer, ['error']);
    assert.equal(v.pointerLockElement, null);
    assert.equal(v.lab, true);
    // A file input clicked from the driver's script, which is a user's
    // action, opens the chooser (cancelled by the driver): the listener's
    // request, made before it, would have been handled before this one.
    const after = await w.run(PRELUDE + `
      const input = document.createElement('input');
      input.type = 'file';
      document.body.append(input);
      let cancelled = false;
      input.addEventListener('cancel', () => { cancelled = true; });
      input.click();
      await until(() => cancelled, 'a chooser opened from a user action being cancelled');
      return window.picked;
    `);
    assert.deepEqual({ picked: after, fileChoosers: w.fileChoosers }, { picked: [], fileChoosers: 1 });
  } finally {
    await w.close();
  }
});

test('argument values are kept whole or refused, payloads arrive whole with __proto__ as their own key', async () => {
  const v = await run(`
    const got = [];
    const note = (name) => (e) => got.push([name, e.payload]);
    for (const name of ['go', 'go\\0x', '\\u{1F600}a', '\\u{1F600}b']) await outcome(O.signal.listen(name, note(name)));
    await O.signal.listen('go', () => { throw new Error('a listener that fails'); });
    await O.signal.listen('go', note('go after a failing listener'));
    const calls = {
      join: O.path.join({ paths: ['a\\0b', 'c'] }),
      joinLone: O.path.join({ paths: ['a', '\\udc00'] }),
      extension: O.path.extension({ path: 'report.exe\\0.csv' }),
      folder: O.path.standardFolder({ name: 'home\\0x' }),
      normaliseLone: O.path.normalise({ path: 'a/\\ud800/b' }),
      baseNameStrip: O.path.baseName({ path: 'a/b.csv', strip: '.csv\\0' }),
      listen: O.signal.listen('go\\0x', () => {}),
      listenLone: O.signal.listen('x\\ud800', () => {}),
      send: O.signal.send({ event: 'go\\0x', payload: 1 }),
      sendTo: O.signal.sendTo({ target: 'main\\0x', event: 'go', payload: 1 }),
      joinWhole: O.path.join({ paths: ['č/ž', '\\u{1F600}', 'a\\u0001b'] }),
      extensionWhole: O.path.extension({ path: 'izveštaj.csv' }),
    };
    const answers = {};
    for (const [k, p] of Object.entries(calls)) answers[k] = await outcome(p);
    await O.signal.send({ event: '\\u{1F600}a', payload: 'a\\0b\\ud800c\\udc00' });
    await O.signal.send({ event: 'go', payload: JSON.parse('{"__proto__": {"polluted": true}, "x": 1}') });
    await until(() => got.length >= 3, 'three events heard');
    await lastEvent();
    const proto = got.find(([name]) => name === 'go');
    return {
      answers,
      got: got.map(([name, payload]) => [name, JSON.stringify(payload)]),
      lone: got.some(([, p]) => p === 'a\\0b\\ud800c\\udc00'),
      ownProto: proto ? [Object.getPrototypeOf(proto[1]) === Object.prototype,
        Object.prototype.hasOwnProperty.call(proto[1], '__proto__'), 'polluted' in proto[1]] : null,
      lab: await labWorks(),
    };
  `);
  const refused = (cmd, name, what) => ({ error: `${cmd} refused: the text ${name} holds a ${what}` });
  assert.deepEqual(v.answers, {
    join: refused('path.join', 'paths', 'NUL character'),
    joinLone: refused('path.join', 'paths', 'lone surrogate'),
    extension: refused('path.extension', 'path', 'NUL character'),
    folder: refused('path.standardFolder', 'name', 'NUL character'),
    normaliseLone: refused('path.normalise', 'path', 'lone surrogate'),
    baseNameStrip: refused('path.baseName', 'strip', 'NUL character'),
    listen: refused('signal.listen', 'event', 'NUL character'),
    listenLone: refused('signal.listen', 'event', 'lone surrogate'),
    send: refused('signal.send', 'event', 'NUL character'),
    sendTo: refused('signal.sendTo', 'target', 'NUL character'),
    joinWhole: { ok: 'č/ž/\u{1F600}/a\u0001b' },
    extensionWhole: { ok: 'csv' },
  });
  assert.deepEqual(v.got, [
    ['\u{1F600}a', JSON.stringify('a\0b\ud800c\udc00')],
    ['go', '{"__proto__":{"polluted":true},"x":1}'],
    ['go after a failing listener', '{"__proto__":{"polluted":true},"x":1}'],
  ]);
  assert.equal(v.lone, true);
  assert.deepEqual(v.ownProto, [true, true, false]);
  assert.equal(v.lab, true);
});

test('a page holds a bounded number of listeners', async () => {
  const v = await run(`
    let got = 0;
    const ids = [];
    for (let i = 0; i < 4096; i++) ids.push(await O.signal.listen('mnogo', () => got++));
    const over = await outcome(O.signal.listen('mnogo', () => got++));
    await O.signal.unlisten(ids.pop());
    const again = await outcome(O.signal.listen('mnogo', () => got++));
    await O.signal.send({ event: 'mnogo', payload: 'x'.repeat(1000000) });
    await until(() => got >= 4096, 'every listener called');
    await O.signal.unlisten(again.ok);
    await lastEvent();
    return { over, again: typeof again.ok, got, lab: await labWorks() };
  `);
  assert.deepEqual(v.over, { error: 'listen refused: a page holds at most 4096 listeners' });
  assert.equal(v.again, 'number');
  assert.equal(v.got, 4096);
  assert.equal(v.lab, true);
});

test('events beyond what may wait for a page are refused; those that fit all arrive, once each', async () => {
  const v = await run(`
    let got = 0;
    await O.signal.listen('puno', () => got++);
    // All sent in one go, about 70 MB: the page takes no event in before the
    // last is sent, so at most one answer goes out before they have all been
    // read, and far more than the 32 MB that may wait for a page are left.
    const payload = 'x'.repeat(1000000);
    const sends = [];
    for (let i = 0; i < 70; i++) sends.push(outcome(O.signal.send({ event: 'puno', payload })));
    const answers = await Promise.all(sends);
    const accepted = answers.filter((a) => 'ok' in a).length;
    await until(() => got >= accepted, 'every accepted event heard');
    await lastEvent();
    return {
      accepted, got,
      refused: [...new Set(answers.filter((a) => !('ok' in a)).map((a) => a.error || JSON.stringify(a)))],
      lab: await labWorks(),
    };
  `);
  assert.deepEqual(v.refused, ['send refused: too many events wait for a page already']);
  assert.ok(v.accepted >= 33 && v.accepted < 70, `${v.accepted} of 70 events accepted`);
  assert.equal(v.got, v.accepted);
  assert.equal(v.lab, true);
});

test('page script that replaces what the bridge calls never sees the key', async () => {
  const v = await run(`
    const seen = [];
    const note = (what) => seen.push(JSON.stringify(what));
    const handler = window.webkit.messageHandlers.orven;
    const proto = Object.getPrototypeOf(handler);
    const saved = { post: proto.postMessage, call: Function.prototype.call, apply: Function.prototype.apply,
      reflect: Reflect.apply, stringify: JSON.stringify, string: window.String };
    proto.postMessage = function (m) { note(m); return saved.post.call(this, m); };
    handler.postMessage = function (m) { note(m); return saved.post.call(handler, m); };
    Function.prototype.call = function (...a) { note(a); return saved.reflect(saved.call, this, a); };
    Function.prototype.apply = function (t, a) { note(a); return saved.reflect(saved.apply, this, [t, a]); };
    Reflect.apply = function (f, t, a) { note(a); return saved.reflect(f, t, a); };
    const stringify = JSON.stringify;
    JSON.stringify = function (...a) { seen.push(saved.reflect(stringify, JSON, a)); return saved.reflect(stringify, JSON, a); };
    Object.defineProperty(Object.prototype, 'key', { set(k) { seen.push(k); }, configurable: true });
    const title = await outcome(O.window.readTitle({ }));
    seen.push(...Object.values(window.__ORVEN_BRIDGE__).map(String), String(O.core.invoke));
    delete Object.prototype.key;
    Object.assign(proto, { postMessage: saved.post });
    delete handler.postMessage;
    Function.prototype.call = saved.call; Function.prototype.apply = saved.apply;
    Reflect.apply = saved.reflect; JSON.stringify = stringify;
    const replaceBridge = (() => { try { window.__ORVEN_BRIDGE__ = null; } catch (e) {} return typeof window.__ORVEN_BRIDGE__.invoke; })();
    return { title, seen: seen.join(' '), replaceBridge, lab: await labWorks() };
  `);
  assert.deepEqual(v.title, { ok: 'Virelka - Quillane' });
  assert.doesNotMatch(v.seen, /[0-9a-f]{32}/);
  assert.equal(v.replaceBridge, 'function');
  assert.equal(v.lab, true);
});

test('malformed, unkeyed, oversized and uncopyable messages are refused at once', async () => {
  const v = await run(`
    const h = window.webkit.messageHandlers.orven;
    const raw = (m) => outcome(h.postMessage(m));
    const guess = '0'.repeat(32);
    return {
      text: await raw('window.readTitle'),
      number: await raw(42),
      list: await raw([guess, 'window.readTitle', '{}']),
      noKey: await raw({ cmd: 'window.readTitle', args: '{}' }),
      wrongKey: await raw({ key: guess, cmd: 'window.readTitle', args: '{}' }),
      nulKey: await raw({ key: guess + '\\0' + 'x', cmd: 'window.readTitle', args: '{}' }),
      nulCommand: await outcome(O.core.invoke('window.readTitle\\0x')),
      tenMegabytes: await outcome(O.window.readTitle({ big: 'x'.repeat(10 * 1024 * 1024) })),
      fn: await outcome(O.window.readTitle({ f() {} })),
      nestedFn: await outcome(O.path.join({ paths: [() => 1] })),
      lab: await labWorks(),
      title: await outcome(O.window.readTitle()),
    };
  `);
  for (const k of ['text', 'number', 'list', 'noKey', 'nulKey', 'nulCommand']) {
    assert.deepEqual(v[k], { error: 'refused: malformed message' }, k);
  }
  assert.deepEqual(v.wrongKey, { error: "refused: not the application's page" });
  assert.deepEqual(v.tenMegabytes, { error: 'refused: message too large' });
  assert.match(v.fn.error, /cannot be sent: a function cannot be sent \(at "f"\)/);
  assert.match(v.nestedFn.error, /cannot be sent/);
  assert.equal(v.lab, true);
  assert.deepEqual(v.title, { ok: 'Virelka - Quillane' });
});

// With this module loaded, the host's bridge key is written to the file
// that VIRELKA_KEY_FILE names.
const KEY_READER = fileURLToPath(new URL('../../build/libvirelka-key-reader.so', import.meta.url));

test('a call with the key is answered only when it names the current document by 32 lower-case hex digits', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-key-'));
  const keyFile = join(dir, 'key');
  try {
    const w = await openWindow({ env: { LD_PRELOAD: KEY_READER, VIRELKA_KEY_FILE: keyFile } });
    try {
      const key = readFileSync(keyFile, 'utf8');
      const v = await w.run(PRELUDE + `
        const h = window.webkit.messageHandlers.orven;
        const token = '0123456789abcdef'.repeat(2);
        const post = (document, cmd = 'window.readTitle', args = '{}') =>
          outcome(h.postMessage({ key: ${JSON.stringify(key)}, cmd, args, document }));
        const spellings = {
          'left out': undefined,
          empty: '',
          '31 digits': token.slice(1),
          '33 digits': token + 'a',
          'upper case': token.toUpperCase(),
          'a letter past f': token.slice(1) + 'g',
          'a space': ' ' + token.slice(1),
          'a number': 42,
          "another document's": token,
        };
        const answers = {};
        for (const [name, document] of Object.entries(spellings)) answers[name] = await post(document);
        // A start whose token is refused makes no document current.
        answers['a start, upper case'] = await post(token.toUpperCase(), '', 'start');
        answers['a start, 31 digits'] = await post(token.slice(1), '', 'start');
        // An open call of another document is refused as well, and the events
        // that wait for the shown document go to the shown document's own.
        const heard = [];
        await O.signal.listen('k', (e) => heard.push(e.payload));
        let open = null;
        post(token, '', '').then((o) => { open = o; });
        await O.signal.send({ event: 'k', payload: 'for the shown document' });
        await until(() => open && (heard.length > 0 || 'ok' in open), 'the other open call answered, and the event reaching one of the two');
        return { answers, open, heard, title: await outcome(O.window.readTitle()) };
      `);
      const malformed = { error: 'refused: malformed message' };
      assert.deepEqual(v, {
        answers: {
          'left out': malformed,
          empty: malformed,
          '31 digits': malformed,
          '33 digits': { error: 'refused: message too large' },
          'upper case': malformed,
          'a letter past f': malformed,
          'a space': malformed,
          'a number': malformed,
          "another document's": { error: 'refused: superseded by a newer document' },
          'a start, upper case': malformed,
          'a start, 31 digits': malformed,
        },
        open: { error: 'refused: superseded by a newer document' },
        heard: ['for the shown document'],
        title: { ok: 'Virelka - Quillane' },
      });
    } finally {
      await w.close();
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('frames, popups and other documents get no bridge and cannot use the channel', async () => {
  const v = await run(`
    // What each framed document finds, reported back through window messages.
    const probe = \`<script>
      const h = window.webkit && window.webkit.messageHandlers.orven;
      const report = (answer) => parent.postMessage({ frame: name, bridge: typeof window.__ORVEN_BRIDGE__,
        api: typeof window.__ORVEN__, answer }, '*');
      if (!h) report('no channel');
      else h.postMessage({ key: '0'.repeat(32), cmd: 'window.readTitle', args: '{}' })
        .then((a) => report('answered ' + a), (e) => report(String(e && e.message || e)));
    <\\/script>\`;
    const reports = {};
    window.addEventListener('message', (e) => { if (e.data && e.data.frame) reports[e.data.frame] = e.data; });
    const frame = (name, set) => { const f = document.createElement('iframe'); f.name = name; set(f); document.body.append(f); return f; };
    frame('data', (f) => { f.src = 'data:text/html,' + encodeURIComponent(probe); });
    frame('sandboxed', (f) => { f.sandbox = 'allow-scripts'; f.srcdoc = probe; });
    frame('srcdoc', (f) => { f.srcdoc = probe; });
    const blank = frame('blank', (f) => {});
    const blob = URL.createObjectURL(new Blob([probe], { type: 'text/html' }));
    frame('blob', (f) => { f.src = blob; });
    // A frame of the application's own page is the application's content,
    // but it is not the top document: no bridge is put into it.
    const own = frame('own', (f) => { f.src = 'orven://localhost/index.html'; });
    await until(() => own.contentWindow.document.getElementById('train') && own.contentWindow.document.readyState === 'complete',
      "the frame of the application's own page loading");
    const ownWindow = own.contentWindow;
    // The blank frame keeps its first document, which the page can write the
    // probe into: its report is the one that must come.
    blank.contentDocument.write(probe);
    blank.contentDocument.close();
    await until(() => reports.blank, "the blank frame's report");
    const popup = window.open('about:blank');
    return {
      reports,
      ownLoaded: ownWindow.eval('typeof S') === 'object',
      ownBridge: typeof ownWindow.__ORVEN_BRIDGE__ + ' ' + typeof ownWindow.__ORVEN__,
      ownCall: await outcome(ownWindow.webkit.messageHandlers.orven.postMessage(
        { key: '0'.repeat(32), cmd: 'window.readTitle', args: '{}' })),
      blankBridge: typeof blank.contentWindow.__ORVEN_BRIDGE__,
      popup: popup === null,
      lab: await labWorks(),
    };
  `);
  // A frame's navigation away from the application's pages is refused, so
  // the data, sandboxed, srcdoc and blob frames never run the probe at all;
  // the blank frame runs it and is refused.
  assert.deepEqual(v.reports, { blank: { frame: 'blank', bridge: 'undefined', api: 'undefined', answer: "refused: not the application's page" } });
  assert.equal(v.ownLoaded, true);
  assert.equal(v.ownBridge, 'undefined undefined');
  assert.deepEqual(v.ownCall, { error: "refused: not the application's page" });
  assert.equal(v.blankBridge, 'undefined');
  assert.equal(v.popup, true);
  assert.equal(v.lab, true);
});

test('nothing leaves the window: requests to other addresses are blocked', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-local-'));
  const file = join(dir, 'podaci.csv');
  writeFileSync(file, 'a,b\n1,2\n');
  const { value: v, connections } = await withServer(async (host) => {
    const w = await openWindow();
    try {
      const results = await w.run(PRELUDE + `
    const url = 'http://${host}/';
    const results = {};
    results.fetch = await outcome(fetch(url).then((r) => r.status));
    results.xhr = await new Promise((done) => {
      const x = new XMLHttpRequest();
      x.onload = () => done('loaded ' + x.status); x.onerror = () => done('error');
      x.open('GET', url + 'xhr'); x.send();
    });
    results.beacon = navigator.sendBeacon(url + 'beacon', 'x');
    results.image = await new Promise((done) => { const i = new Image(); i.onload = () => done('loaded'); i.onerror = () => done('error'); i.src = url + 'i.png'; });
    results.socket = await new Promise((done) => {
      const s = new WebSocket('ws://${host}/'); s.onopen = () => done('open'); s.onerror = () => done('error');
    });
    const f = document.createElement('iframe'); f.src = url + 'frame'; document.body.append(f);
    results.userinfo = await outcome(fetch('orven://user:pw@localhost/index.html').then((r) => r.status));
    results.own = await outcome(fetch('orven://localhost/index.html').then((r) => r.status));
    results.file = await outcome(fetch(${JSON.stringify(pathToFileURL(file).href)}).then((r) => r.text()));
    return results;
  `);
      results.title = await w.run(PRELUDE + 'return outcome(O.window.readTitle());');
      results.lab = await w.run(PRELUDE + 'return labWorks();');
      return results;
    } finally {
      await w.close();
    }
  }).finally(() => rmSync(dir, { recursive: true, force: true }));
  assert.equal(connections, 0, JSON.stringify(v));
  assert.match(v.fetch.error, /./);
  assert.equal(v.xhr, 'error');
  assert.equal(v.image, 'error');
  assert.equal(v.socket, 'error');
  assert.match(v.userinfo.error, /./);
  assert.deepEqual(v.own, { ok: 200 });
  assert.match(v.file.error, /./);
  assert.deepEqual(v.title, { ok: 'Virelka - Quillane' });
  assert.equal(v.lab, true);
});

// A navigation the window refuses leaves no trace in the page; one it lets
// through fires beforeunload as it goes ahead, before anything is loaded
// (location.href changes only once a new document commits). Once the host
// has decided, the page has the decision before the next body runs, as both
// come to it over the same connection in order. The application's own
// address is let through; its load fails (there is no such asset), and the
// document stays.
const NAVIGATIONS = [
  { target: (url) => url + 'page', refused: true },
  { target: () => 'orven://user:pw@localhost/index.html', refused: true },
  { target: () => 'orven://localhost/nema.html', refused: false },
];

test('navigation away from the application is refused, and a failed load of its own leaves the document', async () => {
  const { value: v, connections } = await withServer(async (host) => {
    const w = await openWindow();
    try {
      await w.run(`
        window.left = [];
        for (const e of ['beforeunload', 'pagehide']) addEventListener(e, () => left.push(e));
        window.isti = true;
      `);
      const stayed = [];
      for (const { target, refused } of NAVIGATIONS) {
        const to = target(`http://${host}/`);
        await w.run(`left.length = 0; location.href = ${JSON.stringify(to)};`);
        const entry = (refused ? 'asked ' : 'failed ') + to;
        await until(async () => (await w.readHost(), w.navigations.includes(entry)), `the window's navigations to hold "${entry}"`);
        // The document that stays is still the current one: its calls are answered.
        const seen = await w.run(PRELUDE + `return { left: window.left,
          same: window.isti === true && typeof S === 'object' && location.href === 'orven://localhost/index.html',
          title: await outcome(O.window.readTitle()) };`);
        stayed.push({ to, refused, seen });
      }
      return { stayed, lab: await w.run(PRELUDE + 'return labWorks();') };
    } finally {
      await w.close();
    }
  });
  assert.equal(connections, 0, JSON.stringify(v));
  for (const { to, refused, seen } of v.stayed) {
    assert.deepEqual(seen, { left: refused ? [] : ['beforeunload'], same: true, title: { ok: 'Virelka - Quillane' } },
      `a navigation to ${to}`);
  }
  assert.equal(v.lab, true);
});

test('the page runs under no content-security policy and nothing is frozen', async () => {
  const v = await run(`
    const r = await fetch('orven://localhost/index.html');
    const d = document.createElement('div');
    d.setAttribute('style', 'width: 123px');
    d.setAttribute('onclick', 'window.__clicked = true');
    document.body.append(d);
    d.click();
    Array.prototype.__changed = 1;
    return {
      headers: [...r.headers.keys()],
      inlineScript: typeof S === 'object' && typeof train === 'function',
      inlineStyle: getComputedStyle(d).width,
      inlineHandler: window.__clicked === true,
      prototypeChanged: [].__changed === 1 && !Object.isFrozen(Object.prototype),
    };
  `);
  assert.ok(!v.headers.includes('content-security-policy'), v.headers.join());
  assert.deepEqual(v.headers.filter((h) => h !== 'content-type'), []);
  assert.equal(v.inlineScript, true);
  assert.equal(v.inlineStyle, '123px');
  assert.equal(v.inlineHandler, true);
  assert.equal(v.prototypeChanged, true);
});
