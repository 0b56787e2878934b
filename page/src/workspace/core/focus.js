// Focus hand-overs: giving a control the focus so that it really lands, and
// the expanded state of the disclosures a hand-over may have to open.

/**
 * Gives `el` the focus at once, so that keys land; a text field that took it
 * is handed it again (handFocus), since a screen reader takes the caret
 * moving in before the focus as the focus having come silently. Answers
 * whether it took the focus.
 * @param {HTMLElement} el
 */
export function giveFocus(el) {
  el.focus();
  const took = el.ownerDocument.activeElement === el;
  if (took && isTextField(el)) handFocus(el);
  return took;
}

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

const CONTROLS = 'a[href], button, summary, label, [tabindex], [role="button"], [role="link"], [role="tab"], [role="option"], [role="menuitem"]';
const BLOCKS = new Set(['DIV', 'P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'PRE', 'BLOCKQUOTE', 'DD', 'DT', 'TD']);
const TEXT_INPUTS = new Set(['text', 'search', 'url', 'email', 'tel', 'password', 'number']);

/** Whether `el` is a field the writer types text into (the caret's own object). */
export function isTextField(el) {
  return el.tagName === 'TEXTAREA' || (el.tagName === 'INPUT' && TEXT_INPUTS.has(el.type));
}

/** The first visible block of plain text in `scope`, outside `el` and every control. */
function plainText(doc, scope, el) {
  const walker = doc.createTreeWalker(scope, 4 /* NodeFilter.SHOW_TEXT */);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    // Not in a control: a caret there would keep its focus from being said;
    // nor in what screen readers are not shown (the highlight layer under the
    // editor's text), where a caret is reported to none.
    if (!node.data.trim() || !parent || el.contains(parent)
      || parent.closest(`${FIELDS}, ${CONTROLS}, [hidden], [inert], [aria-hidden="true"]`)) continue;
    // The web view reports a caret only in an element it gives an object of
    // its own (a block, not a span), and only when it is drawn.
    if (!BLOCKS.has(parent.tagName) || !parent.getClientRects().length) continue;
    return node;
  }
  return null;
}

/** Once the page has drawn what the last step changed, and its accessibility events have gone out. */
export function afterDrawing(win) {
  return new Promise((done) => {
    let settled = false;
    const finish = () => {
      if (settled) return;
      settled = true;
      win.setTimeout(done, 0);
    };
    // A window that is not drawn (minimised) runs no animation frame.
    const fallback = win.setTimeout(finish, 100);
    win.requestAnimationFrame(() => {
      win.clearTimeout(fallback);
      finish();
    });
  });
}

let pending = null;
// Whether the window lost the keyboard since a hand-over was last made
// while it had it (refocusOnReturn).
let away = false;

/**
 * Hands `el` the focus so that a screen reader says it; answers a promise of
 * whether it landed there. Orca, on this web view, speaks a focus move only
 * to an object other than the one it last saw a caret in, and it takes a
 * caret moving into a focused field as the focus having silently arrived
 * there; a field's focus() moves its caret in before the web view reports
 * the focus. So a field is handed the focus in turns, each once the page has
 * drawn and its reports have gone out: the document's caret is put in plain
 * text elsewhere; the field takes the focus by the web view's own fragment
 * navigation, which moves no caret; last its own selection is put back, so
 * that typing lands. The URL keeps no fragment, scroll positions are kept,
 * and a key pressed meanwhile finishes the hand-over at once so that it
 * lands (a field given the focus that way, with the caret still parked
 * outside it, drops every key). The focus moved anywhere else meanwhile, by
 * the writer or the page, ends the hand-over where it is. A control that has
 * the focus already is given it again, which is said again; with `select`, a
 * field's whole text is selected; `enteringDialog` says the field is in a
 * dialog that has just opened, whose focus comes in from outside it (the
 * control the dialog's opening focused lets it go first).
 * @param {HTMLElement} el
 * @param {{ select?: boolean, enteringDialog?: boolean }} [options]
 */
export function handFocus(el, options = {}) {
  if (!el || typeof el.focus !== 'function' || !el.isConnected) return Promise.resolve(false);
  const doc = el.ownerDocument;
  const win = doc.defaultView;
  pending?.finish();
  const field = isTextField(el) && !!el.id && doc.getElementById(el.id) === el;
  let before = field ? [el.selectionStart, el.selectionEnd] : null;
  let range = !field ? null
    : options.select ? [0, el.value.length, 'none'] : [...before, el.selectionDirection || 'none'];
  let done = false;
  const stop = () => {
    done = true;
    doc.removeEventListener('keydown', hand.finish, true);
    doc.removeEventListener('focusin', movedElsewhere, true);
    if (pending === hand) pending = null;
  };
  const movedElsewhere = (event) => {
    if (event.target !== el) stop();
  };
  const hand = {
    finish() {
      if (done) return;
      stop();
      if (doc.activeElement !== el) el.focus({ preventScroll: true });
      if (typeof doc.hasFocus !== 'function' || doc.hasFocus()) away = false;
      // Unless a selection of someone else's was set meanwhile.
      if (range && doc.activeElement === el && el.selectionStart === before[0] && el.selectionEnd === before[1]) {
        el.setSelectionRange(range[0], range[1], range[2]);
      } else if (!field && options.select && doc.activeElement === el && typeof el.select === 'function') el.select();
    },
  };
  pending = hand;
  doc.addEventListener('keydown', hand.finish, true);
  doc.addEventListener('focusin', movedElsewhere, true);
  return (async () => {
    const dialog = options.enteringDialog ? el.closest('dialog') : null;
    if (doc.activeElement === el || (dialog && dialog.contains(doc.activeElement))) doc.activeElement.blur();
    // A caret parked while a dialog that has just opened is modal lands in
    // the dialog's own text wherever it is put, and takes the screen reader
    // into the dialog silently, which then goes unsaid. Its field has had
    // no caret yet: it needs no park.
    if (field && !options.enteringDialog) {
      const elsewhere = plainText(doc, el.closest('dialog[open]') || doc.body, el);
      if (elsewhere) doc.getSelection()?.collapse(elsewhere, 0);
    }
    await afterDrawing(win);
    if (done || !el.isConnected) return doc.activeElement === el;
    if (field) {
      // A selection set meanwhile (the page filling the field, the writer's
      // click) is the one to put back, not the one the hand-over began with.
      if (el.selectionStart !== before[0] || el.selectionEnd !== before[1]) {
        range = [el.selectionStart, el.selectionEnd, el.selectionDirection || 'none'];
      }
      const kept = scrollPositions(el);
      const url = win.location.href.split('#')[0];
      win.location.replace(`#${encodeURIComponent(el.id)}`);
      win.history.replaceState(win.history.state, '', url);
      kept.forEach(([box, left, top]) => { box.scrollLeft = left; box.scrollTop = top; });
      // The field reports the selection it was reached with, not its own.
      before = [el.selectionStart, el.selectionEnd];
      if (doc.activeElement === el) await afterDrawing(win);
    }
    hand.finish();
    return doc.activeElement === el;
  })();
}

/**
 * handFocus once the page has drawn what the step before changed (a status
 * line it rewrote has no accessibility object until then, and a caret parked
 * in it is reported to none), and only while `el` still has the focus, so
 * that a focus moved meanwhile stays; answers a promise of whether it was.
 * @param {HTMLElement} el
 */
export function handFocusOnceDrawn(el) {
  const doc = el.ownerDocument;
  return afterDrawing(doc.defaultView).then(() => (doc.activeElement === el ? handFocus(el) : false));
}

/** The scroll positions of `el`, its ancestors and the document, to put back. */
function scrollPositions(el) {
  const kept = [];
  for (let box = el; box; box = box.parentElement) kept.push([box, box.scrollLeft, box.scrollTop]);
  const root = el.ownerDocument.scrollingElement;
  if (root) kept.push([root, root.scrollLeft, root.scrollTop]);
  return kept;
}

/**
 * When the window takes the keyboard back (a native dialog or menu closed,
 * the writer came back from another window), the web view reports only its
 * own unnamed container: the control that has the focus in the page is
 * handed it again so that it is said, or, with nothing focused, `place()`.
 * @param {Document} doc
 * @param {() => HTMLElement | null} place
 */
let comeBack = null;

export function refocusOnReturn(doc, place) {
  const win = doc.defaultView;
  // Only a return: a hand-over made while the window had the keyboard (at
  // start-up) is not repeated, which would say it twice, and for a moment
  // leave the screen reader's caret outside the field, where it takes
  // typed letters as its own commands.
  away = typeof doc.hasFocus === 'function' && !doc.hasFocus();
  comeBack = () => {
    if (!away) return;
    away = false;
    const active = doc.activeElement;
    if (active && active !== doc.body) handFocus(active);
    else if (!modalOpen(doc)) handFocus(place());
  };
  win.addEventListener('blur', (event) => {
    if (event.target === win) away = true;
  });
  win.addEventListener('focus', (event) => {
    if (event.target === win) comeBack();
  });
}

const LOOK_EVERY = 100;
const LOOK_FOR = 30000;

/**
 * Hands `el` the focus (handFocus) now when the window has the keyboard;
 * else gives it the focus at once, so that keys land, and hands it over
 * when the window takes the keyboard. The web view does not always tell
 * the page so with a focus event: it is also looked for.
 * @param {HTMLElement} el
 */
export function handFocusWhenActive(el) {
  const doc = el.ownerDocument;
  if (typeof doc.hasFocus !== 'function' || doc.hasFocus()) {
    handFocus(el);
    return;
  }
  el.focus({ preventScroll: true });
  away = true;
  const win = doc.defaultView;
  const started = Date.now();
  const look = win.setInterval(() => {
    if (!away || Date.now() - started > LOOK_FOR) win.clearInterval(look);
    else if (doc.hasFocus()) {
      win.clearInterval(look);
      comeBack?.();
    }
  }, LOOK_EVERY);
}

/** Where the writer writes: the Read view while it is open, else the editor. */
export function writingPlace(els) {
  return els.readingPreview && !els.readingPreview.hidden ? els.readingPreview : els.editor;
}

/** A modal dialog of the page is open: the rest of the page is inert under it. */
export function modalOpen(doc) {
  return [...doc.querySelectorAll('dialog[open]')].some((d) => {
    try {
      return d.matches(':modal');
    } catch {
      return true;
    }
  });
}

/**
 * A link to an element of this page (the skip links) hands the focus over
 * itself. The web view's own fragment navigation gives the target the focus
 * without moving the selection into it: an editor reached that way shows the
 * focus and drops every key typed into it. A target that cannot take the
 * focus is left to the navigation.
 * @param {Document} doc
 */
export function focusLinkTargets(doc) {
  doc.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href^="#"]') : null;
    const id = link ? link.getAttribute('href').slice(1) : '';
    const target = id ? doc.getElementById(decodeURIComponent(id)) : null;
    if (!target || !focusControl(target)) return;
    event.preventDefault();
    handFocus(target);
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
