// Markdown scope scanner: tells prose apart from code, addresses and markup.
// A small scanner with fixed rules, not a Markdown parser. It only reads the
// text: every range is a pair of UTF-16 offsets into the unchanged string.
// The proofreading worker bundles this same module, so it imports nothing but
// the shared character classes.
import { WS_CLASS, WS_NO_LF_CLASS, isWhitespace, isAsciiWord, nextFinder } from './chars.js';

/** @typedef {{from: number, to: number, kind: string}} Range */
/** @typedef {{excludedRanges: Range[], headingRanges: Range[], quoteRanges: Range[]}} ScanResult */

const LF = 0x0a;
const CR = 0x0d;
const BACKTICK = 0x60;
const TILDE = 0x7e;

// Line rules, tried sticky at a line's start. None of them can cross a line
// feed: the in-line classes leave it out and "non-whitespace" excludes it.
const ATX_RE = new RegExp(`[${WS_NO_LF_CLASS}]{0,3}#{1,6}[${WS_NO_LF_CLASS}]+[^${WS_CLASS}]`, 'y');
const UNDERLINE_RE = new RegExp(`[${WS_NO_LF_CLASS}]{0,3}(?:=+|-+)[${WS_NO_LF_CLASS}]*(?:\\n|$)`, 'y');
const QUOTE_RE = new RegExp(`[${WS_NO_LF_CLASS}]{0,3}>`, 'y');
const REF_DEF_RE = new RegExp(`[${WS_NO_LF_CLASS}]{0,3}\\[[^\\]\\n]+\\]:[${WS_NO_LF_CLASS}]*[^${WS_CLASS}]`, 'y');
const URL_START_RE = /https?:\/\/|www\./g;

/**
 * Merges ranges sorted by `from`: overlapping or touching ranges join into
 * one that keeps the first range's kind. Returns new records.
 * @param {Range[]} ranges
 * @returns {Range[]}
 */
export function mergeRanges(ranges) {
  /** @type {Range[]} */
  const out = [];
  let current = null;
  for (const r of ranges) {
    if (current && r.from <= current.to) {
      if (r.to > current.to) current.to = r.to;
    } else {
      current = { ...r };
      out.push(current);
    }
  }
  return out;
}

/** Lines of the text: start offsets and content ends (before the line feed). */
function splitLines(text) {
  const starts = [0];
  const ends = [];
  let i = text.indexOf('\n');
  while (i >= 0) {
    ends.push(i);
    if (i + 1 < text.length) starts.push(i + 1);
    i = text.indexOf('\n', i + 1);
  }
  if (ends.length < starts.length) ends.push(text.length);
  return { starts, ends };
}

/**
 * The "is this offset inside a range recorded so far" test, over the union
 * of the earlier passes' ranges (sorted, merged). The pass asks with rising
 * offsets and reports its own ranges through `add`; those always begin
 * before the next offset it asks about, so a running maximum of their ends
 * answers for them exactly. `done` gives the union with the pass's ranges.
 * @param {{work: Range[], union: Range[]}} state
 */
function insideTest(state) {
  const sorted = state.union;
  const added = [];
  let idx = 0;
  let lastAsked = -1;
  let passTo = -1;
  return {
    /** @param {number} p */
    inside(p) {
      if (p < passTo) return true;
      if (p < lastAsked) idx = 0;
      lastAsked = p;
      while (idx < sorted.length && sorted[idx].to <= p) idx++;
      return idx < sorted.length && sorted[idx].from <= p;
    },
    /** @param {Range} r */
    add(r) {
      state.work.push(r);
      added.push(r);
      if (r.to > passTo) passTo = r.to;
    },
    done() {
      state.union = unionOf(sorted, added);
    },
  };
}

/** The merged union of two lists that are each sorted by `from`. */
function unionOf(a, b) {
  if (b.length === 0) return a;
  const both = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (j >= b.length || (i < a.length && a[i].from <= b[j].from)) both.push(a[i++]);
    else both.push(b[j++]);
  }
  return mergeRanges(both);
}

/** Sorts by `from`, ties by `to`; equal ranges keep their order (stable sort). */
function sortRanges(ranges) {
  return ranges.slice().sort((a, b) => a.from - b.from || a.to - b.to);
}

