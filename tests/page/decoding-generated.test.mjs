// Generated tables, read by the page's decoder in both directions: small
// Serbian tables as a spreadsheet saves them (windows-1250, UTF-8, UTF-8 with
// the digraph letters, decomposed UTF-8, UTF-8 with one stray windows-1250
// byte), and UTF-8 tables in languages whose letters lie where windows-1250
// punctuation after a capital makes well-formed UTF-8 pairs, or near it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, seededRandom } from './harness.mjs';
import { cp1250, CP1250 } from '../fixtures/cp1250.mjs';

const page = loadPage();
const decode = page.E('decodeFileBytes');
const r = seededRandom(20260717);
const pick = (xs) => xs[Math.floor(r() * xs.length)];
const chance = (p) => r() < p;

const SERBIAN = {
  header: ['ime', 'prezime', 'mesto', 'ocena', 'napomena'],
  names: ['Đorđe', 'Ana', 'Marko', 'Milica', 'Nikola', 'Jelena', 'Stefan', 'Ivana', 'Dušan', 'Mirjana', 'Željko', 'Ćira',
    'Čedomir', 'Šime', 'Žana', 'Nenad', 'Ljiljana', 'Njegoš', 'Đurđa', 'Miloš', 'Vesna', 'Dragan', 'Luka', 'Teodora', 'Džemal'],
  surnames: ['Petrović', 'Jovanović', 'Nikolić', 'Đorđević', 'Marković', 'Ilić', 'Stanković', 'Pavlović', 'Živković',
    'Todorović', 'Savić', 'Šarić', 'Čolić', 'Lukić', 'Kostić', 'Ćosić', 'Nedeljković', 'Karadžić', 'Ljubić', 'Njegovan'],
  places: ['Beograd', 'Novi Sad', 'Niš', 'Kragujevac', 'Subotica', 'Čačak', 'Zrenjanin', 'Pančevo', 'Šabac', 'Užice',
    'Leskovac', 'Kruševac', 'Kraljevo', 'Sombor', 'Bačka Palanka', 'Požarevac', 'Ćuprija', 'Žabalj', 'Bač', 'Šid', 'Ljubovija'],
  grades: ['5', '4,5', '3', '2', 'odličan', 'vrlo dobar', 'dobar'],
  // Quotes, dashes, ellipses and apostrophes, after small letters and after
  // capitals, where windows-1250 makes its well-formed pairs.
  notes: ['„odličan“ rad', 'kasni – ponekad', 'i tako dalje…', 'nek’ ide', 'bez napomene', 'BAČ–NOVI SAD', '„KUĆ”',
    'ČAČAK…', 'NIŠ – BEOGRAD', 'OŠ „VUK KARADŽIĆ”', 'pročitao „Na Drini ćuprija“', 'ŠABAC „ČAČAK”', 'LJUBIĆ–ĐORĐEVIĆ',
    'dođe… ode', 'ŽIVKOVIĆ’', 'ko’ će', 'kraj – početak', ''],
};
// The same with no letter outside ASCII: a stray byte may be its only one.
const PLAIN = {
  header: ['ime', 'prezime', 'mesto', 'ocena', 'napomena'],
  names: ['Ana', 'Marko', 'Milan', 'Nikola', 'Jelena', 'Stefan', 'Ivana', 'Vesna', 'Dragan', 'Luka'],
  surnames: ['Petrovic', 'Jovanovic', 'Nikolic', 'Markovic', 'Ilic', 'Savic', 'Lukic', 'Kostic'],
  places: ['Beograd', 'Novi Sad', 'Nis', 'Kragujevac', 'Subotica', 'Zrenjanin', 'Sombor', 'Vranje'],
  grades: ['5', '4,5', '3', '2'],
  notes: ['bez napomene', 'kasni', 'dobar rad', ''],
};
// Written without the Serbian letters but for a note in capitals: there
// the pairs of a capital and a dash or a quote may be all the file has.
const SPARSE = {
  ...PLAIN,
  notes: ['BAČ–NOVI SAD', '„KUĆ”', 'MARKOVIĆ–PETROVIĆ', 'OŠ „VUK KARADŽIĆ”', 'BAČ – PALANKA', 'bez napomene', '', ''],
};
const serbian = () => table(chance(0.25) ? SPARSE : SERBIAN);

