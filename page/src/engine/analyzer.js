// The analysis engine's single entry point: one call reads the whole text and
// returns everything the review shows. Pure apart from the revision counter.
import { scanDocument } from './scanner.js';
import { tokenize, countLettersDigits, countGraphemes, isWord } from './tokenizer.js';
import { countSyllables } from './syllables.js';
import { segmentSentences } from './segmenter.js';
import {
  ari, fleschKincaid, colemanLiau, smog, displayGrade, shouldSuppressGrade, sentenceMark,
} from './readability.js';
import { applyOverrides, ENGINE_VERSION, CONFIG_VERSION, READING_WPM } from './profiles.js';
import { makeIssue, dedupeSort } from '../writer/notes.js';
import { STYLE_RULES, ruleOn } from './style-rules.js';

/** Warning texts, in the order they are added to a result. */
export const WARNINGS = Object.freeze({
  'segmenter-fallback': 'Using fallback sentence segmenter (Intl.Segmenter unavailable).',
  'non-english': 'Non-English input detected — English scores and word rules suppressed.',
  'small-sample': 'Too little text for a steady estimate.',
  'smog-suppressed': 'SMOG suppressed below 30 sentences (conservative product choice).',
});

const COMMON_WORDS = new Set(['the', 'a', 'and', 'of', 'to', 'in', 'is', 'it', 'you', 'that', 'for', 'on', 'with']);
const BLANK_RE = /^\s*$/;
// A blank line (a line break, optional whitespace, a line break), or a word.
const PIECE_RE = /(\n\s*\n)|[\p{L}\p{N}]+/u;
const NON_BLANK_RE = /\S/;
const DOCUMENT_RULES = new Set(['paragraph-long', 'message-paragraphs', 'character-budget']);

/** Code point in one of the scripts that are never English. */
function isNonLatinScript(cp) {
  return (cp >= 0x0900 && cp <= 0x097f) // Devanagari
    || (cp >= 0x3040 && cp <= 0x30ff) // Hiragana, Katakana
    || (cp >= 0x4e00 && cp <= 0x9fff) // CJK Unified Ideographs
    || (cp >= 0xac00 && cp <= 0xd7af) // Hangul Syllables
    || (cp >= 0x0600 && cp <= 0x06ff) // Arabic
    || (cp >= 0x0400 && cp <= 0x04ff) // Cyrillic
    || (cp >= 0x0370 && cp <= 0x03ff) // Greek and Coptic
    || (cp >= 0x0590 && cp <= 0x05ff) // Hebrew
    || (cp >= 0x0e00 && cp <= 0x0e7f); // Thai
}

/**
 * The language gate. It errs towards English: plain ASCII text always passes.
 * @param {string} text
 * @param {{text: string}[]} eligibleTokens
 * @returns {{code: string, englishLikely: boolean, detail?: string}}
 */
export function detectLanguage(text, eligibleTokens = []) {
  if (typeof text !== 'string' || BLANK_RE.test(text)) return { code: 'unknown', englishLikely: true };
  let codePoints = 0;
  let nonLatin = 0;
  let accented = 0;
  for (let i = 0; i < text.length; i++) {
    const cp = text.codePointAt(i);
    if (cp > 0xffff) i++;
    codePoints++;
    if (cp < 0x00c0) continue;
    if (cp <= 0x017e) { if (cp !== 0x00d7) accented++; } else if (isNonLatinScript(cp)) nonLatin++;
  }
  if (nonLatin / codePoints > 0.3) {
    return { code: 'non-en', englishLikely: false, detail: 'non-Latin script majority' };
  }
  const n = eligibleTokens.length;
  if (n >= 20 && accented > 0.2 * n && !eligibleTokens.some((t) => COMMON_WORDS.has(t.text.toLowerCase()))) {
    return { code: 'non-en?', englishLikely: false, detail: 'non-English Latin diacritics without English function words' };
  }
  return { code: 'en', englishLikely: true };
}

/**
 * Reading time for W eligible words: "<1 min" or the rounded minutes.
 * @param {number} words
 * @param {number} [wpm] the profile's readingWpm; 0 or absent means READING_WPM
 */
