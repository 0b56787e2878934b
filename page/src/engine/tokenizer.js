// Word tokens with their offsets and flags, letter-and-digit counts, and the
// count of user-visible characters. Nothing here changes the text: offsets are
// UTF-16 units into the string as given.

import { countCodePoints, platformSegmenter } from './chars.js';

/** @typedef {{from: number, to: number}} Span */
/**
 * @typedef {object} Token
 * @property {string} text
 * @property {number} from
 * @property {number} to
 * @property {boolean} excluded
 * @property {boolean} isNumeric
 * @property {boolean} isEmoji
 * @property {boolean} eligible
 */

/** Runs of letters and numbers joined by single apostrophes or hyphens. */
export const WORD_RE = /[\p{L}\p{N}]+(?:['’][\p{L}\p{N}]+)*(?:-[\p{L}\p{N}]+(?:['’][\p{L}\p{N}]+)*)*/gu;

/** Tested on the token with its commas removed. */
export const NUMERIC_RE = /^[0-9]+(?:[.,][0-9]+)*$/;

/** Every code point pictographic or an emoji component. */
export const EMOJI_RE = /^[\p{Extended_Pictographic}\p{Emoji_Component}]+$/u;

const LETTER_RE = /\p{L}/u;
const TOKEN_START_RE = /[\p{L}\p{N}]/gu;
const LETTER_OR_NUMBER_RE = /[\p{L}\p{N}]/gu;

function isAsciiLetter(c) {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a);
}

/**
 * Sorts the excluded ranges (when they are not sorted already) and returns an
 * overlap test for tokens asked about in document order: a token overlaps some
 * range exactly when, among the ranges that begin before its end, the largest
 * end lies after its start.
 * @param {Span[]} ranges
 */
function overlapTest(ranges) {
  let list = ranges.filter((r) => r !== null && typeof r === 'object');
  for (let i = 1; i < list.length; i++) {
    if (list[i].from < list[i - 1].from) {
      list.sort((a, b) => a.from - b.from);
      break;
    }
  }
  let idx = 0;
  let maxTo = -Infinity;
  return (from, to) => {
    while (idx < list.length && list[idx].from < to) {
      if (list[idx].to > maxTo) maxTo = list[idx].to;
      idx++;
    }
    return maxTo > from;
  };
}

function numeric(text) {
  const c = text.charCodeAt(0);
  if (!(c >= 0x30 && c <= 0x39) && !text.includes(',')) return false;
  return NUMERIC_RE.test(text.includes(',') ? text.replaceAll(',', '') : text);
}

function emoji(text) {
  // No ASCII letter is pictographic or an emoji component.
  if (isAsciiLetter(text.charCodeAt(0))) return false;
  return EMOJI_RE.test(text);
}

function hasLetter(text) {
  return isAsciiLetter(text.charCodeAt(0)) || LETTER_RE.test(text);
}

/**
 * Where the next token begins at or after `i`, or -1: the leftmost match of
 * WORD_RE begins at the first letter or number not yet consumed. `start` is
 * the caller's own copy of TOKEN_START_RE.
 */
function tokenStart(src, i, start) {
  const len = src.length;
  while (i < len) {
    const c = src.charCodeAt(i);
    if (c < 0x80) {
      if (isAsciiAlnum(c)) return i;
      i++;
      continue;
    }
    start.lastIndex = i;
    if (!start.test(src)) return -1;
    const firstEnd = start.lastIndex;
    const last = src.charCodeAt(firstEnd - 1);
    return last >= 0xdc00 && last <= 0xdfff ? firstEnd - 2 : firstEnd - 1;
  }
  return -1;
}

/** Where the token that begins at `from` ends; `word` is the caller's sticky copy of WORD_RE. */
function tokenEnd(src, from, word) {
  const to = asciiWordEnd(src, from);
  if (to >= 0) return to;
  word.lastIndex = from;
  word.test(src);
  return word.lastIndex;
}

/** A token is a word when it holds a letter: a number or an emoji alone is not. */
export function isWord(tokenText) {
  return hasLetter(tokenText);
}

