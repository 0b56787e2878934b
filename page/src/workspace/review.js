// The review inspector ("Editorial review"): one note at a time from the
// accepted result, for two reviewers (Clarity and Structure), with Apply,
// Show passage, Keep this word and Dismiss/Restore, the one-passage
// highlight under the editor, stepping, the "All notes" list, and the
// dismissal keys that let a dismissal outlive edits elsewhere. It touches
// only its own elements; the article, the save and the analysis are reached
// through the callbacks it is given.

import { setLiveText } from './status.js';
import { drawLayer } from './highlight.js';
import { PERSONAL_WORDS_LIMIT } from './model.js';
import { RULE_PREFIX } from '../proofreader/protocol.js';

export const TEXT = Object.freeze({
  unavailable: 'Review is unavailable. Your writing is unchanged. Editing again will retry.',
  filtered: 'No notes in this category. Change the filter in Options.',
  noDismissed: 'No dismissed notes.',
  noPrompts: 'No self-review prompts for this article.',
  noRemaining: 'No remaining findings. Your dismissed notes are kept separately.',
  none: 'No findings detected. This is not a judgment of the article’s meaning.',
  emptyGroup: 'No notes in this group.',
  textChanged: 'Text changed — change not applied. Review the passage again.',
  refused: 'This editor could not apply an undoable change. You can edit the passage manually.',
  wordLimit: `Your article already has ${PERSONAL_WORDS_LIMIT} voice words. Edit the list in Settings → Review before adding another.`,
  dismissed: 'Note dismissed.',
  restored: 'Note restored.',
  resetQuestion: 'Reset dismissal decisions for this article? All dismissed notes will return.',
  reset: 'Dismissal decisions reset.',
});

export const CATEGORY_LABELS = Object.freeze({
  spelling: 'Spelling',
  grammar: 'Grammar',
  sentence: 'Sentence length',
  passive: 'Passive voice',
  adverb: 'Adverb',
  wordiness: 'Wordiness',
  hedge: 'Hedge',
  simpler: 'Simpler word',
  repeated: 'Repeated word',
  paragraph: 'Paragraph',
  length: 'Length',
  todo: 'Placeholder',
});

export const PREFIX = Object.freeze({ clarity: 'clarity:', structure: 'structure:' });
export const FINDINGS_STEP = 50;
const EXCERPT_LIMIT = 180;
// The card's parts that name and describe it.
const CARD_IDS = Object.freeze({ category: 'noteCategory', excerpt: 'noteExcerpt', explanation: 'noteExplanation' });
const ENTRY_LIMIT = 100;
// Proofreading notes carry rule ids under this prefix; their dismissals are
// kept while a result was not proofread in full.
const PROOF_KEY_START = `${PREFIX.clarity}["${RULE_PREFIX}`;

/** Collapses every run of white space; a longer text is cut to n − 1 characters and "…". */
export function truncate(text, n) {
  const s = String(text ?? '').replace(/\s+/g, ' ');
  return s.length > n ? `${s.slice(0, n - 1)}…` : s;
}

export function categoryLabel(note) {
  if (note.prompt === true) return 'Self-review prompt';
  return CATEGORY_LABELS[note.category] || 'Structure';
}

