// Applying a note's correction to the article: through the editor's own
// undoable commands, only to the text the note was found in, with the
// selection and scroll given back when the editor refuses.
import { TEXT } from './review-text.js';
import { NOTICE } from '../core/notices.js';
import { handFocusOnceDrawn } from '../core/focus.js';

/**
 * @param {object} d
 * @param {HTMLTextAreaElement} d.editor
 * @param {{correctionForIssue: Function}} d.engine
 * @param {() => number} d.revision  the current revision
 * Callbacks: isBlocked(), isComposing(), notice(text, kind, staleWhen), exec(command, value), platform(), onTextInput().
 */
export function createApplying(d) {
  /** A card older than the result on screen: nothing is applied from it. */
  function refuseStale() {
    if (d.isBlocked() || d.isComposing()) return;
    d.notice(TEXT.textChanged, NOTICE.failure);
  }

  /** Applies a note's edit through the editor's own undoable commands; true when applied. */
  function applyFix(note, revision) {
    if (d.isBlocked() || d.isComposing()) return false;
    const { editor } = d;
    const text = editor.value;
    const c = d.engine.correctionForIssue(text, note);
    if (revision !== d.revision() || !c) {
      d.notice(TEXT.textChanged, NOTICE.failure);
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
      d.notice(TEXT.refused, NOTICE.failure);
      return false;
    }
    if (d.revision() === revision) d.onTextInput();
    const undo = /Mac/.test(d.platform()) ? 'Cmd+Z' : 'Ctrl+Z';
    // The editor, focused by script, is handed over so that a screen reader
    // says it; the result is told after, so that saying the editor does not
    // cut it off. Undone, the text is back as it was: the confirmation is no
    // longer true.
    handFocusOnceDrawn(editor).then(() => d.notice(TEXT.applied(undo), NOTICE.done, () => editor.value === text));
    return true;
  }

  return { applyFix, refuseStale };
}
