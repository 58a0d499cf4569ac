// Page shell: progress, the full redraw, navigation and the two resets.

function progress(n) {
  $('progress').style.width = n * 20 + '%';
  $('progressText').textContent = n + ' / 5';
}

function render() {
  renderData();
  renderModels();
  renderParams();
  renderResults();
  renderCode();
  renderChallenge();
  progress(S.trained ? 5 : 3);
}

// The last training no longer stands: its comparison, trained tree and
// prediction card go away with the next results redraw.
function clearResults() {
  S.trained = false;
  S.results = [];
  S.last = null;
}

const VIEW_TITLES = { lab: 'Vizuelna Virelka', learn: 'Učenje' };

function showView(btn) {
  document.querySelectorAll('nav button').forEach((b) => {
    b.classList.remove('on');
    b.removeAttribute('aria-current');
  });
  btn.classList.add('on');
  btn.setAttribute('aria-current', 'page');
  const view = btn.dataset.v;
  document.querySelectorAll('.view').forEach((v) => v.classList.remove('on'));
  $(view).classList.add('on');
  $('pageTitle').textContent = VIEW_TITLES[view] || 'Izazov';
}

// Back to the first teaching dataset with its default model. The preparation
// controls, S.mlData, the shown view and the tip are left as they are.
function restoreExamples() {
  S.custom = null;
  S.data = 'attr';
  S.model = 'logistic';
  S.selectedModels = ['logistic'];
  S.params = {};
  S.paramMode = 'recommended';
  clearResults();
  S.featureCols = [];
  clearUpload();
  render();
}

function resetLab() {
  S.best = 0;
  restoreExamples();
}

// A teaching dataset back in place of a loaded file (a pick card, "Vrati
// primere", Reset): the status line and the file input no longer name it.
function clearUpload() {
  $('datasetFile').value = '';
  setStatus($('uploadStatus'), '');
}

// Status lines are live regions: a screen reader reads a new text politely,
// an error at once, as an alert. A new text goes in as a block of its own
// (`parts` as `fill` takes them): WebKitGTK tells a screen reader of a block
// added to a live region, not of a text changed in it.
function markLive(box, error) {
  box.setAttribute('role', error ? 'alert' : 'status');
  box.setAttribute('aria-live', error ? 'assertive' : 'polite');
}

const statusBlock = (parts) => el('div', undefined, typeof parts === 'string' ? [parts] : parts);

function setStatus(box, parts, error = false) {
  markLive(box, error);
  if (parts === '') box.replaceChildren();
  else box.replaceChildren(statusBlock(parts));
}

// A further text after the ones shown: a screen reader busy elsewhere when
// the first came still finds it to read.
function addStatus(box, parts) {
  markLive(box, false);
  box.append(statusBlock(parts));
}

// Small DOM builders: texts always go in as text nodes, never as markup.
function fill(el, parts) {
  el.replaceChildren(...parts.map((p) => (typeof p === 'string' ? document.createTextNode(p) : p)));
  return el;
}

function el(tag, className, parts = []) {
  const node = document.createElement(tag);
  if (className !== undefined) node.className = className;
  return fill(node, parts);
}

const bold = (text) => el('b', undefined, [text]);

// Pick cards from the keyboard: Enter and Space on a focused card call
// `onEnter` and `onSpace`; keys on a control inside it are its own.
function onCardKeys(card, onEnter, onSpace) {
  card.addEventListener('keydown', (e) => {
    if (e.target !== card || e.altKey || e.ctrlKey || e.metaKey) return;
    const action = e.key === 'Enter' ? onEnter : e.key === ' ' ? onSpace : null;
    if (!action) return;
    e.preventDefault();
    if (!e.repeat) action();
  });
}

// The key of the card in `box` that holds the focus (itself or its
// checkbox), or null. A rebuild of the box hands the focus back to the new
// card of that key (refocusCard), so a card chosen from the keyboard does not
// leave the focus on the page.
function focusedCardKey(box) {
  const active = document.activeElement;
  const card = active && box.contains(active) ? active.closest('.pick') : null;
  return card ? card.dataset.id : null;
}

function refocusCard(box, key) {
  if (key === null) return;
  const card = [...box.querySelectorAll('.pick')].find((c) => c.dataset.id === key);
  const target = card && (card.hasAttribute('tabindex') ? card : card.querySelector('.model-check:not(:disabled)'));
  if (target) target.focus({ preventScroll: true });
}

const SVG_NS = 'http://www.w3.org/2000/svg';

function svgEl(tag, attrs, text) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  if (text !== undefined) node.textContent = text;
  return node;
}
