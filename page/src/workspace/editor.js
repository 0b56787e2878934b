// The editor column: what follows every change of the text or the title,
// plain-text paste, the Write / Review / Read views, the outline with the
// section lengths, the More menu and the highlight layer's plain text.
import { insertAsTyped } from './formatting.js';
import { renderReading, scrollReadingTo } from './reading.js';

/** The save status an edit shows. */
export function editingStatus(prefs) {
  return prefs?.privateSession ? 'Private session — not saved' : 'Editing…';
}

/**
 * The highlight layer's plain text, kept in step lazily. The layer repeats the
 * whole text under the editor, so writing into it at a keystroke makes the
 * web view lay out the article a second time: on a long article that doubles
 * the keystroke's cost. Its text is transparent and only the mark shows, so an
 * edit just takes the mark's colour away and leaves the layer stale; the
 * render that follows the pause redraws it, and showing the layer again
 * refills it if nothing did.
 */
export function createPlainLayer(layer) {
  let stale = false;
  return {
    /** After an edit: no highlight shows; the text is brought up to date later. */
    edited() {
      for (let n = layer.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === 1 && n.className) n.className = '';
      }
      stale = true;
    },
    /** When the layer shows again and nothing redraws it. */
    refresh(text) {
      if (!stale) return;
      layer.textContent = text;
      stale = false;
    },
    /** Someone else drew the layer. */
    drawn() {
      stale = false;
    },
    isStale: () => stale,
  };
}

/**
 * Wires the editor column. Owns on ctx: onTextInput, setReview, openPreview,
 * closePreview, scrollReadingTo, renderReading, renderOutline,
 * updateSampleVisibility, syncScroll, closeMoreMenu.
 */
export function wireEditor(ctx) {
  const { els } = ctx;
  const { editor, docTitle } = els;
  const body = editor.ownerDocument.body;
  const win = editor.ownerDocument.defaultView;
  const busy = () => !!(ctx.transitioning || ctx.closePending);
  let readEntryAnchor = 0;

  const layer = createPlainLayer(els.backdrop);

  function syncScroll() {
    try {
      els.backdrop.scrollTop = editor.scrollTop;
      els.backdrop.scrollLeft = editor.scrollLeft;
    } catch {
      // Alignment is cosmetic; the text is never affected.
    }
  }

  function updateSampleVisibility() {
    els.btnSample.hidden = editor.value.length > 0;
  }

  function touched() {
    ctx.localDataCleared = false;
    ctx.invalidateAnalysis();
  }

  function markEdited() {
    ctx.state.updatedAt = new Date().toISOString();
    ctx.dirty = true;
    ctx.setSaveStatus(editingStatus(ctx.prefs));
  }

  function onTextInput() {
    touched();
    layer.edited();
    ctx.state.body = editor.value;
    markEdited();
    updateSampleVisibility();
    if (!els.findBar.hidden) ctx.recomputeFind();
    ctx.scheduleAnalysis();
    ctx.scheduleSave();
  }

  function onTitleInput() {
    touched();
    ctx.state.title = docTitle.value;
    markEdited();
    ctx.scheduleSave();
    ctx.scheduleAnalysis();
  }

  function onPaste(event) {
    const data = event.clipboardData;
    if (!data) return;
    event.preventDefault();
    const text = data.getData('text/plain');
    if (!text) return;
    insertAsTyped(editor, editor.selectionStart, editor.selectionEnd, text);
    onTextInput();
  }

  // ---- views ----

  function setPressed(view) {
    els.viewWrite.setAttribute('aria-pressed', String(!ctx.previewOpen && view === 'write'));
    els.viewReview.setAttribute('aria-pressed', String(!ctx.previewOpen && view === 'review'));
    els.viewPreview.setAttribute('aria-pressed', String(!!ctx.previewOpen));
  }

  function currentView() {
    return ctx.prefs.review === 'review' ? 'review' : 'write';
  }

  function setReview(view) {
    closePreview();
    ctx.prefs.review = view;
    body.dataset.review = view;
    setPressed(view);
    els.reviewInspector.hidden = view !== 'review';
    if (view === 'review') {
      if (ctx.lastAnalysis) {
        ctx.renderIssues(ctx.lastAnalysis);
        ctx.renderBackdrop(editor.value, ctx.lastAnalysis);
      } else {
        layer.refresh(editor.value);
      }
      syncScroll();
    }
    ctx.schedulePrefs();
  }

  function drawReading(target) {
    renderReading(target, editor.value, ctx.state.title ?? '');
  }

  function openPreview() {
    if (ctx.previewOpen) return;
    ctx.rememberWorkspace();
    readEntryAnchor = editor.selectionStart ?? 0;
    drawReading(els.readingPreview);
    ctx.previewOpen = true;
    els.readingPreview.hidden = false;
    els.editorWrap.hidden = true;
    body.dataset.preview = 'true';
    els.reviewInspector.hidden = true;
    setPressed(currentView());
    closeMoreMenu();
    els.readingPreview.focus({ preventScroll: true });
    if (readEntryAnchor !== 0) scrollReadingTo(els.readingPreview, readEntryAnchor);
    readEntryAnchor = ctx.readingAnchor();
    ctx.rememberWorkspace();
  }

  function closePreview() {
    if (!ctx.previewOpen) return;
    const anchor = ctx.readingAnchor();
    ctx.previewOpen = false;
    els.readingPreview.hidden = true;
    els.editorWrap.hidden = false;
    body.dataset.preview = 'false';
    els.reviewInspector.hidden = currentView() !== 'review';
    setPressed(currentView());
    layer.refresh(editor.value);
    if (anchor !== readEntryAnchor) {
      editor.setSelectionRange(anchor, anchor);
      ctx.scrollToOffset(anchor);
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
    ctx.closePanel('workspaceDialog');
    if (ctx.previewOpen) {
      scrollReadingTo(els.readingPreview, h.from);
      els.readingPreview.focus({ preventScroll: true });
    } else {
      editor.focus();
      editor.setSelectionRange(h.from, h.to);
      ctx.scrollToOffset(h.from);
    }
    ctx.rememberWorkspace();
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

  ctx.actions.define('view-write', { run: () => { ctx.rememberWorkspace(); setReview('write'); } });
  ctx.actions.define('view-review', {
    run: () => {
      ctx.rememberWorkspace();
      setReview('review');
      ctx.scrollActiveNoteIntoView?.();
    },
  });
  ctx.actions.define('view-read', { run: openPreview });
  ctx.actions.define('print', { run: print });
  ctx.actions.bind(els.viewWrite, 'view-write');
  ctx.actions.bind(els.viewReview, 'view-review');
  ctx.actions.bind(els.viewPreview, 'view-read');
  ctx.actions.bind(els.btnPrint, 'print');

  Object.assign(ctx, {
    onTextInput,
    setReview,
    openPreview,
    closePreview,
    scrollReadingTo: (offset) => scrollReadingTo(els.readingPreview, offset),
    renderReading: drawReading,
    renderOutline,
    updateSampleVisibility,
    syncScroll,
    closeMoreMenu,
    markLayerDrawn: layer.drawn,
  });
}
