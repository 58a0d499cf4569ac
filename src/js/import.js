// Delimited-text import: a user's CSV/TSV/TXT file becomes a dataset record.

const HEADER_AND_ROW_MESSAGE = 'Dataset mora imati zaglavlje i najmanje jedan red podataka.';
const NO_ROWS_MESSAGE = 'Nisu pronađeni redovi podataka.';
const READ_FAILED_MESSAGE = 'Fajl nije mogao da se pročita.';

// Any character that String.prototype.trim would not remove.
const NON_BLANK = /\S/;

function isBlankText(text) {
  return !NON_BLANK.test(text);
}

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

// The record of a file's text, with the number of its rows that had more
// fields than the header and were cut to its width (`cutRows`).
function readDatasetText(text, fileName) {
  let source = String(text ?? '');
  if (source.charCodeAt(0) === 0xFEFF) source = source.slice(1);
  const lines = source.split(/\r\n|\r|\n/).filter((line) => !isBlankText(line));
  if (lines.length < 2) throw new Error(HEADER_AND_ROW_MESSAGE);

  const delimiter = detectDelimiter(lines[0]);
  const cols = cleanColumnNames(parseDelimitedLine(lines[0], delimiter));
  const width = cols.length;
  const rows = [];
  let cutRows = 0;
  for (let i = 1; i < lines.length; i++) {
    const fields = parseDelimitedLine(lines[i], delimiter);
    let empty = true;
    for (let k = 0; k < fields.length && empty; k++) empty = fields[k] === '';
    if (empty) continue;
    if (fields.length > width) { fields.length = width; cutRows++; }
    while (fields.length < width) fields.push('');
    rows.push(fields);
  }
  if (!rows.length) throw new Error(NO_ROWS_MESSAGE);

  const target = cols[width - 1];
  const record = {
    name: datasetNameFromFile(fileName),
    sub: 'Lični dataset',
    type: inferProblemType(rows.map((r) => r[width - 1])),
    target,
    cols,
    rows,
    totalRows: rows.length,
    delimiter,
  };
  return { record, cutRows };
}

function parseDatasetText(text, fileName) {
  return readDatasetText(text, fileName).record;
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
  const rows = d.rows.slice(0, 200);
  let count = 0;
  for (let j = 0; j < d.cols.length; j++) {
    let kept = 0, numbers = 0;
    for (const row of rows) {
      const text = cellText(row[j]).trim();
      if (text === '') continue;
      kept++;
      if (Number.isFinite(parseNum(text))) numbers++;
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
  const utf8 = countUtf8Sequences(bytes);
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
    let read;
    try {
      read = readDatasetText(decodeFileBytes(bytes), file.name);
    } catch (e) {
      $('uploadStatus').textContent = 'Greška: ' + e.message;
      return;
    }
    const { record, cutRows } = read;
    useCustomDataset(record);
    showLoadedStatus(file.name, record, cutRows);
    render();
  }, () => {
    $('uploadStatus').textContent = READ_FAILED_MESSAGE;
  });
}

// The status line after a load: what was loaded and, on a line of its own,
// how many rows lost the fields beyond the header's width. A file whose rows
// all carry one field more than its header (a row number in front, as R's
// write.table writes it) loads with every column shifted by one.
function showLoadedStatus(fileName, record, cutRows) {
  const loaded = 'Učitano: ' + fileName + ' · ' + record.totalRows + ' redova · ' + record.cols.length + ' kolona.';
  if (!cutRows) {
    $('uploadStatus').textContent = loaded;
    return;
  }
  $('uploadStatus').replaceChildren(loaded, el('br'),
    'Redova sa više polja nego u zaglavlju: ' + cutRows + ' od ' + record.totalRows
    + '. Polja posle poslednje kolone zaglavlja su odbačena: proveri da li su kolone na svom mestu.');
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
