// Exported Python/scikit-learn script and the explanation tabs.

function renderCode() {}