/** Letters only, optionally joined by single apostrophes between letter runs. */
export function keepableWord(note) {
  return note.category === 'spelling' && /^\p{L}+(?:['\u2019]\p{L}+)*$/u.test(note.exactText ?? '');
}

/** The stored dismissal keys as a set (only strings are keys). */
export function keySet(keys) {
  return new Set(keys.filter((k) => typeof k === 'string'));
}

/**
 * Gives each note of one reviewer's list its base and full dismissal keys.
 * @param {Set<string>} [given]  the answer of an earlier call, to gather the keys of both lists
 * @returns {Set<string>} every key given
 */
export function keyNotes(notes, prefix, text, dismissalKey, given = new Set()) {
  const seen = new Map();
  for (const note of notes) {
    const base = prefix + dismissalKey(note, text);
    const ordinal = seen.get(base) ?? 0;
    seen.set(base, ordinal + 1);
    note.baseKey = base;
    note.fullKey = `${base}|${ordinal}`;
    given.add(base);
    given.add(note.fullKey);
  }
  return given;
}

/**
 * The stored keys that survive a result: those of a note it carries, and
 * proofreading keys when the result was not proofread for both checks (the
 * notes they name were not looked for, so their absence proves nothing).
 */
export function pruneKeys(stored, keys, proofread) {
  const checkedAll = !!(proofread && proofread.spelling && proofread.grammar);
  return stored.filter((k) => keys.has(k) || (!checkedAll && k.startsWith(PROOF_KEY_START)));
}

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
 * rememberWorkspace(), scrollToOffset(offset), setPersonalWords(text), platform(), exec(command, value),
 * defer(fn).
 */
export function createInspector(d) {
  const { els, engine } = d;
  const doc = els.editor.ownerDocument;
  const inspection = {
    reviewer: 'clarity',
    activeNote: null,
    selectedIssue: -1,
    activeCatFilter: 'all',
    findingsLimit: FINDINGS_STEP,
    current: [],
  };

  const group = () => els.findingGroup.value || 'remaining';
  const stored = () => (Array.isArray(d.article().dismissedNotes) ? d.article().dismissedNotes : []);
  const reviewerList = (r, reviewer = inspection.reviewer) => {
    if (!r) return [];
    if (reviewer === 'structure') return (r.structure && Array.isArray(r.structure.issues)) ? r.structure.issues : [];
    return Array.isArray(r.issues) ? r.issues : [];
  };
  const noteKey = (note) => note.fullKey || (PREFIX[inspection.reviewer] + engine.dismissalKey(note, els.editor.value));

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

  function split(r) {
    const keys = keySet(stored());
    const dismissed = (n) => keys.has(n.fullKey) || keys.has(n.baseKey);
    const all = reviewerList(r);
    return {
      remaining: all.filter((n) => n.prompt !== true && !dismissed(n)),
      prompts: all.filter((n) => n.prompt === true && !dismissed(n)),
      dismissed: all.filter(dismissed),
    };
  }

  function chooseActive(list) {
    const a = inspection.activeNote;
    const ref = a ? a.from : (els.editor.selectionStart || 0);
    let index = -1;
    if (a && !isMarker(a)) {
      let best = Infinity;
      list.forEach((n, i) => {
        if (n.ruleId !== a.ruleId || n.exactText !== a.exactText) return;
        const dist = Math.abs(n.from - ref);
        if (dist < best) { best = dist; index = i; }
      });
    }
    if (index === -1) index = list.findIndex((n) => n.to >= ref);
    if (index === -1 && list.length) index = 0;
    inspection.selectedIssue = index;
    inspection.activeNote = index === -1 ? null : list[index];
  }

  function focusedId() {
    const id = doc.activeElement && doc.activeElement.id;
    return id === 'applyNote' || id === 'dismissNote' || id === 'issues' ? id : null;
  }

  /** Builds the lists of `r` and draws the current-note card. */
  function renderIssues(r) {
    const focus = focusedId();
    const parts = split(r);
    const g = group();
    const groupList = g === 'prompts' ? parts.prompts : g === 'dismissed' ? parts.dismissed : parts.remaining;
    const list = inspection.activeCatFilter === 'all' ? groupList : groupList.filter((n) => n.category === inspection.activeCatFilter);
    inspection.current = list;
    chooseActive(list);

    els.issueCount.textContent = `(${parts.remaining.length})`;
    const position = list.length ? `${inspection.selectedIssue + 1} / ${list.length}` : '';
    if (els.issuePosition.textContent !== position) setLiveText(els.issuePosition, position);
    els.prevIssue.disabled = !list.length;
    els.nextIssue.disabled = !list.length;
    els.allNotes.disabled = false;

    nameCard(null);
    els.issues.replaceChildren();
    els.issues.setAttribute('aria-busy', 'false');
    if (inspection.activeNote) {
      nameCard(drawCard(r, inspection.activeNote, g === 'dismissed'));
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
    if (!els.findingsView.hidden) renderFindings();
    if (focus) {
      const target = focus === 'issues' ? null : doc.getElementById(focus);
      (target && els.issues.contains(target) && !target.disabled ? target : els.issues).focus();
    }
  }

  function el(tag, props = {}) {
    return Object.assign(doc.createElement(tag), props);
  }

  /**
   * The region named "Current editorial note" and, with a card, also by the
   * card's category and passage and described by its explanation, so the
   * focus put on it by F2 speaks the note itself.
   */
  function nameCard(ids) {
    if (ids) {
      els.issues.setAttribute('aria-labelledby', `issues ${ids.category} ${ids.excerpt}`);
      els.issues.setAttribute('aria-describedby', ids.explanation);
    } else {
      els.issues.removeAttribute('aria-labelledby');
      els.issues.removeAttribute('aria-describedby');
    }
  }

  /** Draws the card of `note`; answers the ids of the parts that name it. */
  function drawCard(r, note, inDismissed) {
    // A card button is described by the note it acts on.
    const cardButton = (props) => {
      const b = el('button', { type: 'button', ...props });
      b.setAttribute('aria-describedby', `${CARD_IDS.category} ${CARD_IDS.excerpt}`);
      return b;
    };
    const card = [
      el('div', { id: CARD_IDS.category, className: 'note-category', textContent: categoryLabel(note) }),
      el('p', { id: CARD_IDS.excerpt, className: 'note-excerpt', textContent: truncate(note.exactText, EXCERPT_LIMIT) }),
      el('p', { id: CARD_IDS.explanation, className: 'note-explanation', textContent: note.explanation ?? '' }),
    ];
    const actions = el('div', { className: 'note-actions' });
    const correction = inDismissed ? null : engine.correctionForIssue(els.editor.value, note);
    if (correction) {
      const preview = el('div', { className: 'correction-preview' });
      preview.append(
        el('span', { className: 'correction-label', textContent: 'Original' }),
        el('span', { className: 'correction-original', textContent: correction.expectedText }),
        el('span', { className: 'correction-label', textContent: 'Proposed' }),
        el('span', { className: 'correction-proposed', textContent: correction.replacement === '' ? '(Remove this text)' : correction.replacement }),
      );
      card.push(preview);
      const choices = note.fix && Array.isArray(note.fix.replacements) ? note.fix.replacements : [];
      if (choices.length > 1) {
        const label = el('label', { className: 'correction-choice', textContent: 'Suggestion ' });
        const select = el('select', { id: 'correctionChoice' });
        choices.forEach((c, i) => {
          select.append(el('option', { value: String(i), textContent: c === '' ? 'Remove this text' : c }));
        });
        select.selectedIndex = Math.max(0, choices.indexOf(note.fix.replacement));
        select.addEventListener('change', () => {
          if (!d.isCurrent(r)) return;
          note.fix.replacement = choices[select.selectedIndex];
          renderIssues(r);
          const again = doc.getElementById('correctionChoice');
          if (again) again.focus();
        });
        label.append(select);
        card.push(label);
      }
      const apply = cardButton({ id: 'applyNote', textContent: 'Apply change' });
      apply.addEventListener('click', () => {
        if (r !== d.result()) { refuseStale(); return; }
        applyFix(note, r.textRevision);
      });
      actions.append(apply);
    }
    const show = cardButton({ textContent: 'Show passage' });
    show.addEventListener('click', () => selectIssue(inspection.selectedIssue));
    actions.append(show);
    if (keepableWord(note)) {
      const keep = cardButton({ textContent: 'Keep this word' });
      keep.addEventListener('click', () => keepWord(r, note.exactText));
      actions.append(keep);
    }
    const dismiss = cardButton({ id: 'dismissNote', textContent: inDismissed ? 'Restore note' : 'Dismiss' });
    dismiss.addEventListener('click', () => toggleDismissal(r, note, inDismissed));
    actions.append(dismiss);
    card.push(actions);
    els.issues.append(...card);
    return CARD_IDS;
  }

  function refuseStale() {
    if (d.isBlocked() || d.isComposing()) return;
    d.notice(TEXT.textChanged);
  }

  /** Applies a note's edit through the editor's own undoable commands; true when applied. */
  function applyFix(note, revision) {
    if (d.isBlocked() || d.isComposing()) return false;
    const editor = els.editor;
    const text = editor.value;
    const c = engine.correctionForIssue(text, note);
    if (revision !== d.revision() || !c) {
      d.notice(TEXT.textChanged);
      return false;
    }
    const sel = [editor.selectionStart, editor.selectionEnd, editor.selectionDirection];
    const scroll = [editor.scrollTop, editor.scrollLeft];
    editor.focus();
    editor.setSelectionRange(c.from, c.to);
    let ok = false;
    try {
      ok = c.replacement === '' ? d.exec('delete') : d.exec('insertText', c.replacement);
    } catch {
      ok = false;
    }
    if (!ok || editor.value === text) {
      editor.setSelectionRange(sel[0], sel[1], sel[2]);
      [editor.scrollTop, editor.scrollLeft] = scroll;
      d.notice(TEXT.refused);
      return false;
    }
    if (d.revision() === revision) d.onTextInput();
    const undo = /Mac/.test(d.platform()) ? 'Cmd+Z' : 'Ctrl+Z';
    d.notice(`Applied. Undo with ${undo} if the meaning changed.`);
    return true;
  }

  function keepWord(r, word) {
    if (!d.isCurrent(r) || d.isBlocked()) return;
    const article = d.article();
    const words = Array.isArray(article.personalWords) ? article.personalWords : [];
    if (!words.includes(word)) {
      if (words.length >= PERSONAL_WORDS_LIMIT) {
        d.notice(TEXT.wordLimit);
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
    const article = d.article();
    let keys = stored().filter((k) => k !== note.fullKey);
    if (inDismissed) {
      const hadBase = keys.includes(note.baseKey);
      keys = keys.filter((k) => k !== note.baseKey);
      if (hadBase) {
        // Restoring one note of a family keeps the others dismissed.
        for (const other of reviewerList(r)) {
          if (other !== note && other.baseKey === note.baseKey && !keys.includes(other.fullKey)) keys.push(other.fullKey);
        }
      }
    } else {
      keys.push(note.fullKey);
    }
    article.dismissedNotes = keys;
    d.markDirty();
    inspection.activeNote = marker(note.from);
    d.scheduleSave();
    redraw();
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
    hideFindings();
    selectIssue(target);
    els.issues.focus();
  }

  function hideFindings() {
    els.findingsView.hidden = true;
    els.issues.hidden = false;
  }

  function renderFindings() {
    const list = inspection.current;
    const items = [];
    if (d.result()) {
      if (!list.length) items.push(el('li', { textContent: TEXT.emptyGroup }));
      list.slice(0, inspection.findingsLimit).forEach((note, i) => {
        // A passage of white space alone (a doubled space) would leave the entry without a name.
        const text = truncate(note.exactText?.trim() ? note.exactText : note.explanation, ENTRY_LIMIT);
        const b = el('button', { type: 'button', id: `finding-${i}`, textContent: `${note.prompt === true ? 'Prompt: ' : ''}${text}` });
        if (i === inspection.selectedIssue) b.setAttribute('aria-current', 'true');
        b.addEventListener('click', () => {
          hideFindings();
          selectIssue(i);
        });
        const li = el('li');
        li.append(b);
        items.push(li);
      });
    }
    els.findingsList.replaceChildren(...items);
    els.loadMoreNotes.hidden = !(d.result() && list.length > inspection.findingsLimit);
  }

  /** The unavailable state of the card, the list and the navigation. */
  function renderUnavailable() {
    inspection.activeNote = null;
    inspection.selectedIssue = -1;
    inspection.current = [];
    els.issues.replaceChildren(el('p', { className: 'muted', textContent: TEXT.unavailable }));
    els.issues.setAttribute('aria-busy', 'false');
    nameCard(null);
    els.issues.hidden = false;
    els.findingsView.hidden = true;
    els.findingsList.replaceChildren();
    els.loadMoreNotes.hidden = true;
    els.issueCount.textContent = '';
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
  els.allNotes.addEventListener('click', () => {
    inspection.findingsLimit = FINDINGS_STEP;
    els.issues.hidden = true;
    els.findingsView.hidden = false;
    renderFindings();
    els.findingGroup.focus();
  });
  els.loadMoreNotes.addEventListener('click', () => {
    const first = inspection.findingsLimit;
    inspection.findingsLimit += FINDINGS_STEP;
    renderFindings();
    const b = doc.getElementById(`finding-${first}`);
    if (b) b.focus();
  });
  els.closeFindings.addEventListener('click', () => {
    hideFindings();
    els.issues.focus();
  });
  els.findingGroup.addEventListener('change', () => {
    inspection.findingsLimit = FINDINGS_STEP;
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
    hideFindings();
    redraw();
    if (remember) d.rememberWorkspace();
  }

  return {
    state: inspection,
    keyResult,
    renderIssues,
    renderBackdrop,
    renderFindings,
    renderUnavailable,
    markOutOfDate,
    hasFocus,
    redraw,
    selectIssue,
    highlightNote,
    stepIssue,
    applyFix,
    noteKey,
    currentNotes: () => inspection.current,
    setReviewer,
    /** Lands the next drawn card on the first note ending at or after `from`. */
    startAt(from) { inspection.activeNote = marker(from); },
    /** A loaded document: no active note, all categories. */
    reset() {
      inspection.activeNote = null;
      inspection.selectedIssue = -1;
      inspection.activeCatFilter = 'all';
      els.categoryFilter.value = 'all';
    },
    closeFindings: () => { hideFindings(); els.issues.focus(); },
  };
}
