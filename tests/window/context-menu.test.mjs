// The web view's own context menu and downloads, with real right-clicks and
// keys under openbox: over a link, an image or the page no menu shows, over
// a selection or in a field the editing menu shows with its editing items
// only (read from the host's menu); the page's own downloads connect to
// nothing and save nothing, and one the view starts itself saves nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window.mjs';
import { LAB_WORKS, withServer } from './probes.mjs';
import { until } from './wait.mjs';

// Every file (not folder) under a folder.
function filesUnder(dir) {
  return readdirSync(dir, { recursive: true, withFileTypes: true }).filter((e) => !e.isDirectory()).map((e) => join(e.parentPath ?? e.path, e.name));
}

// Right-clicks at a point of the window, and answers the item labels of
// each menu the host then shows (closing them again): the host has been
// asked for the view's context menu, and shows any it lets show, by the
// time it counts the request.
async function menusAt(w, at) {
  await w.readHost();
  const before = w.contextMenus;
  await w.xdotool('mousemove', '--window', w.windowId, at.x, at.y);
  await w.xdotool('click', 3);
  await until(async () => (await w.readHost(), w.contextMenus > before), 'the view asking for its context menu');
  const menus = w.menus;
  if (menus.length) {
    await w.xdotool('key', 'Escape');
    await until(async () => (await w.readHost(), w.menus.length === 0), 'the menu closing', { ms: 10000 });
  }
  return menus;
}

// The editing items the menu keeps: over a selection, and in a field.
const SELECTION_ITEMS = ['Copy'];
const FIELD_ITEMS = ['Cut', 'Copy', 'Paste', 'Delete', 'Select All', 'Insert Emoji', 'Insert Unicode Control Character'];

test('a right-click shows only editing items, and no item reloads, opens or downloads', async () => {
  const home = mkdtempSync(join(tmpdir(), 'virelka-home-'));
  const w = await openWindow({ wm: true, env: { HOME: home } });
  try {
    const { value, connections } = await withServer(async (server) => {
      await w.run(`
        window.isti = true;
        const box = document.createElement('div');
        box.style.cssText = 'position: fixed; left: 20px; top: 20px; z-index: 9999; background: #fff; padding: 10px';
        const link = document.createElement('a');
        link.id = 'veza';
        link.href = 'http://${server}/veza';
        link.textContent = 'veza ka serveru';
        link.style.cssText = 'display: block; width: 200px; height: 40px';
        const image = document.createElement('img');
        image.id = 'slika';
        image.width = image.height = 60;
        image.src = 'data:image/svg+xml,' + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60"><rect width="60" height="60" fill="red"/></svg>');
        const text = document.createElement('p');
        text.id = 'tekst';
        text.textContent = 'obican tekst za izbor';
        const field = document.createElement('input');
        field.id = 'polje';
        field.value = 'polje';
        box.append(link, image, text, field);
        document.body.append(box);
      `);
      const centre = (id) => w.run(`
        const r = document.getElementById('${id}').getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
      `);
      const page = () => w.run(`return { same: window.isti === true, page: location.href };`);
      await w.xdotool('windowactivate', '--sync', w.windowId);
      const heading = await w.run(`
        const r = document.querySelector('h2').getBoundingClientRect();
        return { x: Math.round(r.right + 40), y: Math.round(r.top + r.height / 2) };
      `);
      // Over a link, an image or the page no menu shows, so there is no item
      // to pick.
      const seen = {};
      const targets = { link: await centre('veza'), image: await centre('slika'), page: heading };
      for (const [name, at] of Object.entries(targets)) seen[name] = { menus: await menusAt(w, at), ...(await page()) };
      // Over a selection and in a field the editing menu shows.
      await w.run(`
        const range = document.createRange();
        range.selectNodeContents(document.getElementById('tekst'));
        getSelection().removeAllRanges();
        getSelection().addRange(range);
      `);
      const editing = {};
      for (const name of ['tekst', 'polje']) editing[name] = await menusAt(w, await centre(name));
      const lab = await w.run(LAB_WORKS + 'return labWorks();');
      return { seen, editing, lab, ...(await page()) };
    });
    const none = { menus: [], same: true, page: 'orven://localhost/index.html' };
    for (const name of ['link', 'image', 'page']) assert.deepEqual(value.seen[name], none, `a menu over the ${name}`);
    assert.deepEqual(value.editing, { tekst: [SELECTION_ITEMS], polje: [FIELD_ITEMS] });
    assert.deepEqual({ lab: value.lab, same: value.same, page: value.page }, { lab: true, same: true, page: 'orven://localhost/index.html' });
    assert.equal(connections, 0, 'connections to the server');
    assert.deepEqual(filesUnder(home), []);
  } finally {
    await w.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test("the page's own downloads make no request and save no file; one the view starts saves none and is cancelled", async () => {
  const home = mkdtempSync(join(tmpdir(), 'virelka-home-'));
  const w = await openWindow({ env: { HOME: home } });
  try {
    // To the server, of a blob, of a data: address and of the page itself.
    // The navigation policy stops the first three before any download
    // starts; the page's own starts one, which the window cancels. The
    // server's count is read before the view's own download below, which may
    // have sent its request by the time the window cancels it.
    const page = await withServer(async (server) => {
      await w.run(`window.isti = true;`);
      await w.run(`
        const blob = URL.createObjectURL(new Blob(['sadrzaj'], { type: 'application/octet-stream' }));
        const addresses = ['http://${server}/preuzmi', blob, 'data:application/octet-stream,sadrzaj', 'orven://localhost/index.html'];
        addresses.forEach((href, i) => {
          const a = document.createElement('a');
          a.href = href;
          a.download = 'preuzeto-' + i + '.bin';
          document.body.append(a);
          a.click();
          a.remove();
        });
      `);
      // A training run takes longer than the downloads would need to start.
      const lab = await w.run(LAB_WORKS + 'return labWorks();');
      return { lab, ...(await w.run('return { same: window.isti === true, page: location.href };')) };
    });
    assert.deepEqual(page.value, { lab: true, same: true, page: 'orven://localhost/index.html' });
    assert.equal(page.connections, 0, "connections to the server from the page's downloads");
    assert.deepEqual(filesUnder(home), [], "files saved by the page's downloads");
    // One the view starts itself, as its own menu would: the window cancels
    // it as it starts.
    const { value: address } = await withServer(async (server) => {
      const address = `http://${server}/vidi`;
      await w.download(address);
      await until(async () => (await w.readHost(), w.downloads.length > 0), "the view's download ending");
      return address;
    });
    assert.deepEqual(w.downloads, [`cancelled ${address}`], "the view's download");
    assert.deepEqual(filesUnder(home), [], "files saved by the view's download");
  } finally {
    await w.close();
    rmSync(home, { recursive: true, force: true });
  }
});
