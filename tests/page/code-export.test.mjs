import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './harness.mjs';

const code = (p) => p.$('code').textContent;
const lines = (p) => code(p).split('\n');
// The first line that starts with prefix, without its indent.
const line = (p, prefix) => lines(p).map((l) => l.trimStart()).find((l) => l.startsWith(prefix));

// Selects every real model of the problem type shown, in registry order,
// as "Izaberi sve" does.
function selectAll(p) {
  p.E(`S.selectedModels = validModelsForType();
    if (!S.selectedModels.includes(S.model)) S.model = S.selectedModels[0] || null;
    clearResults(); renderModels(); renderCode();`);
}

function select(p, models) {
  p.E(`S.selectedModels = ${JSON.stringify(models)}; S.model = S.selectedModels[0] || null; renderCode();`);
}

// The script at load, as it must read.
const AT_LOAD = [
  'import pandas as pd',
  'from sklearn.model_selection import train_test_split',
  'from sklearn.linear_model import LogisticRegression',
  '',
  'df = pd.read_csv("moj_dataset.csv")',
  '',
  'X = df[["godine","plata","godine_u_firmi","prekovremeno","sektor"]]',
  'y = df["napustio_firmu"]',
  '',
  'X = pd.get_dummies(X, drop_first=True)',
  'X = X.fillna(X.median(numeric_only=True))',
  '',
  'X_train, X_test, y_train, y_test = train_test_split(',
  '    X, y,',
  '    test_size=0.20,',
  '    random_state=42',
  ')',
  '',
  'models = {',
  '    "Logistička regresija": LogisticRegression(C=1, max_iter=1000)',
  '}',
  '',
  'rezultati = []',
  '',
  'for naziv, model in models.items():',
  '    model.fit(X_train, y_train)',
  '    train_score = model.score(X_train, y_train)',
  '    test_score = model.score(X_test, y_test)',
  '',
  '    rezultati.append({',
  '        "Model": naziv,',
  '        "Obuka": train_score,',
  '        "Test": test_score',
  '    })',
  '',
  'poredjenje = pd.DataFrame(rezultati)',
  'poredjenje = poredjenje.sort_values("Test", ascending=False)',
  '',
  'print(poredjenje)',
];

test('the script at load and after selecting every classifier', () => {
  const p = loadPage();
  assert.deepEqual(lines(p), AT_LOAD);
  assert.ok(!code(p).endsWith('\n'));

  selectAll(p);
  const all = AT_LOAD.slice();
  all.splice(2, 1,
    'from sklearn.tree import DecisionTreeClassifier',
    'from sklearn.ensemble import RandomForestClassifier',
    'from sklearn.svm import SVC',
    'from sklearn.naive_bayes import GaussianNB',
    'from sklearn.neighbors import KNeighborsClassifier',
    'from sklearn.linear_model import LogisticRegression');
  all.splice(all.indexOf('models = {') + 1, 1,
    '    "DT — stablo odlučivanja": DecisionTreeClassifier(max_depth=4, min_samples_split=2, random_state=42),',
    '    "RF — Random Forest": RandomForestClassifier(n_estimators=40, max_depth=8, random_state=42),',
    '    "SVC — linearni Support Vector Classification": SVC(C=1, kernel="rbf"),',
    '    "Naive Bayes": GaussianNB(),',
    '    "KNN — k najbližih suseda": KNeighborsClassifier(n_neighbors=5, weights="uniform"),',
    '    "Logistička regresija": LogisticRegression(C=1, max_iter=1000)');
  assert.deepEqual(lines(p), all);
  assert.equal(lines(p).length, 49);

  select(p, []);
  assert.equal(code(p), '# Izaberi najmanje jedan model.');
});

test('selection order, problem type and the values in force shape the models', () => {
  const p = loadPage();
  select(p, ['knn', 'dt']);
  assert.deepEqual(lines(p).slice(2, 4), ['from sklearn.neighbors import KNeighborsClassifier', 'from sklearn.tree import DecisionTreeClassifier']);
  assert.deepEqual(lines(p).filter((l) => l.startsWith('    "')).map((l) => l.split(':')[0].trim()), ['"KNN — k najbližih suseda"', '"DT — stablo odlučivanja"']);
  assert.match(lines(p)[lines(p).indexOf('}') - 1], /DecisionTreeClassifier\(.*\)$/, 'no comma after the last model');

  p.change(p.$('ptype'), 'regression');
  select(p, ['dt', 'rf', 'knn', 'svr', 'linear']);
  assert.deepEqual(lines(p).slice(2, 7), [
    'from sklearn.tree import DecisionTreeRegressor', 'from sklearn.ensemble import RandomForestRegressor',
    'from sklearn.neighbors import KNeighborsRegressor', 'from sklearn.svm import SVR', 'from sklearn.linear_model import LinearRegression']);
  assert.equal(line(p, '"RF'), '"RF — Random Forest": RandomForestRegressor(n_estimators=40, max_depth=8, random_state=42),');
  assert.equal(line(p, '"Linearna'), '"Linearna regresija": LinearRegression()');
  const constructorOf = (id, t) => p.V(`pythonSpec(${JSON.stringify(id)}, ${JSON.stringify(t)})`);
  assert.deepEqual(constructorOf('svc', 'regression'), ['from sklearn.svm import SVC', 'SVC(C=1, kernel="rbf")']);
  assert.deepEqual(constructorOf('svr', 'classification'), ['from sklearn.svm import SVR', 'SVR(C=1, kernel="rbf")']);
  assert.deepEqual(constructorOf('nb', 'classification'), ['from sklearn.naive_bayes import GaussianNB', 'GaussianNB()']);
  assert.deepEqual(constructorOf('xgb', 'classification'), ['', '']);

  // Own values are written only in manual mode, as stored (an emptied field is 0).
  p.E(`Object.assign(paramsFor('knn'), { neighbors: 7.5, weights: 'distance' });
    Object.assign(paramsFor('dt'), { depth: 0, mins: 35 }); renderCode();`);
  assert.equal(line(p, '"KNN'), '"KNN — k najbližih suseda": KNeighborsRegressor(n_neighbors=5, weights="uniform"),');
  p.E(`S.paramMode = 'manual'; renderCode();`);
  assert.equal(line(p, '"KNN'), '"KNN — k najbližih suseda": KNeighborsRegressor(n_neighbors=7.5, weights="distance"),');
  assert.equal(line(p, '"DT'), '"DT — stablo odlučivanja": DecisionTreeRegressor(max_depth=0, min_samples_split=35, random_state=42),');
});

