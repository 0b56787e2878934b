// What the card's buttons keep in the article: a note dismissed or restored,
// a word kept in its word list, every dismissal reset; and a fresh result's
// dismissal keys, with the stored keys no note carries any more pruned.
import { PERSONAL_WORDS_LIMIT } from '../core/model.js';
import { NOTICE } from '../core/notices.js';
import { TEXT } from './review-text.js';
import { PREFIX, keyNotes, pruneKeys, toggledKeys } from './dismissal-keys.js';
import { marker, reviewerList } from './review-notes.js';

/**
 * @param {object} p
 * @param {object} p.d  the inspector's callbacks (article, result, isCurrent, isBlocked, markDirty,
 *   scheduleSave, runAnalysis, notice, announce, confirm, setPersonalWords)
 * @param {object} p.els  issues
 * @param {{dismissalKey: Function}} p.engine
 * @param {object} p.inspection  the inspector's state
 * @param {() => boolean} p.redraw  draws the result on screen again
 * @param {() => void} p.revealActive  brings the active note's passage into view
 */
export function createDismissal({ d, els, engine, inspection, redraw, revealActive }) {
  /** The article's dismissal keys. */
  const stored = () => (Array.isArray(d.article().dismissedNotes) ? d.article().dismissedNotes : []);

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
    d.announce(TEXT.kept(word));
  }

  function toggleDismissal(r, note, inDismissed) {
    if (r !== d.result()) return;
    d.article().dismissedNotes = toggledKeys(stored(), note, inDismissed, reviewerList(r, inspection.reviewer));
    d.markDirty();
    inspection.activeNote = marker(note.from);
    d.scheduleSave();
    redraw();
    revealActive();
    // The note now current takes the focus by its head, a new object, so a
    // screen reader says it; the region only when no note is left.
    const head = els.issues.ownerDocument.getElementById('noteCategory');
    (head && els.issues.contains(head) ? head : els.issues).focus();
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

  return { stored, keyResult, keepWord, toggleDismissal, resetDismissals };
}
