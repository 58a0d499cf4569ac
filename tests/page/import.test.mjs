import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, until, seededRandom } from './harness.mjs';
import { cp1250 } from '../fixtures/cp1250.mjs';

const HEADER_MSG = 'Dataset mora imati zaglavlje i najmanje jedan red podataka.';
const NO_ROWS_MSG = 'Nisu pronađeni redovi podataka.';
const NOT_TEXT_MSG = 'Ovo nije tekstualni fajl. Sačuvaj tabelu kao CSV i učitaj taj fajl.';


const page = loadPage();
const V = (expr, p = page) => structuredClone(p.E(expr));
const call = (fn, ...args) => V(`${fn}(${args.map((a) => JSON.stringify(a)).join(', ')})`);
const parse = (text, name = 't.csv') => call('parseDatasetText', text, name);
const parseError = (text) => {
  try {
    parse(text);
  } catch (e) {
    return e.message;
  }
  return null;
};

const rng = seededRandom;

// Chooses files through the real input and waits for the status line.
async function loadFiles(p, files) {
  p.$('uploadStatus').textContent = '';
  p.chooseFiles(p.$('datasetFile'), files);
  await until(() => p.$('uploadStatus').textContent !== '', 'the upload status line');
  return p.$('uploadStatus').textContent;
}
const loadBytes = (p, bytes, name = 'f.csv') => loadFiles(p, [p.file(bytes, name)]);

test('the header line decides the separator and the column names', () => {
  const cases = [
    ['a;b;c', ';', ['a', 'b', 'c']],
    ['a,b;c', ',', ['a', 'b;c']],
    ['a\tb;c', ';', ['a\tb', 'c']],
    ['x', ',', ['x']],
    ['"x,y,z";a', ',', ['x,y,z;a']],
    ['ime,,ime,ime', ',', ['ime', 'kolona_2', 'ime_2', 'ime_3']],
    ['a,a,a_2', ',', ['a', 'a_2', 'a_2']],
    ['kolona_2,', ',', ['kolona_2', 'kolona_2_2']],
    ['a\tb\tc;d', '\t', ['a', 'b', 'c;d']],
    [' , ,', ',', ['kolona_1', 'kolona_2', 'kolona_3']],
    ['__proto__,constructor,__proto__', ',', ['__proto__', 'constructor', '__proto___2']],
  ];
  for (const [header, sep, cols] of cases) {
    assert.equal(call('detectDelimiter', header), sep, header);
    const d = parse(`${header}\n1`);
    assert.equal(d.delimiter, sep, header);
    assert.deepEqual(d.cols, cols, header);
    assert.equal(d.target, cols.at(-1), header);
  }
});

test('data lines split at unquoted separators and every field is trimmed', () => {
  const cases = [
    ['"Novi Sad, Srbija",12', ['Novi Sad, Srbija', '12']],
    ['"He said ""Da""",3', ['He said "Da"', '3']],
    ['" a ",4', ['a', '4']],
    ['x"y,z"w,2', ['xy,zw', '2']],
    ['"x,y', ['x,y']],
    ['', ['']],
    [',', ['', '']],
    ['""', ['']],
    ['""""', ['"']],
    ['a""b', ['ab']],
    ['  1 , 2 ,3  ', ['1', '2', '3']],
  ];
  for (const [line, values] of cases) assert.deepEqual(call('parseDelimitedLine', line, ','), values, line);
  assert.deepEqual(call('parseDelimitedLine', 'a;"b;c";d,e', ';'), ['a', 'b;c', 'd,e']);
  assert.deepEqual(call('parseDelimitedLine', 'a\t"b\tc"', '\t'), ['a', 'b\tc']);
});

test('rows are cut or filled to the header and empty rows are dropped', () => {
  assert.deepEqual(parse('x\n1,5').rows, [['1']]);
  assert.deepEqual(parse('a,b\n,,x').rows, [['', '']]);
  assert.deepEqual(parse('a,b,c\n1\n1,2,3,4,5\n,,\n"",  ,\n7,,').rows,
    [['1', '', ''], ['1', '2', '3'], ['7', '', '']]);
  const d = parse('a,b\r\n1,2\r3,4\n\n5,6\r\n');
  assert.deepEqual(d.rows, [['1', '2'], ['3', '4'], ['5', '6']]);
  assert.equal(d.totalRows, 3);
  assert.equal(d.sub, 'Lični dataset');
});

