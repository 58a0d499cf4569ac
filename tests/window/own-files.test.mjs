// A student's own files in the shipped window: what the preview draws of
// them, how they are decoded, what is refused, a file chosen again after it
// was edited, and the rows a training leaves out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window.mjs';

const settle = 'await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50))));';

// The window's pixels as { width, height, at(x, y) -> darkness 0..255 }.
function capture(w) {
  return new Promise((resolve, reject) => {
    execFile('/usr/bin/import', ['-window', w.windowId, '-depth', '8', 'ppm:-'], { env: w.env, encoding: 'buffer', maxBuffer: 64 << 20 }, (e, out) => {
      if (e) return reject(e);
      // P6 <width> <height> <max> and one white-space byte, then RGB triples.
      const head = out.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
      if (!head) return reject(new Error('not a PPM image'));
      const [, width, height, max] = head.map(Number);
      if (max !== 255) return reject(new Error(`a PPM image of depth ${max}`));
      const data = out.subarray(head[0].length);
      const at = (x, y) => {
        const i = (y * width + x) * 3;
        return 255 - Math.min(data[i], data[i + 1], data[i + 2]);
      };
      resolve({ width, height, at });
    });
  });
}

// The darkness of the text in each pixel row of a rectangle of CSS pixels,
// over the lightest pixel of the rectangle (the cell's own background).
function inkRows(image, { x, y, width, height }) {
  const rows = [];
  for (let j = Math.floor(y); j < Math.ceil(y + height); j++) {
    const row = [];
    for (let i = Math.floor(x); i < Math.ceil(x + width); i++) row.push(image.at(i, j));
    rows.push(row);
  }
  const floor = Math.min(...rows.flat());
  return rows.map((row) => row.reduce((sum, d) => sum + Math.max(0, d - floor - 24), 0));
}

// The ink a word draws above the top of its unmarked twin (in the same
// table row): the marks over its capital, if they are drawn.
function inkAbove(image, marked, plain) {
  const [a, b] = [inkRows(image, marked), inkRows(image, plain)];
  const top = b.findIndex((v) => v > 0);
  return a.slice(0, top).reduce((s, v) => s + v, 0);
}

async function withFiles(files, body, options = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-own-files-'));
  const paths = Object.fromEntries(Object.entries(files).map(([name, bytes]) => {
    const path = join(dir, name);
    writeFileSync(path, bytes);
    return [name, path];
  }));
  const w = await openWindow({ wm: true, ...options });
  try {
    return await body(w, paths, dir);
  } finally {
    await w.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

// Chooses one file through the driver's answer to the file chooser and
// waits for the status line.
async function choose(w, path) {
  w.setFiles([path]);
  return w.run(`
    $('uploadStatus').textContent = '';
    $('datasetFile').click();
    while ($('uploadStatus').textContent === '') await new Promise((r) => setTimeout(r, 20));
    return $('uploadStatus').textContent;
  `);
}

test('the preview draws the marks of capitals in header and body cells', async () => {
  const pairs = [['Šah', 'Sah'], ['Čačak', 'Cačak'], ['Život', 'Zivot'], ['Ćelija', 'Celija']];
  const long = 'Šumadija i Pomoravlje, '.repeat(8);
  const header = [...pairs.flat().map((t) => `${t}_`), 'opis'].join(';');
  const row = [...pairs.flat(), long].join(';');
  const text = [header, row, row].join('\n') + '\n';
  await withFiles({ 'slova.csv': Buffer.from(text) }, async (w, paths) => {
    assert.match(await choose(w, paths['slova.csv']), /^Učitano: slova\.csv · 2 redova · 9 kolona\./);
    const rects = await w.run(`
      $('preview').scrollIntoView({ block: 'center' });
      ${settle}
      const rect = (n) => { const r = n.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
      return {
        inner: [innerWidth, innerHeight],
        head: [...$('preview').rows[0].querySelectorAll('.cell')].map(rect),
        body: [...$('preview').rows[1].querySelectorAll('.cell')].map(rect),
        long: (({ clientWidth, scrollWidth }) => ({ clientWidth, scrollWidth }))($('preview').rows[1].cells[8].firstChild),
      };
    `);
    const image = await capture(w);
    assert.deepEqual([image.width, image.height], rects.inner, 'the window is the page at scale 1');
    // A long value is still cut at 240 px.
    assert.equal(rects.long.clientWidth, 240);
    assert.ok(rects.long.scrollWidth > 240);
    for (const [where, cells] of [['header', rects.head], ['body', rects.body]]) {
      pairs.forEach(([marked, plain], k) => {
        // Cut off at the line's top, a háček or acute leaves at most a
        // trace (about 50 here); drawn whole, it is several times that.
        const above = inkAbove(image, cells[2 * k], cells[2 * k + 1]);
        assert.ok(above > 100, `${where}: the mark of ${marked} has ink ${above} above ${plain}`);
      });
    }
  });
});
