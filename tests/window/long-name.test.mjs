// A file whose header is one long word, chosen through the file input of the
// shipped window: the name is shown whole wherever the page shows its
// columns, and the tree drawings hold it in short runs of SVG text, the form
// whose layout grows with the name's length and not with its square.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runInWindow } from './window.mjs';
import { UNTIL } from './wait.mjs';

test('a 20,000-character column name loads, trains and is shown as text', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'virelka-long-'));
  try {
    const name = 'ž' + 'm'.repeat(19998) + 'ž';
    const file = join(dir, 'jedan red.csv');
    const rows = [name + ',sirina,klasa'];
    for (let i = 0; i < 60; i++) rows.push(`${i % 17},${(i % 5) * 1.5},${i % 17 > 8 ? 'da' : 'ne'}`);
    writeFileSync(file, rows.join('\n') + '\n');
    const { value } = await runInWindow(UNTIL + `
      const name = ${JSON.stringify(name)};
      $('datasetFile').click();
      await until(() => S.custom, 'the chosen file loading');
      $('selectAllModels').click();
      $('train').click();
      await until(() => !trainRunning && S.trained, 'the training run of every model ending', { ms: 240000 });
      document.body.getBoundingClientRect();
      const text = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent.trim()).filter((t) => t === name).length;
      const svgTexts = [...document.querySelectorAll('svg text')];
      const longestRun = Math.max(...svgTexts.flatMap((t) => [...t.querySelectorAll('*'), t]
        .flatMap((e) => [...e.childNodes].filter((n) => n.nodeType === 3).map((n) => n.data.length))));
      return {
        first: S.custom.cols[0] === name,
        shown: ['#columnChips .colchip', '#preview th', '#target option', '#featureList .feature-item',
          '#classificationTreePanel .tree-label', '#trainedTreeSvg .dt-title', '#predictionForm label'].map(text),
        longestRun,
      };
    `, { files: [file], timeoutMs: 300000 });
    assert.equal(value.first, true);
    assert.deepEqual(value.shown, [1, 1, 1, 1, 1, 1, 1]);
    assert.ok(value.longestRun <= 100, `longest run of SVG text ${value.longestRun}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
