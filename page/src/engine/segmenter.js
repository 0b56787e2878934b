// Sentence segmenter: the platform's Unicode sentence segmentation, or a
// deterministic fallback, followed by one merge step that rejoins pieces cut
// after a known abbreviation or inside a protected span. Offsets always refer
// to the unchanged text.
import { WS_CLASS, isWhitespace, isAsciiWord, isAsciiLetter, nextFinder, platformSegmenter } from './chars.js';

/** @typedef {{from: number, to: number, text: string}} Sentence */
/** @typedef {[number, number]} ProtectedSpan start and end, half-open */

/** Abbreviations after which a sentence mark ends no sentence (etc and vs only sometimes). */
export const ABBREVS = new Set([
  'dr', 'mr', 'mrs', 'ms', 'prof', 'sr', 'jr', 'st', 'vs', 'etc', 'approx', 'no', 'fig', 'eq', 'al', 'us', 'u.s',
  'e.g', 'i.e', 'eg', 'ie',
]);

const CONTENT_RE = /[\p{L}\p{N}]/gu;
const WS_RE = new RegExp(`[${WS_CLASS}]`, 'g');
const INTERESTING_RE = /[.?!\n]/g;
const DOMAIN_ENDINGS = ['com', 'org', 'net', 'edu', 'gov', 'io', 'app', 'ai', 'in', 'uk', 'de', 'fr'];

const isMark = (c) => c === 0x2e || c === 0x3f || c === 0x21;
/** The quotation mark, apostrophe, U+201D, U+2019, ")" and "]". */
const isClosing = (c) => c === 0x22 || c === 0x27 || c === 0x201d || c === 0x2019 || c === 0x29 || c === 0x5d;
/** The quotation mark, apostrophe, U+201C, U+2018, "(" and "[". */
const isOpening = (c) => c === 0x22 || c === 0x27 || c === 0x201c || c === 0x2018 || c === 0x28 || c === 0x5b;
const isUpper = (c) => c >= 0x41 && c <= 0x5a;
const isLetterOrDot = (c) => isAsciiLetter(c) || c === 0x2e;
/** ASCII word characters or "-". */
const isLabel = (c) => isAsciiWord(c) || c === 0x2d;
const isEmailLocal = (c) => isAsciiWord(c) || c === 0x2e || c === 0x2b || c === 0x2d;

/**
 * An offset is in the spans when some span has start ≤ p < end.
 * @param {number} p
 * @param {ProtectedSpan[]} spans
 */
export function inSpans(p, spans) {
  for (const [start, end] of spans) if (start <= p && p < end) return true;
  return false;
}

/** The same test in logarithmic time, for many questions on one list. */
function spanTest(spans) {
  const sorted = spans.slice().sort((a, b) => a[0] - b[0]);
  const maxEnd = new Float64Array(sorted.length);
  let m = -Infinity;
  for (let k = 0; k < sorted.length; k++) {
    if (sorted[k][1] > m) m = sorted[k][1];
    maxEnd[k] = m;
  }
  return (p) => {
    let lo = 0;
    let hi = sorted.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (sorted[mid][0] <= p) lo = mid + 1; else hi = mid;
    }
    return lo > 0 && maxEnd[lo - 1] > p;
  };
}

const isDigit = (c) => c >= 0x30 && c <= 0x39;

/** Appends the URLs: a lower-case scheme or "www." not glued to a word
 *  character, up to the next whitespace. */
function urlSpans(text, out) {
  const ws = new RegExp(WS_RE.source, 'g');
  const len = text.length;
  // The next "http" or "www.", found by indexOf (a pattern search for the
  // alternatives is several times slower in JavaScriptCore).
  const nextHttp = nextFinder(text, 'http');
  const nextWww = nextFinder(text, 'www.');
  let from = 0;
  for (;;) {
    const h = nextHttp(from);
    const w = nextWww(from);
    const p = Math.min(h, w);
    if (p >= len) return;
    let head = -1;
    if (p === w) head = p + 4;
    else if (text.startsWith('://', p + 4)) head = p + 7;
    else if (text.startsWith('s://', p + 4)) head = p + 8;
    if (head < 0 || (p > 0 && isAsciiWord(text.charCodeAt(p - 1))) || head >= len || isWhitespace(text.charCodeAt(head))) {
      from = p + 1;
      continue;
    }
    ws.lastIndex = head;
    const end = ws.exec(text) ? ws.lastIndex - 1 : len;
    out.push([p, end]);
    from = end;
  }
}