const LANGUAGES = {
  Romanian: {
    header: ['prenume', 'nume', 'oraș', 'notă', 'observații'],
    names: ['Ștefan', 'Ioana', 'Mihai', 'Ana', 'Răzvan', 'Cătălina', 'Țicu', 'Ionuț', 'Alexandru', 'Mădălina', 'Andreea'],
    surnames: ['Popescu', 'Țurcanu', 'Mihăilă', 'Năstase', 'Brâncuși', 'Țiriac', 'Ionescu', 'Dumitrașcu', 'Stănescu'],
    places: ['Iași', 'Timișoara', 'Brașov', 'Constanța', 'Pitești', 'Bistrița', 'Focșani', 'Botoșani', 'Târgu Mureș',
      'Râmnicu Vâlcea', 'Călărași', 'Galați', 'Piatra Neamț', 'Ploiești', 'Buzău', 'Sibiu', 'Cluj-Napoca'],
    grades: ['10', '9,5', '8', 'foarte bine', 'bine', 'suficient'],
    notes: ['școală bună', 'țară', 'învățământ', 'mâine', 'întârzie – uneori', 'ȘTEFAN', 'ȚARĂ', 'ÎNVĂȚĂMÂNT', ''],
  },
  Hungarian: {
    header: ['keresztnév', 'vezetéknév', 'város', 'jegy', 'megjegyzés'],
    names: ['Éva', 'Ildikó', 'Zsófia', 'Gergő', 'Bence', 'Ágnes', 'Réka', 'Dániel', 'Lőrinc', 'Örs', 'Árpád', 'Ünige'],
    surnames: ['Szőke', 'Kővári', 'Erdős', 'Szűcs', 'Tóth', 'Fülöp', 'Bíró', 'Kiss', 'Nagy', 'Horváth', 'Győri'],
    places: ['Győr', 'Pécs', 'Szeged', 'Debrecen', 'Kecskemét', 'Székesfehérvár', 'Nyíregyháza', 'Miskolc', 'Sopron'],
    grades: ['5', '4', '3', 'jeles', 'jó', 'közepes', 'elégséges'],
    notes: ['nagyon jó', 'kiváló', 'kőműves', 'tűzoltó', 'KÉSZ', 'ŐSZ', 'ÜNNEP', 'elégedett – néha', ''],
  },
  Slovak: {
    header: ['meno', 'priezvisko', 'mesto', 'známka', 'poznámka'],
    names: ['Ľudovít', 'Ján', 'Mária', 'Zuzana', 'Jozef', 'Ľubomír', 'Ďurko', 'Kristína', 'Ondrej', 'Štefan'],
    surnames: ['Štefánik', 'Hviezdoslav', 'Kráľ', 'Ďurica', 'Ťažký', 'Novák', 'Horváth', 'Kováč', 'Šťastný', 'Dlhý'],
    places: ['Žilina', 'Košice', 'Prešov', 'Banská Bystrica', 'Trenčín', 'Nitra', 'Poprad', 'Liptovský Mikuláš',
      'Dolný Kubín', 'Ružomberok', 'Štúrovo', 'Ťahanovce', 'Ďumbier'],
    grades: ['1', '2', '3', 'výborný', 'chválitebný', 'dobrý'],
    notes: ['mäso', 'päť', 'deväť', 'ďakujem', 'kôň', 'ľad', 'môj stôl', 'ŤAŽKÝ', 'ĽUDIA', ''],
  },
  Azerbaijani: {
    header: ['ad', 'soyad', 'şəhər', 'qiymət', 'qeyd'],
    names: ['Əli', 'Aygün', 'Çingiz', 'Şəhriyar', 'Nərgiz', 'Ülvi', 'Güləli', 'İlqar', 'Leyla', 'Rəşad', 'Gülnarə'],
    surnames: ['Məmmədov', 'Həsənov', 'Əliyev', 'Quliyeva', 'Hüseynov', 'İsmayılova', 'Cəfərov', 'Rzayev'],
    places: ['Bakı', 'Gəncə', 'Sumqayıt', 'Mingəçevir', 'Şəki', 'Lənkəran', 'Şirvan', 'Naxçıvan', 'Quba', 'Qəbələ',
      'Ağdam', 'İsmayıllı', 'Göygöl', 'Xaçmaz'],
    grades: ['5', '4', '3', 'əla', 'yaxşı', 'orta', 'zəif'],
    notes: ['yaxşı', 'əla iş', 'məktəb', 'ƏLİ', 'ŞƏKİ', 'gecikir – bəzən', ''],
  },
  pinyin: {
    header: ['míngzi', 'xìng', 'chéngshì', 'fēnshù', 'bèizhù'],
    names: ['Wěi', 'Fāng', 'Nà', 'Yáng', 'Jìng', 'Lěi', 'Míng', 'Lì', 'Jié', 'Xiǎoyǔ', 'Lín', 'Bīng', 'Měi', 'Chāo'],
    surnames: ['Zhāng', 'Wáng', 'Lǐ', 'Liú', 'Chén', 'Zhào', 'Xǔ', 'Sūn', 'Zhōu', 'Wú', 'Dǒng', 'Lǚ', 'Guō', 'Mǎ'],
    places: ['Běijīng', 'Shànghǎi', 'Guǎngzhōu', 'Shēnzhèn', 'Chóngqìng', 'Tiānjīn', 'Nánjīng', 'Wǔhàn', "Xī'ān",
      'Chéngdū', 'Hángzhōu', 'Sūzhōu', 'Qīngdǎo', 'Dàlián', 'Xiàmén', 'Kūnmíng', "Hā'ěrbīn"],
    grades: ['95', '88,5', '72', 'hěn hǎo', 'hǎo', 'yìbān', 'chà'],
    notes: ['nǚ', 'nán', 'lǜsè', 'xuéxiào', 'shǒudū', 'BĚIJĪNG', ''],
  },
  'Latin-script Ukrainian': {
    header: ['imja', 'prizvyšče', 'misto', 'ocinka', 'prymitka'],
    names: ['Olesʼ', 'Vasylʼ', 'Ihor', 'Oksana', 'Mykola', 'Tetjana', 'Bohdan', 'Jurij', 'Halyna', 'Ustym'],
    surnames: ['Ševčenko', 'Kovalʼ', 'Tkačenko', 'Bondarenko', 'Melʼnyk', 'Kravecʼ', 'Šapovalenko', 'Hnatjuk'],
    places: ['Kyjiv', 'Lʼviv', 'Odesa', 'Xarkiv', 'Dnipro', 'Černihiv', 'Žytomyr', 'Ternopilʼ', 'Rivne', 'Zaporižžja',
      'Vinnycja', 'Kamʼjanecʼ'],
    grades: ['12', '10', '7', 'vidminno', 'dobre', 'zadovilʼno'],
    notes: ['simʼja', 'pamʼjatʼ', 'zdorovʼja', 'pʼjatʼ', 'OLESʼ', ''],
  },
};

