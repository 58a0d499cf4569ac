// A student's own files in the shipped window: what the preview draws of
// them, how they are decoded, what is refused, a file chosen again after it
// was edited, and the rows a training leaves out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openWindow } from './window.mjs';
import { UNTIL, until } from './wait.mjs';
import { cp1250 } from '../fixtures/cp1250.mjs';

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

const dir = mkdtempSync(join(tmpdir(), 'virelka-own-files-'));
const write = (name, bytes) => {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
};
let w;
before(async () => {
  w = await openWindow({ wm: true });
});
after(async () => {
  await w?.close();
  rmSync(dir, { recursive: true, force: true });
});

// Chooses one file through the driver's answer to the file chooser and
// waits for the status line.
async function choose(name, bytes) {
  w.setFiles([write(name, bytes)]);
  return w.run(UNTIL + `
    $('uploadStatus').textContent = '';
    $('datasetFile').click();
    await until(() => $('uploadStatus').textContent !== '', 'the status line after choosing ${name}');
    return $('uploadStatus').textContent;
  `);
}

const previewTexts = () => w.run(`return [...$('preview').rows].map((r) => [...r.cells].map((c) => c.textContent));`);

test('the preview draws the marks of capitals in header and body cells', async () => {
  const pairs = [['Šah', 'Sah'], ['Čačak', 'Cačak'], ['Život', 'Zivot'], ['Ćelija', 'Celija']];
  const long = 'Šumadija i Pomoravlje, '.repeat(8);
  const header = [...pairs.flat().map((t) => `${t}_`), 'opis'].join(';');
  const row = [...pairs.flat(), long].join(';');
  const text = [header, row, row].join('\n') + '\n';
  assert.match(await choose('slova.csv', Buffer.from(text)), /^Učitano: slova\.csv · 2 redova · 9 kolona\./);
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

test('a UTF-8 file with one stray byte stays UTF-8, and a windows-1250 file reads as such', async () => {
  const utf8 = Buffer.concat([Buffer.from('mesto;temperatura\nŠid;20 °C\nČačak;18 °C\nNi'), Buffer.from([0x9A]), Buffer.from(';21 °C\n')]);
  assert.equal(await choose('mesta.csv', utf8), 'Učitano: mesta.csv · 3 redova · 2 kolona.');
  assert.deepEqual(await previewTexts(), [['mesto', 'temperatura'], ['Šid', '20 °C'], ['Čačak', '18 °C'], ['Ni\uFFFD', '21 °C']]);
  // "ČŠ" in windows-1250 is also a valid UTF-8 sequence.
  const sheet = 'ime;mesto;oznaka\nĐorđe;Čačak;ČŠ\nĆira;Šid;ž\n';
  assert.equal(await choose('mesta-1250.csv', cp1250(sheet)), 'Učitano: mesta-1250.csv · 2 redova · 3 kolona.');
  assert.deepEqual(await previewTexts(), [['ime', 'mesto', 'oznaka'], ['Đorđe', 'Čačak', 'ČŠ'], ['Ćira', 'Šid', 'ž']]);
});

test('a spreadsheet or an image is refused and the data loaded before stays', async () => {
  assert.equal(await choose('ispit.csv', Buffer.from('ime;ocena\nAna;5\nMarko;4\n')), 'Učitano: ispit.csv · 2 redova · 2 kolona.');
  const before = await w.run('return [S.custom, S.data, S.model];');
  // The start of a zip file as a spreadsheet program writes it, and a PNG.
  const zip = Buffer.concat([Buffer.from([0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00, 0x08, 0x00]),
    Buffer.from('[Content_Types].xml'), Buffer.from([0x8D, 0x90, 0xCB, 0x4E, 0xC3, 0x30, 0x10])]);
  const png = Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52]);
  for (const [name, bytes] of [['ispit.xlsx', zip], ['tabela.png', png]]) {
    assert.equal(await choose(name, bytes), 'Greška: Ovo nije tekstualni fajl. Sačuvaj tabelu kao CSV i učitaj taj fajl.', name);
    assert.deepEqual(await w.run('return [S.custom, S.data, S.model];'), before, name);
    assert.deepEqual(await previewTexts(), [['ime', 'ocena'], ['Ana', '5'], ['Marko', '4']], name);
  }
});

