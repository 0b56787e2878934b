// Character classes shared by the scanner, the tokenizer and the segmenter.
// Tests work on UTF-16 code units where every member of a class lies in the
// Basic Multilingual Plane, which holds for all of these.

/** Whitespace, as a regular-expression class body (line feed included). */
export const WS_CLASS = '\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';

/** Whitespace without the line feed, for patterns that must stay on one line. */
export const WS_NO_LF_CLASS = '\\t\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';

/** @param {number} c a UTF-16 code unit */
export function isWhitespace(c) {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029
    || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
}

/** A to Z, a to z, 0 to 9 or "_". @param {number} c */
export function isAsciiWord(c) {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a) || (c >= 0x30 && c <= 0x39) || c === 0x5f;
}

/** A to Z or a to z. @param {number} c */
export function isAsciiLetter(c) {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a);
}

/**
 * The text lower-cased. Without an upper-case ASCII letter or anything above
 * ASCII it is the text itself, and no copy is made: a word's lower-case form
 * is asked for by several passes, for every token of every analysis.
 * @param {string} s
 */
export function lowerCase(s) {
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 0x80 || (c >= 0x41 && c <= 0x5a)) return s.toLowerCase();
  }
  return s;
}

/**
 * Returns a finder for the next occurrence of one character at or after an
 * offset (the text's length when there is none). The scanners ask with rising
 * offsets, so the last answer is reused while it still lies ahead; that keeps
 * a pass linear where a fresh indexOf per question could rescan the same
 * stretch again and again.
 * @param {string} text
 * @param {string} ch
 * @returns {(from: number) => number}
 */
export function nextFinder(text, ch) {
  let askedFrom = -1;
  let found = -1;
  return (from) => {
    if (from >= askedFrom && from <= found) return found;
    askedFrom = from;
    const i = text.indexOf(ch, from);
    found = i < 0 ? text.length : i;
    return found;
  };
}

/** Number of code points in `s` (a lone surrogate counts as one). */
export function countCodePoints(s) {
  let n = 0;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
      const d = s.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) i++;
    }
    n++;
  }
  return n;
}

const segmenters = new Map();

/**
 * The platform's English segmenter of one granularity, or null when it is
 * missing or unusable. Looked up at each call, so a removed or replaced
 * Intl.Segmenter is noticed.
 */
export function platformSegmenter(granularity) {
  const Ctor = typeof Intl === 'object' && Intl !== null ? Intl.Segmenter : undefined;
  if (typeof Ctor !== 'function') return null;
  const cached = segmenters.get(granularity);
  if (cached && cached.Ctor === Ctor) return cached.segmenter;
  let segmenter = null;
  try {
    segmenter = new Ctor('en', { granularity });
  } catch {
    segmenter = null;
  }
  segmenters.set(granularity, { Ctor, segmenter });
  return segmenter;
}
