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

/**
 * A link to an element of this page (the skip links) hands the focus over
 * with focus() itself. The web view's own fragment navigation gives the
 * target the focus without moving the selection into it: an editor reached
 * that way shows the focus and drops every key typed into it. A target that
 * cannot take the focus is left to the navigation.
 * @param {Document} doc
 */
export function focusLinkTargets(doc) {
  doc.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href^="#"]') : null;
    const id = link ? link.getAttribute('href').slice(1) : '';
    const target = id ? doc.getElementById(decodeURIComponent(id)) : null;
    if (target && focusControl(target)) event.preventDefault();
  });
}

/**
 * Asks a blocking question (a prompt or a confirmation) and answers its
 * answer. A key pressed in the question can reach the page as the menu's
 * Select All, which would leave the dialog behind it showing as selected
 * text; a selection outside a text field is dropped once it is answered.
 * @param {Document} doc
 * @param {() => any} ask
 */
export function askBlocking(doc, ask) {
  try {
    return ask();
  } finally {
    dropStraySelection(doc);
  }
}

const FIELDS = 'input, textarea, select, [contenteditable="true"]';

function dropStraySelection(doc) {
  const selection = doc.getSelection ? doc.getSelection() : null;
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return;
  // A field's own selection is the writer's.
  if (doc.activeElement && doc.activeElement.closest && doc.activeElement.closest(FIELDS)) return;
  const node = selection.anchorNode;
  const el = node && (node.nodeType === 1 ? node : node.parentElement);
  if (el && el.closest(FIELDS)) return;
  selection.removeAllRanges();
}
