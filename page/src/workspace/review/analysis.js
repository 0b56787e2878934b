// Wires the analysis pipeline, the review inspector and the score area into
// the page: the pipeline's screen hooks draw through the inspector and the
// score area, and the cross-feature functions the other features call
// (invalidateAnalysis, scheduleAnalysis, runAnalysis, scrollToOffset, the
// note stepping) are what it answers.
import { announceIn } from '../core/status.js';
import { createPipeline } from './pipeline.js';
import { startBlobWorker } from './analysis-client.js';
import { createInspector } from './review.js';
import { createScore, announcement } from './score.js';
import { createScroller } from './scroll.js';
import { isBusy } from '../core/state.js';
import { CHANGE } from '../core/changes.js';
import { askBlocking } from '../core/focus.js';
import { PROOF_TEXT } from './proofreading.js';

const OUTLINE_UNAVAILABLE = 'Outline is unavailable. Your writing is unchanged. Editing again will retry.';

/**
 * @param {object} deps  what index.js gives: els, clock, the action table, the change channel,
 *   the records, and the functions of other features it calls
 * @param {object} [inject]  engine, proofreader, startWorker, clock, exec, confirm, platform, nextFrame, defer:
 *   what tests script; each defaults to the page's own
 */
export function wireAnalysis(deps, inject = {}) {
  const { records } = deps;
  const g = globalThis;
  const els = deps.els;
  const doc = els.editor.ownerDocument;
  const engine = inject.engine || g.QuorlinEngine;
  const proofreader = 'proofreader' in inject ? inject.proofreader : (g.QuorlinProofreader || null);
  const clock = inject.clock || deps.clock || { setTimeout: (f, ms) => g.setTimeout(f, ms), clearTimeout: (t) => g.clearTimeout(t) };
  // Both records are replaced wholesale by loads and imports: read them at each use.
  const article = () => records.state;
  const prefs = () => records.prefs;
  const markDirty = () => { records.dirty = true; };
  const exec = inject.exec || ((command, value) => doc.execCommand(command, false, value));
  const confirmFn = inject.confirm || ((text) => askBlocking(doc, () => g.confirm(text)));
  const platform = inject.platform || (() => (g.navigator && (g.navigator.platform || g.navigator.userAgent)) || '');
  const nextFrame = inject.nextFrame || ((fn) => g.requestAnimationFrame(fn));
  const defer = inject.defer || ((fn) => clock.setTimeout(fn, 0));
  const isReview = () => doc.body.dataset.review === 'review';
  const previewOpen = () => doc.body.dataset.preview === 'true';

  const score = createScore(els);
  let pipeline = null;

  const announce = (text) => announceIn(els.srStatus, (t) => deps.speak(t), text);
  // The proofreading line is spoken while the inspector shows it, when it
  // settles on a text other than the one last spoken: not the pending and
  // checking steps each edit passes through.
  let proofSpoken = '';
  const proofLine = (text, settled = true) => {
    els.proofreadingStatus.textContent = text;
    if (!settled || !text || text === proofSpoken || els.reviewInspector.hidden) return;
    proofSpoken = text;
    deps.speak(text);
  };

  const scroller = createScroller({
    editor: els.editor,
    backdrop: els.backdrop,
    masthead: doc.querySelector('.masthead'),
    inspector: els.reviewInspector,
    previewOpen,
    nextFrame,
  });

  const inspector = createInspector({
    els,
    engine,
    result: () => pipeline.lastAnalysis,
    isCurrent: (r) => pipeline.isCurrent(r),
    revision: () => pipeline.currentRev,
    article,
    markDirty,
    scheduleSave: () => deps.scheduleSave(),
    runAnalysis: () => pipeline.runAnalysis(),
    notice: (text, kind, staleWhen) => deps.showNotice(text, kind, staleWhen),
    announce,
    confirm: confirmFn,
    isBlocked: () => isBusy(records),
    isComposing: () => pipeline.composing,
    isReview,
    previewOpen,
    closePreview: () => deps.closePreview(),
    setReview: (view) => deps.setReview(view),
    onTextInput: () => deps.onTextInput(),
    rememberWorkspace: () => deps.rememberWorkspace(),
    scrollToOffset: (offset) => scroller.scrollToOffset(offset),
    revealOffset: (offset) => scroller.revealOffset(offset),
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
        proofLine(status, status !== PROOF_TEXT.pending);
      },
      proofStatus: proofLine,
      docNotice(text) {
        els.docNotice.textContent = text;
        els.docNotice.hidden = !text;
      },
      render(r) {
        const text = els.editor.value;
        els.allNotes.disabled = false;
        const pruned = inspector.keyResult(r, text);
        if (pruned) markDirty();
        els.articleOutline.setAttribute('aria-busy', 'false');
        score.renderScore(r);
        inspector.renderIssues(r);
        inspector.renderBackdrop(text, r);
        inspector.revealLanded();
        deps.changes.emit(CHANGE.review, r);
        // Only a result that changed the article saves it: restarting the
        // timer of an edit's save would put that save off by each result.
        if (pruned) deps.scheduleSave();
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
        announce(announcement(r, inspector.currentNotes().length));
      },
    },
  });

  deps.changes.on(CHANGE.text, () => {
    pipeline.invalidateAnalysis();
    pipeline.scheduleAnalysis();
  });
  // Analyses still in flight belong to the article that left; the one shown
  // is analysed at once, unless whoever loaded it starts that itself.
  deps.changes.on(CHANGE.article, (detail) => {
    inspector.reset();
    pipeline.forgetResult();
    if (detail?.analyse !== false) pipeline.runAnalysis();
  }, 'review');
  deps.changes.on(CHANGE.prefs, (detail) => { if (detail?.redraw) pipeline.runAnalysis(); }, 'review');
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
    selectIssue: (index) => inspector.selectIssue(index),
    stepIssue: (direction) => inspector.stepIssue(direction),
    /** Redraws the card and the highlight when a result is on screen; answers whether one was. */
    renderIssues: () => inspector.redraw(),
    /** Speaks the summary of the result on screen once more (entering the Review view). */
    announceResult: () => pipeline.announceResult(),
    /** The note the inspector shows, or null. */
    currentNote: () => inspector.state.activeNote,
    renderBackdrop: (text, r) => inspector.renderBackdrop(text ?? els.editor.value, r === undefined ? pipeline.lastAnalysis : r),
    renderScore: (r) => score.renderScore(r),
    /** Scrolls the active note into view (switching to Review). */
    scrollActiveNoteIntoView: () => {
      const a = inspector.state.activeNote;
      if (a) scroller.scrollToOffset(a.from);
    },
    /** Workspace restore: the inspector starts at the first note ending at or after `from` (null: none). */
    startInspectorAt: (from) => {
      if (typeof from === 'number') inspector.startAt(from);
      else inspector.reset();
    },
    setReviewer: (name) => inspector.setReviewer(name),
  };
  if (deps.actions && typeof deps.actions.define === 'function') {
    deps.actions.define('next-note', { run: () => inspector.stepIssue(1) });
    deps.actions.define('prev-note', { run: () => inspector.stepIssue(-1) });
  }
  return api;
}
