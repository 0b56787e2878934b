// Wires the analysis pipeline, the review inspector and the score area into
// the page: the pipeline's screen hooks (screen-hooks.js) draw through the
// inspector and the score area, and the cross-feature functions the other
// features call (invalidateAnalysis, scheduleAnalysis, runAnalysis,
// scrollToOffset, the note stepping) are what it answers.
import { announceIn, setStatusText } from '../core/status.js';
import { createPipeline } from './pipeline.js';
import { startBlobWorker } from './analysis-client.js';
import { createInspector } from './review.js';
import { createScore } from './score.js';
import { createScroller } from './scroll.js';
import { screenHooks } from './screen-hooks.js';
import { isBusy } from '../core/state.js';
import { CHANGE } from '../core/changes.js';
import { askBlocking, modalOpen } from '../core/focus.js';

/**
 * What tests script, else the page's own: the engine and the proofreader, the
 * worker's start, the clock, the editing command, the confirmation, the
 * platform's name, the next frame and a deferred call.
 */
function pageServices(deps, inject, doc) {
  const g = globalThis;
  const clock = inject.clock || deps.clock || { setTimeout: (f, ms) => g.setTimeout(f, ms), clearTimeout: (t) => g.clearTimeout(t), now: () => Date.now() };
  return {
    engine: inject.engine || g.QuorlinEngine,
    proofreader: 'proofreader' in inject ? inject.proofreader : (g.QuorlinProofreader || null),
    startWorker: inject.startWorker || (() => startBlobWorker(g)),
    clock,
    exec: inject.exec || ((command, value) => doc.execCommand(command, false, value)),
    confirm: inject.confirm || ((text) => askBlocking(doc, () => g.confirm(text))),
    platform: inject.platform || (() => (g.navigator && (g.navigator.platform || g.navigator.userAgent)) || ''),
    nextFrame: inject.nextFrame || ((fn) => g.requestAnimationFrame(fn)),
    defer: inject.defer || ((fn) => clock.setTimeout(fn, 0)),
  };
}

/**
 * The proofreading line: spoken while the inspector shows it, when it
 * settles on a text other than the one last spoken: not the pending and
 * checking steps each edit passes through.
 */
function createProofLine(els, speak) {
  let proofSpoken = '';
  return (text, settled = true) => {
    setStatusText(els.proofreadingStatus, text);
    if (!settled || !text || text === proofSpoken || els.reviewInspector.hidden) return;
    proofSpoken = text;
    speak(text);
  };
}

/** What the review answers the other features, and its parts for tests. */
function offers({ els, pipeline, inspector, score, scroller }) {
  return {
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
}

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
  const {
    engine, proofreader, startWorker, clock, exec, confirm: confirmFn, platform, nextFrame, defer,
  } = pageServices(deps, inject, doc);
  // Both records are replaced wholesale by loads and imports: read them at each use.
  const article = () => records.state;
  const prefs = () => records.prefs;
  const markDirty = () => { records.dirty = true; };
  const isReview = () => doc.body.dataset.review === 'review';
  const previewOpen = () => doc.body.dataset.preview === 'true';

  const score = createScore(els);
  let pipeline = null;

  const announce = (text) => announceIn(els.srStatus, (t) => deps.speak(t), text);
  // The summary comes by itself after a pause, and the host's words stop
  // whatever a screen reader is saying: while a question is open in a dialog,
  // it is written to the region alone, so the question is heard out.
  const announceSummary = (text) => announceIn(els.srStatus, (t) => { if (!modalOpen(doc)) deps.speak(t); }, text);
  const proofLine = createProofLine(els, (text) => deps.speak(text));

  const scroller = createScroller({
    editor: els.editor,
    backdrop: els.backdrop,
    masthead: doc.querySelector('.masthead'),
    inspector: els.reviewInspector,
    notice: els.noticeBox,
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
    startWorker,
    clock,
    savePending: () => deps.savePending(),
    read: () => ({ text: els.editor.value, title: els.docTitle.value, prefs: prefs(), article: article() }),
    prefs,
    view: screenHooks({
      els, inspector, score, proofLine, announce: announceSummary, markDirty, scheduleSave: () => deps.scheduleSave(), changes: deps.changes,
    }),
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
    // The article's true count shows with it, not the last one's (or none)
    // until its first analysis is back: the same count, from the text alone.
    score.showWordCount(engine.countWords(els.editor.value));
    if (detail?.analyse !== false) pipeline.runAnalysis();
  }, 'review');
  deps.changes.on(CHANGE.prefs, (detail) => { if (detail?.redraw) pipeline.runAnalysis(); }, 'review');
  els.editor.addEventListener('compositionstart', () => pipeline.compositionStart());
  els.editor.addEventListener('compositionend', () => pipeline.compositionEnd());
  g.addEventListener?.('resize', () => {
    if (isReview() && !previewOpen() && inspector.state.activeNote) scroller.scrollToOffset(inspector.state.activeNote.from);
  });

  const api = offers({ els, pipeline, inspector, score, scroller });
  if (deps.actions && typeof deps.actions.define === 'function') {
    deps.actions.define('next-note', { run: () => inspector.stepIssue(1) });
    deps.actions.define('prev-note', { run: () => inspector.stepIssue(-1) });
  }
  return api;
}
