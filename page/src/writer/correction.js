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
/** Where a clause opens inside a sentence: after a semicolon, a colon, a dash, an opening bracket or an enumerator such as "(a)". */
const AFTER_CLAUSE_MARK = /(?:[;:—–(]|\(\w{1,4}\))[ \t]*$/;
/** The words since the last mark that opens a sentence or a clause. */
const LAST_SEGMENT = /(?:^|[.!?,;:—–(])([^.!?,;:—–(]*)$/;
const OPENERS = new Set(['"', '\'', '“', '‘', '(', '[']);
const CONJUNCTIONS = new Set(['and', 'but', 'or', 'nor', 'so', 'yet']);
/** Words that open a clause of their own, so that a comma before them serves the sentence. */
const CLAUSE_OPENERS = new Set([...CONJUNCTIONS, 'while', 'whereas', 'which', 'who', 'whom', 'whose', 'where',
  'when', 'because', 'although', 'though', 'since', 'unless', 'until', 'if', 'as', 'once', 'provided']);
const WORD_BEFORE = /[\p{L}\p{M}'’-]+$/u;
const WORD_AFTER = /^[\p{L}\p{M}'’-]+/u;
/** An -ly word as the adverb note finds one: enough to tell a run of adverbs. */
const adverbLike = (word) => word.length > 4 && /ly$/i.test(word);
const lower = (word) => word.toLowerCase();

/** The word that ends at `at`, blanks allowed between, and where it starts. */
function wordBefore(text, at) {
  let i = at;
  while (i > 0 && BLANK(text[i - 1])) i -= 1;
  const m = WORD_BEFORE.exec(text.slice(Math.max(0, i - 60), i));
  return m ? { word: m[0], from: i - m[0].length } : null;
}

/** The word that starts at `at`, blanks allowed between, and where it ends. */
function wordAfter(text, at) {
  let i = at;
  while (i < text.length && BLANK(text[i])) i += 1;
  const m = WORD_AFTER.exec(text.slice(i, i + 60));
  return m ? { word: m[0], to: i + m[0].length } : null;
}

const lineBefore = (text, at) => text.slice(text.lastIndexOf('\n', at - 1) + 1, at);

/** True when `at` is where a sentence begins: a line's first word (after its marker) or the word after a sentence's end. */
function sentenceStart(text, at) {
  let i = at;
  while (i > 0 && OPENERS.has(text[i - 1])) i -= 1;
  const head = lineBefore(text, i);
  return LINE_HEAD.test(head) || AFTER_SENTENCE.test(head);
}

/** True when nothing but conjunctions stands between `at` and the start of its sentence or clause. */
function opensClause(text, at) {
  let i = at;
  for (let w = wordBefore(text, i); w && CONJUNCTIONS.has(lower(w.word)); w = wordBefore(text, i)) i = w.from;
  return sentenceStart(text, i) || AFTER_CLAUSE_MARK.test(lineBefore(text, i));
}

/**
 * True when the comma before an aside also serves the sentence, so the aside
 * takes only one of its two commas: a clause or a run of adverbs goes on after
 * it, or it follows an opening word or clause ("However, basically, we";
 * "If it rains, basically, we"). Otherwise both commas are the aside's own
 * ("The plan, unfortunately, failed" leaves "The plan failed").
 */
function asideKeepsAComma(text, comma, after) {
  const next = wordAfter(text, after + 1);
  if (next && (CLAUSE_OPENERS.has(lower(next.word)) || adverbLike(next.word))) return true;
  const words = LAST_SEGMENT.exec(lineBefore(text, comma))[1].match(/[\p{L}\p{M}'’-]+/gu) || [];
  if (words.every((w) => CONJUNCTIONS.has(lower(w)))) return false;
  return words.length === 1 || CLAUSE_OPENERS.has(lower(words[0])) || adverbLike(words[words.length - 1]);
}

const isAndOr = (w) => w !== null && (lower(w.word) === 'and' || lower(w.word) === 'or');

/**
 * A removed word joined to another adverb by "and" or "or" takes the
 * conjunction with it ("directly or indirectly" leaves "indirectly"), and so
 * does a word a conjunction led into the end of a clause ("the grant or
 * subsequently, any" leaves "the grant, any").
 */
function withConjunction(text, from, to) {
  const next = wordAfter(text, to);
  if (BLANK(text[to]) && isAndOr(next)) {
    const other = wordAfter(text, next.to);
    if (other && BLANK(text[next.to]) && adverbLike(other.word)) return [from, next.to];
  }
  const prev = wordBefore(text, from);
  if (BLANK(text[from - 1]) && isAndOr(prev) && BLANK(text[prev.from - 1])) {
    const other = wordBefore(text, prev.from);
    const endsClause = text[to] === ',' || CLAUSE_END.test(text.slice(to, to + 1));
    if (other && !CONJUNCTIONS.has(lower(other.word)) && (adverbLike(other.word) || endsClause)) return [prev.from, to];
  }
  return [from, to];
}

/**
 * The range a removed word takes with it, so that no double space, no two
 * punctuation marks side by side and no comma the sentence needs is lost or
 * left over. A comma after it goes with it when the word opens its sentence
 * or clause, or starts a run of adverbs; otherwise that comma ends a clause
 * and stays. Between two commas, as an aside, it takes one of them, or both
 * when neither serves the sentence. At the end of a clause it takes the comma
 * before it; a capitalised word that is a whole sentence takes its full stop.
 * Then one neighbouring blank goes, the following one first; a word at the end
 * of a line keeps the blank before it.
 */
function deletionRange(text, wordFrom, wordTo, starts) {
  let [from, to] = withConjunction(text, wordFrom, wordTo);
  const commaBefore = BLANK(text[from - 1]) && text[from - 2] === ',';
  if (text[to] === ',') {
    const next = wordAfter(text, to + 1);
    if (commaBefore) {
      if (!asideKeepsAComma(text, from - 2, to)) return [from - 2, to + 1];
      to += 1;
    } else if (opensClause(text, from) || (next && adverbLike(next.word))) {
      to += 1;
    } else {
      return [BLANK(text[from - 1]) ? from - 1 : from, to];
    }
  } else if (commaBefore && CLAUSE_END.test(text.slice(to, to + 1))) return [from - 2, to];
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
