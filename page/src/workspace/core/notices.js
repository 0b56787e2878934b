// How long a notice stays on screen. A confirmation goes once the writer has
// had time to read it, and at once when it is no longer true: another article
// opened, or the change it reports undone. A failure stays until the writer
// acts on it or closes it (its close button, Escape). What a notice says, and
// how a screen reader hears it, is the writer's (`write`) business: this only
// decides when the line is emptied.

export const NOTICE = Object.freeze({ done: 'done', failure: 'failure' });

const MIN_MS = 5000;
const MAX_MS = 15000;
/** About 17 characters a second, a slow reading pace, after a second to notice the line. */
const BASE_MS = 1000;
const PER_CHAR_MS = 60;
const HELD_STEP_MS = 1000;
const AFTER_HOLD_MS = 2000;

/** The time a confirmation of this text stays: a few seconds, longer for longer texts. */
export function readingTime(text) {
  const ms = BASE_MS + PER_CHAR_MS * String(text ?? '').length;
  return Math.min(MAX_MS, Math.max(MIN_MS, ms));
}

/**
 * @param {object} d
 * @param {HTMLElement} d.box       the toast (holds the line and the close button)
 * @param {HTMLElement} d.line      the notice line itself
 * @param {HTMLButtonElement} d.closeButton
 * @param {(text: string) => void} d.write  puts a text on the line ('' empties it)
 * @param {(text: string) => void} [d.speak]  has a screen reader say a text shown anew
 * @param {{ setTimeout: Function, clearTimeout: Function, now: () => number }} d.clock
 * @param {() => ({ message: string } | null)} d.standing  a failure that outlasts other notices, or null
 * @param {() => void} d.refocus  where the focus goes when the close button closed the notice
 */
export function createNotices(d) {
  let current = null; // { text, kind, staleWhen }
  let timer = null;
  let wasHeld = false;
  // A standing failure the writer closed: it does not come back when a later notice ends.
  let closed = null;

  /** The pointer rests on the toast or the focus is in it: the writer is reading or acting. */
  const held = () => d.box.matches(':hover') || d.box.contains(d.box.ownerDocument.activeElement);

  // A modal dialog is drawn above the whole page and leaves the rest of it
  // inert: a notice shown while one is open goes inside the topmost, where
  // the writer is looking, and comes back when that dialog closes.
  const doc = d.box.ownerDocument;
  const home = d.box.parentNode;
  const topDialog = () => {
    if (typeof doc.querySelectorAll !== 'function') return null;
    const open = [...doc.querySelectorAll('dialog[open]')].filter((x) => x.matches(':modal'));
    return open.length ? open[open.length - 1] : null;
  };
  function place(shown) {
    const into = (shown && topDialog()) || home;
    if (into && d.box.parentNode !== into) into.append(d.box);
  }
  if (typeof doc.addEventListener === 'function') {
    doc.addEventListener('close', (e) => {
      if (e.target && typeof e.target.contains === 'function' && e.target.contains(d.box)) place(!d.box.hidden);
    }, true);
  }

  function setShown(shown) {
    place(shown);
    d.box.hidden = !shown;
    const body = d.box.ownerDocument.body;
    if (!body) return;
    // The styles keep the article's end clear of it.
    if (shown) body.dataset.notice = 'shown';
    else delete body.dataset.notice;
  }

  function stopTimer() {
    if (timer !== null) d.clock.clearTimeout(timer);
    timer = null;
  }

  function later(ms) {
    stopTimer();
    timer = d.clock.setTimeout(expire, ms);
  }

  function put(text, kind, staleWhen) {
    stopTimer();
    wasHeld = false;
    // Shown before its text arrives, so the line is on screen when it changes.
    if (text) setShown(true);
    d.write(text);
    if (!text) setShown(false);
    current = text ? { text, kind, staleWhen } : null;
    d.closeButton.hidden = !current || kind !== NOTICE.failure;
    if (current && kind !== NOTICE.failure) later(readingTime(text));
  }

  /** The line empties, or shows the failure that still stands. */
  function clear() {
    const standing = d.standing();
    if (standing && standing.message !== closed && (!current || current.text !== standing.message)) {
      put(standing.message, NOTICE.failure, null);
    } else put('', NOTICE.done, null);
  }

  function expire() {
    timer = null;
    if (!current || current.kind === NOTICE.failure) return;
    if (held()) {
      wasHeld = true;
      later(HELD_STEP_MS);
    } else if (wasHeld) {
      // Let go of just now: a moment more before it goes.
      wasHeld = false;
      later(AFTER_HOLD_MS);
    } else clear();
  }

  /**
   * Shows `text` (empty: clears the line). kind: NOTICE.done (the default) or
   * NOTICE.failure; staleWhen(): true once the text is no longer true, asked
   * at each change of the article's text. spoken: false when the text is no
   * news (a standing failure again); a failure coming back when a later
   * notice ends is not spoken either.
   */
  function show(text, kind = NOTICE.done, staleWhen = null, spoken = true) {
    const failure = kind === NOTICE.failure;
    if (failure) closed = null;
    const line = String(text ?? '');
    put(line, failure ? NOTICE.failure : NOTICE.done, staleWhen);
    if (line && spoken && d.speak) d.speak(line);
  }

  /** The writer closed the notice; true when one was showing. */
  function dismiss() {
    if (!current) return false;
    if (current.kind === NOTICE.failure) closed = current.text;
    const focused = d.box.contains(d.box.ownerDocument.activeElement);
    put('', NOTICE.done, null);
    // The focus was on a control that went with the notice: back to the text.
    if (focused) d.refocus();
    return true;
  }

  /** Another article is in the editor: what was said about the last one goes. */
  function articleChanged() {
    if (current && current.kind !== NOTICE.failure) clear();
  }

  /** The article's text changed: a confirmation it made untrue goes. */
  function textChanged() {
    if (current && current.staleWhen && current.staleWhen()) clear();
  }

  d.closeButton.addEventListener('click', dismiss);

  return {
    show,
    dismiss,
    articleChanged,
    textChanged,
    showing: () => (current ? { text: current.text, kind: current.kind } : null),
  };
}

/**
 * Tells the styles where the bottom sheet is, so that a notice lies on the
 * sheet's top rows instead of over the article above it: body data-sheet
 * "bottom" while the inspector is the bottom sheet on screen, and --sheet-top,
 * the distance from the window's bottom to the sheet's top edge. The sheet's
 * height follows its note, so it is measured, not assumed.
 * @param {HTMLElement} sheet the inspector
 */
export function followSheet(sheet) {
  const doc = sheet.ownerDocument;
  const win = doc.defaultView;
  if (!win || typeof win.ResizeObserver !== 'function') return;
  const place = () => {
    const r = sheet.getBoundingClientRect();
    // The rail hangs from the top of a wide window; the sheet sits at the
    // bottom edge, and in a short window it can reach high up.
    const rail = typeof win.matchMedia === 'function' && win.matchMedia('(min-width: 1360px)').matches;
    const bottom = r.height > 0 && r.bottom >= win.innerHeight - 24 && !rail;
    if (bottom) {
      doc.body.dataset.sheet = 'bottom';
      doc.body.style.setProperty('--sheet-top', `${Math.round(win.innerHeight - r.top)}px`);
    } else delete doc.body.dataset.sheet;
  };
  new win.ResizeObserver(place).observe(sheet);
  win.addEventListener('resize', place);
}