/**
 * Cuts the text into word tokens, in document order.
 * @param {string} text
 * @param {Span[]} [excludedRanges]
 * @returns {Token[]}
 */
export function tokenize(text, excludedRanges = []) {
  const src = typeof text === 'string' ? text : '';
  const overlaps = overlapTest(Array.isArray(excludedRanges) ? excludedRanges : []);
  // Plain ASCII words are found and measured by hand; wherever a character
  // above ASCII could take part, the patterns decide (a sticky copy of
  // WORD_RE gives the match's end). No match records are allocated, which
  // matters when a long text yields a hundred thousand tokens.
  const start = new RegExp(TOKEN_START_RE.source, TOKEN_START_RE.flags);
  const word = new RegExp(WORD_RE.source, 'uy');
  /** @type {Token[]} */
  const tokens = [];
  let from = tokenStart(src, 0, start);
  while (from >= 0) {
    const to = tokenEnd(src, from, word);
    const w = src.slice(from, to);
    const excluded = overlaps(from, to);
    const isNumeric = numeric(w);
    const isEmoji = emoji(w);
    tokens.push(new TokenRecord(w, from, to, excluded, isNumeric, isEmoji, !excluded && !isEmoji && hasLetter(w)));
    from = tokenStart(src, to, start);
  }
  return tokens;
}

/**
 * The text's word count, the analysis's `totalWords`: its tokens that are
 * words, found as tokenize finds them but without making them, so the count
 * can show as soon as an article is loaded, before its analysis.
 * @param {string} text
 * @returns {number}
 */
export function countWords(text) {
  const src = typeof text === 'string' ? text : '';
  const start = new RegExp(TOKEN_START_RE.source, TOKEN_START_RE.flags);
  const word = new RegExp(WORD_RE.source, 'uy');
  let count = 0;
  let from = tokenStart(src, 0, start);
  while (from >= 0) {
    const to = tokenEnd(src, from, word);
    if (isAsciiLetter(src.charCodeAt(from)) || isWord(src.slice(from, to))) count++;
    from = tokenStart(src, to, start);
  }
  return count;
}

/**
 * A token, made by a constructor rather than an object literal. V8 tracks
 * each literal's allocation site and, when most of what a site allocates
 * outlives a minor collection (every token lives as long as its analysis),
 * moves the site to old-space allocation; from then on each dead token keeps
 * the young strings it points to alive until a full collection, so every
 * minor collection promotes a megabyte of garbage. Objects made by `new` have
 * no such site and always start young. The prototype is Object's, so a token
 * is a plain record like any other.
 */
function TokenRecord(text, from, to, excluded, isNumeric, isEmoji, eligible) {
  this.text = text;
  this.from = from;
  this.to = to;
  this.excluded = excluded;
  this.isNumeric = isNumeric;
  this.isEmoji = isEmoji;
  this.eligible = eligible;
}
TokenRecord.prototype = Object.prototype;

function isAsciiAlnum(c) {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a) || (c >= 0x30 && c <= 0x39);
}

/**
 * The end of the word match at `from` when it is plain ASCII: runs of ASCII
 * letters and digits joined by single apostrophes or hyphens. Returns -1 when
 * a character above ASCII touches the word, where only the pattern can tell.
 */
function asciiWordEnd(src, from) {
  const len = src.length;
  let k = from;
  for (;;) {
    while (k < len) {
      const c = src.charCodeAt(k);
      if (isAsciiAlnum(c)) k++;
      else if (c >= 0x80) return -1;
      else break;
    }
    if (k >= len) return k;
    const j = src.charCodeAt(k);
    if (j !== 0x27 && j !== 0x2d) return k;
    if (k + 1 >= len) return k;
    const n = src.charCodeAt(k + 1);
    if (isAsciiAlnum(n)) k += 2;
    else if (n >= 0x80) return -1;
    else return k;
  }
}

/**
 * The number of code points of a token that are letters or numbers.
 * @param {string} tokenText
 */