test('the file name loses its last extension only', () => {
  const cases = [['podaci.csv', 'podaci'], ['a.b.csv', 'a.b'], ['.csv', ''], ['podaci', 'podaci'], ['kraj.', 'kraj.'], ['a..', 'a..']];
  for (const [file, name] of cases) assert.equal(parse('a,b\n1,2', file).name, name, file);
});

test('texts without a header and a data row fail with their messages', () => {
  const cases = [
    ['', HEADER_MSG],
    ['a,b,c', HEADER_MSG],
    ['\n\n a,b \n\n  \t\n', HEADER_MSG],
    ['a,b,c\n,,,', NO_ROWS_MSG],
    ['a,b,c\n,,,\n"",""\n', NO_ROWS_MSG],
  ];
  for (const [text, msg] of cases) assert.equal(parseError(text), msg, JSON.stringify(text));
  assert.equal(page.E('(() => { try { parseDatasetText(undefined, "x"); } catch (e) { return e.message; } })()'), HEADER_MSG);
});

test('trimming and number conversion follow the white-space set and the standard conversion', () => {
  const spaces = ['\t', '\n', '\v', '\f', '\r', ' ', '\u00A0', '\u1680', '\u2000', '\u2005', '\u200A', '\u2028', '\u2029',
    '\u202F', '\u205F', '\u3000', '\uFEFF'];
  for (const s of spaces) {
    const label = `U+${s.charCodeAt(0).toString(16)}`;
    assert.equal(call('parseNum', `${s}5${s}`), 5, label);
    assert.equal(call('parseNum', s), NaN, label);
    assert.deepEqual(call('parseDelimitedLine', `${s}a${s},"${s}b${s}"`, ','), ['a', 'b'], label);
    assert.equal(call('inferProblemType', [s, `${s}${s}`]), 'classification', label);
    if (s !== '\n' && s !== '\r') assert.equal(parse(`a,b\n${s}\n1,2`).totalRows, 1, label);
  }
  // Characters outside the set are kept and make a text non-numeric.
  for (const s of ['\u0085', '\u200B', '\u180E']) {
    assert.equal(call('parseNum', `${s}5`), NaN);
    assert.deepEqual(call('parseDelimitedLine', `${s}a`, ','), [`${s}a`]);
  }
  const numbers = [
    ['0x1A', 26], ['0X1a', 26], ['0o17', 15], ['0b101', 5], ['-0x1A', NaN], ['+5', 5], ['-.5', -0.5], ['5.', 5],
    ['.', NaN], ['1e3', 1000], ['1E-2', 0.01], ['Infinity', NaN], ['-Infinity', NaN], ['', NaN],
    ['1,5', 1.5], ['1,234', 1.234], ['1.234,5', NaN], ['1,2,3', NaN], ['5 5', NaN], ['12abc', NaN],
  ];
  for (const [text, value] of numbers) assert.equal(call('parseNum', text), value, text);
});

test('the problem type follows the distinct-value threshold of the last column', () => {
  const cycle = (n, k) => Array.from({ length: n }, (_, i) => String(i % k));
  const distinct = (n) => Array.from({ length: n }, (_, i) => String(i * 1.5));
  const cases = [
    [cycle(131, 11), 'regression'],
    [cycle(132, 11), 'classification'],
    [cycle(143, 12), 'regression'],
    [cycle(144, 12), 'classification'],
    [cycle(1000, 10), 'classification'],
    [distinct(11), 'regression'],
    [distinct(200).concat('Infinity'), 'classification'],
    [distinct(200).concat('mnogo'), 'classification'],
    [distinct(200).concat('0x1A'), 'regression'],
    [distinct(200).concat(['', '  ']), 'regression'],
    [['', ' ', '\t'], 'classification'],
    [[], 'classification'],
    // 1 and 1.0 are different texts although the same number.
    [cycle(130, 10).concat('1.0'), 'regression'],
  ];
  cases.forEach(([values, type], i) => assert.equal(call('inferProblemType', values), type, `case ${i}`));
  assert.equal(page.E('inferProblemType(D.house.rows.map((r) => r[4]))'), 'regression');
  assert.equal(page.E('inferProblemType(D.house.rows.map((r) => r[1]))'), 'classification');
  // Comma decimals under a semicolon separator are numbers.
  const rows = Array.from({ length: 20 }, (_, i) => `${i};${i},5`).join('\n');
  assert.equal(parse(`a;b\n${rows}`).type, 'regression');
  assert.equal(parse(`a;b\n${rows.replace(/;/g, ';1.00')}`).type, 'classification'); // 1.000,5 is no number
});

