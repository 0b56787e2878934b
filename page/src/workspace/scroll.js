// Bringing a text offset of the editor into view: the offset's height is
// measured in an invisible copy of the editor's text box, the editor scrolls
// so that it sits a third of the way down, and the window scrolls when the
// passage is outside the band between the masthead and the inspector.

import { alignLayer } from './highlight.js';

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
 * @param {() => {from: number}|null} d.activeNote
 * @param {(fn: Function) => void} d.nextFrame
 */
export function createScroller({ editor, backdrop, masthead, inspector, previewOpen, activeNote, nextFrame }) {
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

  function reveal(y) {
    const cs = win.getComputedStyle(editor);
    const lineHeight = parseFloat(cs.lineHeight) || 28;
    const top = masthead ? masthead.getBoundingClientRect().bottom + 16 : 16;
    let bottom = win.innerHeight - 20;
    if (!inspector.hidden && win.innerWidth < 1360 && !previewOpen()) {
      bottom = Math.min(bottom, inspector.getBoundingClientRect().top - 20);
    }
    const box = editor.getBoundingClientRect();
    let start = box.top + y - editor.scrollTop;
    let end = start + lineHeight;
    const mark = backdrop.querySelector('.active-mark');
    const a = activeNote();
    if (mark && a && a.from === currentOffset) {
      const rect = mark.getClientRects()[0];
      if (rect) { start = rect.top; end = rect.bottom; }
    }
    if (start < top || end > bottom) {
      win.scrollBy(0, start - (top + Math.max(0.4 * (bottom - top), 32)));
    }
  }

  let currentOffset = -1;

  /** Scrolls the editor, then the window, so that `offset` is in view. */
  function scrollToOffset(offset) {
    try {
      currentOffset = offset;
      const y = offsetY(offset);
      const visible = editor.clientHeight;
      const max = Math.max(0, editor.scrollHeight - visible);
      editor.scrollTop = Math.min(max, Math.max(0, y - 0.35 * visible));
      alignLayer(backdrop, editor);
      reveal(y);
      nextFrame(() => {
        try { reveal(y); } catch { /* measurement failures are ignored */ }
      });
    } catch {
      // The editor keeps its position.
    }
  }

  return { offsetY, scrollToOffset };
}