export function countLettersDigits(tokenText) {
  if (typeof tokenText !== 'string') return 0;
  let n = 0;
  let simple = true;
  for (let i = 0; i < tokenText.length; i++) {
    const c = tokenText.charCodeAt(i);
    if (c >= 0x80) { simple = false; break; }
    if (isAsciiLetter(c) || (c >= 0x30 && c <= 0x39)) n++;
  }
  if (simple) return n;
  LETTER_OR_NUMBER_RE.lastIndex = 0;
  const all = tokenText.match(LETTER_OR_NUMBER_RE);
  return all ? all.length : 0;
}


const WINDOW = 256;

/**
 * Counts the clusters of text[from, to) with the segmenter, a window at a
 * time: the platform segmenter slows down with the length of the string it
 * is given for every segment it yields, so long stretches are fed in short
 * windows. A window's last cluster may be cut short by the window's end, so
 * it is not counted; the next window starts at its first unit. A boundary
 * that the segmenter found is a boundary of the whole text, and no grapheme
 * rule looks back across one, so the counts add up exactly.
 */
function countSegments(seg, text, from, to) {
  let n = 0;
  let pos = from;
  let size = WINDOW;
  while (pos < to) {
    let end = Math.min(to, pos + size);
    if (end < to) {
      const c = text.charCodeAt(end - 1);
      if (c >= 0xd800 && c <= 0xdbff) end--;
    }
    const piece = text.slice(pos, end);
    if (end === to) {
      // eslint-disable-next-line no-unused-vars
      for (const _ of seg.segment(piece)) n++;
      break;
    }
    let count = 0;
    let lastStart = 0;
    for (const { index } of seg.segment(piece)) {
      count++;
      lastStart = index;
    }
    if (count < 2) {
      size *= 2;
      continue;
    }
    n += count - 1;
    pos += lastStart;
    size = WINDOW;
  }
  return n;
}

/**
 * The number of user-visible characters (extended grapheme clusters).
 *
 * Segmenting every character is slow (more than a thousand times a plain
 * word match), so only the stretches that need it go to the segmenter. No
 * grapheme rule joins two characters below U+0300 other than a carriage
 * return and a line feed: marks, joiners, prepended characters, regional
 * indicators and pictographs all lie above it. A boundary between two such
 * characters is therefore certain, and every rule that looks back stops at
 * it, so the stretches between certain boundaries can be counted apart and
 * the sum equals the segmenter's count over the whole string.
 *
 * Each call of the segmenter costs tens of microseconds, so short stretches
 * are counted together: joined by U+0000, a control character that always
 * stands alone as a cluster and that no rule looks back across.
 * @param {string} s
 */
export function countGraphemes(s) {
  if (typeof s !== 'string' || s.length === 0) return 0;
  const seg = platformSegmenter('grapheme');
  if (!seg) return countCodePoints(s);
  try {
    let n = 0;
    let batch = '';
    let joins = 0;
    const flush = () => {
      if (!batch) return;
      n += countSegments(seg, batch, 0, batch.length) - joins;
      batch = '';
      joins = 0;
    };
    const len = s.length;
    let i = 0;
    while (i < len) {
      const c = s.charCodeAt(i);
      if (c < 0x300) {
        const d = i + 1 < len ? s.charCodeAt(i + 1) : 0;
        if (i + 1 >= len || d < 0x300) {
          // A cluster of its own, or a carriage return with its line feed.
          n++;
          i += c === 0x0d && d === 0x0a ? 2 : 1;
          continue;
        }
      }
      // A stretch that needs the segmenter: from here up to the next certain
      // boundary (two characters below U+0300 that are not CR and LF).
      let j = i + 1;
      while (j < len) {
        const a = s.charCodeAt(j - 1);
        const b = s.charCodeAt(j);
        if (a < 0x300 && b < 0x300 && !(a === 0x0d && b === 0x0a)) break;
        j++;
      }
      if (j - i > WINDOW) {
        flush();
        n += countSegments(seg, s, i, j);
      } else {
        if (batch) { batch += '\0'; joins++; }
        batch += s.slice(i, j);
        if (batch.length >= WINDOW) flush();
      }
      i = j;
    }
    flush();
    return n;
  } catch {
    return countCodePoints(s);
  }
}