test('test size and seed are written from the fields as typed', () => {
  const p = loadPage();
  select(p, ['dt', 'rf', 'logistic']);
  const splits = [['', '0.20'], ['0', '0.20'], ['75', '0.25'], ['99', '0.01'], ['100', '0.00'], ['120', '-0.20'], ['87.5', '0.13'], ['85.5', '0.14']];
  for (const [value, want] of splits) {
    p.change(p.$('split'), value);
    assert.equal(line(p, 'test_size='), `test_size=${want},`, `split ${value}`);
  }
  const seeds = [['0', '0'], ['', '42'], ['-7', '-7'], ['2.5', '2.5'], ['1e3', '1000'], ['7', '7']];
  for (const [value, want] of seeds) {
    p.change(p.$('seed'), value);
    const states = code(p).match(/random_state=[^,)\n]*/g);
    assert.deepEqual(states, Array(3).fill(`random_state=${want}`), `seed ${value}`);
  }
});

test('the one-hot and fill options swap their lines for comments', () => {
  const p = loadPage();
  p.change(p.$('onehot'), false);
  p.change(p.$('missing'), false);
  const want = AT_LOAD.slice();
  want.splice(9, 2, '# one-hot kodiranje je isključeno', '# nedostajuće vrednosti nisu obrađene');
  assert.deepEqual(lines(p), want);
  p.change(p.$('onehot'), true);
  assert.equal(lines(p)[9], 'X = pd.get_dummies(X, drop_first=True)');
});

test('the input columns and the target as JSON strings', () => {
  const p = loadPage();
  // Chosen columns keep the order of choosing; none chosen means every column.
  p.E(`S.featureCols = ['sektor', 'godine']; renderCode();`);
  assert.equal(line(p, 'X = df['), 'X = df[["sektor","godine"]]');
  for (const box of p.document.querySelectorAll('#featureList input')) p.change(box, false);
  assert.equal(line(p, 'X = df['), AT_LOAD[6]);

  const record = (cols) => JSON.stringify({ name: 't', sub: '', type: 'classification', target: cols.at(-1), cols, rows: [cols], totalRows: 1 });
  const cases = [
    [['a"b', 'c\\d', 'čćž đ Š', 'tab\there', 'ctl\u0001\u001f', 'nl\nx', '<b>m</b>', 'cilj "y"'],
      'X = df[["a\\"b","c\\\\d","čćž đ Š","tab\\there","ctl\\u0001\\u001f","nl\\nx","<b>m</b>"]]', 'y = df["cilj \\"y\\""]'],
    [['samo_cilj'], 'X = df[[]]', 'y = df["samo_cilj"]'],
  ];
  for (const [cols, x, y] of cases) {
    p.E(`S.custom = ${record(cols)}; S.data = 'custom'; S.featureCols = []; renderData(); renderCode();`);
    assert.equal(line(p, 'X = df['), x);
    assert.equal(line(p, 'y = df['), y);
    assert.equal(lines(p).length, 39, 'the text is written in full');
    assert.equal(p.$('code').children.length, 0, 'names go in as text');
  }
});

test('the tabs switch panels without touching the code or the state', () => {
  const p = loadPage();
  const [explain, codeTab] = p.document.querySelectorAll('.tabs button');
  const shown = () => [explain.className, codeTab.className, p.$('explainTab').className, p.$('codeTab').className];
  assert.deepEqual(shown(), ['on', '', '', 'hidden']);
  p.click(codeTab);
  assert.deepEqual(shown(), ['', 'on', 'hidden', '']);
  p.click(codeTab);
  assert.deepEqual(shown(), ['', 'on', 'hidden', '']);
  p.click(p.$('reset'));
  assert.deepEqual(shown(), ['', 'on', 'hidden', ''], 'Reset keeps the tab');
  p.click(explain);
  assert.deepEqual(shown(), ['on', '', '', 'hidden']);
  // The text follows the settings while its tab is hidden.
  p.change(p.$('seed'), '5');
  assert.equal(line(p, 'random_state='), 'random_state=5');
});
