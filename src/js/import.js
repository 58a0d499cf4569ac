// Delimited-text import: a user's CSV/TSV/TXT file becomes a dataset record.

const HEADER_AND_ROW_MESSAGE = 'Dataset mora imati zaglavlje i najmanje jedan red podataka.';
const NO_ROWS_MESSAGE = 'Nisu pronađeni redovi podataka.';
const READ_FAILED_MESSAGE = 'Fajl nije mogao da se pročita.';

// The separator of the header line: the most frequent of comma, semicolon and
// tab; equal counts keep that order; none at all means comma.
function detectDelimiter(line) {
  let comma = 0, semicolon = 0, tab = 0;
  for (let i = 0; i < line.length; i++) {
    const c = line.charCodeAt(i);
    if (c === 44) comma++;
    else if (c === 59) semicolon++;
    else if (c === 9) tab++;
  }
  if (comma >= semicolon && comma >= tab) return ',';
  if (semicolon >= tab) return ';';
  return '\t';
}

// Splits one line at the separators outside quotes. A quote toggles the quoted
// state wherever it stands, "" inside quotes is one quote, and every field is
// trimmed. The line is searched for the next quote and the next separator
// and taken in slices between them, so long lines stay linear.
function parseDelimitedLine(line, delimiter) {
  let quote = line.indexOf('"');
  if (quote < 0) {
    const parts = line.split(delimiter);
    for (let i = 0; i < parts.length; i++) parts[i] = parts[i].trim();
    return parts;
  }
  const out = [];
  let value = '';
  let at = 0;
  let sep = line.indexOf(delimiter);
  for (;;) {
    // Outside quotes: the field ends at the next separator before a quote.
    if (sep >= 0 && (quote < 0 || sep < quote)) {
      out.push((value + line.slice(at, sep)).trim());
      value = '';
      at = sep + 1;
      sep = line.indexOf(delimiter, at);
      continue;
    }
    if (quote < 0) break;
    // A quoted part: up to the closing quote, "" standing for one quote; a
    // quote that is never closed runs to the end of the line.
    value += line.slice(at, quote);
    at = quote + 1;
    for (;;) {
      const close = line.indexOf('"', at);
      if (close < 0) { value += line.slice(at); at = line.length; break; }
      value += line.slice(at, close);
      if (line.charCodeAt(close + 1) === 34) { value += '"'; at = close + 2; continue; }
      at = close + 1;
      break;
    }
    quote = at < line.length ? line.indexOf('"', at) : -1;
    if (sep >= 0 && sep < at) sep = line.indexOf(delimiter, at);
  }
  out.push((value + line.slice(at)).trim());
  return out;
}

// Empty names become kolona_<position>; the k-th repeat of a name gets _k.
function cleanColumnNames(fields) {
  const named = fields.map((name, i) => (name === '' ? 'kolona_' + (i + 1) : name));
  const seen = new Map();
  return named.map((name) => {
    const k = (seen.get(name) || 0) + 1;
    seen.set(name, k);
    return k === 1 ? name : name + '_' + k;
  });
}

// podaci.csv -> podaci, a.b.csv -> a.b; a name without an extension stays.
function datasetNameFromFile(fileName) {
  return String(fileName ?? '').replace(/\.[^.]+$/, '');
}

// White space as String.prototype.trim sees it, by UTF-16 code unit.
function isSpaceCode(c) {
  if (c <= 32) return c === 32 || (c >= 9 && c <= 13);
  if (c < 0xA0) return false;
  return c === 0xA0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200A) || c === 0x2028 || c === 0x2029
    || c === 0x202F || c === 0x205F || c === 0x3000 || c === 0xFEFF;
}

function isBlankSpan(s, a, b) {
  for (let i = a; i < b; i++) if (!isSpaceCode(s.charCodeAt(i))) return false;
  return true;
}

