// The editor's text and title changes: each marks the article edited and is
// told on the change channel; an insertion that would take the article past
// its limit is refused whole, and a paste goes in as plain typed text.
import { LIMIT_TEXT, insertAsTyped, lengthPastLimit } from './formatting.js';
import { SAVE_TEXT } from '../core/status.js';
import { CHANGE } from '../core/changes.js';
import { NOTICE } from '../core/notices.js';

/** The save status an edit shows. */
function editingStatus(prefs) {
  return prefs?.privateSession ? SAVE_TEXT.private : SAVE_TEXT.editing;
}

/** What a cancellable insertion adds, in units, by the kind of input. */
function insertedLength(event) {
  if (typeof event.data === 'string') return event.data.length;
  if (event.inputType === 'insertFromDrop' || event.inputType === 'insertFromPaste') {
    const text = event.dataTransfer ? event.dataTransfer.getData('text/plain') : '';
    return text.length;
  }
  return event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph' ? 1 : 0;
}

/**
 * Listens to the editor and the title field.
 * @param {object} deps  the editor's els, records, changes, setSaveState, showNotice
 * @param {{ edited(): void }} layer  the highlight layer, told of each edit of the text
 * @returns {{ onTextInput(): void }}  what follows an edit of the text, for edits made by code
 */
export function listenToText(deps, layer) {
  const { els, records } = deps;
  const { editor, docTitle } = els;

  function touched() {
    records.localDataCleared = false;
  }

  function markEdited() {
    records.state.updatedAt = new Date().toISOString();
    records.dirty = true;
    deps.setSaveState(editingStatus(records.prefs));
  }

  function onTextInput() {
    touched();
    layer.edited();
    records.state.body = editor.value;
    markEdited();
    deps.changes.emit(CHANGE.text, { field: 'body' });
  }

  function onTitleInput() {
    touched();
    records.state.title = docTitle.value;
    markEdited();
    deps.changes.emit(CHANGE.text, { field: 'title' });
  }

  // An edit that would take the article past its limit is refused whole:
  // the writer keeps what they have and is told why, nothing is cut.
  function refusedPastLimit(added, text) {
    const past = lengthPastLimit(editor.value.length, editor.selectionStart, editor.selectionEnd, added);
    if (past === null) return false;
    deps.showNotice(text(past), NOTICE.failure);
    return true;
  }

  function onBeforeInput(event) {
    if (!event.cancelable || !String(event.inputType).startsWith('insert')) return;
    const added = insertedLength(event);
    const text = event.inputType === 'insertFromDrop' ? LIMIT_TEXT.drop
      : event.inputType === 'insertFromPaste' ? LIMIT_TEXT.paste : LIMIT_TEXT.typed;
    if (refusedPastLimit(added, text)) event.preventDefault();
  }

  function onPaste(event) {
    const data = event.clipboardData;
    if (!data) return;
    event.preventDefault();
    const text = data.getData('text/plain');
    if (!text) return;
    if (refusedPastLimit(text.length, LIMIT_TEXT.paste)) return;
    insertAsTyped(editor, editor.selectionStart, editor.selectionEnd, text);
    onTextInput();
  }

  editor.addEventListener('input', onTextInput);
  editor.addEventListener('paste', onPaste);
  editor.addEventListener('beforeinput', onBeforeInput);
  docTitle.addEventListener('input', onTitleInput);

  return { onTextInput };
}
