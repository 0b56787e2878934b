// The highlight layer under the editor: the editor's text again, transparent,
// with the active note marked and, while find shows one, its current match.
// Drawing it, keeping its plain text in step and aligning its scroll with the
// editor's live here alone.

/** The layers whose text lags behind the editor's since an edit. */
const staleLayers = new WeakSet();
/** Per layer, what it marks: the active note and find's current match ({from, to} or null). */
const layerMarks = new WeakMap();

const marksOf = (layer) => {
  if (!layerMarks.has(layer)) layerMarks.set(layer, { note: null, find: null });
  return layerMarks.get(layer);
};

/**
 * The highlight layer's plain text, kept in step lazily. The layer repeats the
 * whole text under the editor, so writing into it at a keystroke makes the
 * web view lay out the article a second time: on a long article that doubles
 * the keystroke's cost. Its text is transparent and only the mark shows, so an
 * edit just takes the mark's colour away and leaves the layer stale; the
 * render that follows the pause redraws it, and showing the layer again
 * refills it if nothing did. A drawing (drawLayer) brings it up to date.
 */
export function createPlainLayer(layer) {
  return {
    /** After an edit: no highlight shows; the text is brought up to date later. */
    edited() {
      for (let n = layer.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === 1 && n.className) {
          n.className = '';
          delete n.dataset.from;
        }
      }
      // The note's range is of the old text; the next drawing brings the note again.
      marksOf(layer).note = null;
      staleLayers.add(layer);
    },
    /** When the layer shows again and nothing redraws it. */
    refresh(text) {
      if (!staleLayers.has(layer)) return;
      layer.textContent = text;
      staleLayers.delete(layer);
    },
    /** Someone else drew the layer. */
    drawn() {
      staleLayers.delete(layer);
    },
    isStale: () => staleLayers.has(layer),
  };
}

/** Aligns the layer's scroll with the editor's. Cosmetic: a failure never touches the text. */
export function alignLayer(layer, editor) {
  try {
    layer.scrollTop = editor.scrollTop;
    layer.scrollLeft = editor.scrollLeft;
  } catch { /* alignment is cosmetic */ }
}

/** The marked spans of `text`, in order; where the two overlap, find's match is the one shown. */
function spans(text, { note, find }) {
  const marks = [];
  if (find) marks.push({ ...find, className: 'find-mark' });
  if (note && !(find && note.from < find.to && find.from < note.to)) marks.push({ from: note.from, to: note.to, className: 'active-mark' });
  return marks.filter((m) => m.from < m.to && m.to <= text.length).sort((a, b) => a.from - b.from);
}

function draw(layer, editor, text) {
  const state = marksOf(layer);
  // Outside Review the layer is displayed only while it holds find's match.
  if (state.find) layer.dataset.find = 'shown';
  else delete layer.dataset.find;
  const marks = spans(text, state);
  if (!marks.length) {
    layer.replaceChildren(text);
  } else {
    const doc = layer.ownerDocument;
    const parts = [];
    let at = 0;
    for (const m of marks) {
      const span = doc.createElement('span');
      span.className = m.className;
      // Where the passage starts, for bringing it into view.
      span.dataset.from = String(m.from);
      span.textContent = text.slice(m.from, m.to);
      parts.push(text.slice(at, m.from), span);
      at = m.to;
    }
    parts.push(`${text.slice(at)}\u200b`);
    layer.replaceChildren(...parts);
  }
  staleLayers.delete(layer);
  alignLayer(layer, editor);
}

/**
 * Draws the layer: `text` with the range of `note` marked, or the plain text
 * when `note` is null (find's match, while it shows one, stays marked); then
 * aligns it with the editor.
 */
export function drawLayer(layer, editor, text, note) {
  marksOf(layer).note = note ? { from: note.from, to: note.to } : null;
  draw(layer, editor, text);
}

/**
 * Marks find's current match (`range` {from, to}) in the layer, or takes the
 * mark away (null); the active note's mark stays as it was drawn. With
 * `redraw` false the range is only noted for the next drawing: after an edit,
 * whose keystroke should not lay the article out twice.
 */
export function markFindMatch(layer, editor, range, { redraw = true } = {}) {
  const state = marksOf(layer);
  state.find = range ? { from: range.from, to: range.to } : null;
  if (redraw && (state.find || 'find' in layer.dataset)) draw(layer, editor, editor.value);
}
