// The highlight layer under the editor: the editor's text again, transparent,
// with only the active note marked. Drawing it, keeping its plain text in
// step and aligning its scroll with the editor's live here alone.

/** The layers whose text lags behind the editor's since an edit. */
const staleLayers = new WeakSet();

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
        if (n.nodeType === 1 && n.className) n.className = '';
      }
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

/**
 * Draws the layer: `text` with the range of `note` marked, or the plain text
 * when `note` is null; then aligns it with the editor.
 */
export function drawLayer(layer, editor, text, note) {
  if (!note) {
    layer.replaceChildren(text);
  } else {
    const mark = layer.ownerDocument.createElement('span');
    mark.className = 'active-mark';
    mark.textContent = text.slice(note.from, note.to);
    layer.replaceChildren(text.slice(0, note.from), mark, `${text.slice(note.to)}\u200b`);
  }
  staleLayers.delete(layer);
  alignLayer(layer, editor);
}
