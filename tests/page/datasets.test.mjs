import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './harness.mjs';

const page = loadPage();
const { E, V } = page;

test('generators start with the published values', () => {
  const cases = [
    ['seededDemoRand(42)', [0.6011037519201636, 0.44829055899754167, 0.8524657934904099, 0.6697340414393693, 0.17481389874592423]],
    ['seededDemoRand(101)', [0.1356478596571833, 0.764801949961111]],
    ['seededDemoRand(202)', [0.1287418524734676, 0.9633730442728847]],
    ['seededDemoRand(303)', [0.9316567997448146, 0.8036117265000939]],
  ];
  for (const [make, expected] of cases) {
    assert.deepEqual(V(`(() => { const g = ${make}; return [${expected.map(() => 'g()').join(',')}]; })()`), expected, make);
  }
  // Every value is a whole multiple of 2^-32.
  assert.equal(E('seededDemoRand(42)()') * 4294967296, 2581720956);
});

test('mlRng maps every seed onto its 32-bit state', () => {
  const first = (seed) => E(`mlRng(${JSON.stringify(seed)})()`);
  const seed42 = 0.6011037519201636;
  const cases = [
    [0, seed42], ['', seed42], ['abc', seed42], ['  \t', seed42],
    [-1, 0.8964226141106337], // state 4294967295
    [0.5, 0.26642920868471265], // state 0, not 42
    [2.7, 0.7342509443406016], // as seed 2
    ['2.7', 0.7342509443406016],
    [' 42 ', seed42],
  ];
  for (const [seed, expected] of cases) assert.equal(first(seed), expected, `seed ${JSON.stringify(seed)}`);
  const sameAs = (a, b) => assert.equal(E(`mlRng(${a})()`), E(`seededDemoRand(${b})()`), `${a} ~ ${b}`);
  sameAs('4294967301', 5);
  sameAs('-2.7', 4294967294);
  sameAs('Infinity', 0);
  sameAs('-Infinity', 0);
  sameAs('0.5', 0);
});

test('the trimming of number texts covers every white space the laboratory names', () => {
  // U+FEFF, the line terminators, no-break space and other space separators.
  const spaces = ['\uFEFF', '\u2028', '\u2029', '\u00A0', '\u2003', '\u3000', '\u202F', '\v', '\f', '\r\n'];
  for (const s of spaces) {
    assert.equal(E(`Number(${JSON.stringify(`${s}7${s}`)})`), 7, `U+${s.charCodeAt(0).toString(16)}`);
    assert.equal(E(`${JSON.stringify(`${s}x${s}`)}.trim()`), 'x');
  }
});

// Counts the draws of one dataset's generator by wrapping seededDemoRand.
function countDraws(key) {
  return E(`(() => {
    const orig = seededDemoRand;
    let n = 0;
    seededDemoRand = (s) => { const g = orig(s); return () => { n++; return g(); }; };
    try { ${key}Rows(); } finally { seededDemoRand = orig; }
    return n;
  })()`);
}

const countBy = (rows, col) => rows.reduce((m, r) => ((m[r[col]] = (m[r[col]] || 0) + 1), m), {});
const range = (rows, col) => [Math.min(...rows.map((r) => r[col])), Math.max(...rows.map((r) => r[col]))];

test('"Odlazak zaposlenih" has its 140 rows', () => {
  const d = V('D.attr');
  assert.equal(d.totalRows, 140);
  assert.equal(d.rows.length, 140);
  assert.deepEqual(countBy(d.rows, 5), { Da: 34, Ne: 106 });
  assert.equal(countBy(d.rows, 3).Da, 55);
  assert.deepEqual(countBy(d.rows, 4), { IT: 35, Prodaja: 35, 'Podrška': 35, Finansije: 35 });
  assert.deepEqual(range(d.rows, 0), [22, 60]);
  assert.deepEqual(range(d.rows, 1), [44000, 125512]);
  assert.deepEqual(range(d.rows, 2), [0, 18]);
  assert.deepEqual(d.rows.slice(0, 8), [
    [22, 44000, 0, 'Da', 'IT', 'Da'], [29, 48217, 3, 'Ne', 'Prodaja', 'Da'], [36, 52434, 6, 'Ne', 'Podrška', 'Ne'],
    [43, 56651, 9, 'Da', 'Finansije', 'Da'], [50, 60868, 12, 'Ne', 'IT', 'Ne'], [57, 65085, 15, 'Ne', 'Prodaja', 'Ne'],
    [25, 69302, 5, 'Da', 'Podrška', 'Da'], [32, 73519, 2, 'Ne', 'Finansije', 'Ne'],
  ]);
  assert.deepEqual(d.rows[139], [59, 56163, 18, 'Ne', 'Finansije', 'Ne']);
  // 140 first draws and 13 second draws, in rows 9, 15, 16, 19, 20, 21, 27, 30, 33, 61, 90, 104, 113.
  assert.equal(countDraws('attr'), 153);
  assert.deepEqual([19, 20, 30, 33, 21, 90].map((i) => d.rows[i][5]), ['Da', 'Da', 'Da', 'Da', 'Ne', 'Ne']);
});