function frontMatter(text, lines, work) {
  let openLen = 0;
  if (text.startsWith('---\n')) openLen = 4;
  else if (text.startsWith('---\r\n')) openLen = 5;
  if (!openLen) return;
  const { starts, ends } = lines;
  for (let n = 2; n < starts.length; n++) {
    const s = starts[n];
    let e = ends[n];
    const hasLf = e < text.length;
    if (hasLf && e > s && text.charCodeAt(e - 1) === CR) e--;
    const head = text.slice(s, s + 3);
    if (head !== '---' && head !== '...') continue;
    let k = s + 3;
    while (k < e && (text.charCodeAt(k) === 0x20 || text.charCodeAt(k) === 0x09)) k++;
    if (k !== e) continue;
    work.push({ from: 0, to: hasLf ? ends[n] + 1 : text.length, kind: 'frontmatter' });
    return;
  }
}

function fencedCode(text, lines, work) {
  const { starts, ends } = lines;
  // Closing candidates: lines made of one fence character and then only
  // spaces or tabs, indexed by character and run length.
  const closers = { [BACKTICK]: new Map(), [TILDE]: new Map() };
  const runs = new Int32Array(starts.length);
  for (let n = 0; n < starts.length; n++) {
    const s = starts[n];
    const e = ends[n];
    const c = text.charCodeAt(s);
    if (c !== BACKTICK && c !== TILDE) continue;
    let k = s;
    while (k < e && text.charCodeAt(k) === c) k++;
    runs[n] = k - s;
    while (k < e && (text.charCodeAt(k) === 0x20 || text.charCodeAt(k) === 0x09)) k++;
    if (k !== e) continue;
    const byLen = closers[c];
    const list = byLen.get(runs[n]);
    if (list) list.push(n); else byLen.set(runs[n], [n]);
  }
  let n = 0;
  while (n < starts.length) {
    const L = runs[n];
    // An opening line has a run of three or more and ends with a line feed.
    if (L >= 3 && ends[n] < text.length) {
      const byLen = closers[text.charCodeAt(starts[n])];
      let close = -1;
      for (let k = L; k >= 3 && close < 0; k--) {
        const list = byLen.get(k);
        if (list) close = firstAtLeast(list, n + 2);
      }
      if (close >= 0) {
        work.push({ from: starts[n], to: ends[close], kind: 'fenced-code' });
        n = close + 1;
        continue;
      }
    }
    n++;
  }
}

/** The first element of an ascending list that is at least `min`, or -1. */
function firstAtLeast(list, min) {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid] < min) lo = mid + 1; else hi = mid;
  }
  return lo < list.length ? list[lo] : -1;
}

function inlineCode(text, state) {
  const t = insideTest(state);
  const nextTick = nextFinder(text, '`');
  const nextLf = nextFinder(text, '\n');
  const len = text.length;
  let p = nextTick(0);
  while (p < len) {
    const q = nextTick(p + 1);
    const lf = nextLf(p + 1);
    if (q < lf) {
      if (q === p + 1) { p = q; continue; }
      if (!t.inside(p)) t.add({ from: p, to: q + 1, kind: 'inline-code' });
      p = nextTick(q + 1);
    } else {
      if (lf >= len) break;
      p = nextTick(lf + 1);
    }
  }
  t.done();
}

/** Whether a line's first character after up to three whitespace could open a line rule. */
function mayBeLineRule(text, s, e) {
  let k = s;
  while (k < e && k < s + 3 && text.charCodeAt(k) !== LF && isWhitespace(text.charCodeAt(k))) k++;
  const c = text.charCodeAt(k);
  return c === 0x23 || c === 0x3d || c === 0x2d || c === 0x3e || c === 0x5b;
}

function sticky(re, text, s) {
  re.lastIndex = s;
  return re.test(text);
}

function lineRules(text, lines, state, headingRanges, quoteRanges) {
  const t = insideTest(state);
  const { starts, ends } = lines;
  const nextLt = nextFinder(text, '<');
  const nextGt = nextFinder(text, '>');
  for (let n = 0; n < starts.length; n++) {
    const s = starts[n];
    const e = ends[n];
    const lineTo = e < text.length ? e + 1 : e;
    if (mayBeLineRule(text, s, e)) {
      const sInside = t.inside(s);
      if (!sInside && sticky(ATX_RE, text, s)) {
        headingRanges.push({ from: s, to: lineTo, kind: 'heading' });
        t.add({ from: s, to: lineTo, kind: 'heading' });
        continue;
      }
      if (sticky(UNDERLINE_RE, text, s)) {
        if (!sInside) t.add({ from: s, to: lineTo, kind: 'heading-underline' });
        continue;
      }
      if (sticky(QUOTE_RE, text, s)) {
        quoteRanges.push({ from: s, to: lineTo, kind: 'quote' });
        continue;
      }
      if (sticky(REF_DEF_RE, text, s)) {
        if (!sInside) t.add({ from: s, to: lineTo, kind: 'ref-def' });
        continue;
      }
    }
    // Tag-like spans: "<", characters other than "<", ">" and the line
    // feed, then ">".
    let p = nextLt(s);
    while (p < e) {
      const lt = nextLt(p + 1);
      const gt = nextGt(p + 1);
      if (gt < lt && gt < e) {
        if (gt > p + 1 && !t.inside(p)) t.add({ from: p, to: gt + 1, kind: 'html-tag' });
        p = gt > p + 1 ? nextLt(gt + 1) : lt;
      } else {
        p = lt;
      }
    }
  }
  t.done();
}