test('numeric columns need more than 80 % numbers in the first 200 rows', () => {
  const count = (values) => call('numericColumnCount', { cols: ['a'], rows: values.map((v) => [v]) });
  const nums = (n) => Array.from({ length: n }, (_, i) => String(i));
  const cases = [
    [[...nums(4), 'x'], 0],
    [[...nums(5), 'x'], 1],
    [[...nums(5), 'x', '', ' '], 1],
    [['', ''], 0],
    [[...nums(200), ...Array(300).fill('x')], 1],
    [[...nums(160), ...Array(40).fill('x'), ...nums(100)], 0],
    [['1,5', '2,5', '0x10', '1e3', 'Infinity'], 0],
    [['1,5', '2,5', '0x10', '1e3', '7', 'Infinity'], 1],
  ];
  for (const [values, expected] of cases) assert.equal(count(values), expected, values.slice(-3).join('|'));
  assert.deepEqual(V('[numericColumnCount(D.attr), numericColumnCount(D.house), numericColumnCount(D.churn)]'), [3, 5, 3]);
});

test('a parsed file satisfies the record invariants and quoted fields read back (fuzz)', () => {
  const r = rng(20260601);
  const pick = (xs) => xs[Math.floor(r() * xs.length)];
  const alphabet = [',', ';', '\t', '"', '"', 'a', 'Č', '1', '.', ' ', '\n', '\r', '\r\n', '\u00A0', '\uFEFF', '-', '<', '&'];
  for (let n = 0; n < 300; n++) {
    const text = Array.from({ length: Math.floor(r() * 80) }, () => pick(alphabet)).join('');
    let d;
    try {
      d = parse(text);
    } catch (e) {
      assert.ok([HEADER_MSG, NO_ROWS_MSG].includes(e.message), e.message);
      continue;
    }
    assert.ok([',', ';', '\t'].includes(d.delimiter));
    assert.ok(['classification', 'regression'].includes(d.type));
    assert.equal(d.target, d.cols.at(-1));
    assert.equal(new Set(d.cols.filter((c) => c === '')).size, 0);
    assert.equal(d.totalRows, d.rows.length);
    for (const row of d.rows) {
      assert.equal(row.length, d.cols.length);
      assert.ok(row.every((v) => v === v.trim()));
    }
  }
  // Fields written with quotes (inner quotes doubled) come back as trimmed values.
  const chars = ['a', 'b', ',', ';', '\t', '"', ' ', '1', 'š'];
  for (let n = 0; n < 200; n++) {
    const sep = pick([',', ';', '\t']);
    const fields = Array.from({ length: 1 + Math.floor(r() * 6) }, () =>
      Array.from({ length: Math.floor(r() * 6) }, () => pick(chars)).join(''));
    const line = fields.map((f) => `"${f.replace(/"/g, '""')}"`).join(sep);
    assert.deepEqual(call('parseDelimitedLine', line, sep), fields.map((f) => f.trim()), line);
  }
});

function utf16be(text) {
  const b = Buffer.from(text, 'utf16le');
  b.swap16();
  return b;
}
const cat = (...parts) => Buffer.concat(parts.map((p) => Buffer.from(p)));

