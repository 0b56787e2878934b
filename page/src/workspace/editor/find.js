// Find in document: a plain, case-insensitive substring search over the
// editor's text that moves the selection from match to match.
import { CHANGE } from '../core/changes.js';
import { markFindMatch } from '../core/highlight.js';
import { handFocus } from '../core/focus.js';
import { wordsAround } from '../core/spoken-text.js';

export const FIND_CAP = 1000;
const FIND_DELAY = 120;
const PREFILL_LIMIT = 80;

/**
 * Lower-cases `text` without changing its length or any character's offset.
 * Most texts lower-case to the same length; for the few characters that grow
 * (such as "İ", which becomes "i" and a combining dot) the first character of
 * the lower-case form stands in, so a match's offsets are the text's own.
 * @param {string} text
 */
export function foldCase(text) {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = '';
  for (const ch of text) {
    const lc = ch.toLowerCase();
    if (lc.length === ch.length) out += lc;
    else {
      const first = String.fromCodePoint(lc.codePointAt(0));
      out += first.length === ch.length ? first : ch;
    }
  }
  return out;
}

/** Removes every run of carriage returns and line feeds. */
export function cleanQuery(value) {
  return String(value ?? '').replace(/[\r\n]+/g, '');
}

/**
 * Start offsets of the non-overlapping matches of `query` in `text`, at most
 * `cap` of them.
 */
export function findMatches(text, query, cap = FIND_CAP) {
  const out = [];
  if (!query) return out;
  const hay = foldCase(text);
  const needle = foldCase(query);
  let at = hay.indexOf(needle, 0);
  while (at !== -1 && out.length < cap) {
    out.push(at);
    at = hay.indexOf(needle, at + needle.length);
  }
  return out;
}

/** The count text for a query, its matches and the shown index. */
export function countText(query, matches, index, cap = FIND_CAP) {
  if (!query) return '';
  if (!matches.length) return 'No matches';
  return `${index + 1} of ${matches.length}${matches.length >= cap ? '+' : ''}`;
}

/**
 * The search: the matches of the query, the one shown (selected in the editor
 * and marked in the layer) and the count.
 */
function createSearch(els, deps, find) {
  const { editor } = els;

  function selectMatch(range) {
    find.pending = null;
    editor.setSelectionRange(range[0], range[1]);
  }

  /** The editor takes the selection of the match shown last, if it waits. */
  function selectPending() {
    if (find.pending) selectMatch(find.pending);
  }

  function renderFindCount() {
    els.findCount.textContent = countText(find.query, find.matches, find.index);
  }

  /** The layer's mark of the shown match; drawn now, or at the layer's next drawing. */
  function markShown(redraw) {
    const at = find.index >= 0 && !deps.previewOpen() ? find.matches[find.index] : undefined;
    const range = at === undefined ? null : { from: at, to: at + find.query.length };
    markFindMatch(els.backdrop, editor, range, { redraw });
  }

  function recomputeFind() {
    find.matches = findMatches(editor.value, find.query);
    if (find.index >= find.matches.length) find.index = find.matches.length ? 0 : -1;
    markShown(false);
    renderFindCount();
  }

  function showFindMatch(n, focusEditor) {
    const list = find.matches;
    if (!list.length) return;
    find.index = ((n % list.length) + list.length) % list.length;
    const from = list[find.index];
    const reading = deps.previewOpen();
    const range = [from, from + find.query.length];
    if (focusEditor && !reading) {
      editor.focus();
      selectMatch(range);
      handFocus(editor);
    } else if (editor.ownerDocument.activeElement === editor) selectMatch(range);
    // Elsewhere (typing in the field) the editor's selection waits for the
    // editor to take the focus or the bar to close: a caret moved in the
    // editor meanwhile has a screen reader take the editor for where the
    // writer is, and the next letters typed into the field for its own
    // commands. The layer marks the match meanwhile.
    else find.pending = range;
    markShown(true);
    if (reading) deps.scrollReadingTo(from);
    else deps.scrollToOffset(from);
    renderFindCount();
  }

  function updateFindFromInput() {
    const query = cleanQuery(els.findInput.value);
    if (query !== els.findInput.value) els.findInput.value = query;
    find.query = query;
    find.index = -1;
    recomputeFind();
    if (!find.matches.length) {
      markShown(true);
      return;
    }
    // Land relative to where the search began, not to the match shown last,
    // so a longer query that still matches there stays on it.
    let n = find.matches.findIndex((at) => at >= find.anchor);
    if (n < 0) n = 0;
    showFindMatch(n, false);
  }

  return { renderFindCount, markShown, recomputeFind, showFindMatch, updateFindFromInput, selectPending };
}

