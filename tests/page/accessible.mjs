// What a screen reader is told of an element in jsdom, by the rules the
// page relies on: a name from aria-labelledby, aria-label, a <label> tied to
// a control (or holding it), else the element's own text for buttons, tabs
// and links; a description from aria-describedby. Hidden texts that a name
// or description points at count, as they do in the engines.
const text = (node) => node.textContent.replace(/\s+/g, ' ').trim();

const byIds = (el, attr) => (el.getAttribute(attr) || '').split(/\s+/).filter(Boolean)
  .map((id) => el.ownerDocument.getElementById(id))
  .filter(Boolean)
  .map(text)
  .join(' ');

export function accessibleName(el) {
  if (el.hasAttribute('aria-labelledby')) return byIds(el, 'aria-labelledby');
  if (el.hasAttribute('aria-label')) return el.getAttribute('aria-label').trim();
  if (el.labels && el.labels.length) return [...el.labels].map(text).join(' ');
  const role = el.getAttribute('role');
  if (el.matches('button, a[href], summary') || ['button', 'tab', 'link'].includes(role)) return text(el);
  return '';
}

export const accessibleDescription = (el) => byIds(el, 'aria-describedby');
