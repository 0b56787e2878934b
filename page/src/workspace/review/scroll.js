// Bringing a text offset of the editor into view: the offset's height is
// measured in an invisible copy of the editor's text box, the editor scrolls
// so that it sits a third of the way down, and the window scrolls when the
// passage is outside the band between the masthead and the inspector. The
// editor scrolls on its own, so the page's room below it cannot always lift
// a passage above the bottom sheet: the editor's scroll then does.

import { alignLayer } from '../core/highlight.js';

const MIRRORED = ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'lineHeight', 'letterSpacing', 'tabSize',
  'whiteSpace', 'overflowWrap', 'wordBreak', 'paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft',
  'borderTopWidth', 'borderRightWidth', 'borderBottomWidth', 'borderLeftWidth', 'borderTopStyle', 'borderRightStyle',
  'borderBottomStyle', 'borderLeftStyle', 'boxSizing'];

/**
 * @param {object} d
 * @param {HTMLTextAreaElement} d.editor
 * @param {HTMLElement} d.backdrop
 * @param {HTMLElement|null} d.masthead
 * @param {HTMLElement} d.inspector
 * @param {() => boolean} d.previewOpen
 * @param {(fn: Function) => void} d.nextFrame
 */
export function createScroller({ editor, backdrop, masthead, inspector, notice = null, previewOpen, nextFrame }) {
  const doc = editor.ownerDocument;
  const win = doc.defaultView;

  /** The vertical position of `offset` inside the editor's text. */
  function offsetY(offset) {
    const cs = win.getComputedStyle(editor);
    const mirror = doc.createElement('div');
    for (const p of MIRRORED) mirror.style[p] = cs[p];
    // The editor's inner width (without its scroll bar) plus its borders, as
    // a border box, gives the mirror the same line length as the editor.
    const borders = (parseFloat(cs.borderLeftWidth) || 0) + (parseFloat(cs.borderRightWidth) || 0);
    Object.assign(mirror.style, {
      position: 'absolute', left: '-10000px', top: '0', visibility: 'hidden', height: 'auto',
      boxSizing: 'border-box', width: `${editor.clientWidth + borders}px`,
    });
    const text = editor.value;
    const mark = doc.createElement('span');
    mark.textContent = '\u200b';
    // Text after the offset's own line cannot move it: leaving it out keeps
    // the measurement cheap near the start of a long article.
    const lineEnd = text.indexOf('\n', offset);
    mirror.append(text.slice(0, offset), mark, text.slice(offset, lineEnd === -1 ? text.length : lineEnd));
    doc.body.append(mirror);
    try {
      return mark.getBoundingClientRect().top - mirror.getBoundingClientRect().top;
    } finally {
      mirror.remove();
    }
  }

  const lineHeightOf = () => parseFloat(win.getComputedStyle(editor).lineHeight) || 28;
  const sheetShown = () => !inspector.hidden && win.innerWidth < 1360 && !previewOpen();

  /** The band of the window the writer sees: below the masthead, above the bottom sheet when it is shown. */
  function band() {
    const top = masthead ? masthead.getBoundingClientRect().bottom + 16 : 16;
    let bottom = win.innerHeight - 20;
    if (sheetShown()) {
      bottom = Math.min(bottom, inspector.getBoundingClientRect().top - 20);
      // A notice shown just above the sheet (Apply's) covers that band's foot.
      if (notice && !notice.hidden && !notice.closest('dialog')) bottom = Math.min(bottom, notice.getBoundingClientRect().top - 8);
    }
    return { top, bottom };
  }

  /** The part of the editor's text box inside the band, in window coordinates. */
  function shownPart() {
    const b = band();
    const top = editor.getBoundingClientRect().top + editor.clientTop;
    return { top: Math.max(b.top, top), bottom: Math.min(b.bottom, top + editor.clientHeight) };
  }

  /**
   * The passage at `offset` in window coordinates: the marked span that
   * starts there (the active note's, or find's match), all its lines, else
   * one line at the measured height `y`.
   */
  function passage(offset, y) {
    const mark = backdrop.querySelector(`[data-from="${offset}"]`);
    const rects = mark ? mark.getClientRects() : [];
    if (rects.length) return { start: rects[0].top, end: rects[rects.length - 1].bottom };
    const start = editor.getBoundingClientRect().top + editor.clientTop + y - editor.scrollTop;
    return { start, end: start + lineHeightOf() };
  }

  /** Where the passage's top goes between `top` and `bottom`: 40 % down, its end inside when the passage fits. */
  function target(p, top, bottom) {
    const want = top + Math.max(0.4 * (bottom - top), 32);
    return Math.max(top, Math.min(want, bottom - (p.end - p.start)));
  }

  const outside = (p, part) => p.start < part.top || p.end > part.bottom;

  function reveal(offset, y) {
    const b = band();
    let p = passage(offset, y);
    if (outside(p, b)) win.scrollBy(0, p.start - target(p, b.top, b.bottom));
    // The window stops at the page's end, and the editor scrolls on its own:
    // a passage still under the sheet, or out of the editor's box, is brought
    // into the editor's part in view by the editor's own scroll.
    const part = shownPart();
    p = passage(offset, y);
    if (part.bottom - part.top < lineHeightOf() || !outside(p, part)) return;
    const max = Math.max(0, editor.scrollHeight - editor.clientHeight);
    editor.scrollTop = Math.min(max, Math.max(0, editor.scrollTop + p.start - target(p, part.top, part.bottom)));
    alignLayer(backdrop, editor);
  }

  /** Scrolls the editor, then the window, so that `offset` is in view. */
  function scrollToOffset(offset) {
    try {
      const y = offsetY(offset);
      const visible = editor.clientHeight;
      const max = Math.max(0, editor.scrollHeight - visible);
      editor.scrollTop = Math.min(max, Math.max(0, y - 0.35 * visible));
      alignLayer(backdrop, editor);
      reveal(offset, y);
      nextFrame(() => {
        try { reveal(offset, y); } catch { /* measurement failures are ignored */ }
      });
    } catch {
      // The editor keeps its position.
    }
  }

  /**
   * Brings `offset` into view only when its passage is not already in the
   * editor's part in view: where the writer's own scroll shows it, it stays.
   */
  function revealOffset(offset) {
    try {
      const y = offsetY(offset);
      if (outside(passage(offset, y), shownPart())) scrollToOffset(offset);
    } catch {
      // The editor keeps its position.
    }
  }

  return { offsetY, scrollToOffset, revealOffset };
}