// A table read from text, column by column. Per row, `tid` holds 0 for a
// cell that is a plain decimal of at most 15 digits (its number in `num`,
// where its text starts in the source in `at`), else 1 plus the position of its trimmed text in
// `texts`, the column's distinct texts (the empty text first). `textNums`
// holds the number each text reads as (parseTrimmedNum). Texts are found
// again by a hash of their characters, so that a repeated text makes no new
// string.
function newColumn(capacity) {
  return {
    num: new Float64Array(capacity), at: new Int32Array(capacity), tid: new Int32Array(capacity),
    texts: [''], textNums: [NaN], hashes: [0], slots: new Int32Array(64), interned: false,
  };
}

function hashSpan(s, a, b) {
  let h = 0x811C9DC5 ^ (b - a);
  for (let i = a; i < b; i++) h = Math.imul(h ^ s.charCodeAt(i), 16777619);
  return h;
}

function sameSpan(text, s, a, b) {
  if (text.length !== b - a) return false;
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) !== s.charCodeAt(a + i)) return false;
  return true;
}

function growSlots(col) {
  const slots = new Int32Array(col.slots.length * 2);
  const mask = slots.length - 1;
  for (let id = 1; id < col.texts.length; id++) {
    let slot = col.hashes[id] & mask;
    while (slots[slot] !== 0) slot = (slot + 1) & mask;
    slots[slot] = id;
  }
  col.slots = slots;
}

// The position in `texts` of the non-empty text s[a, b), added when new.
function internSpan(col, s, a, b) {
  const h = hashSpan(s, a, b);
  const slots = col.slots, mask = slots.length - 1;
  let slot = h & mask;
  for (;;) {
    const id = slots[slot];
    if (id === 0) break;
    if (col.hashes[id] === h && sameSpan(col.texts[id], s, a, b)) return id;
    slot = (slot + 1) & mask;
  }
  const id = col.texts.length;
  const text = s.slice(a, b);
  col.texts.push(text);
  col.textNums.push(parseTrimmedNum(text));
  col.hashes.push(h);
  slots[slot] = id;
  if (id * 2 > slots.length) growSlots(col);
  return id;
}

// A field with a quote that is not simply "…" between white space: its
// value from `at` up to the separator outside quotes or the line's end
// `end`, with its quoted parts joined in (parseDelimitedLine's rules), and
// where it ends.
function quotedField(s, at, end, delimiter) {
  let value = '';
  let p = at;
  for (;;) {
    let quote = s.indexOf('"', p);
    if (quote < 0 || quote > end) quote = end;
    let sep = s.indexOf(delimiter, p);
    if (sep < 0 || sep > end) sep = end;
    if (sep < quote || quote === end) return { value: value + s.slice(p, sep), end: sep };
    value += s.slice(p, quote);
    p = quote + 1;
    for (;;) {
      const close = s.indexOf('"', p);
      if (close < 0 || close >= end) return { value: value + s.slice(p, end), end };
      value += s.slice(p, close);
      if (close + 1 < end && s.charCodeAt(close + 1) === 34) { value += '"'; p = close + 2; continue; }
      p = close + 1;
      break;
    }
  }
}

// Where the line that starts at p ends (its CR or LF, or the text's end).
function lineEndFrom(s, p, hasCR) {
  if (!hasCR) {
    const e = s.indexOf('\n', p);
    return e < 0 ? s.length : e;
  }
  for (let i = p; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === 10 || c === 13) return i;
  }
  return s.length;
}

// How many lines can start at `from` or after: one more than the line breaks.
function lineCapacity(s, from) {
  let count = 1;
  for (let i = s.indexOf('\n', from); i >= 0; i = s.indexOf('\n', i + 1)) count++;
  for (let i = s.indexOf('\r', from); i >= 0; i = s.indexOf('\r', i + 1)) count++;
  return count;
}

