// Drawing the inspector: the highlight layer with the active note's passage
// brought into view, and the current-note card with its counts, position and
// arrows (or what it says when no note is on show, or when the review is
// unavailable), the focus kept where it was.
import { setBusy, setLiveText } from '../core/status.js';
import { setControlText } from '../core/fresh-name.js';
import { drawLayer } from '../core/highlight.js';
import { TEXT } from './review-text.js';
import { categoryLabel, drawCard, element, keepableWord, nameCard, truncate } from './review-card.js';
import { chooseActive, emptyText, isMarker, notesOnShow, reviewerList } from './review-notes.js';
import { whereWords } from './spoken-note.js';

/**
 * The highlight layer with only the active note's passage marked, and that
 * passage brought into view.
 * @param {object} p
 * @param {object} p.d  the inspector's callbacks (result, isReview, previewOpen, revealOffset)
 * @param {object} p.els  backdrop, editor
 * @param {object} p.inspection  the inspector's state
 */
export function createHighlight({ d, els, inspection }) {
  // The note a restored position or an applied change lands on is chosen by
  // the next result; it is brought into view once that result is drawn.
  let revealNext = false;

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

  return {
    renderBackdrop,
    revealActive,
    /** The next drawn result brings its current note into view. */
    revealNextResult() { revealNext = true; },
    /** After a result is drawn: the note a restored position or an applied change landed on comes into view. */
    revealLanded() {
      if (!revealNext) return;
      revealNext = false;
      revealActive();
    },
  };
}

/**
 * @param {object} p
 * @param {object} p.d  the inspector's callbacks (result, isCurrent)
 * @param {object} p.els  the inspector's elements
 * @param {{correctionForIssue: Function}} p.engine
 * @param {object} p.inspection  the inspector's state
 * @param {object} p.list  the "All notes" list
 * @param {object} p.applying  applying a correction
 * @param {ReturnType<typeof createHighlight>} p.highlight  the highlight layer
 * @param {() => string[]} p.stored  the article's dismissal keys
 * @param {object} p.on  what the card's buttons do: select(index), keep(r, word), dismiss(r, note, inDismissed)
 */
