// dataset-panel
function renderData() {}
