// Runs the exported script for real: the current dataset is written as
// moj_dataset.csv beside it and Debian's Python (with pandas and
// scikit-learn) runs it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { loadPage, until, seededRandom } from './harness.mjs';

const PYTHON = '/usr/bin/python3';
const run = promisify(execFile);

const csvField = (v) => {
  const text = v === null || v === undefined ? '' : String(v);
  return /[",\r\n]|^\s|\s$/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
};
const csv = (d) => [d.cols, ...d.rows].map((row) => row.map(csvField).join(',')).join('\n') + '\n';

// Writes the page's dataset (or the given file text) and script into a
// fresh folder and runs it there.
async function runExported(p, fileText = csv(p.V('dset()'))) {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-script-'));
  try {
    writeFileSync(join(dir, 'moj_dataset.csv'), fileText);
    writeFileSync(join(dir, 'script.py'), p.$('code').textContent);
    const { stdout } = await run(PYTHON, ['script.py'], {
      cwd: dir, timeout: 120000, env: { ...process.env, PYTHONIOENCODING: 'utf-8' },
    });
    return stdout;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Selects every real model of the shown problem type, as "Izaberi sve" does.
function selectAll(p) {
  p.E(`S.selectedModels = validModelsForType();
    if (!S.selectedModels.includes(S.model)) S.model = S.selectedModels[0] || null;
    clearResults(); renderModels(); renderCode();`);
  return p.V('S.selectedModels.map((k) => M[k].name)');
}

// A file whose column names hold quotes, accented letters, spaces and a comma.
function awkwardFile() {
  const rnd = seededRandom(7);
  const lines = ['"visina ""cm""",težina u kg,"grad, opština",Ishod (Da/Ne)'];
  const towns = ['Niš', 'Čačak', 'Užice'];
  for (let i = 0; i < 48; i++) {
    const height = Math.round(150 + rnd() * 50);
    const weight = i % 11 === 3 ? '' : (45 + rnd() * 50).toFixed(1);
    const town = towns[Math.floor(rnd() * 3)];
    lines.push([height, weight, i % 13 === 5 ? '' : town, height + rnd() * 20 > 185 ? 'Da' : 'Ne'].join(','));
  }
  return lines.join('\n') + '\n';
}

const cases = [
  ['"Odlazak zaposlenih", every classifier', async () => loadPage()],
  ['"Cene stanova", every regressor', async () => {
    const p = loadPage();
    p.click(p.document.querySelector('#datasets .pick[data-id="house"]'));
    return p;
  }],
  ['a loaded file with awkward column names, every classifier', async () => {
    const p = loadPage();
    p.chooseFiles(p.$('datasetFile'), [p.file(awkwardFile(), 'čudna imena.csv')]);
    await until(() => p.E('S.custom !== null'), 'the chosen file as the dataset');
    assert.deepEqual(p.V('dset().cols'), ['visina "cm"', 'težina u kg', 'grad, opština', 'Ishod (Da/Ne)']);
    return p;
  }],
];

for (const [what, open] of cases) {
  test(`the exported script runs and compares the selection: ${what}`, async () => {
    const p = await open();
    const names = selectAll(p);
    assert.ok(names.length >= 5);
    const out = await runExported(p);
    const rows = out.trimEnd().split('\n');
    assert.match(rows[0], /Model\s+Obuka\s+Test/);
    for (const name of names) {
      assert.equal(rows.filter((r) => r.includes(name)).length, 1, `${name} in\n${out}`);
    }
  });
}

// Files that the page loads and trains on while the exported script, given
// the same file, stops: the cases the README names.
test('the exported script stops where the README says it does', async () => {
  const rows = (n, row) => Array.from({ length: n }, (_, i) => row(i)).join('\n');
  const cases = [
    ['an empty header cell', `a,,klasa\n${rows(20, (i) => `${i},${i % 3},${i % 2 ? 'Da' : 'Ne'}`)}`, /KeyError/],
    ['blank target cells', `a,b,klasa\n${rows(20, (i) => `${i},${i % 3},${i % 5 ? (i % 2 ? 'Da' : 'Ne') : ''}`)}`, /contains NaN/],
    ['an input column empty in every row', `a,b,klasa\n${rows(20, (i) => `${i},,${i % 2 ? 'Da' : 'Ne'}`)}`, /contains NaN/],
    ['a numeric target with decimals taken for classes', `a,b,y\n${rows(20, (i) => `${i},${i % 3},${i % 2 ? '0.5' : '1.5'}`)}`,
      /Unknown label type: 'continuous'/],
  ];
  for (const [what, text, stops] of cases) {
    const p = loadPage();
    p.chooseFiles(p.$('datasetFile'), [p.file(text, 'f.csv')]);
    await until(() => p.E('S.custom !== null'), `the file with ${what} as the dataset`);
    assert.equal(p.$('ptype').value, 'classification', what);
    assert.ok(p.E('buildPreparedData().trainN') > 0, what);
    await assert.rejects(runExported(p, text + '\n'), (e) => stops.test(e.stderr), what);
    p.close();
  }
});