export function readingTime(words, wpm) {
  const perMinute = wpm || READING_WPM;
  const minutes = words / perMinute;
  if (!(minutes >= 1)) return '<1 min';
  return `${Math.max(1, Math.floor(minutes + 0.5))} min`;
}

/**
 * Blank-line separated pieces of the text, trimmed, empty ones dropped, with
 * their word counts (runs of letters and numbers), in one pass over the text.
 * @param {string} text
 * @returns {number[]} the word count of each piece
 */
export function paragraphWordCounts(text) {
  const counts = [];
  const re = new RegExp(PIECE_RE.source, 'gu');
  let words = 0;
  let start = 0;
  const close = (end) => {
    // A piece without words still counts when anything but whitespace is in it.
    if (words > 0 || NON_BLANK_RE.test(text.slice(start, end))) counts.push(words);
  };
  // A test makes no match record. A match that ends in a line feed is a
  // blank line, since a word never does; it is all whitespace, so the piece
  // before it may be taken up to its end.
  while (re.test(text)) {
    const end = re.lastIndex;
    if (text.charCodeAt(end - 1) !== 0x0a) { words++; continue; }
    close(end);
    words = 0;
    start = end;
  }
  close(text.length);
  return counts;
}

/**
 * The document-wide notes, all on the empty range at 0 and deterministic.
 * "paragraph-long" counts blank-line pieces, code and headings included, and
 * is shown in the Clarity list; the structure report's "long-paragraph"
 * notes mark each long paragraph block and are shown in the Structure list.
 * @param {string} text
 * @param {number[]} counts paragraph word counts
 * @param {number} charCount
 * @param {object} config merged profile
 */
export function documentNotes(text, counts, charCount, config) {
  const notes = [];
  const add = (ruleId, category, severity, explanation) => notes.push(makeIssue({
    ruleId, category, severity, confidence: 'deterministic', from: 0, to: 0, text, explanation,
  }));
  const limit = config.paragraphWords;
  if (limit !== 0) {
    const over = counts.filter((c) => c > limit).length;
    if (over > 0) {
      add('paragraph-long', 'paragraph', 'info',
        `${over} paragraph${over > 1 ? 's' : ''} over ${limit} words — advice, not an error.`);
    }
  }
  if (config.maxParagraphs !== 0 && counts.length > config.maxParagraphs) {
    add('message-paragraphs', 'paragraph', 'info', `Document has ${counts.length} paragraphs — consider shortening.`);
  }
  if (config.characterBudget !== 0 && charCount > config.characterBudget) {
    add('character-budget', 'length', 'limit', `Over character budget (${charCount} / ${config.characterBudget}).`);
  }
  return notes;
}

function lowerSet(list) {
  const set = new Set();
  if (Array.isArray(list)) for (const item of list) if (typeof item === 'string') set.add(item.toLowerCase());
  return set;
}

/** Index of the last range whose `from` is at most `at`, or -1 (ranges sorted by `from`). */
function lastStartingAtOrBefore(ranges, at) {
  let lo = 0;
  let hi = ranges.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (ranges[mid].from <= at) { found = mid; lo = mid + 1; } else hi = mid - 1;
  }
  return found;
}

/** Index of the last range whose `from` is below `at`, or -1 (ranges sorted by `from`). */
function lastStartingBefore(ranges, at) {
  return lastStartingAtOrBefore(ranges, at - 1);
}

/**
 * What the note filter needs to know about one analysis.
 * @param {object} request the analysis request
 * @param {object} scan the scanner's result
 * @param {object} config merged profile
 */
export function filterContext(request, scan, config) {
  return {
    ignoredRuleIds: new Set(Array.isArray(request.ignoredRuleIds) ? request.ignoredRuleIds : []),
    ignoredTerms: lowerSet(request.ignoredTerms),
    personalWords: lowerSet(request.personalWords),
    excludedRanges: scan.excludedRanges,
    quoteRanges: scan.quoteRanges,
    excludeQuotes: config.excludeQuotes === true,
    rules: config.rules || {},
  };
}