/** Appends the decimals: digits, a full stop and digits, with no ASCII word
 *  character on either side. Driven by the full stops, so text without
 *  numbers is passed over by indexOf. */
function decimalSpans(text, out) {
  const len = text.length;
  let resume = 0;
  let d = text.indexOf('.');
  while (d >= 0) {
    let p = d;
    while (p > resume && isDigit(text.charCodeAt(p - 1))) p--;
    let e = d + 1;
    while (e < len && isDigit(text.charCodeAt(e))) e++;
    if (p < d && e > d + 1 && !(p > 0 && isAsciiWord(text.charCodeAt(p - 1)))
      && !(e < len && isAsciiWord(text.charCodeAt(e)))) {
      out.push([p, e]);
      resume = e;
      d = text.indexOf('.', e);
    } else {
      d = text.indexOf('.', d + 1);
    }
  }
}

/** Appends the e-mail addresses of the text. Written out by hand: a pattern
 *  for them backtracks over every long run of word characters. */
function emailSpans(text, out) {
  const len = text.length;
  let resume = 0;
  let at = text.indexOf('@');
  while (at >= 0) {
    let start = at;
    while (start > resume && isEmailLocal(text.charCodeAt(start - 1))) start--;
    let k = at + 1;
    while (k < len && isLabel(text.charCodeAt(k))) k++;
    let end = -1;
    if (k > at + 1) {
      while (k + 1 < len && text.charCodeAt(k) === 0x2e && isLabel(text.charCodeAt(k + 1))) {
        k += 2;
        while (k < len && isLabel(text.charCodeAt(k))) k++;
        end = k;
      }
    }
    if (start < at && end > 0) {
      out.push([start, end]);
      resume = end;
      at = text.indexOf('@', end);
    } else {
      at = text.indexOf('@', at + 1);
    }
  }
}

/** Where a known ending that starts at k ends, letter case ignored (ASCII
 *  only), when an ASCII word boundary follows it; else -1. */
function endingAt(text, k) {
  outer: for (const e of DOMAIN_ENDINGS) {
    if (text.length - k < e.length) continue;
    for (let n = 0; n < e.length; n++) {
      const c = text.charCodeAt(k + n);
      if (!isAsciiLetter(c) || (c | 0x20) !== e.charCodeAt(n)) continue outer;
    }
    const after = k + e.length;
    if (after >= text.length || !isAsciiWord(text.charCodeAt(after))) return after;
  }
  return -1;
}

const wordAt = (text, i) => i >= 0 && i < text.length && isAsciiWord(text.charCodeAt(i));

/** Appends the domain names whose start is in no span found before. Driven
 *  by the full stops: a domain is a run of word characters and hyphens, a
 *  full stop and a known ending. */
function domainSpans(text, out) {
  const before = spanTest(out.slice());
  let resume = 0;
  let d = text.indexOf('.');
  while (d >= 0) {
    const end = endingAt(text, d + 1);
    if (end > 0) {
      let i = d;
      while (i > resume && isLabel(text.charCodeAt(i - 1))) i--;
      // The match begins at the run's first ASCII word boundary.
      let s = i;
      while (s < d && wordAt(text, s - 1) === wordAt(text, s)) s++;
      if (s < d) {
        if (!before(s)) out.push([s, end]);
        resume = end;
        d = text.indexOf('.', end);
        continue;
      }
    }
    d = text.indexOf('.', d + 1);
  }
}

/**
 * The spans that no sentence may end inside: URLs, decimals, e-mail
 * addresses and domain names, in that order of scans.
 * @param {string} text
 * @returns {ProtectedSpan[]}
 */
export function protectSpans(text) {
  const src = typeof text === 'string' ? text : '';
  /** @type {ProtectedSpan[]} */
  const spans = [];
  urlSpans(src, spans);
  decimalSpans(src, spans);
  emailSpans(src, spans);
  domainSpans(src, spans);
  return spans;
}

