// Markdown formatting of the selection: bold and italic wrap it, heading and
// list prefix each of its lines. The edit goes in as typed text so that it is
// one step of the editor's undo history. Here too the article limit every
// edit of the editor keeps, and its texts.
import { isBusy } from '../core/state.js';
import { ARTICLE_LIMIT, sizeText } from '../core/model.js';
import { NOTICE } from '../core/notices.js';
import { handFocusOnceDrawn } from '../core/focus.js';

/** What the editor says when an edit would take the article past its limit. */
export const LIMIT_TEXT = {
  paste: (size) => `Could not paste: the article would be ${sizeText(size)}, and an article can hold at most `
    + `${sizeText(ARTICLE_LIMIT)}. Your writing was kept.`,
  drop: (size) => `Could not drop that text: the article would be ${sizeText(size)}, and an article can hold at most `
    + `${sizeText(ARTICLE_LIMIT)}. Your writing was kept.`,
  typed: () => `The article holds ${sizeText(ARTICLE_LIMIT)}, the most an article can hold: nothing more can be added. `
    + 'Your writing was kept.',
};

/**
 * The length the text would have once `added` units replace its `from`–`to`,
 * or null when that stays within the article limit.
 */
export function lengthPastLimit(length, from, to, added) {
  const next = length - Math.max(0, to - from) + added;
  return next > ARTICLE_LIMIT ? next : null;
}

const WRAP = { bold: '**', italic: '*' };
const PREFIX = { heading: '## ', list: '- ' };

/**
 * The edit a format makes: the range to replace and its replacement.
 * @param {string} text
 * @param {number} start selection start
 * @param {number} end selection end
 * @param {'bold'|'italic'|'heading'|'list'} kind
 * @returns {{from: number, to: number, replacement: string}}
 */
export function formatEdit(text, start, end, kind) {
  if (WRAP[kind]) {
    const marker = WRAP[kind];
    return { from: start, to: end, replacement: marker + (text.slice(start, end) || 'text') + marker };
  }
  const prefix = PREFIX[kind];
  const from = text.lastIndexOf('\n', start - 1) + 1;
  const replacement = text.slice(from, end).split('\n').map((line) => prefix + line).join('\n');
  return { from, to: end, replacement };
}

/**
 * The most line breaks a text inserted as typed may hold. The web view's
 * typed insertion lays a text's lines out one by one, in a time that grows
 * faster than the text: in the real window 10,000 characters over 220 lines
 * took 0.7 s and 100,000 took 12 s, while setting the same range directly
 * took a few milliseconds. A text of more lines goes in directly, at once,
 * though then Undo takes back neither it nor the typing before it.
 */
export const TYPED_LINES_LIMIT = 100;

/** True when `text` holds more than TYPED_LINES_LIMIT line breaks. */
export function tooManyLinesToType(text) {
  let at = -1;
  for (let n = 0; n <= TYPED_LINES_LIMIT; n += 1) {
    at = text.indexOf('\n', at + 1);
    if (at < 0) return false;
  }
  return true;
}

/**
 * Replaces `from`–`to` of a text field with `text`, undoably when the web view
 * allows it and the text is not of too many lines, else directly; the caret
 * ends after the inserted text.
 * @param {HTMLTextAreaElement|HTMLInputElement} field
 */
export function insertAsTyped(field, from, to, text) {
  field.focus();
  field.setSelectionRange(from, to);
  if (text === '' && from === to) return 'typed';
  if (!tooManyLinesToType(text)) {
    let done = false;
    try {
      const doc = field.ownerDocument;
      // An empty insertion is reported as refused by some engines; deleting is
      // the typed equivalent.
      done = text === '' ? doc.execCommand('delete', false) : doc.execCommand('insertText', false, text);
    } catch {
      done = false;
    }
    if (done) return 'typed';
  }
  try {
    field.setRangeText(text, from, to, 'end');
    return 'range';
  } catch {
    const value = field.value;
    field.value = value.slice(0, from) + text + value.slice(to);
    field.setSelectionRange(from + text.length, from + text.length);
    return 'value';
  }
}

/** Cmd/Ctrl+B and +I in the editor, never with Alt. */
export function formatKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = String(event.key || '').toLowerCase();
  if (key === 'b') return 'bold';
  if (key === 'i') return 'italic';
  return null;
}

/**
 * Wires Bold, Italic, Heading and List and their keys. Owns
 * formatMarkdown.
 */
export function wireFormatting(deps) {
  const { els, records } = deps;
  const { editor } = els;

  function formatMarkdown(kind) {
    // From a button, the editor takes the focus by script: it is handed over.
    const fromElsewhere = editor.ownerDocument.activeElement !== editor;
    deps.closeMoreMenu();
    if (isBusy(records)) return;
    deps.closePreview();
    const e = formatEdit(editor.value, editor.selectionStart, editor.selectionEnd, kind);
    // Refused before the edit, as a key at the limit is: the direct
    // insertion of many lines passes no input event that could refuse it.
    if (lengthPastLimit(editor.value.length, e.from, e.to, e.replacement.length) !== null) {
      deps.showNotice(LIMIT_TEXT.typed(), NOTICE.failure);
      return;
    }
    insertAsTyped(editor, e.from, e.to, e.replacement);
    deps.onTextInput();
    if (fromElsewhere) handFocusOnceDrawn(editor);
  }

  for (const [kind, id] of [['bold', 'formatBold'], ['italic', 'formatItalic'], ['heading', 'formatHeading'], ['list', 'formatList']]) {
    deps.actions.define(`format-${kind}`, { run: () => formatMarkdown(kind) });
    deps.actions.bind(els[id], `format-${kind}`);
  }
  editor.addEventListener('keydown', (event) => {
    const kind = formatKey(event);
    if (!kind) return;
    event.preventDefault();
    deps.actions.dispatch(`format-${kind}`);
  });
  return { formatMarkdown };
}