// A quoted field from `at` (the field's start); `a` its first non-blank
// character, `b` its first quote. Stores the cell in `col` (when given) and
// answers twice where the field ends, plus 1 when it is empty.
function quotedCell(s, at, a, b, e, sep, delimiter, col, n) {
  let c = 0;
  if (b === a) {
    // "…" alone between white space: the value is what the quotes hold.
    const close = s.indexOf('"', b + 1);
    if (close >= 0 && close < e && s.charCodeAt(close + 1) !== 34) {
      let z = close + 1;
      while (z < e && (c = s.charCodeAt(z)) !== sep && isSpaceCode(c)) z++;
      if (z === e || c === sep) {
        let x = b + 1, y = close;
        while (x < y && isSpaceCode(s.charCodeAt(x))) x++;
        while (y > x && isSpaceCode(s.charCodeAt(y - 1))) y--;
        if (col) col.tid[n] = x === y ? 1 : internSpan(col, s, x, y) + 1;
        return z * 2 + (x === y ? 1 : 0);
      }
    }
  }
  const field = quotedField(s, at, e, delimiter);
  const value = field.value.trim();
  if (col) col.tid[n] = value === '' ? 1 : internSpan(col, value, 0, value.length) + 1;
  return field.end * 2 + (value === '' ? 1 : 0);
}

// The data lines from `from` on, read into columns as wide as the header.
function readTable(s, from, delimiter, width) {
  const sep = delimiter.charCodeAt(0);
  const hasCR = s.indexOf('\r', from) >= 0;
  const capacity = lineCapacity(s, from);
  const cols = [];
  for (let j = 0; j < width; j++) cols.push(newColumn(capacity));
  const nums = cols.map((c) => c.num), ats = cols.map((c) => c.at), tids = cols.map((c) => c.tid);
  // Lines are split as parseDelimitedLine splits them, every field trimmed;
  // a row is cut to the header's width or filled with empty cells, and a
  // row of empty fields is dropped.
  const len = s.length;
  let n = 0, lines = 0, cutRows = 0;
  for (let p = from; p < len;) {
    let e = hasCR ? lineEndFrom(s, p, true) : s.indexOf('\n', p);
    if (e < 0) e = len;
    const next = e + (s.charCodeAt(e) === 13 && s.charCodeAt(e + 1) === 10 ? 2 : 1);
    if (isBlankSpan(s, p, e)) { p = next; continue; }
    lines++;
    let q = p, f = 0, filled = false;
    for (;;) {
      // Printable ASCII is never white space: the common case is settled
      // without the full test.
      let a = q, c = 0;
      while (a < e) {
        c = s.charCodeAt(a);
        if ((c > 32 && c < 160) || c === sep || !isSpaceCode(c)) break;
        a++;
      }
      // A plain decimal of at most 15 digits (a sign, digits, one point or
      // comma) is read as it is passed: its digits as a whole number and
      // the power of ten to divide by, both exact, as parseTrimmedNum reads it.
      let b = a, whole = 0, digits = 0, decimals = -1, negative = false;
      if (c === 45 || c === 43) { negative = c === 45; b++; }
      for (; b < e; b++) {
        c = s.charCodeAt(b);
        if (c >= 48 && c <= 57) {
          whole = whole * 10 + (c - 48);
          digits++;
          if (decimals >= 0) decimals++;
        } else if ((c === 46 || c === 44) && c !== sep && decimals < 0) {
          decimals = 0;
        } else {
          break;
        }
      }
      const numberEnds = b;
      if (b < e && c !== sep) while (b < e && (c = s.charCodeAt(b)) !== sep && c !== 34) b++;
      let end = b;
      if (b < e && c === 34) {
        const r = quotedCell(s, q, a, b, e, sep, delimiter, f < width ? cols[f] : null, n);
        end = Math.floor(r / 2);
        if (r % 2 === 0) filled = true;
      } else if (a < b) {
        let t = b;
        while (t > a) {
          const d = s.charCodeAt(t - 1);
          if ((d > 32 && d < 160) || !isSpaceCode(d)) break;
          t--;
        }
        // The field starts with a character that is not white space.
        filled = true;
        if (f < width) {
          if (numberEnds === t && digits > 0 && digits <= 15) {
            const value = decimals > 0 ? whole / POWERS_OF_TEN[decimals] : whole;
            nums[f][n] = negative ? -value : value;
            ats[f][n] = a;
          } else {
            tids[f][n] = internSpan(cols[f], s, a, t) + 1;
          }
        }
      } else if (f < width) {
        tids[f][n] = 1;
      }
      f++;
      if (end >= e) break;
      q = end + 1;
    }
    for (let j = f; j < width; j++) tids[j][n] = 1;
    if (filled) {
      n++;
      if (f > width) cutRows++;
    } else {
      // The row is dropped: its cells go back to the state of a fresh row.
      for (let j = 0; j < width; j++) tids[j][n] = 0;
    }
    p = next;
  }
  return { source: s, sep, n, cols, lines, cutRows };
}

