// The real window sealed against its own page, under openbox with real
// input: printing opens no dialog, the fullscreen API leaves the window as it
// is, link clicks reach no network, and a dropped link or text never runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { openWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';
import { dragOnto } from './drag.mjs';
import { LAB_WORKS, lastConnection } from './probes.mjs';

const BUILD = new URL('../../build/', import.meta.url);
const LOOKUP_GUARD = fileURLToPath(new URL('libvirelka-lookup-guard.so', BUILD));

// The window's state as the window manager keeps it, and its size.
async function windowState(w) {
  const { stdout } = await promisify(execFile)('xprop', ['-id', w.windowId, '_NET_WM_STATE'], { env: w.env });
  const geometry = await w.xdotool('getwindowgeometry', w.windowId);
  return { state: stdout.trim(), size: geometry.match(/Geometry: (\S+)/)[1] };
}

test('window.print() opens no dialog and returns at once, and the window still closes', async () => {
  const w = await openWindow({ wm: true });
  try {
    await w.run('return null;');
    const before = w.toplevels;
    await w.run(`
      window.printed = new Promise((resolve) => setTimeout(() => {
        const start = performance.now();
        for (let i = 0; i < 20; i++) window.print();
        resolve(performance.now() - start);
      }, 200));
    `);
    // The host has handled every print request before it is given the
    // answer of a body that waited for them: a dialog would be open by then.
    // A print that waits on a dialog keeps this body from ever answering.
    const printedIn = await w.run('return await window.printed;');
    assert.deepEqual(w.toplevels, before);
    assert.ok(printedIn < 1000, `20 calls took ${printedIn} ms`);
    assert.equal(await w.run(LAB_WORKS + 'return labWorks();'), true);
    // The window manager's close (Alt+F4) ends the program.
    await w.xdotool('windowactivate', '--sync', w.windowId);
    assert.equal(await w.closeByKeys('alt+F4'), 0);
  } finally {
    await w.close();
  }
});

test('the fullscreen API leaves the real window as it is, even after a real click', async () => {
  const w = await openWindow({ wm: true });
  try {
    const before = await windowState(w);
    assert.doesNotMatch(before.state, /FULLSCREEN/);
    const enabled = await w.run(`
      const b = document.createElement('button');
      b.textContent = 'ceo ekran';
      b.style.cssText = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; z-index: 9999';
      window.outcomes = [];
      b.onclick = () => {
        outcomes.push('clicked');
        const root = document.documentElement;
        try {
          root.requestFullscreen().then(() => outcomes.push('entered'), (e) => outcomes.push(e.name));
        } catch (e) {
          outcomes.push(e.name);
        }
        try { root.webkitRequestFullscreen(); } catch (e) {}
      };
      document.body.append(b);
      return document.fullscreenEnabled === true;
    `);
    await w.xdotool('mousemove', '--window', w.windowId, 150, 100);
    await w.xdotool('click', 1);
    // The request has been answered, one way or the other, once its promise
    // has settled.
    const page = await w.run(UNTIL + `
      await until(() => { if (outcomes.length < 2) throw new Error('outcomes: ' + outcomes.join()); return true; }, 'the click and its request settling');
      return { outcomes, full: !!(document.fullscreenElement || document.webkitFullscreenElement || document.webkitIsFullScreen) };
    `);
    // A request to the window manager the host made on the way has reached
    // it before a size change asked for afterwards has been made.
    const [width, height] = before.size.split('x').map(Number);
    await w.xdotool('windowsize', '--sync', w.windowId, width, height - 1);
    await w.xdotool('windowsize', '--sync', w.windowId, width, height);
    const after = await windowState(w);
    assert.equal(enabled, false);
    assert.equal(page.outcomes[0], 'clicked');
    assert.ok(!page.outcomes.includes('entered'), page.outcomes.join());
    assert.equal(page.full, false);
    assert.deepEqual(after, before);
    assert.equal(await w.run(LAB_WORKS + 'return labWorks();'), true);
  } finally {
    await w.close();
  }
});

