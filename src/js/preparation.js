// Data preparation: from the current dataset and the preparation card to the
// prepared-data record every learner trains on.

// A cell or form value as a finite number, else NaN. The first comma is a
// decimal point; an empty text is missing, not 0.
function parseNum(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : NaN;
  const text = String(v ?? '').trim().replace(',', '.');
  if (text === '') return NaN;
  const n = Number(text);
  return Number.isFinite(n) ? n : NaN;
}

function median(nums) {
  const xs = nums.filter(Number.isFinite).sort((a, b) => a - b);
  if (!xs.length) return 0;
  const mid = xs.length >> 1;
  return xs.length % 2 ? xs[mid] : (xs[mid - 1] + xs[mid]) / 2;
}

// Fisher-Yates from the last position down; one draw per position after the first.
function shuffled(arr, rng) {
  const out = arr.slice();
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(rng() * (i + 1));
    const t = out[i]; out[i] = out[j]; out[j] = t;
  }
  return out;
}
