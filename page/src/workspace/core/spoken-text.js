// Texts made for a screen reader to say: a text without the Markdown marks it
// quotes (a screen reader reads a backtick or "#" by name), and the few words
// around a place in the article, which tell one place from another.

/**
 * The text without its Markdown marks: inline code's backticks, a heading's
 * leading "#" marks, and emphasis asterisks or underscores around words. A
 * "#" inside a word ("C#") and a lone asterisk stay.
 * @param {string} text
 */
export function spokenText(text) {
  return String(text ?? '')
    .replace(/`+/g, '')
    .replace(/(^|\n|\s)#{1,6}(?:[ \t]+|(?=\n|$))/g, '$1')
    .replace(/(^|[\s("])(\*\*|__|\*|_)(?=\S)([^*_\n]*?\S)\2(?=$|[\s).,;:!?"])/g, '$1$3')
    .replace(/[ \t]{2,}/g, ' ')
    .replace(/^\s+|\s+$/g, '');
}

const AROUND = 3;
// A word, as the words around a passage are counted: letters, digits and
// the apostrophes inside them.
const WORD = /[\p{L}\p{N}]+(?:['\u2019][\p{L}\p{N}]+)*/gu;
// Where a sentence or line ends, the words around a passage stop.
const STOP = /[.!?\n]/;

/**
 * A few words around `from`..`to` of `text`, within its sentence: up to three
 * before, the passage's own words, up to three after. Marks are left out,
 * since a screen reader would name them.
 * @param {string} text
 * @param {number} from
 * @param {number} to
 */
export function wordsAround(text, from, to) {
  const s = String(text ?? '');
  let start = from;
  while (start > 0 && !STOP.test(s[start - 1])) start -= 1;
  let end = to;
  while (end < s.length && !STOP.test(s[end])) end += 1;
  const words = (a, b) => s.slice(a, b).match(WORD) || [];
  const before = words(start, from).slice(-AROUND);
  const own = words(from, to);
  const after = words(to, end).slice(0, AROUND);
  return [...before, ...own, ...after].join(' ');
}