function inlineLinks(text, state) {
  const t = insideTest(state);
  const nextOpen = nextFinder(text, '[');
  const nextClose = nextFinder(text, ']');
  const nextParen = nextFinder(text, ')');
  const nextLf = nextFinder(text, '\n');
  const len = text.length;
  let p = nextOpen(0);
  while (p < len) {
    // The label holds no "]", so only the first "]" after the "[" can end it.
    const q = Math.min(nextClose(p + 1), nextLf(p + 1));
    if (q + 1 < len && text.charCodeAt(q) === 0x5d && text.charCodeAt(q + 1) === 0x28) {
      const r = Math.min(nextParen(q + 2), nextLf(q + 2));
      if (r < len && text.charCodeAt(r) === 0x29) {
        if (r > q + 2 && !t.inside(p)) t.add({ from: q + 2, to: r, kind: 'link-destination' });
        p = nextOpen(r + 1);
        continue;
      }
    }
    // Every "[" before q shares this q and fails the same way.
    p = q < len ? nextOpen(q + 1) : len;
  }
  t.done();
}

function isUrlStop(c) {
  return c === 0x3c || c === 0x3e || c === 0x5d || c === 0x29 || c === BACKTICK || isWhitespace(c);
}

function bareUrls(text, state) {
  const t = insideTest(state);
  const re = new RegExp(URL_START_RE.source, 'g');
  const len = text.length;
  let m;
  while ((m = re.exec(text)) !== null) {
    const p = m.index;
    if (p > 0 && isAsciiWord(text.charCodeAt(p - 1))) { re.lastIndex = p + 1; continue; }
    let k = p + m[0].length;
    while (k < len && !isUrlStop(text.charCodeAt(k))) k++;
    if (k === p + m[0].length) { re.lastIndex = p + 1; continue; }
    if (!t.inside(p)) t.add({ from: p, to: k, kind: 'url' });
    re.lastIndex = k;
  }
  t.done();
}

function autolinks(text, state) {
  const t = insideTest(state);
  const len = text.length;
  let p = text.indexOf('<');
  while (p >= 0) {
    const head = text.startsWith('http://', p + 1) ? 8 : text.startsWith('https://', p + 1) ? 9 : 0;
    if (head) {
      let k = p + head;
      while (k < len) {
        const c = text.charCodeAt(k);
        if (c === 0x3c || c === 0x3e || isWhitespace(c)) break;
        k++;
      }
      if (k > p + head && k < len && text.charCodeAt(k) === 0x3e) {
        if (!t.inside(p)) {
          t.add({ from: p, to: p + 1, kind: 'html-tag' });
          t.add({ from: k, to: k + 1, kind: 'html-tag' });
        }
        p = text.indexOf('<', k + 1);
        continue;
      }
    }
    p = text.indexOf('<', p + 1);
  }
  t.done();
}

/**
 * Finds the scopes of a text that are not prose, and its heading and quote
 * lines. Never fails on a string and keeps no state between calls.
 * @param {string} text
 * @returns {ScanResult}
 */
export function scanDocument(text) {
  const src = typeof text === 'string' ? text : '';
  const lines = splitLines(src);
  /** @type {Range[]} */
  const work = [];
  /** @type {Range[]} */
  const headingRanges = [];
  /** @type {Range[]} */
  const quoteRanges = [];
  frontMatter(src, lines, work);
  fencedCode(src, lines, work);
  const state = { work, union: mergeRanges(sortRanges(work)) };
  inlineCode(src, state);
  lineRules(src, lines, state, headingRanges, quoteRanges);
  inlineLinks(src, state);
  bareUrls(src, state);
  autolinks(src, state);
  return { excludedRanges: mergeRanges(sortRanges(work)), headingRanges, quoteRanges };
}