// The end of the plain decimal that starts at `at`: a separator, white
// space, a quote or the line's end follows it.
function numberEnd(s, at, sep) {
  let i = at + 1;
  for (; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c === sep || !((c >= 48 && c <= 57) || c === 46 || c === 44)) break;
  }
  return i;
}

function numberText(table, col, i) {
  return table.source.slice(col.at[i], numberEnd(table.source, col.at[i], table.sep));
}

function cellTextAt(table, col, i) {
  const id = col.tid[i];
  return id === 0 ? numberText(table, col, i) : col.texts[id - 1];
}

// Gives every plain decimal of the column its text's position too, so that
// every cell of it is known by its text.
function internColumn(table, col) {
  if (col.interned) return col;
  const s = table.source;
  for (let i = 0; i < table.n; i++) {
    if (col.tid[i] === 0) col.tid[i] = internSpan(col, s, col.at[i], numberEnd(s, col.at[i], table.sep)) + 1;
  }
  col.interned = true;
  return col;
}

function tableRows(table, from, to) {
  const { cols } = table;
  const rows = new Array(to - from);
  for (let i = from; i < to; i++) {
    const row = new Array(cols.length);
    for (let j = 0; j < cols.length; j++) row[j] = cellTextAt(table, cols[j], i);
    rows[i - from] = row;
  }
  return rows;
}

// The tables of loaded records; a record's rows are made from its table the
// first time they are read, and kept.
const TABLES = new WeakMap();

function keepRows(record, rows) {
  Object.defineProperty(record, 'rows', { value: rows, writable: true, enumerable: true, configurable: true });
}

function recordWithTable(record, table) {
  TABLES.set(record, table);
  Object.defineProperty(record, 'rows', {
    enumerable: true,
    configurable: true,
    get() {
      const rows = tableRows(table, 0, table.n);
      keepRows(record, rows);
      return rows;
    },
    set(rows) {
      TABLES.delete(record);
      keepRows(record, rows);
    },
  });
  return record;
}

// The table of a dataset record: a loaded file's own, or one made from its
// rows (numbers by their text), every cell known by its text.
function datasetTable(d) {
  const own = TABLES.get(d);
  if (own) return own;
  const width = d.cols.length, n = d.rows.length;
  const cols = [];
  for (let j = 0; j < width; j++) cols.push(newColumn(0));
  for (const col of cols) { col.tid = new Int32Array(n); col.interned = true; }
  for (let i = 0; i < n; i++) {
    const row = d.rows[i];
    for (let j = 0; j < width; j++) {
      const text = cellText(row[j]).trim();
      cols[j].tid[i] = text === '' ? 1 : internSpan(cols[j], text, 0, text.length) + 1;
    }
  }
  return { source: '', sep: 0, n, cols, lines: n, cutRows: 0 };
}

// The number that cell i of a table's column reads as (NaN when blank or
// not a number).
function cellNumber(col, i) {
  const id = col.tid[i];
  return id === 0 ? col.num[i] : col.textNums[id - 1];
}

// The first k rows of a dataset record, without making the others.
function leadingRows(d, k) {
  const table = TABLES.get(d);
  return table ? tableRows(table, 0, Math.min(k, table.n)) : d.rows.slice(0, k);
}