test('the tip of a training says how many rows had no number for a target', async () => {
  // Prices with a thousands point from 1.000 up do not read as numbers.
  const price = (i) => (i < 128 ? `${500 + i},50` : `${1 + (i % 9)}.${String(100 + i).padStart(3, '0')},00`);
  const text = ['stan;povrsina;cena', ...Array.from({ length: 300 }, (_, i) => `s${i};${40 + (i % 60)};${price(i)}`)].join('\n');
  assert.equal(await choose('cene.csv', Buffer.from(text)), 'Učitano: cene.csv · 300 redova · 3 kolona.');
  // The texts among the prices make the column look categorical: the
  // student chooses regression.
  const tip = await w.run(UNTIL + `
    $('ptype').value = 'regression';
    $('ptype').dispatchEvent(new Event('change', { bubbles: true }));
    $('train').click();
    await until(() => !trainRunning && S.trained, 'the regression run ending');
    return $('tip').textContent;
  `);
  assert.equal(tip, 'Stvarno obučeno: 1 modela · train: 102 redova · test: 26 redova. Izostavljeno redova bez brojčane ciljne vrednosti: 172 od 300.');
});

test('the same file chosen again in GTK\'s file chooser, after an edit, is read again', async () => {
  const chooser = await openWindow({ wm: true, env: { VIRELKA_DRIVER_REAL_CHOOSER: '1' } });
  const path = join(dir, 'moj.csv');
  const rows = (n) => ['ime;ocena', ...Array.from({ length: n }, (_, i) => `Đak${i};${i % 5}`)].join('\n') + '\n';
  try {
    // A real click on the file input, the path typed into the dialog's
    // location entry, then the status line.
    const chooseInDialog = async () => {
      const choosers = chooser.fileChoosers;
      const input = await chooser.run(`
        $('uploadStatus').textContent = '';
        $('datasetFile').scrollIntoView({ block: 'center' });
        ${settle}
        const r = $('datasetFile').getBoundingClientRect();
        return { x: Math.round(r.x + 20), y: Math.round(r.y + r.height / 2) };
      `);
      await chooser.xdotool('windowactivate', '--sync', chooser.windowId);
      await chooser.xdotool('mousemove', '--window', chooser.windowId, input.x, input.y);
      await chooser.xdotool('click', '1');
      const dialog = await until(async () => {
        const active = await chooser.xdotool('getactivewindow').catch(() => chooser.windowId);
        return active !== chooser.windowId && active;
      }, 'the file chooser dialog', { every: 100 });
      await chooser.run('return 0;');
      assert.equal(chooser.fileChoosers, choosers + 1, 'the click asked for a file chooser');
      await chooser.xdotool('key', 'ctrl+l');
      await chooser.xdotool('type', '--delay', '10', path);
      // The dialog takes the typed path only once it has looked it up: a
      // Return pressed before that does nothing, so it is pressed again
      // (into the dialog only) until the dialog has gone.
      // A search across a window being destroyed fails: search again.
      const visible = () => chooser.xdotool('search', '--onlyvisible', '--name', '.');
      const dialogGone = async () => !(await until(visible, 'a list of the windows', { every: 100 })).split('\n').includes(dialog);
      await until(async () => {
        if (await dialogGone()) return true;
        if ((await chooser.xdotool('getactivewindow').catch(() => undefined)) === dialog) await chooser.xdotool('key', 'Return');
        // Not gone within 5 s: the Return came too early, so press it again.
        return until(dialogGone, 'the dialog going', { ms: 5000, every: 100 }).catch(() => false);
      }, 'the dialog taking the path', { every: 100 });
      return until(() => chooser.run(`return $('uploadStatus').textContent;`), 'the status line', { ms: 30000, every: 100 });
    };
    writeFileSync(path, 'ime;ocena\n');
    assert.equal(await chooseInDialog(), 'Greška: Dataset mora imati zaglavlje i najmanje jedan red podataka.');
    writeFileSync(path, rows(3));
    assert.equal(await chooseInDialog(), 'Učitano: moj.csv · 3 redova · 2 kolona.');
    writeFileSync(path, rows(7));
    assert.equal(await chooseInDialog(), 'Učitano: moj.csv · 7 redova · 2 kolona.');
    assert.deepEqual(await chooser.run('return S.custom.rows.at(-1);'), ['Đak6', '1']);
  } finally {
    await chooser.close();
  }
});
