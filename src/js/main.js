// Start-up: the teaching rows are generated, the fixed handlers attached and
// every view rendered once.

expandBuiltInDatasets();

$('clearCustomData').addEventListener('click', restoreExamples);
$('reset').addEventListener('click', resetLab);
document.querySelectorAll('nav button').forEach((b) => b.addEventListener('click', () => showView(b)));

render();