test('files are decoded by their byte-order mark, else as UTF-8 when valid and as windows-1250 otherwise', async () => {
  const text = 'ime,grad,ocena\r\n\r\nAna,Čačak,5\r\n  \r\nMarko,Niš,4\r\n\r\n\r\n';
  const rows = [['Ana', 'Čačak', '5'], ['Marko', 'Niš', '4']];
  const cols = ['ime', 'grad', 'ocena'];
  // A spreadsheet's export: semicolons, decimal commas, letters in the names,
  // and Šid and Žid, which must stay two places.
  const sheet = 'ime;mesto;učinak\nĐorđe;Šabac;4,5\nĆira;Čačak;3\nŽana;Šid;5\nŠime;Žid;2,5\n';
  const sheetRows = [['Đorđe', 'Šabac', '4,5'], ['Ćira', 'Čačak', '3'], ['Žana', 'Šid', '5'], ['Šime', 'Žid', '2,5']];
  const sheetCols = ['ime', 'mesto', 'učinak'];
  const cases = [
    ['UTF-8 with mark', cat([0xEF, 0xBB, 0xBF], Buffer.from(text, 'utf8')), cols, rows],
    ['UTF-8 without mark', Buffer.from(text, 'utf8'), cols, rows],
    ['UTF-16LE', cat([0xFF, 0xFE], Buffer.from(text, 'utf16le')), cols, rows],
    ['UTF-16BE', cat([0xFE, 0xFF], utf16be(text)), cols, rows],
    ['mark twice', cat([0xEF, 0xBB, 0xBF], Buffer.from('\uFEFF' + text, 'utf8')), cols, rows],
    ['ASCII', Buffer.from('a,b\n1,x\n'), ['a', 'b'], [['1', 'x']]],
    ['windows-1250', cp1250(sheet), sheetCols, sheetRows],
    ['windows-1250, the same as its UTF-8 copy', Buffer.from(sheet, 'utf8'), sheetCols, sheetRows],
    // A mark is believed: a stray byte after it stays U+FFFD.
    ['UTF-8 mark with a windows-1250 byte', cat([0xEF, 0xBB, 0xBF], Buffer.from('a,b\nNi'), [0x9A], Buffer.from(',1\n')),
      ['a', 'b'], [['Ni\uFFFD', '1']]],
    ['UTF-16LE odd length', cat([0xFF, 0xFE], Buffer.from('a,b\n1,2', 'utf16le'), [0x33]), ['a', 'b'], [['1', '2\uFFFD']]],
  ];
  for (const [label, bytes, expectedCols, expectedRows] of cases) {
    const status = await loadBytes(page, bytes, 'ocene.csv');
    assert.match(status, /^Učitano: ocene\.csv · \d+ redova · \d+ kolona\.$/, label);
    assert.deepEqual(V('S.custom.rows'), expectedRows, label);
    assert.deepEqual(V('S.custom.cols'), expectedCols, label);
  }
});

