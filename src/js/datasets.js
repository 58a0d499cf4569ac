// Seeded generators and the three teaching datasets.

// Mulberry32 over one unsigned 32-bit state word; every value is a multiple
// of 2^-32 in [0, 1).
function mulberry32(state) {
  let a = state >>> 0;
  return function () {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t = (t + Math.imul(t ^ (t >>> 7), t | 61)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// `>>> 0` truncates toward zero and wraps modulo 2^32 (NaN and ±Infinity give 0).
function seededDemoRand(seed) {
  return mulberry32(seed >>> 0);
}

// The learning engine's generator: the seed is read with the standard number
// conversion, 0 and not-a-number mean 42, then it wraps onto 32 bits.
function mlRng(seed) {
  let n = Number(seed);
  if (n === 0 || Number.isNaN(n)) n = 42;
  return mulberry32(n >>> 0);
}

const D = {
  attr: {
    name: 'Odlazak zaposlenih', sub: 'Klasifikacija', type: 'classification', target: 'napustio_firmu',
    cols: ['godine', 'plata', 'godine_u_firmi', 'prekovremeno', 'sektor', 'napustio_firmu'],
    rows: [], totalRows: 0,
  },
  house: {
    name: 'Cene stanova', sub: 'Regresija', type: 'regression', target: 'cena',
    cols: ['povrsina_m2', 'sobe', 'sprat', 'udaljenost_km', 'cena'],
    rows: [], totalRows: 0,
  },
  churn: {
    name: 'Otkazivanje pretplate', sub: 'Klasifikacija', type: 'classification', target: 'otkazao',
    cols: ['meseci', 'mesecna_naknada', 'tiketi', 'ugovor', 'otkazao'],
    rows: [], totalRows: 0,
  },
};

function attrRows() {
  const rand = seededDemoRand(101);
  const sectors = ['IT', 'Prodaja', 'Podrška', 'Finansije'];
  const rows = [];
  for (let i = 0; i < 140; i++) {
    const age = 22 + (7 * i) % 39;
    const years = Math.min(age - 20, (3 * i) % 19);
    const salary = 44000 + (4217 * i) % 82000;
    const overtime = i % 3 === 0 || i % 11 === 0 ? 'Da' : 'Ne';
    const sector = sectors[i % 4];
    let score = (overtime === 'Da' ? 2 : 0) + (salary < 68000 ? 1 : 0) + (years < 4 ? 1 : 0) + (age < 30 ? 1 : 0);
    if (rand() < 0.10) score += rand() < 0.5 ? -2 : 2;
    rows.push([age, salary, years, overtime, sector, score >= 3 ? 'Da' : 'Ne']);
  }
  return rows;
}

function houseRows() {
  const rand = seededDemoRand(202);
  const rows = [];
  for (let i = 0; i < 170; i++) {
    const area = 35 + (9 * i) % 116;
    const rooms = Math.min(6, Math.max(1, Math.round(area / 27)));
    const floor = 1 + (5 * i) % 10;
    const dist = 0.5 + ((13 * i) % 105) / 10;
    const noise = (rand() - 0.5) * 22000;
    const price = Math.round(18000 + area * 1780 + rooms * 7600 + floor * 1150 - dist * 3300 + noise);
    rows.push([area, rooms, floor, Number(dist.toFixed(1)), price]);
  }
  return rows;
}

function churnRows() {
  const rand = seededDemoRand(303);
  const rows = [];
  for (let i = 0; i < 150; i++) {
    const months = 1 + (5 * i) % 48;
    const fee = 35 + (11 * i) % 70;
    const tickets = (7 * i) % 8;
    const contract = i % 3 === 0 ? 'Godišnji' : 'Mesečni';
    let risk = (months < 8 ? 2 : 0) + (tickets >= 4 ? 2 : 0) + (contract === 'Mesečni' ? 1 : 0) + (fee > 85 ? 1 : 0);
    if (rand() < 0.08) risk += rand() < 0.5 ? -2 : 2;
    rows.push([months, fee, tickets, contract, risk >= 3 ? 'Da' : 'Ne']);
  }
  return rows;
}

function expandBuiltInDatasets() {
  const makers = { attr: attrRows, house: houseRows, churn: churnRows };
  for (const key of Object.keys(makers)) {
    D[key].rows = makers[key]();
    D[key].totalRows = D[key].rows.length;
  }
}
