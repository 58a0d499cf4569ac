// results
function renderResults() {}