test('a file is windows-1250 only when its bytes are not UTF-8 text', async () => {
  // "ČŠ" in windows-1250 is C8 8A, which is also a valid UTF-8 sequence.
  const sheet = 'ime;mesto;oznaka\nĐorđe;Čačak;ČŠ\nĆira;Šid;ž\nŽana;Niš;đ\n';
  const sheetRows = [['Đorđe', 'Čačak', 'ČŠ'], ['Ćira', 'Šid', 'ž'], ['Žana', 'Niš', 'đ']];
  const cases = [
    ['windows-1250', cp1250(sheet), sheetRows],
    ['UTF-8', Buffer.from(sheet), sheetRows],
    // One windows-1250 "š" saved into a UTF-8 file: only that byte is lost.
    ['UTF-8 with one stray byte', cat('mesto;temperatura\nŠid;20 °C\nČačak;18 °C\nŽitište;17 °C\nNi', [0x9A], ';21 °C\n'),
      [['Šid', '20 °C'], ['Čačak', '18 °C'], ['Žitište', '17 °C'], ['Ni\uFFFD', '21 °C']]],
    // A file once mis-converted and saved again as UTF-8 holds U+FFFD itself,
    // here more often than letters: those characters are text, not stray bytes.
    ['UTF-8 holding U+FFFD', Buffer.from('mesto;ocena\nNi\uFFFD;5\n\uFFFDabac;4\nU\uFFFDice;3\nČačak;5\n'),
      [['Ni\uFFFD', '5'], ['\uFFFDabac', '4'], ['U\uFFFDice', '3'], ['Čačak', '5']]],
    // In windows-1250 a capital followed by a dash or a closing quote is a
    // well-formed pair, but one that decodes into Latin Extended-B.
    ['windows-1250 whose Ć– reads as UTF-8', cp1250('prezime;ocena\nJOVANOVIĆ–PETROVIĆ;5\n'), [['JOVANOVIĆ–PETROVIĆ', '5']]],
    ['windows-1250 whose Ć” reads as UTF-8', cp1250('naziv;ocena\n„KUĆ”;4\n'), [['„KUĆ”', '4']]],
    ['windows-1250 whose only special bytes are Č–', cp1250('relacija;km\nBAČ–NOVI SAD;80\n'), [['BAČ–NOVI SAD', '80']]],
    ['windows-1250 whose only special bytes are É—', cp1250('oznaka;broj\nKÉ—SZ;3\n'), [['KÉ—SZ', '3']]],
    ['windows-1250 whose only special bytes are Č…', cp1250('mesto;km\nBAČ…;80\n'), [['BAČ…', '80']]],
    // UTF-8 letters of U+0180-U+02FF that no windows-1250 punctuation makes.
    ['Romanian ș', Buffer.from('grad;reka\nIași;Bahlui\nTimișoara;Bega\n'), [['Iași', 'Bahlui'], ['Timișoara', 'Bega']]],
    ['Romanian Ș and Ț', Buffer.from('ime;zemlja\nȘTEFAN;ȚARĂ\n'), [['ȘTEFAN', 'ȚARĂ']]],
    ['a modifier apostrophe', Buffer.from('ime;ocena\nOlesʼ;5\n'), [['Olesʼ', '5']]],
    ['schwa', Buffer.from('ime;reč\nəli;mə\n'), [['əli', 'mə']]],
    ['pinyin tone marks', Buffer.from('grad;pokrajina\nBěijīng;Guǎngzhōu\n'), [['Běijīng', 'Guǎngzhōu']]],
    // One stray byte beside as many letters: a tie stays UTF-8.
    ['one stray byte beside one letter', cat('a;b\nŠ;', [0xE8], '1\n'), [['Š', '\uFFFD1']]],
    ['one stray byte beside Niš', cat('polazak;dolazak\nNiš;U', [0x9E], 'ice\n'), [['Niš', 'U\uFFFDice']]],
    // Combining marks and the digraph letters are UTF-8 text.
    ['decomposed', Buffer.from('grad;reka\nČačak;Južna Morava\n'.normalize('NFD')),
      [['Čačak'.normalize('NFD'), 'Južna Morava'.normalize('NFD')]]],
    ['decomposed Niš beside one stray byte', cat('polazak;dolazak\n' + 'Niš'.normalize('NFD') + ';U', [0x9E], 'ice\n'),
      [['Niš'.normalize('NFD'), 'U\uFFFDice']]],
    ['the digraph letters', Buffer.from('slovo;reč\nǄǅǆ;ǅak\nǇǈǉ;ǈubav\nǊǋǌ;ǋegoš\n'),
      [['Ǆǅǆ', 'ǅak'], ['Ǉǈǉ', 'ǈubav'], ['Ǌǋǌ', 'ǋegoš']]],
    ['ASCII', Buffer.from('a;b\nx;1,5\n'), [['x', '1,5']]],
  ];
  for (const [label, bytes, rows] of cases) {
    const status = await loadBytes(page, bytes, 'mesta.csv');
    assert.match(status, /^Učitano: mesta\.csv/, label);
    assert.deepEqual(V('S.custom.rows'), rows, label);
  }
});