// A small table: a header and two to eight rows, with semicolons or commas
// (and then a quoted field where a comma stands), sometimes in capitals.
function table(words) {
  const sep = chance(0.7) ? ';' : ',';
  const field = (v) => (sep === ',' && /[,"]/.test(v) ? `"${v.replace(/"/g, '""')}"` : v);
  const capitals = chance(0.2);
  const lines = [words.header.join(sep)];
  for (let i = 2 + Math.floor(r() * 7); i > 0; i--) {
    const row = [pick(words.names), pick(words.surnames), pick(words.places), pick(words.grades), pick(words.notes)];
    lines.push(row.map((v) => field(capitals ? v.toUpperCase() : v)).join(sep));
  }
  return lines.join(chance(0.5) ? '\r\n' : '\n') + '\n';
}

const DIGRAPHS = { DŽ: 'Ǆ', Dž: 'ǅ', dž: 'ǆ', LJ: 'Ǉ', Lj: 'ǈ', lj: 'ǉ', NJ: 'Ǌ', Nj: 'ǋ', nj: 'ǌ' };

// A Serbian table in UTF-8 with one of its characters that windows-1250
// has written as that code page's byte instead. The decoder reads it as
// U+FFFD, unless the byte is the file's only non-ASCII one: then the
// bytes are a windows-1250 file, read as that character.
function strayByte() {
  let text = chance(0.2) ? table(PLAIN) : serbian();
  let spots = [...text].flatMap((c, i) => (c.charCodeAt(0) > 0x7F && c in CP1250 ? [i] : []));
  if (!spots.length) {
    const chars = [...text];
    const at = chars.indexOf('\n') + 1 + Math.floor(r() * 3);
    chars.splice(at, 0, pick(['č', 'ć', 'š', 'ž', 'đ', 'Č', 'Š', '–', '„']));
    text = chars.join('');
    spots = [at];
  }
  const chars = [...text];
  const at = pick(spots);
  const bytes = Buffer.concat([Buffer.from(chars.slice(0, at).join('')), Buffer.from([CP1250[chars[at]]]),
    Buffer.from(chars.slice(at + 1).join(''))]);
  const alone = chars.every((c, i) => i === at || c.charCodeAt(0) <= 0x7F);
  if (!alone) chars[at] = '\uFFFD';
  return { bytes, text: chars.join('') };
}

const SETS = [
  ['Serbian, windows-1250', 1200, () => { const text = serbian(); return { bytes: cp1250(text), text }; }],
  ['Serbian, UTF-8', 1200, () => { const text = serbian(); return { bytes: Buffer.from(text), text }; }],
  ['Serbian, UTF-8 with the digraph letters', 1200, () => {
    const text = serbian().replace(/DŽ|Dž|dž|LJ|Lj|lj|NJ|Nj|nj/g, (d) => DIGRAPHS[d]);
    return { bytes: Buffer.from(text), text };
  }],
  ['Serbian, decomposed UTF-8', 1200, () => { const text = serbian().normalize('NFD'); return { bytes: Buffer.from(text), text }; }],
  ['Serbian, UTF-8 with one stray byte', 1200, strayByte],
  ...Object.entries(LANGUAGES).map(([language, words]) => [`${language}, UTF-8`, 1500, () => {
    const text = table(words);
    return { bytes: Buffer.from(text), text };
  }]),
];

test('generated tables read as the text they were written from, windows-1250 and UTF-8 alike', (t) => {
  const misread = [];
  for (const [set, count, make] of SETS) {
    let right = 0;
    for (let n = 1; n <= count; n++) {
      const { bytes, text } = make();
      const read = decode(Uint8Array.from(bytes).buffer);
      if (read === text) right++;
      else misread.push(`${set} #${n}: ${JSON.stringify(read.slice(0, 120))} for ${JSON.stringify(text.slice(0, 120))}`);
    }
    t.diagnostic(`${set}: ${right} of ${count} read right`);
  }
  assert.equal(misread.length, 0, `${misread.length} tables misread, among them:\n${misread.slice(0, 4).join('\n')}`);
});
