// The editor column's three views: Write and Review set the stored view, Read
// lays the reading preview over the editor and takes the writer's place with
// it, there and back.
import { renderReading, scrollReadingTo } from './reading.js';

/**
 * @param {object} deps  the editor's els, records, and announceResult, readingAnchor, rememberWorkspace,
 *   renderIssues, schedulePrefs, scrollToOffset
 * @param {object} parts  the editor's own: the highlight layer, syncScroll, closeMoreMenu
 */
export function createViews(deps, { layer, syncScroll, closeMoreMenu }) {
  const { els, records } = deps;
  const { editor } = els;
  const body = editor.ownerDocument.body;
  let readEntryAnchor = 0;

  function setPressed(view) {
    els.viewWrite.setAttribute('aria-pressed', String(!records.previewOpen && view === 'write'));
    els.viewReview.setAttribute('aria-pressed', String(!records.previewOpen && view === 'review'));
    els.viewPreview.setAttribute('aria-pressed', String(!!records.previewOpen));
  }

  function currentView() {
    return records.prefs.review === 'review' ? 'review' : 'write';
  }

  function setReview(view) {
    closePreview();
    records.prefs.review = view;
    body.dataset.review = view;
    setPressed(view);
    els.reviewInspector.hidden = view !== 'review';
    if (view === 'review') {
      if (!deps.renderIssues()) layer.refresh(editor.value);
      // Entering Review is where a writer listens for the summary.
      deps.announceResult();
      syncScroll();
    }
    deps.schedulePrefs();
  }

  function drawReading(target) {
    renderReading(target, editor.value, records.state.title ?? '');
  }

  function openPreview() {
    if (records.previewOpen) return;
    deps.rememberWorkspace();
    readEntryAnchor = editor.selectionStart ?? 0;
    drawReading(els.readingPreview);
    records.previewOpen = true;
    els.readingPreview.hidden = false;
    els.editorWrap.hidden = true;
    body.dataset.preview = 'true';
    els.reviewInspector.hidden = true;
    setPressed(currentView());
    closeMoreMenu();
    els.readingPreview.focus({ preventScroll: true });
    if (readEntryAnchor !== 0) scrollReadingTo(els.readingPreview, readEntryAnchor);
    readEntryAnchor = deps.readingAnchor();
    deps.rememberWorkspace();
  }

  function closePreview() {
    if (!records.previewOpen) return;
    const anchor = deps.readingAnchor();
    records.previewOpen = false;
    els.readingPreview.hidden = true;
    els.editorWrap.hidden = false;
    body.dataset.preview = 'false';
    els.reviewInspector.hidden = currentView() !== 'review';
    setPressed(currentView());
    layer.refresh(editor.value);
    if (anchor !== readEntryAnchor) {
      editor.setSelectionRange(anchor, anchor);
      deps.scrollToOffset(anchor);
    }
  }

  return { setReview, drawReading, openPreview, closePreview };
}
