// The body of a function run in the page (in Chromium and in the shipped
// window) that lists the bordered boxes whose content reaches past their
// bottom edge: the content is taller than the box (scrollHeight) or a child's
// box ends below it. Frames that scroll their content are left out, as are
// form fields.
export const OVERFLOWING = `
const out = [];
for (const e of document.querySelectorAll('body *')) {
  if (!e.getClientRects().length || ['INPUT', 'SELECT', 'TEXTAREA'].includes(e.tagName)) continue;
  const cs = getComputedStyle(e);
  if (cs.visibility === 'hidden' || ['auto', 'scroll'].includes(cs.overflowY)) continue;
  const bordered = ['Top', 'Right', 'Bottom', 'Left'].some((s) =>
    parseFloat(cs['border' + s + 'Width']) > 0 && !['none', 'hidden'].includes(cs['border' + s + 'Style']));
  if (!bordered) continue;
  const inner = e.getBoundingClientRect().bottom - parseFloat(cs.borderBottomWidth);
  let over = e.scrollHeight - e.clientHeight;
  for (const c of e.children) {
    if (!c.getClientRects().length || getComputedStyle(c).position === 'absolute') continue;
    over = Math.max(over, c.getBoundingClientRect().bottom + parseFloat(getComputedStyle(c).marginBottom) - inner);
  }
  if (over > 1) {
    const title = e.querySelector('b')?.textContent;
    out.push(e.tagName.toLowerCase() + '.' + [...e.classList].join('.') + (title ? ' ' + title : '') + ': ' + Math.round(over) + ' px');
  }
}
return out;`;
