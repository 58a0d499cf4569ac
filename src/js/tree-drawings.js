// Tree drawings: the classification-tree explainer and the trained tree.

function renderClassificationTree() {}
function renderTrainedDecisionTree() {}
