// The web view's own context menu and downloads, with real right-clicks and
// keys under openbox: over a link, an image or the page no menu shows and no
// key picks anything, over a selection or in a field the editing menu still
// shows, and no download (from the menu or the page) connects or saves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window.mjs';
import { LAB_WORKS, withServer } from './probes.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Every file (not folder) under a folder.
function filesUnder(dir) {
  return readdirSync(dir, { recursive: true, withFileTypes: true }).filter((e) => !e.isDirectory()).map((e) => join(e.parentPath ?? e.path, e.name));
}

// The popup menus shown on the display: its visible windows but the main one.
async function popups(w) {
  let ids;
  try {
    ids = (await w.xdotool('search', '--onlyvisible', '--classname', '.')).split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool fails when nothing matches
  }
  return ids.filter((id) => id !== w.windowId);
}

// Presses Shift and waits until the page has seen it: a shown menu holds the
// keyboard, so the page sees it only once no menu is open. Answers whether
// it did within the deadline.
async function pageSeesKey(w) {
  const before = await w.run('return window.keys.length;');
  await w.xdotool('key', 'shift');
  for (const deadline = Date.now() + 60000; Date.now() < deadline; await sleep(50)) {
    if ((await w.run('return window.keys.length;')) > before) return true;
  }
  return false;
}

test('a right-click shows only editing items, and no item reloads, opens or downloads', async () => {
  const home = mkdtempSync(join(tmpdir(), 'virelka-home-'));
  const w = await openWindow({ wm: true, env: { HOME: home } });
  try {
    const { value, connections } = await withServer(async (server) => {
      await w.run(`
        window.keys = [];
        window.addEventListener('keydown', (e) => window.keys.push(e.key), true);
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
      const rightClick = async (at) => {
        await w.xdotool('mousemove', '--window', w.windowId, at.x, at.y);
        await w.xdotool('click', 3);
      };
      const seen = {};
      const heading = await w.run(`
        const r = document.querySelector('h2').getBoundingClientRect();
        return { x: Math.round(r.right + 40), y: Math.round(r.top + r.height / 2) };
      `);
      const targets = { link: await centre('veza'), image: await centre('slika'), page: heading };
      for (const [name, at] of Object.entries(targets)) {
        // No menu: the page sees the next key, and no popup is there.
        await rightClick(at);
        const key = await pageSeesKey(w);
        const shown = await popups(w);
        assert.deepEqual({ key, shown: shown.length }, { key: true, shown: 0 }, `a menu over the ${name}`);
        // Each item such a menu had, picked by keys, picks nothing.
        const picked = [];
        for (let item = 1; item <= 9; item++) {
          await rightClick(at);
          for (let i = 0; i < item; i++) await w.xdotool('key', 'Down');
          await w.xdotool('key', 'Return');
          if (!(await pageSeesKey(w))) {
            await w.xdotool('key', 'Escape', 'Escape');
            picked.push(item);
          }
        }
        seen[name] = { picked, ...(await page()) };
      }
      // Over a selection and in a field the editing menu shows.
      await w.run(`
        const range = document.createRange();
        range.selectNodeContents(document.getElementById('tekst'));
        getSelection().removeAllRanges();
        getSelection().addRange(range);
      `);
      const editing = {};
      for (const name of ['tekst', 'polje']) {
        await rightClick(await centre(name));
        let shown = [];
        for (const deadline = Date.now() + 60000; Date.now() < deadline && !shown.length; await sleep(50)) shown = await popups(w);
        await w.xdotool('key', 'Escape');
        editing[name] = { shown: shown.length, closed: await pageSeesKey(w) };
      }
      const lab = await w.run(LAB_WORKS + 'return labWorks();');
      return { seen, editing, lab, ...(await page()) };
    });
    const none = { picked: [], same: true, page: 'orven://localhost/index.html' };
    assert.deepEqual(value.seen, { link: none, image: none, page: none });
    assert.deepEqual(value.editing, { tekst: { shown: 1, closed: true }, polje: { shown: 1, closed: true } });
    assert.deepEqual({ lab: value.lab, same: value.same, page: value.page }, { lab: true, same: true, page: 'orven://localhost/index.html' });
    assert.equal(connections, 0);
    assert.deepEqual(filesUnder(home), []);
  } finally {
    await w.close();
    rmSync(home, { recursive: true, force: true });
  }
});

test("the page's own downloads make no request and save no file", async () => {
  const home = mkdtempSync(join(tmpdir(), 'virelka-home-'));
  const w = await openWindow({ env: { HOME: home } });
  try {
    const { value, connections } = await withServer(async (server) => {
      await w.run(`window.isti = true;`);
      // To the server, of a blob, of a data: address and of the page itself.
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
    assert.deepEqual(value, { lab: true, same: true, page: 'orven://localhost/index.html' });
    assert.equal(connections, 0);
    assert.deepEqual(filesUnder(home), []);
  } finally {
    await w.close();
    rmSync(home, { recursive: true, force: true });
  }
});