test('a well-formed pair counts against UTF-8 only when windows-1250 makes it of a capital and punctuation', async () => {
  // Each character is the file's only non-ASCII one: when it counts against
  // UTF-8 it outnumbers the rest, and the file is windows-1250. A pair
  // counts when its first byte is C6-CB (Ć Ç Č É Ę Ë) and its second 84, 85
  // or 91-97 („ … ‘ ’ “ ” • – —), the digraph letters aside.
  const cases = [
    // The ends of U+0180-U+02FF and of the digraph letters.
    ['\u017F', 'UTF-8'], ['\u0180', 'UTF-8'], ['\u01C3', 'UTF-8'], ['\u01C4', 'UTF-8'],
    ['\u01CC', 'UTF-8'], ['\u01CD', 'UTF-8'], ['\u02FF', 'UTF-8'], ['\u0300', 'UTF-8'],
    // The first byte, with a dash after it.
    ['\u0156', 'UTF-8'], ['\u0196', 'windows-1250'], ['\u02D6', 'windows-1250'], ['\u0316', 'UTF-8'],
    // The second byte, after Č.
    ['\u0203', 'UTF-8'], ['\u0204', 'windows-1250'], ['\u0205', 'windows-1250'], ['\u0206', 'UTF-8'],
    ['\u0210', 'UTF-8'], ['\u0211', 'windows-1250'], ['\u0217', 'windows-1250'], ['\u0218', 'UTF-8'],
    // After Ç the pairs with „ and … are the digraph letters Ǆ and ǅ.
    ['\u01C5', 'UTF-8'], ['\u01D1', 'windows-1250'],
  ];
  for (const [char, encoding] of cases) {
    const bytes = Buffer.from('a;b\nx' + char + ';1\n');
    await loadBytes(page, bytes, 'znak.csv');
    const cell = new TextDecoder(encoding).decode(bytes).split('\n')[1].split(';')[0];
    const label = `U+${char.charCodeAt(0).toString(16).toUpperCase()} (${Buffer.from(char).toString('hex').toUpperCase()})`;
    assert.deepEqual(V('S.custom.rows'), [[cell, '1']], label);
  }
});

test('a spreadsheet, document or image is refused and the current data stays', async () => {
  const p = loadPage();
  await loadBytes(p, Buffer.from('a,b\n1,2\n3,4'), 'prvi.csv');
  const before = V('[S.custom, S.data, S.model]', p);
  const text = Buffer.from('ime,ocena\nAna,5\nMarko,4\n');
  const cases = [
    // The signatures stand before ordinary text, so that they alone decide.
    ['ispit.xlsx', cat([0x50, 0x4B, 0x03, 0x04], text)],
    ['prazan.zip', cat([0x50, 0x4B, 0x05, 0x06], text)],
    ['stari.xls', cat([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1], text)],
    ['upute.pdf', cat('%PDF-1.7\n', text)],
    ['slika.png', cat([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A], text)],
    ['slika.jpg', cat([0xFF, 0xD8, 0xFF, 0xE0], text)],
    ['slika.gif', cat('GIF89a', text)],
    ['slika.webp', cat('RIFF\x10\x10\x10\x10WEBP', text)],
    ['nula.csv', cat('a,b\n1,', [0], '2\n')],
    ['nula-utf8.csv', cat([0xEF, 0xBB, 0xBF], 'a,b\n1,2\n', [0])],
  ];
  for (const [name, bytes] of cases) {
    assert.equal(await loadBytes(p, bytes, name), `Greška: ${NOT_TEXT_MSG}`, name);
    assert.deepEqual(V('[S.custom, S.data, S.model]', p), before, name);
    assert.equal(p.$('preview').rows[0].textContent, 'ab', name);
  }
  // Text that merely begins like a signature, and UTF-16 with its zero bytes, load.
  const texts = [
    ['pk.csv', Buffer.from('PK,ime\n1,2\n')],
    ['bmi.csv', Buffer.from('BMI;visina\n22,5;180\n')],
    ['gif.csv', Buffer.from('GIF,b\n1,2\n')],
    ['utf16.csv', cat([0xFF, 0xFE], Buffer.from('a,b\n1,2\n', 'utf16le'))],
  ];
  for (const [name, bytes] of texts) assert.match(await loadBytes(p, bytes, name), /^Učitano: /, name);
});

