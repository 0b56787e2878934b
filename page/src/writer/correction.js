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
/** What may close a clause right after a word: a sentence's end, a colon, a bracket or a quote. */
const CLAUSE_END = /^(?:[.!?;:)\]"'”’]|\n|\r|$)/;
const TERMINATOR = /^[.!?]/;
/** A line's marker before its first word: indentation, heading, quote and list markers. */
const LINE_HEAD = /^[ \t]*(?:(?:#{1,6}|>+|[-+*]|\d+[.)])[ \t]+)*$/;
/** A sentence's end, any closing quotes or brackets, and the blanks after them. */
const AFTER_SENTENCE = /[.!?]["'”’)\]]*[ \t]+$/;
const OPENERS = new Set(['"', '\'', '“', '‘', '(', '[']);

/** True when `at` is where a sentence begins: a line's first word (after its marker) or the word after a sentence's end. */
function sentenceStart(text, at) {
  let i = at;
  while (i > 0 && OPENERS.has(text[i - 1])) i -= 1;
  const head = text.slice(text.lastIndexOf('\n', i - 1) + 1, i);
  return LINE_HEAD.test(head) || AFTER_SENTENCE.test(head);
}

/**
 * The range a deleted word takes with it, so that no double space and no two
 * punctuation marks side by side are left: its own comma after it (or, at the
 * end of a clause, the comma before it), its own sentence mark when it was the
 * whole sentence, and one neighbouring blank, the following one first; a word
 * at the end of a line keeps the blank before it.
 */
function deletionRange(text, from, to, starts) {
  if (text[to] === ',') to += 1;
  else if (CLAUSE_END.test(text.slice(to, to + 1)) && BLANK(text[from - 1]) && text[from - 2] === ',') return [from - 2, to];
  else if (starts && TERMINATOR.test(text.slice(to, to + 1))) to += 1;
  if (BLANK(text[to])) to += 1;
  else if (BLANK(text[from - 1]) && text[to] !== '\n') from -= 1;
  return [from, to];
}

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

  let replacement = fix.replacement;
  if (replacement === '' && fix.consumeAdjacentSpace !== false) {
    // A sentence whose capitalised first word goes starts with the next word, capitalised.
    const starts = /^\p{Lu}/u.test(note.exactText) && sentenceStart(text, from);
    [from, to] = deletionRange(text, from, to, starts);
    const next = starts ? /^\p{Ll}[\p{L}\p{M}]*/u.exec(text.slice(to)) : null;
    if (next && from === note.from) {
      const first = String.fromCodePoint(next[0].codePointAt(0));
      replacement = first.toUpperCase() + next[0].slice(first.length);
      to += next[0].length;
    }
  }
  const expectedText = text.slice(from, to);
  if (expectedText === replacement) return null;
  return { from, to, expectedText, replacement };
}
