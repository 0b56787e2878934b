// The editor column: wires its parts (text and title changes, the views, the
// outline, the More menu), printing and the highlight layer's plain text and
// alignment.
import { alignLayer, createPlainLayer } from '../core/highlight.js';
import { CHANGE } from '../core/changes.js';
import { viewOf } from '../core/adoption.js';
import { scrollReadingTo } from './reading.js';
import { listenToText } from './text-input.js';
import { createViews } from './views.js';
import { createOutline } from './outline.js';
import { wireMoreMenu } from './more-menu.js';
import { LIMIT_TEXT, lengthPastLimit } from './formatting.js';
import { NOTICE } from '../core/notices.js';
import { takeHeldKeys } from '../core/held-keys.js';

/**
 * Wires the editor column. Offers on deps: onTextInput, setReview, openPreview,
 * closePreview, scrollReadingTo, renderReading, syncScroll, closeMoreMenu,
 * typeHeldKeys.
 * Tells the change channel of each change of the text; draws
 * the outline of each review result the channel tells of.
 */
export function wireEditor(deps) {
  const { els } = deps;
  const { editor } = els;
  const win = editor.ownerDocument.defaultView;

  const layer = createPlainLayer(els.backdrop);

  const syncScroll = () => alignLayer(els.backdrop, editor);

  const { onTextInput } = listenToText(deps, layer);
  const closeMoreMenu = wireMoreMenu(els);
  const views = createViews(deps, { layer, syncScroll, closeMoreMenu });
  const outline = createOutline(deps);

  // ---- printing ----

  function print() {
    closeMoreMenu();
    win.print();
  }
  // Every print, from the button or the browser's own command, draws afresh.
  win.addEventListener('beforeprint', () => views.drawReading(els.printDoc));

  // ---- the layer's alignment ----

  editor.addEventListener('scroll', syncScroll);
  win.addEventListener('resize', syncScroll);
  if (typeof win.ResizeObserver === 'function') {
    try {
      new win.ResizeObserver(() => syncScroll()).observe(editor);
    } catch {
      // Without size observation the window's resize still aligns the layer.
    }
  }

  // ---- keys typed while the page started ----

  /**
   * Puts the keys held until now in at the writer's place, as typing there
   * would, before the editor is handed the focus. They are dropped when the
   * editor takes no writing or the writer is elsewhere (the Read view, or a
   * control they focused); past the article's limit they are refused as a
   * typed key is.
   */
  function typeHeldKeys() {
    const text = takeHeldKeys(win);
    if (!text || editor.disabled || editor.readOnly || deps.records.previewOpen) return;
    const focused = editor.ownerDocument.activeElement;
    if (focused && focused !== editor && focused !== editor.ownerDocument.body) return;
    const { selectionStart: from, selectionEnd: to } = editor;
    if (lengthPastLimit(editor.value.length, from, to, text.length) !== null) {
      deps.showNotice(LIMIT_TEXT.typed(), NOTICE.failure);
      return;
    }
    editor.setRangeText(text, from, to, 'end');
    onTextInput();
  }

  deps.actions.define('view-write', { run: () => { deps.rememberWorkspace(); views.setReview('write'); } });
  deps.actions.define('view-review', {
    run: () => {
      deps.rememberWorkspace();
      views.setReview('review');
      deps.scrollActiveNoteIntoView();
    },
  });
  deps.actions.define('view-read', { run: views.openPreview });
  deps.actions.define('print', { run: print });
  deps.actions.bind(els.viewWrite, 'view-write');
  deps.actions.bind(els.viewReview, 'view-review');
  deps.actions.bind(els.viewPreview, 'view-read');
  deps.actions.bind(els.btnPrint, 'print');

  deps.changes.on(CHANGE.review, (r) => outline.renderOutline(r.structure));
  // An article opened from the library, a file or the sample opens in Write.
  deps.changes.on(CHANGE.article, (detail) => { if (detail?.view) views.setReview(detail.view); }, 'view');
  deps.changes.on(CHANGE.prefs, (detail) => { if (detail?.redraw) views.setReview(viewOf(deps.records.prefs)); }, 'view');

  return {
    onTextInput,
    setReview: views.setReview,
    openPreview: views.openPreview,
    closePreview: views.closePreview,
    scrollReadingTo: (offset) => scrollReadingTo(els.readingPreview, offset),
    renderReading: views.drawReading,
    syncScroll,
    closeMoreMenu,
    typeHeldKeys,
  };
}