// Loopback listeners that count the connections made to each, and the names
// the window's processes look up (through the lookup guard); each case has a
// port and a name of its own, so that whatever reaches out names its case.
// Both are read once the window's processes have all ended and a connection
// of the test's own has reached each listener after whatever came before.
async function withNetworkWatch(cases, body) {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-network-'));
  const lookups = join(dir, 'lookups.txt');
  writeFileSync(lookups, '');
  const connections = [];
  const servers = [];
  const seen = new Map();
  try {
    const addresses = [];
    for (const [i, c] of cases.entries()) {
      const ports = [];
      const server = createServer((socket) => {
        ports.push(socket.remotePort);
        connections.push({ tag: c.tag, port: socket.remotePort });
        socket.destroy();
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      servers.push(server);
      seen.set(server, ports);
      const port = server.address().port;
      addresses.push({ ...c, url: c.name ? `${c.scheme}://case-${i}.invalid/` : `${c.scheme}://127.0.0.1:${port}/` });
    }
    const w = await openWindow({ wm: true, env: { LD_PRELOAD: LOOKUP_GUARD, VIRELKA_LOOKUPS: lookups } });
    let value;
    try {
      value = await body(w, addresses);
    } finally {
      await w.close();
    }
    for (const [server, ports] of seen) {
      const own = await lastConnection(server, ports);
      connections.splice(connections.findLastIndex((x) => x.port === own), 1);
    }
    const names = readFileSync(lookups, 'utf8').split('\n').filter(Boolean).map((line) => {
      const i = Number((line.match(/case-(\d+)\.invalid/) || [])[1]);
      return Number.isNaN(i) ? line : `${cases[i].tag} (${line.split('\t')[0]})`;
    });
    return { value, connections: connections.map((x) => x.tag), lookups: names };
  } finally {
    for (const server of servers) server.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

// Each address both as a loopback port and as a name, over http and https.
const ADDRESSES = [
  { scheme: 'http', name: false },
  { scheme: 'https', name: false },
  { scheme: 'http', name: true },
  { scheme: 'https', name: true },
];

// What a page does with an address, besides clicking a link to it.
const REQUESTS = {
  fetch: (u) => `fetch('${u}').catch(() => {});`,
  xhr: (u) => `const x = new XMLHttpRequest(); x.open('GET', '${u}'); x.send();`,
  beacon: (u) => `navigator.sendBeacon('${u}', 'x');`,
  image: (u) => `new Image().src = '${u}';`,
  socket: (u) => `new WebSocket('${u}'.replace(/^http/, 'ws'));`,
  eventSource: (u) => `new EventSource('${u}');`,
  style: (u) => `const d = document.createElement('div'); d.style.cssText = 'width: 5px; height: 5px; background: url(${u})'; document.body.append(d);`,
  frame: (u) => `const f = document.createElement('iframe'); f.src = '${u}'; document.body.append(f);`,
  form: (u) => `const f = document.createElement('form'); f.method = 'post'; f.action = '${u}'; document.body.append(f); f.submit(); f.remove();`,
  formBlank: (u) => `const f = document.createElement('form'); f.target = '_blank'; f.action = '${u}'; document.body.append(f); f.submit(); f.remove();`,
  location: (u) => `location.href = '${u}';`,
  open: (u) => `window.open('${u}');`,
  ping: (u) => `const a = document.createElement('a'); a.href = '${u}'; a.ping = '${u}'; document.body.append(a); a.click(); a.remove();`,
  download: (u) => `const a = document.createElement('a'); a.href = '${u}'; a.download = 'x.csv'; document.body.append(a); a.click(); a.remove();`,
  area: (u) => `document.body.insertAdjacentHTML('beforeend', '<map name="m"><area id="podrucje" href="${u}" shape="default"></map>');
    $('podrucje').click(); $('podrucje').parentNode.remove();`,
  svgLink: (u) => `document.body.insertAdjacentHTML('beforeend', '<svg id="slika"><a href="${u}"><rect width="5" height="5"/></a></svg>');
    $('slika').querySelector('a').dispatchEvent(new MouseEvent('click', { bubbles: true })); $('slika').remove();`,
  script: (u) => `const e = document.createElement('script'); e.src = '${u}'; document.head.append(e);`,
  stylesheet: (u) => `const l = document.createElement('link'); l.rel = 'stylesheet'; l.href = '${u}'; document.head.append(l);`,
  font: (u) => `new FontFace('f' + Math.random().toString(36).slice(2), 'url(${u})').load().catch(() => {});`,
  video: (u) => `const v = document.createElement('video'); v.preload = 'auto'; v.src = '${u}'; document.body.append(v);`,
  worker: (u) => `new Worker(URL.createObjectURL(new Blob(["fetch('${u}').catch(() => {})"])));`,
  ...Object.fromEntries(['preconnect', 'dns-prefetch', 'prefetch', 'preload'].map((rel) => [rel, (u) =>
    `const l = document.createElement('link'); l.rel = '${rel}'; l.as = 'fetch'; l.href = '${u}'; document.head.append(l);`])),
};

test('link clicks of every target, from the page and from a frame, open no connection and look no name up', async () => {
  const cases = [];
  for (const where of ['page', 'frame']) {
    for (const target of ['', '_self', '_blank', '_top', '_parent', 'novi']) {
      for (const a of ADDRESSES) cases.push({ kind: 'link', where, target, ...a, tag: `${where} link ${target || 'plain'} ${a.scheme}${a.name ? ' name' : ''}` });
    }
  }
  // A real click on a link the pointer has moved over, in the page.
  for (const target of ['', '_blank']) for (const a of ADDRESSES) cases.push({ kind: 'real', target, ...a, tag: `real click ${target || 'plain'} ${a.scheme}${a.name ? ' name' : ''}` });
  for (const kind of Object.keys(REQUESTS)) for (const a of ADDRESSES.filter((x) => x.scheme === 'http' || x.name)) cases.push({ kind, ...a, tag: `${kind} ${a.scheme}${a.name ? ' name' : ''}` });

  const { value, connections, lookups } = await withNetworkWatch(cases, async (w, addresses) => {
    const scripted = addresses.filter((c) => c.kind !== 'real');
    await w.run(LAB_WORKS + `
      // A frame's own first document, which the frame keeps: every
      // navigation of a frame away from the application's pages is refused.
      const f = document.createElement('iframe');
      document.body.append(f);
      for (const c of ${JSON.stringify(scripted)}) {
        if (c.kind !== 'link') continue;
        const doc = c.where === 'page' ? document : f.contentDocument;
        const a = doc.createElement('a');
        a.href = c.url;
        if (c.target) a.target = c.target;
        doc.body.append(a);
        a.click();
        a.remove();
        await sleep(50);
      }
      ${scripted.filter((c) => REQUESTS[c.kind]).map((c) => `{ ${REQUESTS[c.kind](c.url)} }\n      await sleep(50);`).join('\n      ')}
    `);
    for (const c of addresses.filter((x) => x.kind === 'real')) {
      await w.run(`
        const a = document.createElement('a');
        a.id = 'veza';
        a.href = ${JSON.stringify(c.url)};
        a.target = ${JSON.stringify(c.target)};
        a.textContent = 'veza';
        a.style.cssText = 'position: fixed; left: 0; top: 0; width: 300px; height: 200px; z-index: 9999; background: #fff';
        window.pointed = [];
        a.addEventListener('mousemove', () => pointed.push('moved'));
        a.addEventListener('click', () => pointed.push('clicked'));
        document.body.append(a);
      `);
      // The page has seen the pointer over the link, then the click.
      const seen = (what) => w.run(UNTIL + `await until(() => pointed.includes('${what}'), 'the link seeing ${what}');`);
      await w.xdotool('mousemove', '--window', w.windowId, 100, 60);
      await w.xdotool('mousemove', '--window', w.windowId, 150, 100);
      await seen('moved');
      await w.xdotool('click', 1);
      await seen('clicked');
      await w.run(`$('veza').remove();`);
    }
    return w.run(LAB_WORKS + 'return { page: location.href, lab: await labWorks() };');
  });
  assert.deepEqual({ connections, lookups }, { connections: [], lookups: [] });
  assert.deepEqual(value, { page: 'orven://localhost/index.html', lab: true });
});

test('a dropped link or text never runs or navigates; a dropped file still reaches the file input', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-drop-'));
  const file = join(dir, 'mali skup.csv');
  const rows = ['visina;tezina;grupa'];
  for (let i = 0; i < 40; i++) rows.push(`${150 + i};${50 + (i % 7)};${i < 20 ? 'a' : 'b'}`);
  writeFileSync(file, rows.join('\n') + '\n');
  const fileUri = pathToFileURL(file).href;
  const run = 'javascript:window.ran=(window.ran||0)+1;void 0';
  // A link whose result, were it run, would replace the document.
  const replace = "javascript:'<p>zamenjeno</p>'";
  const link = (u) => [['text/uri-list', u + '\r\n'], ['_NETSCAPE_URL', u + '\nveza'], ['text/x-moz-url', u + '\nveza'], ['text/plain', u]];
  const cases = [
    { name: 'a link as a URI list', offers: [['text/uri-list', run + '\r\n']] },
    { name: 'a link as _NETSCAPE_URL', offers: [['_NETSCAPE_URL', run + '\nveza']] },
    { name: 'a link as text/x-moz-url', offers: [['text/x-moz-url', run + '\nveza']] },
    { name: 'a link as text', offers: [['text/plain', run]] },
    { name: 'a link as markup', offers: [['text/html', `<a href="${run}">veza</a>`]] },
    { name: 'a file and a link in one list', offers: [['text/uri-list', `${fileUri}\r\n${run}\r\n`]] },
    { name: 'a file with a link beside it', offers: [['text/uri-list', fileUri + '\r\n'], ['_NETSCAPE_URL', run]] },
    { name: 'a file with text beside it', offers: [['text/uri-list', fileUri + '\r\n'], ['text/plain', 'tekst']] },
    { name: 'a file with markup beside it', offers: [['text/uri-list', fileUri + '\r\n'], ['text/html', '<b>tekst</b>']] },
    { name: 'a file of another host', offers: [['text/uri-list', 'file://drugi.invalid/etc/hostname\r\n']] },
    { name: 'text onto a field', offers: [['text/plain', '7']], onto: 'seed' },
    { name: 'a link onto a field', offers: link(run), onto: 'seed' },
    { name: 'a browser link', offers: link(replace) },
  ];
  const w = await openWindow({ wm: true });
  try {
    // The middle of an element, brought into view first.
    const centre = (id) => w.run(`
      const e = ${id ? `$('${id}')` : "document.querySelector('h2')"};
      e.scrollIntoView({ block: 'center' });
      const r = e.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    `);
    // Read without the page's own helpers, which a replaced document lacks,
    // after what the drop left queued in the page: the body comes after the
    // drop itself, and it waits two frames and a task before it reads.
    const page = () => w.run(`
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
      const field = document.getElementById('seed');
      return {
        ran: window.ran ?? 0, page: location.href, intact: typeof S === 'object' && !!document.getElementById('train'),
        seed: field && field.value, custom: typeof S === 'object' && S.custom ? S.custom.name : null,
      };
    `);
    const seen = {};
    for (const c of cases) {
      await w.run('window.ran = 0;');
      const source = await dragOnto(w, c.offers, await centre(c.onto));
      seen[c.name] = { source, ...(await page()) };
    }
    const refused = { source: 'not dropped', ran: 0, page: 'orven://localhost/index.html', intact: true, seed: '42', custom: null };
    assert.deepEqual(seen, Object.fromEntries(cases.map((c) => [c.name, refused])));

    // A file dropped onto the page away from the file input changes nothing;
    // onto the file input, it loads as a chosen file does.
    const away = await dragOnto(w, [['text/uri-list', fileUri + '\r\n'], ['text/plain', file]], await centre());
    assert.deepEqual({ source: away, ...(await page()) }, { ...refused, source: 'dropped' });
    const onto = await dragOnto(w, [['text/uri-list', fileUri + '\r\n'], ['text/plain', file]], await centre('datasetFile'));
    const loaded = await w.run(LAB_WORKS + `
      await until(() => S.custom, 'the dropped file loading');
      return { custom: S.custom && S.custom.name, cols: S.custom && S.custom.cols, page: location.href, lab: await labWorks() };
    `);
    assert.equal(onto, 'dropped');
    assert.deepEqual(loaded, { custom: 'mali skup', cols: ['visina', 'tezina', 'grupa'], page: 'orven://localhost/index.html', lab: true });
    assert.equal(w.fileChoosers, 0);
  } finally {
    await w.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
