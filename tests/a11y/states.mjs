// The states a student reaches, walked in this order in one page, and the
// accessibility check run on each: page script that any engine runs (the
// body of an async function, as the window's driver and Chromium's evaluate
// take it), so that Chromium and the shipped window check the same states.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { UNTIL } from '../window/wait.mjs';
import { examCsv } from '../browser/harness.mjs';

// axe-core as the page runs it: its source defines the global `axe`.
export const AXE_SOURCE = readFileSync(fileURLToPath(new URL('../../node_modules/axe-core/axe.min.js', import.meta.url)), 'utf8');
export const INSTALL_AXE = AXE_SOURCE + '\nreturn axe.version;';

// The WCAG 2.1 A and AA rules and the best practices. What axe finds comes
// back small: per rule its nodes, and for a contrast finding the two colours.
export const CHECK = `
  const result = await axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
    resultTypes: ['violations'],
  });
  return result.violations.map((v) => ({
    id: v.id,
    nodes: v.nodes.map((n) => {
      const data = (n.any.find((c) => c.data && c.data.fgColor) || {}).data;
      return { target: n.target.join(' '), ...(data ? { fg: data.fgColor, bg: data.bgColor, ratio: data.contrastRatio } : {}) };
    }),
  }));
`;

// Colour pairs under 4.5:1 that the laboratory's look fixes: muted text
// (#6c7789) on the light fills of the panels, the grey status pill and the
// rank badge, white on the green of the train button and the winner pill,
// and the accent's text on its own light tint (a selected card's
// configure line). Anything else under 4.5:1 is a fault.
export const FIXED_PAIRS = [
  // muted text: the page under the title, a selected card or mode label,
  // the upload, help, mode and prediction-field boxes, table headings, the
  // tree cards, a good call-out, the parameter card's body
  ...['#f4f6fa', '#eef1ff', '#fafbfe', '#f8fafc', '#fbfcfe', '#e9f8f2', '#fbfcff', '#fcfdff'].map((bg) => '#6c7789 on ' + bg),
  '#677286 on #eef1f7',
  '#ffffff on #0f8b63',
  '#4f63e6 on #eef1ff',
];

// The findings that are not allowed: every finding of another rule than
// colour contrast, and every contrast finding in a pair not listed above.
export function unexpected(violations) {
  const faults = [];
  for (const v of violations) {
    for (const n of v.nodes) {
      const pair = n.fg + ' on ' + n.bg;
      if (v.id === 'color-contrast' && FIXED_PAIRS.includes(pair)) continue;
      faults.push(v.id === 'color-contrast' ? `${v.id}: ${n.target} (${pair}, ${n.ratio}:1)` : `${v.id}: ${n.target}`);
    }
  }
  return faults;
}

// Helpers the states share: a view, a tab, a training run to its end, and a
// file handed to the file input as a student's chooser would.
const HELPERS = UNTIL + `
  var show = (v) => document.querySelector('nav button[data-v="' + v + '"]').click();
  var tab = (t) => document.querySelector('.tabs button[data-tab="' + t + '"]').click();
  var trainToEnd = async () => {
    $('train').click();
    await until(() => !trainRunning, 'the training run ending');
  };
  var choose = async (name, text, status) => {
    const files = new DataTransfer();
    files.items.add(new File([text], name, { type: 'text/csv' }));
    $('datasetFile').files = files.files;
    $('datasetFile').dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => $('uploadStatus').textContent.startsWith(status), 'the status line of ' + name);
  };
`;

// [name, body]: each body starts where the one before it ended and waits
// until the page shows the state it names.
const WALK = [
  ['first load', ''],
  ['the lesson before an answer', `show('learn');`],
  ['the lesson after an answer', `
    document.querySelector('#learn .quiz button').click();
    await until(() => $('learnFeedback').textContent, 'the lesson feedback');`],
  ['the challenge before a score', `show('challenge');`],
  ['the "Python kod" tab', `show('lab'); tab('code');`],
  ['trained with the default model', `
    tab('explain');
    await trainToEnd();
    await until(() => S.trained, 'the default model trained');`],
  ['the challenge after a score', `
    show('challenge');
    await until(() => $('challengeText').textContent.startsWith('Najbolji rezultat: '), 'the challenge score');`],
  ['the results quiz answered', `
    show('lab');
    $('qopts').querySelector('[data-c="0"]').click();
    $('qopts').querySelector('[data-c="1"]').click();
    await until(() => $('qfeedback').textContent === 'Tačno.', 'the quiz feedback');`],
  ['a prediction made', `
    $('fillPredictionExample').click();
    $('predictNewBtn').click();
    await until(() => !$('predictionResults').classList.contains('hidden'), 'the prediction shown');`],
  ['every model with the tree drawn', `
    $('selectAllModels').click();
    await trainToEnd();
    await until(() => S.results.length === 6 && !$('trainedTreeCard').classList.contains('hidden'), 'six models and the tree');`],
  ['the code of every model', `
    tab('code');
    await until(() => $('code').textContent.includes('GaussianNB()'), 'the code of every model');`],
  ['manual parameters', `
    document.querySelector('input[name="paramMode"][value="manual"]').click();
    await until(() => document.querySelectorAll('#params .param-card').length === 6, 'the parameter cards');`],
  ['"Cene stanova" trained', `
    tab('explain');
    document.querySelector('#datasets .pick[data-id="house"]').click();
    await trainToEnd();
    await until(() => S.trained && S.last.type === 'regression', 'the regression trained');`],
  ['an own file loaded and trained', `
    await choose('ispit.csv', ${JSON.stringify(examCsv())}, 'Učitano: ');
    await trainToEnd();
    await until(() => S.trained && S.custom, 'the own file trained');`],
  ['a failed load', `await choose('prazno.csv', 'a;b\\n', 'Greška: ');`],
  ['a failed training', `
    document.querySelector('#datasets .pick[data-id="attr"]').click();
    $('ptype').value = 'regression';
    $('ptype').dispatchEvent(new Event('change', { bubbles: true }));
    await trainToEnd();
    await until(() => $('emptyMetrics').className === 'errorbox', 'the training error');`],
  ['after Reset', `
    $('reset').click();
    await until(() => $('challengeText').textContent === 'Još nema rezultata.', 'the reset challenge');`],
];

export const STATES = WALK.map(([name, body]) => [name, HELPERS + body]);
