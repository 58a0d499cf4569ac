// The exported Python/scikit-learn script and the explanation tabs.
// The script mirrors the settings as they stand: the input columns and the
// target, the fill and one-hot options, the test fraction and seed, and the
// selected models with their values in force. It validates nothing.

// The seed as the script writes it: the field's number, 42 when it is empty.
// (Training turns 0 into 42; the script keeps 0.)
function codeSeed() {
  const text = $('seed').value;
  return String(Number(text === '' ? 42 : text));
}

// The test fraction with two decimals, from the training percentage as
// typed (80 when empty or 0), not held within the preparation's limits.
function codeTestSize() {
  const p = Number($('split').value) || 80;
  return ((100 - p) / 100).toFixed(2);
}

// Import line and constructor of one model with the values in force;
// numbers in their shortest form, texts as they are.
function pythonSpec(modelId, t) {
  const p = activeParams(modelId);
  const seed = codeSeed();
  const kind = t === 'classification' ? 'Classifier' : 'Regressor';
  switch (modelId) {
    case 'logistic':
      return ['from sklearn.linear_model import LogisticRegression', `LogisticRegression(C=${p.regc}, max_iter=${p.iter})`];
    case 'linear':
      return ['from sklearn.linear_model import LinearRegression', 'LinearRegression()'];
    case 'dt':
      return [`from sklearn.tree import DecisionTree${kind}`,
        `DecisionTree${kind}(max_depth=${p.depth}, min_samples_split=${p.mins}, random_state=${seed})`];
    case 'rf':
      return [`from sklearn.ensemble import RandomForest${kind}`,
        `RandomForest${kind}(n_estimators=${p.trees}, max_depth=${p.depth}, random_state=${seed})`];
    case 'svr':
      return ['from sklearn.svm import SVR', `SVR(C=${p.svmC}, kernel="${p.kernel}")`];
    case 'svc':
      return ['from sklearn.svm import SVC', `SVC(C=${p.svmC}, kernel="${p.kernel}")`];
    case 'nb':
      return ['from sklearn.naive_bayes import GaussianNB', 'GaussianNB()'];
    case 'knn':
      return [`from sklearn.neighbors import KNeighbors${kind}`,
        `KNeighbors${kind}(n_neighbors=${p.neighbors}, weights="${p.weights}")`];
    default:
      return ['', ''];
  }
}

// The input columns the script names: the chosen ones in their order, or
// every column but the target when none is chosen, as training does.
function codeInputColumns(target) {
  const cols = S.featureCols.length ? S.featureCols : dset().cols;
  return cols.filter((c) => c !== target);
}

function pythonScript() {
  if (!S.selectedModels.length) return '# Izaberi najmanje jedan model.';
  const type = $('ptype').value;
  const specs = S.selectedModels.map((id) => [id, pythonSpec(id, type)]);
  const imports = [...new Set(specs.map(([, s]) => s[0]).filter((line) => line !== ''))];
  const entries = specs.map(([id, s], i) => `    "${M[id].name}": ${s[1]}` + (i < specs.length - 1 ? ',' : ''));
  const target = currentTarget();
  return [
    'import pandas as pd',
    'from sklearn.model_selection import train_test_split',
    ...imports,
    '',
    'df = pd.read_csv("moj_dataset.csv")',
    '',
    // JSON strings and lists are also valid Python string and list literals.
    'X = df[' + JSON.stringify(codeInputColumns(target)) + ']',
    'y = df[' + JSON.stringify(target) + ']',
    '',
    $('onehot').checked ? 'X = pd.get_dummies(X, drop_first=True)' : '# one-hot kodiranje je isključeno',
    $('missing').checked ? 'X = X.fillna(X.median(numeric_only=True))' : '# nedostajuće vrednosti nisu obrađene',
    '',
    'X_train, X_test, y_train, y_test = train_test_split(',
    '    X, y,',
    '    test_size=' + codeTestSize() + ',',
    '    random_state=' + codeSeed(),
    ')',
    '',
    'models = {',
    ...entries,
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
  ].join('\n');
}

function renderCode() {
  $('code').textContent = pythonScript();
}

// Tabs: which one is shown is not part of the laboratory state. The shown
// tab is the selected one and the only one that Tab reaches.
function showTab(btn) {
  document.querySelectorAll('.tabs button').forEach((b) => {
    const on = b === btn;
    b.classList.toggle('on', on);
    b.setAttribute('aria-selected', String(on));
    b.tabIndex = on ? 0 : -1;
  });
  const code = btn.dataset.tab === 'code';
  $('codeTab').classList.toggle('hidden', !code);
  $('explainTab').classList.toggle('hidden', code);
}

// Left and Right move between the tabs, round the ends, and show the tab
// they reach.
function tabKeys(e) {
  const step = { ArrowLeft: -1, ArrowRight: 1 }[e.key];
  if (!step || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
  const tabs = [...document.querySelectorAll('.tabs button')];
  const next = tabs[(tabs.indexOf(e.currentTarget) + step + tabs.length) % tabs.length];
  e.preventDefault();
  showTab(next);
  next.focus();
}