/** The bar's own events: the query's pause, Enter and Escape in the field, the caret's moves, the buttons. */
function listenToBar(els, { find, later, cancel, isOpen, takeAnchor, step, closeFind, updateFindFromInput, sayMove }) {
  const { editor } = els;
  els.findInput.addEventListener('input', () => {
    cancel(find.timer);
    find.timer = later(() => {
      find.timer = null;
      updateFindFromInput();
    }, FIND_DELAY);
  });
  els.findInput.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      cancel(find.timer);
      find.timer = null;
      // A query typed but not yet searched is searched first.
      if (cleanQuery(els.findInput.value) !== find.query) updateFindFromInput();
      else step(event.shiftKey ? -1 : 1, false);
      sayMove();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      closeFind();
    }
  });
  // Where the writer moves the caret while the bar is open, the next query
  // lands from there.
  for (const type of ['mouseup', 'keyup']) {
    editor.addEventListener(type, () => {
      if (isOpen()) takeAnchor();
    });
  }
  // An arrow pressed within the typing pause searches what was typed first;
  // the pause's timer firing after the move would land the search back on
  // the match the query found, undoing the press.
  const flushQuery = () => {
    if (find.timer === null) return;
    cancel(find.timer);
    find.timer = null;
    if (cleanQuery(els.findInput.value) !== find.query) updateFindFromInput();
  };
  els.findNext.addEventListener('click', () => { flushQuery(); step(1, true); });
  els.findPrev.addEventListener('click', () => { flushQuery(); step(-1, true); });
  els.findClose.addEventListener('click', () => closeFind());
}

/**
 * The find bar. els: findBar, findInput, findCount, findPrev, findNext,
 * findClose, editor, backdrop. The current match is marked in the highlight
 * layer too, since the editor draws no selection while the focus is in the
 * find field. deps: previewOpen(), scrollReadingTo(offset),
 * focusReading(), scrollToOffset(offset), setTimeout, clearTimeout,
 * announce(text).
 */
function createFind(els, deps) {
  const { editor } = els;
  const later = deps.setTimeout ?? setTimeout;
  const cancel = deps.clearTimeout ?? clearTimeout;
  const find = { query: '', matches: [], index: -1, anchor: 0, timer: null, pending: null };

  const isOpen = () => !els.findBar.hidden;

  const {
    renderFindCount, markShown, recomputeFind, showFindMatch, updateFindFromInput, selectPending,
  } = createSearch(els, deps, find);
  // Focused by the writer (a click, Tab), the editor shows the match first.
  editor.addEventListener('focus', selectPending);

  function takeAnchor() {
    find.anchor = editor.selectionStart ?? 0;
  }

  function focusField() {
    els.findInput.focus();
    els.findInput.select();
  }

  function openFind() {
    els.findBar.hidden = false;
    const { selectionStart: s, selectionEnd: e } = editor;
    if (e > s && e - s <= PREFILL_LIMIT) {
      const selected = editor.value.slice(s, e);
      if (!selected.includes('\n')) els.findInput.value = selected;
    }
    takeAnchor();
    focusField();
    updateFindFromInput();
  }

  function closeFind() {
    cancel(find.timer);
    find.timer = null;
    els.findBar.hidden = true;
    find.query = '';
    find.matches = [];
    find.index = -1;
    els.findCount.textContent = '';
    selectPending();
    markShown(true);
    if (deps.previewOpen()) deps.focusReading();
    else {
      editor.focus();
      handFocus(editor);
    }
  }

  /** Cmd/Ctrl+F: open the bar, or bring the focus back to its field. */
  function findShortcut() {
    if (!isOpen()) openFind();
    else {
      takeAnchor();
      focusField();
    }
  }

  function step(delta, focusEditor) {
    if (!find.matches.length) updateFindFromInput();
    else showFindMatch(find.index + delta, focusEditor);
  }

  /**
   * The focus stays in the field as Return moves on, and the count changes
   * in place, which no screen reader hears: the count and the words around
   * the match are said, once for each press.
   */
  function sayMove() {
    const text = els.findCount.textContent;
    if (!text || !deps.announce) return;
    const at = find.index >= 0 ? find.matches[find.index] : -1;
    const around = at >= 0 ? wordsAround(editor.value, at, at + find.query.length) : '';
    deps.announce(around ? `${text}, ${around}` : text);
  }

  listenToBar(els, { find, later, cancel, isOpen, takeAnchor, step, closeFind, updateFindFromInput, sayMove });

  return {
    state: find, isOpen, openFind, closeFind, findShortcut, recomputeFind, updateFindFromInput,
    showFindMatch, renderFindCount,
  };
}

/** Wires the find bar: offers openFind, closeFind, recomputeFind and findOpen; follows each change of the text. */
export function wireFind(deps) {
  const { els, records } = deps;
  const find = createFind(els, {
    previewOpen: () => !!records.previewOpen,
    scrollReadingTo: (offset) => deps.scrollReadingTo(offset),
    focusReading: () => els.readingPreview.focus({ preventScroll: true }),
    scrollToOffset: (offset) => deps.scrollToOffset(offset),
    setTimeout: deps.clock.setTimeout,
    clearTimeout: deps.clock.clearTimeout,
    announce: (text) => deps.announceStatus(text),
  });
  deps.changes.on(CHANGE.text, () => { if (!els.findBar.hidden) find.recomputeFind(); });
  const win = els.findBar.ownerDocument.defaultView;
  win.addEventListener('quorlin-find', () => find.openFind());
  deps.actions.define('find', { run: () => find.findShortcut() });
  deps.actions.define('find-next', { run: () => els.findNext.click() });
  deps.actions.define('find-prev', { run: () => els.findPrev.click() });
  return {
    openFind: find.openFind,
    closeFind: find.closeFind,
    recomputeFind: find.recomputeFind,
    findOpen: find.isOpen,
  };
}