// inferProblemType over column j of a dataset record.
function columnProblemType(d, j) {
  const table = TABLES.get(d);
  if (!table) return inferProblemType(d.rows.map((r) => r[j]));
  const col = table.cols[j], tid = col.tid, n = table.n;
  let kept = 0;
  for (let i = 0; i < n; i++) {
    const id = tid[i];
    if (id === 1) continue;
    kept++;
    if (id !== 0 && !Number.isFinite(col.textNums[id - 1])) return 'classification';
  }
  if (!kept) return 'classification';
  const limit = Math.max(10, Math.round(0.08 * kept));
  // More distinct numbers than the limit means more distinct texts too.
  const values = new Set();
  for (let i = 0; i < n && values.size <= limit; i++) if (tid[i] !== 1) values.add(cellNumber(col, i));
  if (values.size > limit) return 'regression';
  internColumn(table, col);
  const seen = new Uint8Array(col.texts.length + 1);
  let distinct = 0;
  for (let i = 0; i < n; i++) {
    const id = tid[i];
    if (id !== 1 && !seen[id]) { seen[id] = 1; distinct++; }
  }
  return distinct <= limit ? 'classification' : 'regression';
}

// The record of a file's text. The lines are read in one pass over the
// text, straight into the columns of the record's table, which also counts
// the rows that had more fields than the header (`cutRows`).
function parseDatasetText(text, fileName) {
  let source = String(text ?? '');
  if (source.charCodeAt(0) === 0xFEFF) source = source.slice(1);
  const hasCR = source.indexOf('\r') >= 0;
  let p = 0, e = 0;
  for (; p < source.length; p = e + (source.charCodeAt(e) === 13 && source.charCodeAt(e + 1) === 10 ? 2 : 1)) {
    e = lineEndFrom(source, p, hasCR);
    if (!isBlankSpan(source, p, e)) break;
  }
  if (p >= source.length) throw new Error(HEADER_AND_ROW_MESSAGE);
  const header = source.slice(p, e);
  const delimiter = detectDelimiter(header);
  const cols = cleanColumnNames(parseDelimitedLine(header, delimiter));
  const width = cols.length;
  const table = readTable(source, e + (source.charCodeAt(e) === 13 && source.charCodeAt(e + 1) === 10 ? 2 : 1), delimiter, width);
  if (!table.lines) throw new Error(HEADER_AND_ROW_MESSAGE);
  if (!table.n) throw new Error(NO_ROWS_MESSAGE);

  const record = {
    name: datasetNameFromFile(fileName),
    sub: 'Lični dataset',
    type: 'classification',
    target: cols[width - 1],
    cols,
    rows: null,
    totalRows: table.n,
    delimiter,
  };
  recordWithTable(record, table);
  record.type = columnProblemType(record, width - 1);
  return record;
}

// Classification unless every non-blank value is a finite number and the
// column has more distinct values (as trimmed texts) than max(10, 8 % of them).
function inferProblemType(values) {
  const kept = [];
  for (const v of values) {
    const text = cellText(v).trim();
    if (text !== '') kept.push(text);
  }
  if (!kept.length) return 'classification';
  if (kept.some((t) => !Number.isFinite(parseNum(t)))) return 'classification';
  const distinct = new Set(kept).size;
  return distinct <= Math.max(10, Math.round(0.08 * kept.length)) ? 'classification' : 'regression';
}

// Columns whose non-blank values in the first 200 rows are numbers in
// strictly more than 80 % of cases.
function numericColumnCount(d) {
  const table = datasetTable(d);
  const n = Math.min(200, table.n);
  let count = 0;
  for (const col of table.cols) {
    let kept = 0, numbers = 0;
    for (let i = 0; i < n; i++) {
      if (col.tid[i] === 1) continue;
      kept++;
      if (Number.isFinite(cellNumber(col, i))) numbers++;
    }
    if (kept > 0 && numbers * 5 > kept * 4) count++;
  }
  return count;
}

const NOT_TEXT_MESSAGE = 'Ovo nije tekstualni fajl. Sačuvaj tabelu kao CSV i učitaj taj fajl.';

// The first bytes of the files a student most often picks instead of a CSV:
// a zip (xlsx, ods, docx), the old Excel and Word format, PDF, PNG, JPEG,
// GIF and WebP. Other images (BMP, TIFF) hold zero bytes near their start.
const BINARY_SIGNATURES = [
  [0x50, 0x4B, 0x03, 0x04], [0x50, 0x4B, 0x05, 0x06], [0x50, 0x4B, 0x07, 0x08],
  [0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1],
  [0x25, 0x50, 0x44, 0x46, 0x2D],
  [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A],
  [0xFF, 0xD8, 0xFF],
  [0x47, 0x49, 0x46, 0x38, 0x37, 0x61], [0x47, 0x49, 0x46, 0x38, 0x39, 0x61],
];