/**
 * Returns a content test over ranges asked about in rising order: whether
 * some letter or number begins in [from, to). The next content position is
 * kept, so text without letters is not searched again for every range.
 */
function contentTest(text) {
  const re = new RegExp(CONTENT_RE.source, CONTENT_RE.flags);
  let askedFrom = -1;
  let next = -1;
  return (from, to) => {
    if (!(from >= askedFrom && from <= next)) {
      askedFrom = from;
      re.lastIndex = from;
      const m = re.exec(text);
      next = m ? m.index : text.length;
    }
    return next < to;
  };
}


const WINDOW = 2048;
const PARA_SEP_RE = /\r\n|[\n\r\u0085\u2028\u2029]/g;
const STOP_RE = /^[\p{L}\p{Sentence_Terminal}]$/u;
const EXTEND_RE = /^\p{Grapheme_Extend}$/u;

/** Offsets just after every paragraph separator (after the pair for CR LF). */
function blockEnds(text) {
  const ends = [];
  const re = new RegExp(PARA_SEP_RE.source, 'g');
  let m;
  while ((m = re.exec(text)) !== null) ends.push(m.index + m[0].length);
  return ends;
}

/** The largest element of an ascending list in (lo, hi], or -1. */
function lastIn(list, lo, hi) {
  let a = 0;
  let b = list.length;
  while (a < b) {
    const mid = (a + b) >> 1;
    if (list[mid] <= hi) a = mid + 1; else b = mid;
  }
  return a > 0 && list[a - 1] > lo ? list[a - 1] : -1;
}

/**
 * Whether a character ends the one lookahead of the sentence rules that has
 * no bound: after a full stop and spaces, the rules read on over everything
 * that is not a letter, a sentence terminator or a separator, to see whether
 * a lower-case letter follows. Letters that attach to the character before
 * them (grapheme extenders) do not end it.
 */
function stopsLookahead(text, k) {
  const c = text.charCodeAt(k);
  if (c < 0x80) return isAsciiLetter(c) || c === 0x2e || c === 0x3f || c === 0x21;
  const ch = String.fromCodePoint(text.codePointAt(k));
  return STOP_RE.test(ch) && !EXTEND_RE.test(ch);
}

/**
 * The platform's sentence segments of the whole text, as [from, to) pairs.
 *
 * The platform segmenter slows down with the length of the string it is
 * given for every segment it yields, so the text goes to it in windows.
 * A window ends after a paragraph separator when one is in reach: the
 * boundary there is certain and no rule looks back across it. A longer line
 * is cut at a boundary that the segmenter found with a letter or a sentence
 * mark still ahead of it inside the window, so that no decision up to it
 * depended on text beyond the window; the next window starts there.
 */
function platformSegments(seg, text) {
  const out = [];
  const ends = blockEnds(text);
  const len = text.length;
  const nextInk = new RegExp(`[^${WS_CLASS}]`, 'g');
  let ink = -1;
  const emitAll = (pos, to) => {
    for (const { index, segment } of seg.segment(text.slice(pos, to))) out.push(pos + index, pos + index + segment.length);
  };
  let pos = 0;
  let size = WINDOW;
  while (pos < len) {
    // Blank lines give only pieces of whitespace, which are dropped anyway.
    if (ink < pos) {
      nextInk.lastIndex = pos;
      ink = nextInk.exec(text) ? nextInk.lastIndex - 1 : len;
    }
    const blank = lastIn(ends, pos - 1, ink);
    if (blank > pos || ink >= len) {
      if (ink >= len) break;
      pos = blank;
      continue;
    }
    let limit = pos + size;
    if (limit >= len) {
      emitAll(pos, len);
      break;
    }
    const cut = lastIn(ends, pos, limit);
    if (cut > 0) {
      emitAll(pos, cut);
      pos = cut;
      size = WINDOW;
      continue;
    }
    const c = text.charCodeAt(limit - 1);
    if (c >= 0xd800 && c <= 0xdbff) limit--;
    let stop = limit - 1;
    while (stop >= pos && !stopsLookahead(text, stop)) stop--;
    const found = [];
    let restart = 0;
    for (const { index, segment } of seg.segment(text.slice(pos, limit))) {
      if (index > 0 && pos + index <= stop) restart = found.length;
      found.push(pos + index, pos + index + segment.length);
    }
    if (restart > 0) {
      for (let k = 0; k < restart; k++) out.push(found[k]);
      pos = found[restart];
      size = WINDOW;
    } else {
      size *= 2;
    }
  }
  return out;
}