test('a loaded file becomes the current dataset and the status line names it', async () => {
  const p = loadPage();
  const lines = ['a,b,c,d,cilj'];
  for (let i = 0; i < 120; i++) lines.push(`${i},${i % 7},x${i % 3},${i * 0.5},${i % 2 ? 'Da' : 'Ne'}`);
  p.E('S.best = 0.9; S.trained = true; S.results = [{}]; S.last = {}; S.params = { dt: { depth: 2 } }; S.paramMode = "manual"');
  const status = await loadBytes(p, Buffer.from(lines.join('\n')), 'podaci.csv');
  assert.equal(status, 'Učitano: podaci.csv · 120 redova · 5 kolona.');
  assert.deepEqual(V('[S.custom.name, S.custom.target, S.custom.type, S.data, S.model, S.selectedModels, S.paramMode]', p),
    ['podaci', 'cilj', 'classification', 'custom', 'logistic', ['logistic'], 'recommended']);
  assert.deepEqual(V('[S.trained, S.results, S.last, S.params, S.best]', p), [false, [], null, {}, 0.9]);
  assert.deepEqual(V('S.featureCols', p), ['a', 'b', 'c', 'd']);
  assert.equal(p.$('datasetMeta').textContent, 'Redovi120Kolone5Numeričke3');
  assert.equal(p.$('progressText').textContent, '3 / 5');
  assert.equal(p.document.querySelectorAll('#datasets .pick.on').length, 0);

  // A regression file selects the linear model.
  const reg = ['x,y', ...Array.from({ length: 40 }, (_, i) => `${i},${i * 3.5}`)].join('\n');
  await loadBytes(p, Buffer.from(reg), 'cene.txt');
  assert.deepEqual(V('[S.custom.type, S.model, S.selectedModels, S.custom.delimiter]', p), ['regression', 'linear', ['linear'], ',']);
  assert.equal(p.$('ptype').value, 'regression');
});

test('the status line says how many rows were cut to the header, on a line of its own', async () => {
  const p = loadPage();
  const CUT = (n, of) => `Redova sa više polja nego u zaglavlju: ${n} od ${of}. `
    + 'Polja posle poslednje kolone zaglavlja su odbačena: proveri da li su kolone na svom mestu.';
  // The line as read on screen: a line break where the status holds one.
  const lines = () => {
    const read = (n) => (n.nodeName === 'BR' ? '\n' : n.nodeType === 3 ? n.data : [...n.childNodes].map(read).join(''));
    return read(p.$('uploadStatus'));
  };
  // As R's write.table writes it: a row number before every row, none in the header.
  const table = '"Weight","Feed","Time"\n"1",26.5,NA,1\n"2",27.6,5.2,2\n"3",37,17.6,3\n';
  await loadBytes(p, Buffer.from(table), 'dietox.csv');
  assert.equal(lines(), `Učitano: dietox.csv · 3 redova · 3 kolona.\n${CUT(3, 3)}`);
  assert.deepEqual(V('S.custom.rows', p), [['1', '26.5', 'NA'], ['2', '27.6', '5.2'], ['3', '37', '17.6']]);
  // Empty extra fields count too; a line of empty fields is dropped, not cut.
  await loadBytes(p, Buffer.from('a,b\n1,2\n1,2,3\n,,,\n4,5,,\n'), 'dva.csv');
  assert.equal(lines(), `Učitano: dva.csv · 3 redova · 2 kolona.\n${CUT(2, 3)}`);
  // A name with markup stays text, and a file without cut rows has one line.
  await loadBytes(p, Buffer.from('a,b\n1,2,<b>x</b>\n'), '<i>x</i>.csv');
  assert.equal(lines(), `Učitano: <i>x</i>.csv · 1 redova · 2 kolona.\n${CUT(1, 1)}`);
  assert.equal(p.$('uploadStatus').querySelector('i, b'), null);
  await loadBytes(p, Buffer.from('a,b\n1\n1,2\n'), 'bez.csv');
  assert.equal(lines(), 'Učitano: bez.csv · 2 redova · 2 kolona.');
});