function startsWithBytes(bytes, signature, at = 0) {
  for (let i = 0; i < signature.length; i++) if (bytes[at + i] !== signature[i]) return false;
  return true;
}

// A file is text unless it begins with a known binary signature or, without
// a UTF-16 byte-order mark, holds a zero byte.
function isBinaryFile(bytes) {
  if (BINARY_SIGNATURES.some((sig) => startsWithBytes(bytes, sig))) return true;
  if (startsWithBytes(bytes, [0x52, 0x49, 0x46, 0x46]) && startsWithBytes(bytes, [0x57, 0x45, 0x42, 0x50], 8)) return true;
  return bytes.indexOf(0) >= 0;
}

// The bytes as UTF-8 text, with how many of their sequences point to
// windows-1250 (`suspicious`) and how many to UTF-8 (`other`). Suspicious
// are the broken sequences, each a replacement character from the decoder
// (less the encoded U+FFFD, EF BF BD, in the bytes), and the well-formed
// pairs that windows-1250 punctuation makes: one of the capitals C6-CB
// (Ć Ç Č É Ę Ë) followed by a quote, an ellipsis, a bullet or a dash, bytes
// 84, 85 or 91-97 („ … ‘ ’ “ ” • – —). Č– is C8 96, U+0216. Such a pair
// decodes into U+0180-U+02FF, its second byte being 80 plus the character's
// last six bits; the digraph letters Ǆ and ǅ (C7 84, C7 85) are left out.
// Every other well-formed multi-byte sequence is other, the rest of that
// block included: Romanian ș and Ș (C8 99, C8 98), ə (C9 99), ʼ (CA BC).
function countUtf8Sequences(bytes) {
  const text = new TextDecoder('utf-8').decode(bytes);
  let replaced = 0, pairs = 0, nonAscii = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) continue;
    if (c >= 0xDC00 && c <= 0xDFFF) continue; // the second half of a pair
    nonAscii++;
    if (c === 0xFFFD) replaced++;
    else if (c >= 0x0180 && c <= 0x02FF && c !== 0x01C4 && c !== 0x01C5) {
      const second = 0x80 | (c & 0x3F);
      if (second === 0x84 || second === 0x85 || (second >= 0x91 && second <= 0x97)) pairs++;
    }
  }
  let encoded = 0;
  for (let at = bytes.indexOf(0xEF); at >= 0; at = bytes.indexOf(0xEF, at + 1)) {
    if (bytes[at + 1] === 0xBF && bytes[at + 2] === 0xBD) encoded++;
  }
  const suspicious = replaced - encoded + pairs;
  return { text, suspicious, other: nonAscii - suspicious };
}

// countUtf8Sequences for bytes that are well-formed UTF-8, counted on the
// bytes: no sequence is broken and every U+FFFD is an encoded one, each
// lead byte starts one non-ASCII character, and a pair is a lead byte C6-CB
// followed by 84, 85 or 91-97, less C7 84 and C7 85. Nothing when the bytes
// are not well-formed.
function countValidUtf8Sequences(bytes) {
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch (e) {
    return null;
  }
  let nonAscii = 0, pairs = 0;
  // As many characters as bytes: every byte is ASCII. Otherwise the bytes
  // are passed four at a time where none of the four is 80 or more.
  const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.byteOffset % 4 ? 0 : bytes.length >> 2);
  const wordEnd = 4 * words.length;
  for (let i = text.length === bytes.length ? bytes.length : 0; i < bytes.length;) {
    if ((i & 3) === 0 && i < wordEnd && (words[i >> 2] & 0x80808080) === 0) {
      i += 4;
      continue;
    }
    const b = bytes[i++];
    if (b < 0xC0) continue;
    nonAscii++;
    if (b >= 0xC6 && b <= 0xCB) {
      const next = bytes[i];
      if (next === 0x84 || next === 0x85 ? b !== 0xC7 : next >= 0x91 && next <= 0x97) pairs++;
    }
  }
  return { text, suspicious: pairs, other: nonAscii - pairs };
}

