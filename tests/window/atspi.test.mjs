// The shipped window as a screen reader reads it over AT-SPI: every control
// named, the status texts in live regions, the drawings as named images, the
// two tabs as page tabs, and what a run, a prediction and the quiz change
// announced, in the states a student goes through.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow } from './window.mjs';
import { until, UNTIL } from './wait.mjs';
import { startAccessibilityBus, startReader } from './atspi.mjs';

// What a screen reader offers as a control to operate.
const CONTROL_ROLES = new Set(['push button', 'toggle button', 'check box', 'radio button', 'combo box', 'entry', 'text',
  'password text', 'spin button', 'slider', 'page tab', 'link', 'menu item', 'list box']);
// The engine's own words for a file input without a name of its own.
const ENGINE_FILE_LABELS = ['Choose File', 'No file chosen'];

const RUN_STARTED = 'Obučavanje je počelo.';
const RUN_ENDED = 'Obučavanje je završeno.';

const describe = (n) => `${n.role} ${JSON.stringify(n.name)} ${JSON.stringify(n.attributes)}`;
const byId = (nodes, id) => nodes.find((n) => n.attributes.id === id);
// The elements whose id starts with `prefix`, in document order.
const withIdPrefix = (nodes, prefix) => nodes.filter((n) => (n.attributes.id || '').startsWith(prefix));

// What the focus can reach in the page (controls, and the boxes that scroll)
// that a screen reader would read out without a name.
function unnamedFocusable(nodes) {
  const page = new Set(nodes.flatMap((n, i) => (n.role === 'document web' ? [i] : [])));
  return nodes.filter((n) => n.states.includes('focusable') && n.ancestors.some((i) => page.has(i)))
    .filter((n) => !n.name.trim() || ENGINE_FILE_LABELS.includes(n.name.trim()))
    .map(describe);
}

// How each element of `ids` announces a change: its politeness, or what
// keeps it from being heard.
function liveness(nodes, ids) {
  return Object.fromEntries(ids.map((id) => {
    const n = byId(nodes, id);
    return [id, !n ? 'not in the tree' : n.attributes.live || n.attributes['container-live'] || 'not live'];
  }));
}

const isLive = (politeness) => politeness === 'polite' || politeness === 'assertive';

// Everything the focus reaches has a name, and each element of `liveIds`
// announces its changes.
function assertNamedAndLive(nodes, liveIds) {
  assert.deepEqual(unnamedFocusable(nodes), []);
  const live = liveness(nodes, liveIds);
  assert.ok(Object.values(live).every(isLive), JSON.stringify(live));
}

// Every drawing as an image with its name and description: the chart, the
// trained tree and the explanatory tree (the one svg without an id).
function drawings(nodes) {
  const images = nodes.filter((n) => n.role === 'image');
  const find = (test) => {
    const n = images.find(test);
    return n ? `${n.name} ${n.description} ${n.imageDescription || ''}`.trim() : null;
  };
  return {
    chart: find((n) => n.attributes.id === 'chart'),
    explainer: find((n) => n.attributes.tag === 'svg' && !n.attributes.id),
    trained: find((n) => n.attributes.id === 'trainedTreeSvg'),
  };
}

// The page tab lists and their tabs: name and whether selected.
function tabLists(nodes) {
  return nodes.map((n, i) => [n, i]).filter(([n]) => n.role === 'page tab list').map(([, i]) =>
    nodes.filter((t) => t.role === 'page tab' && t.ancestors.includes(i)).map((t) => ({ name: t.name, selected: t.states.includes('selected') })));
}

// The window's tree once `ready(nodes)` holds: the engine brings its
// accessible objects up to date with the page a little after each change.
async function treeWhere(reader, what, ready) {
  let last;
  return until(async () => {
    const { nodes } = await reader.tree();
    last = nodes;
    return ready(nodes) && nodes;
  }, what, { ms: 30000 }).catch((e) => {
    throw new Error(`${e.message}; tabs seen: ${JSON.stringify(last && tabLists(last))}`);
  });
}

const treeWith = (reader, id) => treeWhere(reader, `the accessible tree holding #${id}`, (nodes) => !!byId(nodes, id));

// Waits until a text that holds every one of `parts` has been announced
// in a live region; `seen` gathers what the reader heard since it was made.
async function heard(reader, seen, parts, what) {
  await until(async () => {
    seen.push(...(await reader.events()));
    return seen.some((e) => parts.every((p) => (e.text || '').includes(p)));
  }, `${what} announced in a live region (${JSON.stringify(parts)})`, { ms: 30000 }).catch((e) => {
    throw new Error(`${e.message}\nheard: ${JSON.stringify(seen.map((s) => [s.id, s.live, s.text]))}`);
  });
}