/**
 * The note filter: true when a candidate note may be given.
 * @param {ReturnType<typeof filterContext>} ctx
 * @param {string} ruleId
 * @param {{from: number, to: number}} range
 * @param {string} [exactText] the matched text, for the rules that name one
 */
export function allow(ctx, ruleId, range, exactText) {
  if (ctx.ignoredRuleIds.has(ruleId)) return false;
  if (typeof exactText === 'string') {
    const lower = exactText.toLowerCase();
    if (ctx.ignoredTerms.has(lower) || ctx.personalWords.has(lower)) return false;
  }
  // The excluded ranges are merged: sorted, apart, so one look-up suffices.
  const e = lastStartingBefore(ctx.excludedRanges, range.to);
  if (e >= 0 && ctx.excludedRanges[e].to > range.from) return false;
  if (ctx.excludeQuotes && ctx.rules[ruleId] !== 'strict') {
    const i = lastStartingAtOrBefore(ctx.quoteRanges, range.from);
    if (i >= 0 && range.to <= ctx.quoteRanges[i].to) return false;
  }
  return true;
}

// The per-sentence records are made by constructors, not object literals,
// for the reason the tokenizer's tokens are: a literal's allocation site can
// be moved to old-space allocation, and an old record keeps the young tokens
// and strings it holds alive past their analysis. A result's sentence is a
// plain record, so its prototype is Object's.
function SentenceRecord(from, to, text, wordCount, excluded, inQuote) {
  this.from = from;
  this.to = to;
  this.text = text;
  this.wordCount = wordCount;
  this.excluded = excluded;
  this.inQuote = inQuote;
  this.mark = null;
  this.rawAri = null;
}
SentenceRecord.prototype = Object.prototype;

/** A prose sentence as the rules see it: its eligible tokens, its record and its index. */
function ProseSentence(from, to, text, tokens, record, index) {
  this.from = from;
  this.to = to;
  this.text = text;
  this.tokens = tokens;
  this.record = record;
  this.index = index;
}

let revisionCounter = 0;

/**
 * The word counts: every token that is a word (the tokenizer's countWords
 * gives the same total from the text alone); the eligible ones are those the
 * scores read.
 */
function wordCounts(tokens) {
  let totalWords = 0;
  const eligible = [];
  for (const t of tokens) {
    if (t.eligible) { totalWords++; eligible.push(t); } else if (isWord(t.text)) totalWords++;
  }
  return { totalWords, eligible };
}

/**
 * The sentences in text order with their flags, their eligible tokens found
 * in one sweep; the prose ones (not excluded, with words) as the rules see
 * them; and the sentence of each eligible token (-1: none).
 * @param {{from: number, to: number, text: string}[]} segments the segmenter's sentences
 * @param {object[]} eligible the eligible tokens
 * @param {object} scan the scanner's result
 */
function placeSentences(segments, eligible, scan) {
  const raw = segments.slice().sort((a, b) => a.from - b.from);
  // A sentence's tokens are a run of the eligible ones: [first, end).
  const first = new Int32Array(raw.length);
  const end = new Int32Array(raw.length);
  const sentenceOf = new Int32Array(eligible.length).fill(-1);
  for (let k = 0, s = 0; k < eligible.length && s < raw.length; k++) {
    const t = eligible[k];
    while (s < raw.length && raw[s].to <= t.from) s++;
    if (s === raw.length) break;
    if (t.to > raw[s].from) {
      if (first[s] === end[s]) first[s] = k;
      end[s] = k + 1;
      sentenceOf[k] = s;
    }
  }
  const { excludedRanges, quoteRanges } = scan;
  const sentences = [];
  const prose = [];
  for (let s = 0, e = 0, q = 0; s < raw.length; s++) {
    const { from, to } = raw[s];
    while (e < excludedRanges.length && excludedRanges[e].to < to) e++;
    const excluded = from >= to
      || (e < excludedRanges.length && excludedRanges[e].from <= from && to <= excludedRanges[e].to);
    while (q < quoteRanges.length && quoteRanges[q].to <= from) q++;
    let inQuote = false;
    for (let j = q; j < quoteRanges.length && quoteRanges[j].from < to; j++) {
      if (quoteRanges[j].to > from) { inQuote = true; break; }
    }
    const record = new SentenceRecord(from, to, raw[s].text, end[s] - first[s], excluded, inQuote);
    sentences.push(record);
    if (!excluded && record.wordCount > 0) {
      prose.push(new ProseSentence(from, to, record.text, eligible.slice(first[s], end[s]), record, s));
    }
  }
  return { sentences, prose, sentenceOf };
}

