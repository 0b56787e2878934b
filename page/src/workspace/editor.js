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
 * Where two texts differ: the common prefix length and the differing middle
 * of each. Typing changes a few characters, so this is what the layer needs.
 */
export function textDiff(before, after) {
  const max = Math.min(before.length, after.length);
  let start = 0;
  while (start < max && before.charCodeAt(start) === after.charCodeAt(start)) start += 1;
  let end = 0;
  while (end < max - start
    && before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)) end += 1;
  return { start, removed: before.length - start - end, inserted: after.slice(start, after.length - end) };
}

/** The text nodes of the layer in order, with the offset each starts at. */
function layerTexts(layer) {
  const out = [];
  let at = 0;
  for (let n = layer.firstChild; n; n = n.nextSibling) {
    const t = n.nodeType === 3 ? n : n.firstChild;
    if (!t || t.nodeType !== 3 || (n.nodeType !== 3 && t !== n.lastChild)) return null;
    out.push({ node: t, at });
    at += t.data.length;
  }
  return out;
}

/**
 * The highlight layer's plain text, kept in step cheaply. Rebuilding the
 * layer from the whole text at every keystroke costs several times the
 * editor's own work on a long article; instead an edit takes the mark's
 * colour away and patches the one text node where the text changed, and
 * while the layer is not shown it is only marked stale and brought up to
 * date when it next shows.
 */
export function createPlainLayer(layer, isShown) {
  let stale = false;
  function fill(text) {
    layer.textContent = text;
    stale = false;
  }
  return {
    /** After an edit: the layer holds `text` without any highlight. */
    edited(text) {
      if (!isShown()) {
        stale = true;
        return;
      }
      const texts = stale ? null : layerTexts(layer);
      if (!texts || !texts.length) {
        fill(text);
        return;
      }
      for (let n = layer.firstChild; n; n = n.nextSibling) {
        if (n.nodeType === 1 && n.className) n.className = '';
      }
      // The end marker a highlighted layer carries goes first.
      const last = texts[texts.length - 1].node;
      if (last.data.endsWith('\u200b') && !text.endsWith('\u200b')) last.deleteData(last.data.length - 1, 1);
      const current = texts.map((t) => t.node.data).join('');
      const d = textDiff(current, text);
      if (!d.removed && !d.inserted) return;
      // The changed stretch must lie inside one node, its ends included.
      const hit = texts.find((t) => d.start >= t.at && d.start + d.removed <= t.at + t.node.data.length);
      if (hit) hit.node.replaceData(d.start - hit.at, d.removed, d.inserted);
      else fill(text);
    },
    /** When the layer shows again and nothing redraws it. */
    refresh(text) {
      if (stale) fill(text);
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

  const layer = createPlainLayer(els.backdrop,
    () => body.dataset.review === 'review' && !ctx.previewOpen);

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
    layer.edited(editor.value);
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
      layer.refresh(editor.value);
      if (ctx.lastAnalysis) {
        ctx.renderIssues(ctx.lastAnalysis);
        ctx.renderBackdrop(editor.value, ctx.lastAnalysis);
        layer.drawn();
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