test('the window read over AT-SPI: named controls, live status texts, named drawings, page tabs, announcements', { timeout: 300000 }, async (t) => {
  const bus = await startAccessibilityBus();
  let w, reader;
  try {
    w = await openWindow({ env: bus.env, prefix: bus.prefix });
    reader = await startReader(bus);

    await t.test('first load', async () => {
      const nodes = await treeWith(reader, 'datasetFile');
      assertNamedAndLive(nodes, ['tip', 'uploadStatus']);
      const { chart, explainer } = drawings(nodes);
      assert.ok(chart, 'the chart is an image with a name');
      // The explanatory tree tests its first input column at the root.
      assert.match(explainer ?? '', /godine/, 'the explanatory tree is an image whose text names its root test');
      assert.deepEqual(tabLists(nodes), [[{ name: 'Objašnjenje', selected: true }, { name: 'Python kod', selected: false }]]);
    });

    await t.test('trained: the run heard from start to end, the trained tree an image', async () => {
      await reader.events();
      const expected = await w.run(UNTIL + `
        S.selectedModels = ['logistic', 'dt'];
        renderModels();
        $('train').click();
        await until(() => !trainRunning && S.trained, 'the run ending');
        const dt = S.results.find((r) => r.modelId === 'dt');
        const root = dt.model.tree;
        return {
          best: M[S.last.modelId].name,
          score: 'Tačnost na test skupu: ' + pct1(S.last.accuracy),
          rootColumn: root.leaf ? null : dt.featureNames[root.featureIndex],
        };
      `);
      assert.ok(expected.rootColumn, 'the fixture grows a tree with a split at its root');
      const seen = [];
      await heard(reader, seen, [RUN_ENDED, expected.best, expected.score], 'the run\'s end and its best result');
      const started = seen.findIndex((e) => e.text.includes(RUN_STARTED));
      assert.ok(started >= 0 && started < seen.findIndex((e) => e.text.includes(RUN_ENDED)), 'the run\'s start heard before its end');
      const nodes = await treeWith(reader, 'trainedTreeSvg');
      assertNamedAndLive(nodes, ['tip', 'qfeedback']);
      const { chart, trained } = drawings(nodes);
      assert.ok(chart, 'the chart is an image with a name');
      assert.ok(trained?.includes(expected.rootColumn), `the trained tree's text names its root's column ${expected.rootColumn}: ${trained}`);
    });

    await t.test('prediction made, quiz answered, the code tab chosen', async () => {
      await reader.events();
      const { columns, feedback } = await w.run(UNTIL + `
        $('fillPredictionExample').click();
        $('predictNewBtn').click();
        document.querySelector('#qopts button').click();
        document.querySelector('.tabs [data-tab="code"]').click();
        return { columns: S.mlData.inputSpecs.map((s) => s.name), feedback: $('qfeedback').textContent };
      `);
      const seen = [];
      await heard(reader, seen, ['Predikcija je izračunata pomoću stvarno obučenih modela.'], 'the prediction');
      await heard(reader, seen, [feedback], 'the quiz\'s feedback');
      const codeShown = [[{ name: 'Objašnjenje', selected: false }, { name: 'Python kod', selected: true }]];
      const nodes = await treeWhere(reader, 'the code tab selected, the prediction message shown',
        (n) => byId(n, 'predictionMessage') && JSON.stringify(tabLists(n)) === JSON.stringify(codeShown));
      assertNamedAndLive(nodes, ['predictionMessage', 'qfeedback']);
      // Each field of the form is read by its column's name.
      const fields = withIdPrefix(nodes, 'predictionField').filter((n) => CONTROL_ROLES.has(n.role));
      const column = (name) => columns.filter((c) => name.includes(c)).sort((a, b) => b.length - a.length)[0] ?? name;
      assert.deepEqual(fields.map((f) => column(f.name)), columns);
    });

    await t.test('manual parameters, then the lesson answered', async () => {
      await w.run(`document.querySelector('input[name="paramMode"][value="manual"]').click();`);
      const manual = await treeWhere(reader, 'the manual parameter fields in the tree',
        (nodes) => withIdPrefix(nodes, 'param').some((n) => n.role === 'entry'));
      assert.deepEqual(unnamedFocusable(manual), []);
      await reader.events();
      const feedback = await w.run(`document.querySelector('nav button[data-v="learn"]').click();
        document.querySelector('#learn .quiz button').click();
        return $('learnFeedback').textContent;`);
      await heard(reader, [], [feedback], 'the lesson\'s feedback');
      const nodes = await treeWith(reader, 'learnFeedback');
      assertNamedAndLive(nodes, ['learnFeedback']);
    });
  } finally {
    await reader?.close();
    await w?.close();
    await bus.stop();
  }
});
