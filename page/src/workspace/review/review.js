// The review inspector ("Editorial review"): one note at a time from the
// accepted result, for two reviewers (Clarity and Structure). It puts its
// parts together: which notes are on show and which is current
// (review-notes.js), drawing the card and the highlight (review-drawing.js),
// stepping and selecting (review-stepping.js), what the card's buttons keep
// in the article (review-dismissal.js), the "All notes" list
// (review-list.js) and applying a correction (review-apply.js); and it
// switches the reviewer, the group and the category filter.
// It touches only its own elements; the article, the save and the analysis
// are reached through the callbacks it is given.

import { createNoteList } from './review-list.js';
import { createApplying } from './review-apply.js';
import { createDrawing, createHighlight } from './review-drawing.js';
import { createStepping } from './review-stepping.js';
import { createDismissal } from './review-dismissal.js';
import { marker } from './review-notes.js';

/**
 * @param {object} d
 * @param {object} d.els  reviewerSel, prevIssue, nextIssue, issuePosition, allNotes, issueCount, issues,
 *   findingsView, findingGroup, closeFindings, findingsList, loadMoreNotes, categoryFilter, resetDismissals,
 *   backdrop, editor
 * @param {{correctionForIssue: Function, dismissalKey: Function}} d.engine
 * @param {() => object|null} d.result  the result on screen (lastAnalysis)
 * @param {(r: object) => boolean} d.isCurrent  r is on screen and belongs to the current text
 * @param {() => number} d.revision  the current revision
 * @param {() => object} d.article  the current article
 * Callbacks: markDirty, scheduleSave, runAnalysis, notice(text), announce(text), confirm(text),
 * isBlocked(), isComposing(), isReview(), previewOpen(), closePreview(), setReview(view), onTextInput(),
 * rememberWorkspace(), scrollToOffset(offset), revealOffset(offset), setPersonalWords(text), platform(),
 * exec(command, value), defer(fn).
 */
export function createInspector(d) {
  const { els, engine } = d;
  const inspection = {
    reviewer: 'clarity',
    activeNote: null,
    selectedIssue: -1,
    activeCatFilter: 'all',
    current: [],
  };

  // The parts call each other; each call is looked up when it is made.
  const list = createNoteList({
    els,
    notes: () => inspection.current,
    selected: () => inspection.selectedIssue,
    hasResult: () => !!d.result(),
    select: (index) => stepping.selectIssue(index),
  });
  const applying = createApplying({
    editor: els.editor,
    engine,
    revision: d.revision,
    isBlocked: d.isBlocked,
    isComposing: d.isComposing,
    notice: d.notice,
    exec: d.exec,
    platform: d.platform,
    onTextInput: d.onTextInput,
  });
  const highlight = createHighlight({ d, els, inspection });
  const drawing = createDrawing({
    d,
    els,
    engine,
    inspection,
    list,
    applying,
    highlight,
    stored: () => dismissal.stored(),
    on: {
      select: (index) => stepping.selectIssue(index),
      keep: (r, word) => dismissal.keepWord(r, word),
      dismiss: (r, note, inDismissed) => dismissal.toggleDismissal(r, note, inDismissed),
    },
  });
  const { redraw } = drawing;
  const stepping = createStepping({ d, els, inspection, redraw, hideList: () => list.hide() });
  const dismissal = createDismissal({ d, els, engine, inspection, redraw, revealActive: highlight.revealActive });

  // The reviewer, the group and the category filter: each change starts at the first fitting note.
  function setReviewer(value, { remember = false } = {}) {
    inspection.reviewer = value === 'structure' ? 'structure' : 'clarity';
    els.reviewerSel.value = inspection.reviewer;
    inspection.activeCatFilter = 'all';
    els.categoryFilter.value = 'all';
    inspection.activeNote = null;
    els.findingGroup.value = 'remaining';
    list.hide();
    redraw();
    if (remember) d.rememberWorkspace();
  }
  els.findingGroup.addEventListener('change', () => {
    list.restart();
    inspection.activeNote = null;
    redraw();
  });
  els.reviewerSel.addEventListener('change', () => setReviewer(els.reviewerSel.value, { remember: true }));
  els.categoryFilter.addEventListener('change', () => {
    inspection.activeCatFilter = els.categoryFilter.value || 'all';
    inspection.activeNote = null;
    redraw();
  });
  els.resetDismissals.addEventListener('click', dismissal.resetDismissals);

  return {
    state: inspection,
    keyResult: dismissal.keyResult,
    renderIssues: drawing.renderIssues,
    renderBackdrop: highlight.renderBackdrop,
    renderUnavailable: drawing.renderUnavailable,
    markOutOfDate: drawing.markOutOfDate,
    hasFocus: drawing.hasFocus,
    redraw,
    selectIssue: stepping.selectIssue,
    stepIssue: stepping.stepIssue,
    applyFix: applying.applyFix,
    currentNotes: () => inspection.current,
    setReviewer,
    /** Lands the next drawn card on the first note ending at or after `from`, and brings it into view. */
    startAt(from) {
      inspection.activeNote = marker(from);
      highlight.revealNextResult();
    },
    revealLanded: highlight.revealLanded,
    /** A loaded document: no active note, all categories. */
    reset() {
      inspection.activeNote = null;
      inspection.selectedIssue = -1;
      inspection.activeCatFilter = 'all';
      els.categoryFilter.value = 'all';
    },
  };
}