/**
 * The letters (C), syllables (Y) and words of three syllables or more (P) of
 * the eligible words, and the letters of each sentence.
 */
function countLetters(eligible, sentenceOf, sentenceCount) {
  let C = 0;
  let Y = 0;
  let P = 0;
  const sentenceLetters = new Float64Array(sentenceCount);
  for (let k = 0; k < eligible.length; k++) {
    const t = eligible[k];
    const letters = countLettersDigits(t.text);
    C += letters;
    if (sentenceOf[k] >= 0) sentenceLetters[sentenceOf[k]] += letters;
    if (!t.isNumeric) {
      const y = countSyllables(t.text);
      Y += y;
      if (y >= 3) P++;
    }
  }
  return { C, Y, P, sentenceLetters };
}

/** The whole text's scores from its counts, and whether its grade is shown. */
function scoreText(W, S, { C, Y, P }) {
  const L = W > 0 ? (C / W) * 100 : undefined;
  const T = W > 0 ? (S / W) * 100 : undefined;
  const rawAri = ari(W, S, C);
  const gradeSuppressed = shouldSuppressGrade(W, S);
  return {
    rawAri,
    rawFk: fleschKincaid(W, S, Y),
    rawCl: colemanLiau(L, T),
    rawSmog: smog(P, S),
    gradeSuppressed,
    provisionalGrade: displayGrade(rawAri),
    grade: gradeSuppressed ? null : displayGrade(rawAri),
  };
}

/** Each prose sentence's own score, and its length mark in English. */
function markSentences(prose, sentenceLetters, english, config) {
  for (const p of prose) {
    p.record.rawAri = ari(p.tokens.length, 1, sentenceLetters[p.index]);
    if (english) p.record.mark = sentenceMark(p.tokens.length, p.record.rawAri, config);
  }
}

/** Adds the notes of the marked sentences to `notes`; they bypass the note filter. */
function addSentenceNotes(notes, sentences, text, config) {
  for (const s of sentences) {
    if (s.mark === null || s.excluded) continue;
    if (config.excludeQuotes === true && s.inQuote) continue;
    const red = s.mark === 'red';
    notes.push(makeIssue({
      ruleId: red ? 'sentence-long-red' : 'sentence-long-yellow', category: 'sentence',
      severity: 'review', confidence: 'deterministic', from: s.from, to: s.to, text,
      explanation: red ? 'Long sentence — consider splitting.' : 'Lengthy sentence — review for clarity.',
    }));
  }
}

/** The result's warnings, in the order of WARNINGS. */
function warningsOf(fallback, english, scores, S) {
  const warnings = [];
  const warn = (code) => warnings.push({ code, message: WARNINGS[code] });
  if (fallback) warn('segmenter-fallback');
  if (!english) warn('non-english');
  if (scores.gradeSuppressed) warn('small-sample');
  if (scores.rawSmog !== null && S < 30) warn('smog-suppressed');
  return warnings;
}

/**
 * One analysis of the whole text.
 * @param {object} [request] the analysis request
 * @returns {object} the analysis result (without `structure`)
 */
