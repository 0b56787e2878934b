// Focus hand-overs: giving a control the focus so that it really lands, and
// the expanded state of the disclosures a hand-over may have to open.

/**
 * Hands the focus to a control, first opening each closed disclosure around
 * it (a control inside a closed one is not rendered, so focus() would do
 * nothing); answers true only when the focus really landed there.
 */
export function focusControl(el, options) {
  if (!el || typeof el.focus !== 'function' || !el.isConnected) return false;
  for (let box = el.parentElement && el.parentElement.closest('details'); box;
    box = box.parentElement && box.parentElement.closest('details')) {
    // A disclosure's own summary shows while it is closed.
    if (!box.open && box.querySelector(':scope > summary') !== el) box.open = true;
  }
  el.focus(options);
  return el.ownerDocument.activeElement === el;
}

/**
 * A disclosure's summary is a button (WebKitGTK gives a bare summary no
 * role); its expanded state follows the disclosure as it opens and closes.
 * @param {Document} doc
 */
export function syncDisclosures(doc) {
  const sync = (details) => {
    const summary = details.querySelector(':scope > summary');
    if (summary) summary.setAttribute('aria-expanded', String(details.open));
  };
  doc.querySelectorAll('details').forEach(sync);
  // toggle does not bubble: listen while it travels down.
  doc.addEventListener('toggle', (event) => {
    if (event.target?.tagName === 'DETAILS') sync(event.target);
  }, true);
}
