// What the analysis pipeline does on screen: marks the review out of date
// while a new result is on its way, draws a result through the inspector and
// the score area and tells the channel of it, shows the failure, and speaks
// the summary.
import { CHANGE } from '../core/changes.js';
import { announcement } from './score.js';
import { PROOF_TEXT } from './proofreading.js';
import { setBusy, setStatusText } from '../core/status.js';
import { drawWhenShown, isShown } from '../core/when-shown.js';

const OUTLINE_UNAVAILABLE = 'Outline is unavailable. Your writing is unchanged. Editing again will retry.';

/**
 * @param {object} deps
 * @param {Record<string, HTMLElement>} deps.els
 * @param {object} deps.inspector
 * @param {object} deps.score
 * @param {(text: string, settled?: boolean) => void} deps.proofLine
 * @param {(text: string) => void} deps.announce
 * @param {() => void} deps.markDirty
 * @param {() => void} deps.scheduleSave
 * @param {{ emit(name: string, detail: any): void }} deps.changes
 */
export function screenHooks({ els, inspector, score, proofLine, announce, markDirty, scheduleSave, changes }) {
  const doc = els.editor.ownerDocument;
  return {
    invalidate(status) {
      // A region out of sight is not marked: it is not read, and each mark
      // and its removal would be sent to a screen reader at every pause.
      if (isShown(els.articleOutline)) setBusy(els.articleOutline, true);
      inspector.markOutOfDate();
      proofLine(status, status !== PROOF_TEXT.pending);
    },
    proofStatus: proofLine,
    docNotice(text) {
      setStatusText(els.docNotice, text);
      if (els.docNotice.hidden !== !text) els.docNotice.hidden = !text;
    },
    render(r) {
      const text = els.editor.value;
      els.allNotes.disabled = false;
      const pruned = inspector.keyResult(r, text);
      if (pruned) markDirty();
      // Only a mark there is taken away: a first "false" on the hidden outline is news to a screen reader too.
      if (els.articleOutline.getAttribute('aria-busy') === 'true') setBusy(els.articleOutline, false);
      score.renderScore(r);
      inspector.renderIssues(r);
      inspector.renderBackdrop(text, r);
      inspector.revealLanded();
      changes.emit(CHANGE.review, r);
      // Only a result that changed the article saves it: restarting the
      // timer of an edit's save would put that save off by each result.
      if (pruned) scheduleSave();
    },
    fail() {
      const active = doc.activeElement;
      const inReview = inspector.hasFocus();
      const inOutline = !!active && els.articleOutline.contains(active);
      inspector.renderUnavailable();
      // An outline owed to a hidden panel is of a result that is gone.
      drawWhenShown(els.articleOutline, null);
      drawWhenShown(els.sectionLengths, null);
      els.articleOutline.replaceChildren(OUTLINE_UNAVAILABLE);
      setBusy(els.articleOutline, false);
      els.sectionLengths.replaceChildren();
      score.clearScore();
      if (inReview) els.issues.focus();
      else if (inOutline) els.articleOutline.focus();
    },
    announce(r) {
      announce(announcement(r, inspector.currentNotes().length));
    },
  };
}
