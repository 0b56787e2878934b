// The review inspector ("Editorial review"): one note at a time from the
// accepted result, for two reviewers (Clarity and Structure): which note is
// current, stepping and selecting, the groups and the category filter, and
// what the card's buttons do to the article (Dismiss/Restore, Keep this word,
// resetting the dismissals). The card (review-card.js), the "All notes" list
// (review-list.js), applying a correction (review-apply.js), the dismissal
// keys (dismissal-keys.js) and the highlight layer (highlight.js) are apart.
// It touches only its own elements; the article, the save and the analysis
// are reached through the callbacks it is given.

import { setLiveText } from '../core/status.js';
import { setControlText } from '../core/fresh-name.js';
import { drawLayer } from '../core/highlight.js';
import { PERSONAL_WORDS_LIMIT } from '../core/model.js';
import { TEXT } from './review-text.js';
import { drawCard, element, nameCard } from './review-card.js';
import { createNoteList } from './review-list.js';
import { createApplying } from './review-apply.js';
import { PREFIX, keyNotes, pruneKeys, splitByDismissal, toggledKeys } from './dismissal-keys.js';
import { NOTICE } from '../core/notices.js';

const marker = (from) => ({ from, ruleId: '', exactText: '' });
const isMarker = (n) => !!n && n.ruleId === '' && n.exactText === '' && !('category' in n);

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
  const doc = els.editor.ownerDocument;
  const inspection = {
    reviewer: 'clarity',
    activeNote: null,
    selectedIssue: -1,
    activeCatFilter: 'all',
    current: [],
  };
  // The note a restored position or an applied change lands on is chosen by
  // the next result; it is brought into view once that result is drawn.
  let revealNext = false;

  const group = () => els.findingGroup.value || 'remaining';
  const stored = () => (Array.isArray(d.article().dismissedNotes) ? d.article().dismissedNotes : []);
  const reviewerList = (r, reviewer = inspection.reviewer) => {
    if (!r) return [];
    if (reviewer === 'structure') return (r.structure && Array.isArray(r.structure.issues)) ? r.structure.issues : [];
    return Array.isArray(r.issues) ? r.issues : [];
  };

  const list = createNoteList({
    els,
    notes: () => inspection.current,
    selected: () => inspection.selectedIssue,
    hasResult: () => !!d.result(),
    select: (index) => selectIssue(index),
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

  /** Keys both lists of a fresh result and prunes keys no note carries; true when any was dropped. */
  function keyResult(r, text) {
    const keys = keyNotes(reviewerList(r, 'clarity'), PREFIX.clarity, text, engine.dismissalKey);
    keyNotes(reviewerList(r, 'structure'), PREFIX.structure, text, engine.dismissalKey, keys);
    const article = d.article();
    const before = stored();
    const after = pruneKeys(before, keys, r.proofread);
    // An article read without the field gets it at its first result.
    if (!Array.isArray(article.dismissedNotes) || after.length !== before.length) article.dismissedNotes = after;
    return after.length !== before.length;
  }

  function chooseActive(notes) {
    const a = inspection.activeNote;
    const ref = a ? a.from : (els.editor.selectionStart || 0);
    let index = -1;
    if (a && !isMarker(a)) {
      let best = Infinity;
      notes.forEach((n, i) => {
        if (n.ruleId !== a.ruleId || n.exactText !== a.exactText) return;
        const dist = Math.abs(n.from - ref);
        if (dist < best) { best = dist; index = i; }
      });
    }
    if (index === -1) index = notes.findIndex((n) => n.to >= ref);
    if (index === -1 && notes.length) index = 0;
    inspection.selectedIssue = index;
    inspection.activeNote = index === -1 ? null : notes[index];
  }

  function focusedId() {
    const id = doc.activeElement && doc.activeElement.id;
    return id === 'applyNote' || id === 'dismissNote' || id === 'issues' || id === 'noteCategory' ? id : null;
  }

  const el = (tag, props) => element(doc, tag, props);

  /** Builds the lists of `r` and draws the current-note card. */
  function renderIssues(r) {
    const focus = focusedId();
    const parts = splitByDismissal(reviewerList(r), stored());
    const g = group();
    const groupList = g === 'prompts' ? parts.prompts : g === 'dismissed' ? parts.dismissed : parts.remaining;
    const notes = inspection.activeCatFilter === 'all' ? groupList : groupList.filter((n) => n.category === inspection.activeCatFilter);
    inspection.current = notes;
    chooseActive(notes);

    setControlText(els, 'allNotes', els.issueCount, `(${parts.remaining.length})`);
    const position = notes.length ? `${inspection.selectedIssue + 1} / ${notes.length}` : '';
    if (els.issuePosition.textContent !== position) setLiveText(els.issuePosition, position);
    els.prevIssue.disabled = !notes.length;
    els.nextIssue.disabled = !notes.length;
    els.allNotes.disabled = false;

    nameCard(els.issues, false);
    els.issues.replaceChildren();
    els.issues.setAttribute('aria-busy', 'false');
    if (inspection.activeNote) {
      drawNote(r, inspection.activeNote, g === 'dismissed');
      const head = doc.getElementById('noteCategory');
      if (head && notes.length) head.setAttribute('aria-label', `${head.getAttribute('aria-label')}, note ${inspection.selectedIssue + 1} of ${notes.length}`);
    } else {
      let text = TEXT.none;
      if (inspection.activeCatFilter !== 'all' && groupList.length) text = TEXT.filtered;
      else if (g === 'dismissed') text = TEXT.noDismissed;
      else if (g === 'prompts') text = TEXT.noPrompts;
      else if (parts.dismissed.some((n) => n.prompt !== true)) text = TEXT.noRemaining;
      els.issues.append(el('p', { className: 'muted', textContent: text }));
    }
    if (g === 'remaining' && parts.prompts.length) {
      const b = el('button', { type: 'button', textContent: `Self-review prompts (${parts.prompts.length})` });
      b.addEventListener('click', () => {
        els.findingGroup.value = 'prompts';
        inspection.activeNote = null;
        redraw();
      });
      els.issues.append(b);
    }
    list.refresh();
    if (focus) {
      const target = focus === 'issues' ? null : doc.getElementById(focus);
      (target && els.issues.contains(target) && !target.disabled ? target : els.issues).focus();
    }
  }

  /** The card of `note` in result `r`, its buttons acting on this result only. */
  function drawNote(r, note, inDismissed) {
    drawCard(els.issues, note, {
      correction: inDismissed ? null : engine.correctionForIssue(els.editor.value, note),
      inDismissed,
      on: {
        choose(index) {
          if (!d.isCurrent(r)) return;
          note.fix.replacement = note.fix.replacements[index];
          renderIssues(r);
          const again = doc.getElementById('correctionChoice');
          if (again) again.focus();
        },
        apply() {
          if (r !== d.result()) { applying.refuseStale(); return; }
          if (applying.applyFix(note, r.textRevision)) revealNext = true;
        },
        show: () => selectIssue(inspection.selectedIssue),
        keep: () => keepWord(r, note.exactText),
        dismiss: () => toggleDismissal(r, note, inDismissed),
      },
    });
  }

  function keepWord(r, word) {
    if (!d.isCurrent(r) || d.isBlocked()) return;
    const article = d.article();
    const words = Array.isArray(article.personalWords) ? article.personalWords : [];
    if (!words.includes(word)) {
      if (words.length >= PERSONAL_WORDS_LIMIT) {
        d.notice(TEXT.wordLimit, NOTICE.failure);
        return;
      }
      words.push(word);
    }
    article.personalWords = words;
    d.setPersonalWords(words.join(', '));
    d.markDirty();
    d.scheduleSave();
    d.runAnalysis();
    els.issues.focus();
  }

  function toggleDismissal(r, note, inDismissed) {
    if (r !== d.result()) return;
    d.article().dismissedNotes = toggledKeys(stored(), note, inDismissed, reviewerList(r));
    d.markDirty();
    inspection.activeNote = marker(note.from);
    d.scheduleSave();
    redraw();
    revealActive();
    els.issues.focus();
    d.announce(inDismissed ? TEXT.restored : TEXT.dismissed);
  }

  function resetDismissals() {
    if (!d.confirm(TEXT.resetQuestion)) return;
    d.article().dismissedNotes = [];
    d.markDirty();
    d.scheduleSave();
    if (d.result()) redraw();
    d.announce(TEXT.reset);
  }

  /** The highlight layer: the editor's text with only the active note marked. */
  function renderBackdrop(text = els.editor.value, r = d.result()) {
    const a = inspection.activeNote;
    const marked = !!r && !!a && !isMarker(a) && d.isReview() && !d.previewOpen();
    drawLayer(els.backdrop, els.editor, text, marked ? a : null);
  }

  /** Brings the active note's passage into view in Review, unless it is in view already. */
  function revealActive() {
    const a = inspection.activeNote;
    if (a && !isMarker(a) && d.isReview() && !d.previewOpen()) d.revealOffset(a.from);
  }

  function redraw() {
    const r = d.result();
    if (!r) return false;
    renderIssues(r);
    renderBackdrop(els.editor.value, r);
    return true;
  }

  function selectIssue(index) {
    d.closePreview();
    const note = inspection.current[index];
    if (!note) return;
    inspection.activeNote = note;
    inspection.selectedIssue = index;
    redraw();
    els.editor.focus();
    els.editor.setSelectionRange(note.from, note.to);
    d.scrollToOffset(note.from);
    d.rememberWorkspace();
  }

  function highlightNote(index) {
    const note = inspection.current[index];
    if (!note) return;
    inspection.activeNote = note;
    inspection.selectedIssue = index;
    redraw();
  }

  function stepIssue(direction) {
    if (!d.isReview() || d.previewOpen()) d.setReview('review');
    const n = inspection.current.length;
    if (!n) return;
    const target = (((inspection.selectedIssue + direction) % n) + n) % n;
    list.hide();
    selectIssue(target);
    const head = doc.getElementById('noteCategory');
    (head && els.issues.contains(head) ? head : els.issues).focus();
  }

  /** The unavailable state of the card, the list and the navigation. */
  function renderUnavailable() {
    inspection.activeNote = null;
    inspection.selectedIssue = -1;
    inspection.current = [];
    els.issues.replaceChildren(el('p', { className: 'muted', textContent: TEXT.unavailable }));
    els.issues.setAttribute('aria-busy', 'false');
    nameCard(els.issues, false);
    els.issues.hidden = false;
    list.clear();
    setControlText(els, 'allNotes', els.issueCount, '');
    setLiveText(els.issuePosition, '');
    els.prevIssue.disabled = true;
    els.nextIssue.disabled = true;
    els.allNotes.disabled = true;
    renderBackdrop(els.editor.value, null);
  }

  /** The note regions at an edit: busy, and no edit may be applied from them. */
  function markOutOfDate() {
    els.issues.setAttribute('aria-busy', 'true');
    for (const id of ['applyNote', 'correctionChoice']) {
      const c = doc.getElementById(id);
      if (c) c.disabled = true;
    }
  }

  /** Inside the card or the list, for the focus of the unavailable state. */
  function hasFocus() {
    const a = doc.activeElement;
    return !!a && (els.issues.contains(a) || els.findingsView.contains(a));
  }

  // Controls.
  els.prevIssue.addEventListener('click', () => stepIssue(-1));
  els.nextIssue.addEventListener('click', () => stepIssue(1));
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
  els.resetDismissals.addEventListener('click', resetDismissals);
  els.editor.addEventListener('click', () => {
    // The caret is placed by the time the next turn of the loop runs.
    d.defer(() => {
      const caret = els.editor.selectionStart;
      const i = inspection.current.findIndex((n) => n.from < n.to && n.from <= caret && caret <= n.to);
      if (i !== -1) highlightNote(i);
    });
  });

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

  return {
    state: inspection,
    keyResult,
    renderIssues,
    renderBackdrop,
    renderUnavailable,
    markOutOfDate,
    hasFocus,
    redraw,
    selectIssue,
    stepIssue,
    applyFix: applying.applyFix,
    currentNotes: () => inspection.current,
    setReviewer,
    /** Lands the next drawn card on the first note ending at or after `from`, and brings it into view. */
    startAt(from) {
      inspection.activeNote = marker(from);
      revealNext = true;
    },
    /** After a result is drawn: the note a restored position or an applied change landed on comes into view. */
    revealLanded() {
      if (!revealNext) return;
      revealNext = false;
      revealActive();
    },
    /** A loaded document: no active note, all categories. */
    reset() {
      inspection.activeNote = null;
      inspection.selectedIssue = -1;
      inspection.activeCatFilter = 'all';
      els.categoryFilter.value = 'all';
    },
  };
}