/**
 * The preferred path's pieces: the platform's sentence segments with their
 * trailing whitespace removed; pieces left empty are dropped.
 * @param {string} text
 * @returns {Sentence[]}
 */
export function segmentWithIntl(text) {
  const src = typeof text === 'string' ? text : '';
  return withText(src, intlPieces(src));
}

/** The preferred path's pieces as offsets only. */
function intlPieces(src) {
  const seg = platformSegmenter('sentence');
  if (!seg) throw new Error('sentence segmentation is unavailable');
  const bounds = platformSegments(seg, src);
  const pieces = [];
  for (let k = 0; k < bounds.length; k += 2) {
    const from = bounds[k];
    let to = bounds[k + 1];
    while (to > from && isWhitespace(src.charCodeAt(to - 1))) to--;
    if (to > from) pieces.push({ from, to });
  }
  return pieces;
}

/** Adds each piece's text, cut from the text. */
function withText(src, pieces) {
  return pieces.map(({ from, to }) => ({ from, to, text: src.slice(from, to) }));
}

/**
 * The longest run ending just before `end` (and not before `floor`) that
 * starts with an ASCII letter and goes on with ASCII letters and full stops.
 * Returns its start, or -1.
 */
function runBefore(text, floor, end) {
  let a = end;
  while (a > floor && isLetterOrDot(text.charCodeAt(a - 1))) a--;
  while (a < end && text.charCodeAt(a) === 0x2e) a++;
  return a < end ? a : -1;
}

/** The run without any full stops and without its trailing ones, lower-cased. */
function runForms(run) {
  const lower = run.toLowerCase();
  return { word: lower.replaceAll('.', ''), dotted: lower.replace(/\.+$/, '') };
}

const LETTER_DOT_LETTER = /^[A-Za-z]\.[A-Za-z]$/;

/** Whether the sentence mark at i ends a sentence (given that it is not protected). */
function isBoundary(text, i) {
  if (text.charCodeAt(i) === 0x2e && text.charCodeAt(i + 1) === 0x2e) return false;
  const start = runBefore(text, Math.max(0, i - 12), i);
  if (start < 0) return true;
  const run = text.slice(start, i);
  const { word, dotted } = runForms(run);
  if (ABBREVS.has(word) || ABBREVS.has(dotted)) {
    if (word !== 'etc' && word !== 'vs') return false;
    let k = i + 1;
    const len = text.length;
    while (k < len && isWhitespace(text.charCodeAt(k))) k++;
    if (k >= len) return true;
    while (k < len && isClosing(text.charCodeAt(k))) k++;
    while (k < len && isWhitespace(text.charCodeAt(k))) k++;
    const c = text.charCodeAt(k);
    return isUpper(c) || c === 0x28;
  }
  if (/^[A-Z]\.?$/.test(run)) return false;
  if (LETTER_DOT_LETTER.test(run)) return false;
  return true;
}

function fallbackPieces(text, inProtected) {
  const len = text.length;
  const hasContent = contentTest(text);
  /** @type {Sentence[]} */
  const pieces = [];
  const emit = (from, to) => {
    if (hasContent(from, to)) pieces.push({ from, to });
  };
  // Only sentence marks and line feeds can end a piece; skip to the next one.
  const next = new RegExp(INTERESTING_RE.source, 'g');
  let s = 0;
  let i = 0;
  while (i < len) {
    next.lastIndex = i;
    if (!next.test(text)) break;
    i = next.lastIndex - 1;
    const c = text.charCodeAt(i);
    if (isMark(c) && !inProtected(i) && isBoundary(text, i)) {
      let e = i + 1;
      while (e < len && isClosing(text.charCodeAt(e))) e++;
      emit(s, e);
      while (e < len && (text.charCodeAt(e) === 0x20 || text.charCodeAt(e) === 0x09)) e++;
      if (e < len && text.charCodeAt(e) === 0x0a) while (e < len && isWhitespace(text.charCodeAt(e))) e++;
      s = i = e;
    } else if (c === 0x0a && text.charCodeAt(i + 1) === 0x0a) {
      emit(s, i);
      while (i < len && isWhitespace(text.charCodeAt(i))) i++;
      s = i;
    } else {
      i++;
    }
  }
  if (s < len) emit(s, len);
  return pieces;
}