export function createDrawing({ d, els, engine, inspection, list, applying, highlight, stored, on }) {
  const doc = els.editor.ownerDocument;
  const el = (tag, props) => element(doc, tag, props);
  const group = () => els.findingGroup.value || 'remaining';
  // After Apply the focus is in the editor: the note the next result makes
  // current is said once that result is drawn.
  let appliedFrom = null;

  function focusedId() {
    const id = doc.activeElement && doc.activeElement.id;
    return id === 'applyNote' || id === 'dismissNote' || id === 'issues' || id === 'noteCategory' ? id : null;
  }

  // What the card on screen shows, and the result and note its buttons act
  // on. A result that leaves the card as it was (the pause after most keys)
  // only hands the buttons the new result: the card is a live region, and
  // drawing the same text again would have a screen reader sent it again.
  let drawn = null;

  /** What the card shows: the same key draws the same card (its place among the notes aside, which only names its head). */
  function cardKey(g, shown) {
    const a = inspection.activeNote;
    if (!a) return JSON.stringify([g, emptyText(shown, g, inspection.activeCatFilter), shown.parts.prompts.length]);
    const correction = g === 'dismissed' ? null : engine.correctionForIssue(els.editor.value, a);
    return JSON.stringify([g, shown.parts.prompts.length, categoryLabel(a), truncate(a.exactText, 180), a.explanation ?? '',
      keepableWord(a), a.fix?.replacement, a.fix?.replacements, correction && [correction.expectedText, correction.replacement],
      whereWords(els.editor.value, a, inspection.current)]);
  }

  /** The head of the card: the name the card was drawn with and the note's place among those on show. */
  function nameHead(notes, base) {
    const head = doc.getElementById('noteCategory');
    if (!head || !els.issues.contains(head)) return;
    const name = notes.length && inspection.activeNote ? `${base}, note ${inspection.selectedIssue + 1} of ${notes.length}` : base;
    if (head.getAttribute('aria-label') !== name) head.setAttribute('aria-label', name);
  }

  /** After Apply, the note the next result makes current is said. */
  function sayApplied(r) {
    if (!appliedFrom || r === appliedFrom) return;
    appliedFrom = null;
    const head = doc.getElementById('noteCategory');
    const said = head && els.issues.contains(head) ? head.getAttribute('aria-label') : '';
    if (said) d.announce(`${said}.`);
  }

  /** Builds the lists of `r` and draws the current-note card. */
  function renderIssues(r) {
    const focus = focusedId();
    const g = group();
    const shown = notesOnShow(reviewerList(r, inspection.reviewer), stored(), g, inspection.activeCatFilter);
    const { parts, notes } = shown;
    inspection.current = notes;
    const index = chooseActive(notes, inspection.activeNote, els.editor.selectionStart || 0);
    inspection.selectedIssue = index;
    inspection.activeNote = index === -1 ? null : notes[index];

    setControlText(els, 'allNotes', els.issueCount, `(${parts.remaining.length})`);
    const position = notes.length ? `${inspection.selectedIssue + 1} / ${notes.length}` : '';
    if (els.issuePosition.textContent !== position) setLiveText(els.issuePosition, position);
    els.prevIssue.disabled = !notes.length;
    els.nextIssue.disabled = !notes.length;
    els.allNotes.disabled = false;

    const key = cardKey(g, shown);
    if (drawn && drawn.key === key && drawn.region === els.issues.firstChild) {
      drawn.r = r;
      drawn.note = inspection.activeNote;
      for (const id of ['applyNote', 'correctionChoice']) {
        const c = doc.getElementById(id);
        if (c && c.disabled) c.disabled = false;
      }
      nameHead(notes, drawn.base);
      setBusy(els.issues, false);
      list.refresh();
      sayApplied(r);
      return;
    }
    nameCard(els.issues, false);
    els.issues.replaceChildren();
    setBusy(els.issues, false);
    drawn = null;
    let base = '';
    if (inspection.activeNote) {
      drawNote(r, inspection.activeNote, g === 'dismissed');
      base = doc.getElementById('noteCategory')?.getAttribute('aria-label') ?? '';
      nameHead(notes, base);
    } else {
      els.issues.append(el('p', { className: 'muted', textContent: emptyText(shown, g, inspection.activeCatFilter) }));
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
    drawn = { key, region: els.issues.firstChild, r, note: inspection.activeNote, base };
    list.refresh();
    sayApplied(r);
    if (focus) {
      const target = focus === 'issues' ? null : doc.getElementById(focus);
      (target && els.issues.contains(target) && !target.disabled ? target : els.issues).focus();
    }
  }

  /** The card of `note` in result `r`, its buttons acting on the result and note the card is for. */
  function drawNote(r0, note0, inDismissed) {
    const card = { r: r0, note: note0 };
    // Read at each click: a result that leaves the card as it is hands it on.
    const at = () => (drawn && drawn.region === els.issues.firstChild ? drawn : card);
    drawCard(els.issues, note0, {
      correction: inDismissed ? null : engine.correctionForIssue(els.editor.value, note0),
      inDismissed,
      where: whereWords(els.editor.value, note0, inspection.current),
      on: {
        choose(index) {
          const { r, note } = at();
          if (!d.isCurrent(r)) return;
          note.fix.replacement = note.fix.replacements[index];
          drawn = null;
          renderIssues(r);
          const again = doc.getElementById('correctionChoice');
          if (again) again.focus();
        },
        apply() {
          const { r, note } = at();
          if (r !== d.result()) { applying.refuseStale(); return; }
          if (applying.applyFix(note, r.textRevision)) {
            highlight.revealNextResult();
            appliedFrom = r;
          }
        },
        show: () => on.select(inspection.selectedIssue),
        keep: () => { const { r, note } = at(); on.keep(r, note.exactText); },
        dismiss: () => { const { r, note } = at(); on.dismiss(r, note, inDismissed); },
      },
    });
  }

  /** Draws the result on screen again; false when there is none. */
  function redraw() {
    const r = d.result();
    if (!r) return false;
    renderIssues(r);
    highlight.renderBackdrop(els.editor.value, r);
    return true;
  }

  /** The unavailable state of the card, the list and the navigation. */
  function renderUnavailable() {
    inspection.activeNote = null;
    inspection.selectedIssue = -1;
    inspection.current = [];
    els.issues.replaceChildren(el('p', { className: 'muted', textContent: TEXT.unavailable }));
    setBusy(els.issues, false);
    nameCard(els.issues, false);
    els.issues.hidden = false;
    list.clear();
    setControlText(els, 'allNotes', els.issueCount, '');
    setLiveText(els.issuePosition, '');
    els.prevIssue.disabled = true;
    els.nextIssue.disabled = true;
    els.allNotes.disabled = true;
    highlight.renderBackdrop(els.editor.value, null);
  }

  /**
   * The note regions at an edit: busy, and no edit may be applied from them.
   * Out of sight (Write, Read) the card is not read and its Apply not
   * reached: nothing is marked there, so nothing is sent to a screen reader
   * at each pause. An Apply against a result that is gone is refused all the same.
   */
  function markOutOfDate() {
    if (els.reviewInspector.hidden) return;
    setBusy(els.issues, true);
    for (const id of ['applyNote', 'correctionChoice']) {
      const c = doc.getElementById(id);
      if (c && !c.disabled) c.disabled = true;
    }
  }

  /** Inside the card or the list, for the focus of the unavailable state. */
  function hasFocus() {
    const a = doc.activeElement;
    return !!a && (els.issues.contains(a) || els.findingsView.contains(a));
  }

  return { renderIssues, redraw, renderUnavailable, markOutOfDate, hasFocus };
}