// A byte-order mark names UTF-8, UTF-16LE or UTF-16BE, and the decoder drops
// it and turns invalid bytes into U+FFFD. Without a mark the bytes are
// windows-1250, the code page in which a spreadsheet on a Serbian desktop
// saves its CSV files, when their suspicious sequences (the broken ones and
// the pairs that a capital followed by punctuation makes) outnumber the
// other well-formed ones (see countUtf8Sequences). Otherwise they are UTF-8,
// a stray byte becoming U+FFFD: a tie stays UTF-8, so one stray byte beside
// one letter loses only that byte, and well-formed UTF-8 is windows-1250
// only when more than half of its sequences are such pairs. A file that is
// not text is refused.
function decodeFileBytes(buffer) {
  const bytes = new Uint8Array(buffer);
  if (bytes[0] === 0xFF && bytes[1] === 0xFE) return new TextDecoder('utf-16le').decode(bytes);
  if (bytes[0] === 0xFE && bytes[1] === 0xFF) return new TextDecoder('utf-16be').decode(bytes);
  if (isBinaryFile(bytes)) throw new Error(NOT_TEXT_MESSAGE);
  if (bytes[0] === 0xEF && bytes[1] === 0xBB && bytes[2] === 0xBF) return new TextDecoder('utf-8').decode(bytes);
  const utf8 = countValidUtf8Sequences(bytes) || countUtf8Sequences(bytes);
  return utf8.suspicious > utf8.other ? new TextDecoder('windows-1250').decode(bytes) : utf8.text;
}

function readFileBytes(file, onBytes, onFailure) {
  const reader = new FileReader();
  reader.onload = () => onBytes(reader.result);
  reader.onerror = onFailure;
  try {
    reader.readAsArrayBuffer(file);
  } catch (e) {
    onFailure();
  }
}

// Makes a parsed record the current dataset with its default model.
function useCustomDataset(record) {
  S.custom = record;
  S.data = 'custom';
  S.model = record.type === 'regression' ? 'linear' : 'logistic';
  S.selectedModels = [S.model];
  S.params = {};
  S.paramMode = 'recommended';
  S.results = [];
  S.trained = false;
  S.last = null;
  S.featureCols = [];
}

function loadCustomFile(file) {
  readFileBytes(file, (bytes) => {
    let record;
    try {
      record = parseDatasetText(decodeFileBytes(bytes), file.name);
    } catch (e) {
      setStatus($('uploadStatus'), 'Greška: ' + e.message, true);
      return;
    }
    useCustomDataset(record);
    showLoadedStatus(file.name, record, TABLES.get(record).cutRows);
    render();
  }, () => {
    setStatus($('uploadStatus'), READ_FAILED_MESSAGE, true);
  });
}

// The status line after a load: what was loaded and, on a line of its own,
// how many rows lost the fields beyond the header's width. A file whose rows
// all carry one field more than its header (a row number in front, as R's
// write.table writes it) loads with every column shifted by one.
function showLoadedStatus(fileName, record, cutRows) {
  const loaded = 'Učitano: ' + fileName + ' · ' + record.totalRows + ' redova · ' + record.cols.length + ' kolona.';
  if (!cutRows) {
    setStatus($('uploadStatus'), loaded);
    return;
  }
  setStatus($('uploadStatus'), [loaded, el('br'),
    'Redova sa više polja nego u zaglavlju: ' + cutRows + ' od ' + record.totalRows
    + '. Polja posle poslednje kolone zaglavlja su odbačena: proveri da li su kolone na svom mestu.']);
}

// The input is emptied as soon as the file is taken: the status line names
// what was loaded, and choosing the same path again, after the file was
// edited or after it failed to load, fires change and reads it anew.
function chooseDatasetFile(event) {
  const input = event.target;
  const file = input.files && input.files[0];
  if (!file) return;
  input.value = '';
  loadCustomFile(file);
}
