// Turns a review note into the exact edit that applying it performs. The
// edit is offered only while the text at the note's range is still what the
// note was made from, so a note that later typing has moved or changed is
// refused instead of misapplied.

/**
 * @typedef {object} Correction
 * @property {number} from
 * @property {number} to
 * @property {string} expectedText  the current text of the range
 * @property {string} replacement   empty means delete
 */

const BLANK = (c) => c === ' ' || c === '\t';

/**
 * @param {string} text  the current text
 * @param {object} note  a review note
 * @returns {Correction|null}
 */
export function correctionForIssue(text, note) {
  if (typeof text !== 'string' || !note || typeof note !== 'object') return null;
  const fix = note.fix;
  if (!fix || typeof fix !== 'object' || typeof fix.replacement !== 'string') return null;
  let { from, to } = note;
  if (!Number.isInteger(from) || !Number.isInteger(to) || from < 0 || from >= to || to > text.length) return null;
  if (text.slice(from, to) !== note.exactText) return null;

  const replacement = fix.replacement;
  // A deleted word takes one neighbouring blank with it, the following one
  // first, so that no double space is left behind; a word at the end of a
  // line keeps the blank before it.
  if (replacement === '' && fix.consumeAdjacentSpace !== false) {
    if (BLANK(text[to])) to += 1;
    else if (BLANK(text[from - 1]) && text[to] !== '\n') from -= 1;
  }
  const expectedText = text.slice(from, to);
  if (expectedText === replacement) return null;
  return { from, to, expectedText, replacement };
}
