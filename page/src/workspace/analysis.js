// Wires the analysis pipeline, the review inspector and the score area into
// the page: the pipeline's screen hooks draw through the inspector and the
// score area, and the cross-feature functions the other features call
// (invalidateAnalysis, scheduleAnalysis, runAnalysis, scrollToOffset, the
// note stepping) are put on the shared context.
import { createPipeline, startBlobWorker } from './pipeline.js';
import { createInspector } from './review.js';
import { createScore, announcement } from './score.js';
import { createScroller } from './scroll.js';

export const OUTLINE_UNAVAILABLE = 'Outline is unavailable. Your writing is unchanged. Editing again will retry.';

const call = (fn, ...args) => (typeof fn === 'function' ? fn(...args) : undefined);

/**
 * @param {object} ctx  the shared context (els, the article and preferences, the cross-feature functions)
 * @param {object} [inject]  engine, proofreader, startWorker, clock, exec, confirm, platform, nextFrame, defer:
 *   what tests script; each defaults to the page's own
 */
export function wireAnalysis(ctx, inject = {}) {
  const g = globalThis;
  const els = ctx.els;
  const doc = els.editor.ownerDocument;
  const engine = inject.engine || g.QuorlinEngine;
  const proofreader = 'proofreader' in inject ? inject.proofreader : (g.QuorlinProofreader || null);
  const clock = inject.clock || ctx.clock || { setTimeout: (f, ms) => g.setTimeout(f, ms), clearTimeout: (t) => g.clearTimeout(t) };
  const article = () => ctx.article();
  const prefs = () => ctx.prefs();
  const exec = inject.exec || ((command, value) => doc.execCommand(command, false, value));
  const confirmFn = inject.confirm || ((text) => g.confirm(text));
  const platform = inject.platform || (() => (g.navigator && (g.navigator.platform || g.navigator.userAgent)) || '');
  const nextFrame = inject.nextFrame || ((fn) => g.requestAnimationFrame(fn));
  const defer = inject.defer || ((fn) => clock.setTimeout(fn, 0));
  const isReview = () => doc.body.dataset.review === 'review';
  const previewOpen = () => doc.body.dataset.preview === 'true';

  const score = createScore(els);
  let pipeline = null;

  const scroller = createScroller({
    editor: els.editor,
    backdrop: els.backdrop,
    masthead: doc.querySelector('.masthead'),
    inspector: els.reviewInspector,
    previewOpen,
    activeNote: () => inspector.state.activeNote,
    nextFrame,
  });

  const inspector = createInspector({
    els,
    engine,
    result: () => pipeline.lastAnalysis,
    isCurrent: (r) => pipeline.isCurrent(r),
    revision: () => pipeline.currentRev,
    article,
    markDirty: () => call(ctx.markDirty),
    scheduleSave: () => call(ctx.scheduleSave),
    runAnalysis: () => pipeline.runAnalysis(),
    notice: (text) => call(ctx.showNotice, text),
    announce: (text) => { els.srStatus.textContent = text; },
    confirm: confirmFn,
    isBlocked: () => !!call(ctx.isBusy),
    isComposing: () => pipeline.composing,
    isReview,
    previewOpen,
    closePreview: () => call(ctx.closePreview),
    setReview: (view) => call(ctx.setReview, view),
    onTextInput: () => call(ctx.onTextInput),
    rememberWorkspace: () => call(ctx.rememberWorkspace),
    scrollToOffset: (offset) => scroller.scrollToOffset(offset),
    setPersonalWords: (text) => { if (els.personalWords) els.personalWords.value = text; },
    platform,
    exec,
    defer,
  });

  pipeline = createPipeline({
    engine,
    proofreader,
    startWorker: inject.startWorker || (() => startBlobWorker(g)),
    clock,
    read: () => ({ text: els.editor.value, title: els.docTitle.value, prefs: prefs(), article: article() }),
    view: {
      invalidate(status) {
        els.issues.setAttribute('aria-busy', 'true');
        els.articleOutline.setAttribute('aria-busy', 'true');
        inspector.markOutOfDate();
        els.proofreadingStatus.textContent = status;
      },
      proofStatus(text) { els.proofreadingStatus.textContent = text; },
      docNotice(text) {
        els.docNotice.textContent = text;
        els.docNotice.hidden = !text;
      },
      render(r) {
        const text = els.editor.value;
        els.allNotes.disabled = false;
        const pruned = inspector.keyResult(r, text);
        if (pruned) call(ctx.markDirty);
        call(ctx.renderOutline, r.structure);
        els.articleOutline.setAttribute('aria-busy', 'false');
        score.renderScore(r);
        inspector.renderIssues(r);
        inspector.renderBackdrop(text, r);
        if (call(ctx.isDirty)) call(ctx.scheduleSave);
      },
      fail() {
        const active = doc.activeElement;
        const inReview = inspector.hasFocus();
        const inOutline = !!active && els.articleOutline.contains(active);
        inspector.renderUnavailable();
        els.articleOutline.replaceChildren(OUTLINE_UNAVAILABLE);
        els.articleOutline.setAttribute('aria-busy', 'false');
        els.sectionLengths.replaceChildren();
        score.clearScore();
        if (inReview) els.issues.focus();
        else if (inOutline) els.articleOutline.focus();
      },
      announce(r) {
        els.srStatus.textContent = announcement(r, inspector.currentNotes().length);
      },
    },
  });

  els.editor.addEventListener('compositionstart', () => pipeline.compositionStart());
  els.editor.addEventListener('compositionend', () => pipeline.compositionEnd());
  g.addEventListener?.('resize', () => {
    if (isReview() && !previewOpen() && inspector.state.activeNote) scroller.scrollToOffset(inspector.state.activeNote.from);
  });

  const api = {
    pipeline,
    inspector,
    score,
    invalidateAnalysis: () => pipeline.invalidateAnalysis(),
    scheduleAnalysis: () => pipeline.scheduleAnalysis(),
    runAnalysis: () => pipeline.runAnalysis(),
    scrollToOffset: (offset) => scroller.scrollToOffset(offset),
    offsetY: (offset) => scroller.offsetY(offset),
    /** Redraws the card and the highlight when a result is on screen. */
    renderIssues: () => inspector.redraw(),
    renderBackdrop: () => inspector.renderBackdrop(els.editor.value, pipeline.lastAnalysis),
    stepIssue: (direction) => inspector.stepIssue(direction),
    /** Scrolls the active note into view (switching to Review). */
    revealActiveNote: () => {
      const a = inspector.state.activeNote;
      if (a) scroller.scrollToOffset(a.from);
    },
    /** The reviewer and the start of the note on screen, for the workspace memory. */
    reviewer: () => inspector.state.reviewer,
    reviewFrom: () => (inspector.state.activeNote ? inspector.state.activeNote.from : null),
    /** Workspace restore: the reviewer, and the note the next result lands on. */
    restoreReview: (reviewer, from) => {
      inspector.setReviewer(reviewer);
      if (typeof from === 'number') inspector.startAt(from);
    },
    /** A document loaded into the editor: no active note, all categories. */
    resetReview: () => inspector.reset(),
    lastAnalysis: () => pipeline.lastAnalysis,
  };
  for (const name of ['invalidateAnalysis', 'scheduleAnalysis', 'runAnalysis', 'scrollToOffset', 'offsetY', 'renderIssues',
    'renderBackdrop', 'stepIssue', 'revealActiveNote', 'restoreReview', 'resetReview']) {
    ctx[name] = api[name];
  }
  return api;
}