test('"Cene stanova" has its 170 rows', () => {
  const d = V('D.house');
  assert.equal(d.totalRows, 170);
  assert.equal(countDraws('house'), 170);
  const prices = d.rows.map((r) => r[4]);
  assert.equal(Math.min(...prices), 62308);
  assert.equal(Math.max(...prices), 326851);
  assert.equal(prices.reduce((a, b) => a + b, 0), 32554643);
  assert.deepEqual(d.rows[129], [36, 1, 6, 10.7, 62308]);
  assert.deepEqual(d.rows[90], [149, 6, 1, 2, 326851]);
  assert.deepEqual(countBy(d.rows, 1), { 1: 11, 2: 40, 3: 39, 4: 39, 5: 39, 6: 2 });
  assert.deepEqual(countBy(d.rows, 2), { 1: 85, 6: 85 });
  assert.deepEqual(range(d.rows, 3), [0.5, 10.9]);
  assert.deepEqual(d.rows.slice(0, 8), [
    [35, 1, 1, 0.5, 79232], [44, 2, 6, 1.8, 122674], [53, 2, 1, 3.1, 112275], [62, 2, 6, 4.4, 135827],
    [71, 3, 1, 5.7, 146527], [80, 3, 6, 7, 162509], [89, 3, 1, 8.3, 172701], [98, 4, 6, 9.6, 195010],
  ]);
  assert.deepEqual(d.rows[169], [48, 2, 6, 10.2, 82062]);
  // Stored distances hold exactly their one-decimal value.
  assert.ok(d.rows.every((r) => String(r[3]) === r[3].toFixed(1).replace(/\.0$/, '')));
});

test('"Otkazivanje pretplate" has its 150 rows', () => {
  const d = V('D.churn');
  assert.equal(d.totalRows, 150);
  assert.deepEqual(countBy(d.rows, 4), { Ne: 86, Da: 64 });
  assert.deepEqual(countBy(d.rows, 3), { 'Godišnji': 50, 'Mesečni': 100 });
  assert.deepEqual(range(d.rows, 0), [1, 48]);
  assert.deepEqual(range(d.rows, 1), [35, 104]);
  assert.deepEqual(range(d.rows, 2), [0, 7]);
  assert.equal(countDraws('churn'), 161);
  assert.deepEqual(d.rows.slice(0, 8), [
    [1, 35, 0, 'Godišnji', 'Ne'], [6, 46, 7, 'Mesečni', 'Da'], [11, 57, 6, 'Mesečni', 'Da'], [16, 68, 5, 'Godišnji', 'Ne'],
    [21, 79, 4, 'Mesečni', 'Da'], [26, 90, 3, 'Mesečni', 'Ne'], [31, 101, 2, 'Godišnji', 'Ne'], [36, 42, 1, 'Mesečni', 'Ne'],
  ]);
  assert.deepEqual(d.rows[149], [26, 64, 3, 'Mesečni', 'Ne']);
  assert.deepEqual([16, 88, 83].map((i) => d.rows[i][4]), ['Da', 'Da', 'Ne']);
});

test('the registry lists the teaching datasets in pick-card order', () => {
  assert.deepEqual(V('Object.keys(D)'), ['attr', 'house', 'churn']);
  assert.deepEqual(V('Object.keys(D).map((k) => [D[k].name, D[k].type, D[k].target])'), [
    ['Odlazak zaposlenih', 'classification', 'napustio_firmu'],
    ['Cene stanova', 'regression', 'cena'],
    ['Otkazivanje pretplate', 'classification', 'otkazao'],
  ]);
});
