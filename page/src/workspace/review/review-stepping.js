// Moving the card from note to note: a note chosen (from the list, by its
// passage's Show button, by a click on its passage) and stepping with F2,
// Shift+F2 and the card's arrows, which wrap; the editor's selection and
// scroll follow a chosen note.
import { handFocus } from '../core/focus.js';

/**
 * @param {object} p
 * @param {object} p.d  the inspector's callbacks (closePreview, isReview, previewOpen, setReview,
 *   scrollToOffset, rememberWorkspace, defer)
 * @param {object} p.els  editor, issues, prevIssue, nextIssue
 * @param {object} p.inspection  the inspector's state
 * @param {() => boolean} p.redraw  draws the result on screen again
 * @param {() => void} p.hideList  goes back from the "All notes" list to the card
 */
export function createStepping({ d, els, inspection, redraw, hideList }) {
  const doc = els.editor.ownerDocument;

  /** Makes the note at `index` the current one and draws it; the note, or undefined when there is none. */
  function show(index) {
    const note = inspection.current[index];
    if (!note) return undefined;
    inspection.activeNote = note;
    inspection.selectedIssue = index;
    redraw();
    return note;
  }

  /** With `handOver` false the caller moves the focus on at once, and the editor is not handed it. */
  function selectIssue(index, handOver = true) {
    d.closePreview();
    const note = show(index);
    if (!note) return;
    els.editor.focus();
    els.editor.setSelectionRange(note.from, note.to);
    d.scrollToOffset(note.from);
    d.rememberWorkspace();
    if (handOver) handFocus(els.editor);
  }

  function stepIssue(direction) {
    if (!d.isReview() || d.previewOpen()) d.setReview('review');
    const n = inspection.current.length;
    if (!n) return;
    const target = (((inspection.selectedIssue + direction) % n) + n) % n;
    hideList();
    selectIssue(target, false);
    const head = doc.getElementById('noteCategory');
    (head && els.issues.contains(head) ? head : els.issues).focus();
  }

  els.prevIssue.addEventListener('click', () => stepIssue(-1));
  els.nextIssue.addEventListener('click', () => stepIssue(1));
  els.editor.addEventListener('click', () => {
    // The caret is placed by the time the next turn of the loop runs.
    d.defer(() => {
      const caret = els.editor.selectionStart;
      const i = inspection.current.findIndex((n) => n.from < n.to && n.from <= caret && caret <= n.to);
      if (i !== -1) show(i);
    });
  });

  return { selectIssue, stepIssue };
}
