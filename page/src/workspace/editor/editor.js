// The editor column: what follows every change of the text or the title,
// plain-text paste, the Write / Review / Read views, the outline with the
// section lengths, the More menu and the highlight layer's plain text.
import { LIMIT_TEXT, insertAsTyped, lengthPastLimit } from './formatting.js';
import { alignLayer, createPlainLayer } from '../core/highlight.js';
import { SAVE_TEXT } from '../core/status.js';
import { CHANGE } from '../core/changes.js';
import { isBusy } from '../core/state.js';
import { renderReading, scrollReadingTo } from './reading.js';
import { NOTICE } from '../core/notices.js';

/** The save status an edit shows. */
function editingStatus(prefs) {
  return prefs?.privateSession ? SAVE_TEXT.private : SAVE_TEXT.editing;
}

/** What a cancellable insertion adds, in units, by the kind of input. */
function insertedLength(event) {
  if (typeof event.data === 'string') return event.data.length;
  if (event.inputType === 'insertFromDrop' || event.inputType === 'insertFromPaste') {
    const text = event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
    return text.length;
  }
  return event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph' ? 1 : 0;
}

/**
 * Wires the editor column. Offers on deps: onTextInput, setReview, openPreview,
 * closePreview, scrollReadingTo, renderReading, syncScroll, closeMoreMenu.
 * Tells the change channel of each change of the text; draws
 * the outline of each review result the channel tells of.
 */
export function wireEditor(deps) {
  const { els, records } = deps;
  const { editor, docTitle } = els;
  const body = editor.ownerDocument.body;
  const win = editor.ownerDocument.defaultView;
  const busy = () => isBusy(records);
  let readEntryAnchor = 0;

  const layer = createPlainLayer(els.backdrop);

  const syncScroll = () => alignLayer(els.backdrop, editor);

  function touched() {
    records.localDataCleared = false;
  }

  function markEdited() {
    records.state.updatedAt = new Date().toISOString();
    records.dirty = true;
    deps.setSaveState(editingStatus(records.prefs));
  }

  function onTextInput() {
    touched();
    layer.edited();
    records.state.body = editor.value;
    markEdited();
    deps.changes.emit(CHANGE.text, { field: 'body' });
  }

  function onTitleInput() {
    touched();
    records.state.title = docTitle.value;
    markEdited();
    deps.changes.emit(CHANGE.text, { field: 'title' });
  }

  // An edit that would take the article past its limit is refused whole:
  // the writer keeps what they have and is told why, nothing is cut.
  function refusedPastLimit(added, text) {
    const past = lengthPastLimit(editor.value.length, editor.selectionStart, editor.selectionEnd, added);
    if (past === null) return false;
    deps.showNotice(text(past), NOTICE.failure);
    return true;
  }

  function onBeforeInput(event) {
    if (!event.cancelable || !String(event.inputType).startsWith('insert')) return;
    const added = insertedLength(event);
    const text = event.inputType === 'insertFromDrop' ? LIMIT_TEXT.drop
      : event.inputType === 'insertFromPaste' ? LIMIT_TEXT.paste : LIMIT_TEXT.typed;
    if (refusedPastLimit(added, text)) event.preventDefault();
  }

  function onPaste(event) {
    const data = event.clipboardData;
    if (!data) return;
    event.preventDefault();
    const text = data.getData('text/plain');
    if (!text) return;
    if (refusedPastLimit(text.length, LIMIT_TEXT.paste)) return;
    insertAsTyped(editor, editor.selectionStart, editor.selectionEnd, text);
    onTextInput();
  }

  // ---- views ----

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

  // ---- outline and section lengths ----

  function renderOutline(report) {
    if (!report) return;
    const outline = els.articleOutline;
    outline.replaceChildren();
    outline.setAttribute('aria-busy', 'false');
    const doc = outline.ownerDocument;
    const headings = report.headings ?? [];
    for (const h of headings) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.textContent = h.text;
      button.style.marginInlineStart = `${(h.level - 1) * 12}px`;
      button.addEventListener('click', () => goToHeading(h));
      outline.appendChild(button);
    }
    if (!headings.length) outline.textContent = 'Your headings will appear here.';
    const sections = els.sectionLengths;
    sections.replaceChildren();
    for (const s of report.sections ?? []) {
      const p = doc.createElement('p');
      p.textContent = `${s.title} · ${s.words} words`;
      sections.appendChild(p);
    }
  }

  function goToHeading(h) {
    deps.closePanel('workspaceDialog');
    if (records.previewOpen) {
      scrollReadingTo(els.readingPreview, h.from);
      els.readingPreview.focus({ preventScroll: true });
    } else {
      editor.focus();
      editor.setSelectionRange(h.from, h.to);
      deps.scrollToOffset(h.from);
    }
    deps.rememberWorkspace();
  }

  // ---- the More menu ----

  function closeMoreMenu() {
    els.moreMenu.open = false;
  }

  const CLOSES_MENU = ['btnDownload', 'btnDownloadTxt', 'btnCopy', 'btnPrint', 'btnNew', 'btnOpen', 'btnSample'];
  for (const id of CLOSES_MENU) {
    els[id].addEventListener('click', () => {
      if (id === 'btnDownload' || id === 'btnDownloadTxt') els.dlMenu.open = false;
      closeMoreMenu();
    });
  }
  editor.ownerDocument.addEventListener('click', (event) => {
    if (els.moreMenu.open && !els.moreMenu.contains(event.target)) closeMoreMenu();
  });

  // ---- printing ----

  function print() {
    closeMoreMenu();
    win.print();
  }
  // Every print, from the button or the browser's own command, draws afresh.
  win.addEventListener('beforeprint', () => drawReading(els.printDoc));

  // ---- events ----

  editor.addEventListener('input', onTextInput);
  editor.addEventListener('paste', onPaste);
  editor.addEventListener('beforeinput', onBeforeInput);
  editor.addEventListener('scroll', syncScroll);
  docTitle.addEventListener('input', onTitleInput);
  win.addEventListener('resize', syncScroll);
  if (typeof win.ResizeObserver === 'function') {
    try {
      new win.ResizeObserver(() => syncScroll()).observe(editor);
    } catch {
      // Without size observation the window's resize still aligns the layer.
    }
  }

  deps.actions.define('view-write', { run: () => { deps.rememberWorkspace(); setReview('write'); } });
  deps.actions.define('view-review', {
    run: () => {
      deps.rememberWorkspace();
      setReview('review');
      deps.scrollActiveNoteIntoView();
    },
  });
  deps.actions.define('view-read', { run: openPreview });
  deps.actions.define('print', { run: print });
  deps.actions.bind(els.viewWrite, 'view-write');
  deps.actions.bind(els.viewReview, 'view-review');
  deps.actions.bind(els.viewPreview, 'view-read');
  deps.actions.bind(els.btnPrint, 'print');

  deps.changes.on(CHANGE.review, (r) => renderOutline(r.structure));
  // An article opened from the library, a file or the sample opens in Write.
  deps.changes.on(CHANGE.article, (detail) => { if (detail?.view) setReview(detail.view); }, 'view');

  return {
    onTextInput,
    setReview,
    openPreview,
    closePreview,
    scrollReadingTo: (offset) => scrollReadingTo(els.readingPreview, offset),
    renderReading: drawReading,
    syncScroll,
    closeMoreMenu,
  };
}