export function analyze(request) {
  const req = request ?? {};
  // Text, merged profile (an invalid one ends the analysis), revision.
  const text = req.text == null ? '' : String(req.text);
  const config = applyOverrides(req.mode == null ? 'clear' : req.mode, req.overrides);
  const textRevision = req.textRevision != null ? req.textRevision : ++revisionCounter;

  // Scopes, tokens, sentences.
  const scan = scanDocument(text);
  const tokens = tokenize(text, scan.excludedRanges);
  const forceFallback = req.segmenterFallback === true;
  const segmented = segmentSentences(text, { forceFallback });
  const { totalWords, eligible } = wordCounts(tokens);
  const W = eligible.length;
  const { sentences, prose, sentenceOf } = placeSentences(segmented.sentences, eligible, scan);
  const S = prose.length;

  // The language gate, then the scores; block quotes count towards every metric.
  const language = detectLanguage(text, eligible);
  const english = language.englishLikely !== false;
  const letters = countLetters(eligible, sentenceOf, sentences.length);
  const scores = scoreText(W, S, letters);
  const charCount = countGraphemes(text);
  markSentences(prose, letters.sentenceLetters, english, config);

  // The notes: style rules and long sentences in English only, the document's whatever the language.
  const notes = english ? styleNotes(text, tokens, prose, config, filterContext(req, scan, config)) : [];
  addSentenceNotes(notes, sentences, text, config);
  const counts = paragraphWordCounts(text);
  notes.push(...documentNotes(text, counts, charCount, config));
  // Review order; only the document notes may sit on the empty range at 0.
  const issues = dedupeSort(notes.filter((n) => n.from !== 0 || n.to !== 0 || DOCUMENT_RULES.has(n.ruleId)));

  return {
    metrics: {
      totalWords,
      eligibleWords: W,
      proseSentences: S,
      rawAri: scores.rawAri,
      rawFk: scores.rawFk,
      rawCl: scores.rawCl,
      rawSmog: scores.rawSmog,
      grade: scores.grade,
      gradeSuppressed: scores.gradeSuppressed,
      provisionalGrade: scores.provisionalGrade,
      readingTime: readingTime(W, config.readingWpm),
      charCount,
      language,
    },
    sentences,
    issues,
    excludedRanges: scan.excludedRanges,
    headingRanges: scan.headingRanges,
    quoteRanges: scan.quoteRanges,
    paragraphs: counts.length,
    warnings: warningsOf(forceFallback || segmented.usedFallback, english, scores, S),
    engineVersion: ENGINE_VERSION,
    configVersion: CONFIG_VERSION,
    config,
    textRevision,
  };
}

const RULE_BY_ID = new Map(STYLE_RULES.map((rule) => [rule.id, rule]));

/**
 * The style rules, row by row in table order, each behind its switch and its
 * ignored rule id; the candidates pass the note filter unless the row says
 * otherwise. Each candidate is filtered as its note is built, so a row's
 * candidates are walked once; only a list another row asks for is kept.
 */
function styleNotes(text, tokens, prose, config, ctx) {
  const rules = config.rules || {};
  const accepted = new Map();
  const shared = new Map();
  const input = {
    text,
    tokens,
    prose,
    config,
    accepted(id) {
      let list = accepted.get(id);
      if (list === undefined) {
        const rule = RULE_BY_ID.get(id);
        list = runs(rule) ? rule.find(input) : [];
        if (rule.filtered !== false) list = list.filter((c) => allow(ctx, id, c, c.match));
        accepted.set(id, list);
      }
      return list;
    },
    once(key, make) {
      let value = shared.get(key);
      if (value === undefined) shared.set(key, value = make());
      return value;
    },
  };
  function runs(rule) {
    if (!ruleOn(rule, rules[rule.id])) return false;
    // An ignored rule id silences every candidate the filter would see, so
    // the pass is skipped; it is checked here for unfiltered rows too.
    return !ctx.ignoredRuleIds.has(rule.id) && !(rule.alsoIgnoredBy && ctx.ignoredRuleIds.has(rule.alsoIgnoredBy));
  }

  const notes = [];
  for (const rule of STYLE_RULES) {
    const { id, category } = rule;
    const kept = accepted.get(id);
    if (kept === undefined && !runs(rule)) continue;
    const filter = kept === undefined && rule.filtered !== false;
    for (const c of kept ?? rule.find(input)) {
      if (filter && !allow(ctx, id, c, c.match)) continue;
      notes.push(makeIssue({
        ruleId: id, category, from: c.from, to: c.to, text,
        explanation: rule.explain(c), alternatives: rule.alternatives?.(c), fix: rule.fix(c),
      }));
    }
  }
  return notes;
}
