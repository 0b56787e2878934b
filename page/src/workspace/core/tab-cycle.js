// Tab and Shift+Tab go round the page's controls. Past the last control the
// web view would hand the focus to the window around it, a stop with no name
// and no element focused; the open modal dialog, when there is one, is the
// round instead of the page.

const CANDIDATES = 'a[href], button, input, select, textarea, summary, [tabindex], [contenteditable="true"]';

/** Inside a closed disclosure, other than as the summary that opens it. */
function folded(el) {
  let d = el.closest('details:not([open])');
  while (d) {
    if (!(el.tagName === 'SUMMARY' && el.parentElement === d)) return true;
    d = d.parentElement?.closest('details:not([open])') ?? null;
  }
  return false;
}

function reachable(el, win) {
  if (el.tabIndex < 0 || el.disabled || el.closest('[inert]')) return false;
  if (el.tagName === 'INPUT' && el.type === 'hidden') return false;
  // Only the first summary of a disclosure opens it.
  if (el.tagName === 'SUMMARY' && el.parentElement?.querySelector(':scope > summary') !== el) return false;
  // A closed disclosure's content may keep its boxes while it cannot be focused.
  if (folded(el) || !el.getClientRects().length) return false;
  if (typeof el.checkVisibility === 'function') return el.checkVisibility({ visibilityProperty: true });
  return win.getComputedStyle(el).visibility !== 'hidden';
}

function modalDialog(doc) {
  const open = [...doc.querySelectorAll('dialog[open]')];
  for (let i = open.length - 1; i >= 0; i -= 1) {
    try {
      if (open[i].matches(':modal')) return open[i];
    } catch {
      return open[i];
    }
  }
  return null;
}

/** The controls Tab stops at, in order, within the current round. */
function tabStops(doc) {
  const win = doc.defaultView;
  const scope = modalDialog(doc) || doc.body;
  return [...scope.querySelectorAll(CANDIDATES)].filter((el) => reachable(el, win));
}

export function cycleTabs(doc) {
  doc.addEventListener('keydown', (event) => {
    // With Shift held the desktop sends ISO_Left_Tab, which the web view
    // names no key: its code is still Tab.
    if ((event.key !== 'Tab' && event.code !== 'Tab') || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
    const active = doc.activeElement;
    if (!active || active === doc.body) return;
    const stops = tabStops(doc);
    if (!stops.length) return;
    const first = stops[0];
    const last = stops[stops.length - 1];
    const target = event.shiftKey ? (active === first ? last : null) : (active === last ? first : null);
    if (!target) return;
    event.preventDefault();
    target.focus();
  });
}