/**
 * The fallback path's pieces: a deterministic scan for sentence marks that
 * knows abbreviations, initials, decimals, ellipses, closing quotes and
 * brackets, and blank lines.
 * @param {string} text
 * @returns {Sentence[]}
 */
export function fallbackSegment(text) {
  const src = typeof text === 'string' ? text : '';
  return withText(src, fallbackPieces(src, spanTest(protectSpans(src))));
}

/**
 * The merge decision on offsets into one string: the last kept piece is
 * [pFrom, pTo), the next piece [qFrom, qTo).
 */
function mergeDecision(text, pFrom, pTo, qFrom, qTo, inProtected) {
  let k = pTo;
  while (k > pFrom && isWhitespace(text.charCodeAt(k - 1))) k--;
  while (k > pFrom && isClosing(text.charCodeAt(k - 1))) k--;
  while (k > pFrom && isWhitespace(text.charCodeAt(k - 1))) k--;
  const start = runBefore(text, pFrom, k);
  if (start >= 0) {
    const run = text.slice(start, k);
    const { word, dotted } = runForms(run);
    if (ABBREVS.has(word) || ABBREVS.has(dotted)) {
      if (word !== 'etc' && word !== 'vs') return true;
      let j = qFrom;
      while (j < qTo && isWhitespace(text.charCodeAt(j))) j++;
      while (j < qTo && isOpening(text.charCodeAt(j))) j++;
      while (j < qTo && isWhitespace(text.charCodeAt(j))) j++;
      return !(j < qTo && isUpper(text.charCodeAt(j)));
    }
    if (LETTER_DOT_LETTER.test(run)) return true;
  }
  return inProtected(pTo - 1);
}

/**
 * Whether the next piece joins the last piece kept so far.
 * @param {Sentence} last
 * @param {Sentence} next
 * @param {ProtectedSpan[]} spans
 */
export function shouldMerge(last, next, spans) {
  const joined = `${last.text}${next.text}`;
  const shift = last.from;
  const p = last.text.length;
  return mergeDecision(joined, 0, p, p, joined.length, (o) => inSpans(o + shift, spans ?? []));
}

// A constructor, not an object literal, for the reason the tokenizer's tokens
// are made by one: these live as long as the analysis, and an allocation site
// moved to old space would keep their young strings alive past it.
function SentenceSpan(from, to, text) {
  this.from = from;
  this.to = to;
  this.text = text;
}
SentenceSpan.prototype = Object.prototype;

/**
 * Cuts the text into sentences.
 * @param {string} text
 * @param {{forceFallback?: boolean}} [opts]
 * @returns {{sentences: Sentence[], usedFallback: boolean}}
 */
export function segmentSentences(text, opts = {}) {
  const src = typeof text === 'string' ? text : '';
  const forceFallback = Boolean(opts && opts.forceFallback);
  const platform = platformSegmenter('sentence') !== null;
  const inProtected = spanTest(protectSpans(src));
  let pieces;
  if (platform && !forceFallback) {
    try {
      pieces = intlPieces(src);
    } catch {
      pieces = fallbackPieces(src, inProtected);
    }
  } else {
    pieces = fallbackPieces(src, inProtected);
  }
  const kept = [];
  for (const piece of pieces) {
    const last = kept[kept.length - 1];
    if (last && mergeDecision(src, last.from, last.to, piece.from, piece.to, inProtected)) last.to = piece.to;
    else kept.push({ from: piece.from, to: piece.to });
  }
  const hasContent = contentTest(src);
  const sentences = [];
  for (const { from, to } of kept) {
    if (hasContent(from, to)) sentences.push(new SentenceSpan(from, to, src.slice(from, to)));
  }
  return { sentences, usedFallback: !platform || forceFallback };
}