test('a failed parse or read shows its message and leaves the state alone', async () => {
  const p = loadPage();
  await loadBytes(p, Buffer.from('a,b\n1,2\n3,4'), 'prvi.csv');
  const before = V('[S.custom, S.data, S.model]', p);
  const cases = [
    ['a,b,c', `Greška: ${HEADER_MSG}`],
    ['a,b,c\n\n\n', `Greška: ${HEADER_MSG}`],
    ['a,b,c\n,,,', `Greška: ${NO_ROWS_MSG}`],
  ];
  for (const [text, status] of cases) {
    assert.equal(await loadBytes(p, Buffer.from(text), 'drugi.csv'), status);
    assert.deepEqual(V('[S.custom, S.data, S.model]', p), before);
    assert.equal(p.$('preview').rows[0].textContent, 'ab');
  }
  // A read that fails reports so and changes nothing either.
  p.window.FileReader = class {
    readAsArrayBuffer() {
      setTimeout(() => this.onerror(new p.window.Event('error')), 0);
    }
  };
  assert.equal(await loadBytes(p, Buffer.from('x,y\n1,2'), 'treci.csv'), 'Fajl nije mogao da se pročita.');
  assert.deepEqual(V('[S.custom, S.data, S.model]', p), before);
});

test('choosing no file does nothing; the same file loads again after "Vrati primere"', async () => {
  const p = loadPage();
  p.chooseFiles(p.$('datasetFile'), []);
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(p.$('uploadStatus').textContent, '');
  const f = p.file(Buffer.from('a,b\n1,2'), 'isti.csv');
  await loadFiles(p, [f]);
  p.click(p.$('clearCustomData'));
  assert.deepEqual(V('[S.custom, S.data, S.model]', p), [null, 'attr', 'logistic']);
  assert.equal(p.$('uploadStatus').textContent, '');
  assert.equal(await loadFiles(p, [f]), 'Učitano: isti.csv · 1 redova · 2 kolona.');
  assert.equal(V('S.data', p), 'custom');
});

test('bad files end in a loaded dataset or a stated message, and the page keeps working', async () => {
  const p = loadPage();
  const errors = [];
  p.window.addEventListener('error', (e) => errors.push(e.message));
  const r = rng(7);
  const random = Buffer.from(Array.from({ length: 65536 }, () => Math.floor(r() * 256)));
  // About 200 bytes a row, with a quoted text in every row.
  const filler = 'Opis stana sa dugim tekstom, terasom i pogledom na reku; '.repeat(2);
  const row = (i) => `${i},${(i * 7919) % 1000},${i % 13}.5,grad_${i % 17},"${i}: ${filler}",${i % 5 ? 'Da' : 'Ne'}\n`;
  const parts = ['id,a,b,grad,opis,flag\n'];
  let size = parts[0].length;
  for (let i = 0; size < 50 * 1024 * 1024; i++) { const s = row(i); parts.push(s); size += s.length; }
  const big = Buffer.from(parts.join(''));
  const wide = Buffer.from(Array.from({ length: 100000 }, (_, i) => `k${i}`).join(','));
  const ok = /^Učitano: .+ · \d+ redova · \d+ kolona\.(Redova sa više polja nego u zaglavlju: \d+ od \d+\. .+)?$/;
  const cases = [
    ['random bytes', random, [`Greška: ${NOT_TEXT_MSG}`]],
    ['random bytes without a zero byte', random.map((b) => b || 1), [ok, `Greška: ${HEADER_MSG}`, `Greška: ${NO_ROWS_MSG}`]],
    ['empty file', Buffer.alloc(0), [`Greška: ${HEADER_MSG}`]],
    ['separators and quotes', Buffer.from(',;\t"",\n"",,""\n,,,\n""\n\t\t\n'), [`Greška: ${NO_ROWS_MSG}`]],
    ['quoted separators', Buffer.from(',;\t"",\n";;"\n,,,\n""\n'), ['Učitano: quoted separators.csv · 1 redova · 3 kolona.']],
    ['50 MB', big, [`Učitano: 50 MB.csv · ${parts.length - 1} redova · 6 kolona.`]],
    ['100,000 columns in one line', wide, [`Greška: ${HEADER_MSG}`]],
  ];
  for (const [label, bytes, allowed] of cases) {
    const status = await loadBytes(p, bytes, `${label}.csv`);
    assert.ok(allowed.some((a) => (typeof a === 'string' ? a === status : a.test(status))), `${label}: ${status}`);
    // The page still answers: a pick card renders its dataset.
    p.click(p.document.querySelector('#datasets .pick[data-id="house"]'));
    assert.equal(p.$('preview').rows[0].textContent, 'povrsina_m2sobespratudaljenost_kmcena', label);
  }
  assert.deepEqual(errors, []);
});
