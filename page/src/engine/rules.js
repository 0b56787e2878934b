// Style rules: the word lists and the candidate finders. Every rule is a
// heuristic and its finders only propose ranges; the rule table
// (style-rules.js) words the notes and the analyzer decides which rules run
// and filters the candidates. Nothing here keeps state between calls or
// changes the text it reads.

import { countCodePoints, lowerCase } from './chars.js';

// The review note and its order belong to writer/notes.js; they are named here too,
// where the engine's callers have always found them.
export { severityRank, makeIssue, dedupeSort } from '../writer/notes.js';

/** Auxiliaries that may open a passive. Straight apostrophes only. */
export const BE_FORMS = Object.freeze([
  'am', 'is', 'are', 'was', 'were', 'be', 'been', 'being', 'has', 'have', 'had', 'will', 'would', 'shall',
  'should', 'may', 'might', 'must', 'can', 'could', "isn't", "aren't", "wasn't", "weren't", "hasn't",
  "haven't", "hadn't", "won't", "wouldn't",
]);

export const GET_FORMS = Object.freeze(['get', 'gets', 'got', 'getting']);

/** Words that may stand between an auxiliary and its participle. */
export const ADVERB_SKIP = Object.freeze([
  'not', 'already', 'always', 'never', 'often', 'usually', 'recently', 'just', 'still', 'also', 'even',
  'really', 'very', 'quite',
]);

/** Participles accepted whatever their ending. */
export const IRREGULAR = Object.freeze([
  'written', 'sent', 'reviewed', 'approved', 'delayed', 'built', 'broken', 'chosen', 'done', 'drawn',
  'driven', 'eaten', 'fallen', 'forgotten', 'given', 'grown', 'hidden', 'known', 'taken', 'taught',
  'thought', 'told', 'understood', 'paid', 'made', 'found', 'heard', 'held', 'kept', 'left', 'lost', 'meant',
  'met', 'sold', 'spent', 'stood', 'stuck', 'struck', 'sworn', 'swept', 'torn', 'worn', 'collected',
  'measured', 'considered', 'used', 'shown', 'proven', 'established', 'compared', 'based', 'included',
  'involved', 'required', 'performed', 'obtained', 'achieved', 'observed', 'noted', 'reported', 'recorded',
  'created', 'tested', 'selected', 'affected', 'accepted', 'expected',
]);

/** Words never taken as participles. */
export const ADJECTIVE_EXCLUSIONS = Object.freeze([
  'tired', 'married', 'bored', 'interested', 'surprising', 'surprised', 'interesting', 'excited', 'worried',
  'pleased', 'delighted', 'ashamed', 'running',
]);

export const INTENSIFIERS = Object.freeze([
  'very', 'really', 'extremely', 'quite', 'highly', 'deeply', 'truly', 'utterly', 'totally', 'completely',
  'absolutely', 'simply', 'merely', 'rather',
]);

/** The intensifiers kept when the intensifier switch is "selected". */
export const SELECTED_VAGUE = Object.freeze(['very', 'really', 'extremely', 'quite']);

/** Words ending in -ly (and a few others) that are not adverbs. */
export const LY_EXCEPTIONS = Object.freeze([
  'family', 'friendly', 'lovely', 'lonely', 'lively', 'likely', 'only', 'early', 'ugly', 'holy', 'silly',
  'apply', 'supply', 'reply', 'july', 'italy', 'fully', 'ally', 'bully', 'belly', 'chilly', 'daily', 'dilly',
  'dally', 'folly', 'gully', 'hilly', 'jelly', 'rally', 'tally', 'valley', 'fly', 'sly', 'shy', 'cry', 'dry',
  'try',
]);

/** Wordy phrases as [phrase, replacement]; null where the advice is to cut. */
export const WORDINESS = Object.freeze([
  ['in order to', 'to'],
  ['due to the fact that', 'because'],
  ['at this point in time', 'now'],
  ['in the event that', 'if'],
  ['in spite of the fact that', 'although'],
  ['it is important to note that', null],
  ['for all intents and purposes', null],
  ['in the process of', null],
  ['a large number of', 'many'],
  ['a small number of', 'few'],
  ['has the ability to', 'can'],
  ['is able to', 'can'],
  ['make use of', 'use'],
  ['take into consideration', 'consider'],
  ['with regard to', 'about'],
  ['in regards to', 'about'],
  ['as a matter of fact', null],
  ['by means of', 'by'],
].map((entry) => Object.freeze(entry)));

export const HEDGES = Object.freeze([
  'i think', 'maybe', 'probably', 'may', 'appears to', 'seems to', 'suggests', 'might', 'could', 'possibly',
  'perhaps', 'in my opinion',
]);

export const FILLER_OPENINGS = Object.freeze([
  'it is important to note that', 'it should be noted that', 'as a matter of fact',
]);

/** Words or phrases with a simpler alternative, as [phrase, alternative]. */
export const SIMPLER = Object.freeze([
  ['utilize', 'use'],
  ['prior to', 'before'],
  ['commence', 'start'],
  ['subsequent to', 'after'],
  ['in the event that', 'if'],
  ['purchase', 'buy'],
  ['assistance', 'help'],
  ['demonstrate', 'show'],
  ['facilitate', 'help'],
  ['individual', 'person'],
  ['numerous', 'many'],
  ['sufficient', 'enough'],
  ['terminate', 'end'],
].map((entry) => Object.freeze(entry)));

/** Placeholder markers, matched without regard to case. */
export const TODO_PATTERNS = Object.freeze(['TODO', 'FIXME', 'PLACEHOLDER', 'XXX', '[ ... ]', 'TBD']);

const AUXILIARY = new Set([...BE_FORMS, ...GET_FORMS]);
const BE_CHAIN = new Set(['been', 'being', 'be']);
const PERFECT = new Set(['has', 'have', 'had']);
const SKIP = new Set(ADVERB_SKIP);
const IRREGULAR_SET = new Set(IRREGULAR);
const NOT_PARTICIPLE = new Set(ADJECTIVE_EXCLUSIONS);
const INTENSIFIER_SET = new Set(INTENSIFIERS);
const VAGUE_SET = new Set(SELECTED_VAGUE);
const NOT_ADVERB = new Set(LY_EXCEPTIONS);

const LETTER_OR_NUMBER = /[\p{L}\p{N}]/u;
const ASCII_ONLY = /^[\x00-\x7f]*$/;
const SENTENCE_STOP = /[.;:!?]/;
const REGULAR_PARTICIPLE = /[a-z]ed$/;
const WHITESPACE_ONLY = /^\s*$/;
const BLANK_LINE = /\n\s*\n/;

/**
 * True when `range` overlaps any of `ranges`; a shared boundary is no overlap.
 * @param {{from: number, to: number}[]} ranges
 * @param {{from: number, to: number}} range
 */
export function inRanges(ranges, range) {
  for (const r of ranges) {
    if (r.from < range.to && range.from < r.to) return true;
  }
  return false;
}

/**
 * The replacement, its first character upper-cased when the matched text
 * starts with a character that upper-casing leaves as it is.
 * @param {string} matched
 * @param {string} replacement
 */
export function preserveCase(matched, replacement) {
  if (!matched || !replacement) return replacement;
  const first = String.fromCodePoint(matched.codePointAt(0));
  if (first.toUpperCase() !== first) return replacement;
  const head = String.fromCodePoint(replacement.codePointAt(0));
  return head.toUpperCase() + replacement.slice(head.length);
}

/**
 * A lower-cased copy of `text` whose offsets are those of `text`. Only U+0130
 * lower-cases to a different length; it is replaced by a NUL, which no phrase
 * contains.
 */
function foldCase(text) {
  const lower = text.toLowerCase();
  return lower.length === text.length ? lower : text.replace(/\u0130/g, '\u0000').toLowerCase();
}

const escapePattern = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * Calls `visit` with the start of every occurrence of the lower-case
 * `phrase` in `text`, overlapping ones included: by `indexOf` in the folded
 * text when one is given, else by a case-insensitive pattern. The pattern is
 * much cheaper than lower-casing a long text once per phrase, and for an
 * ASCII phrase it matches exactly what lower-casing would, except the Kelvin
 * sign (which lower-cases to "k"), so a text holding one is folded instead.
 * `test` is used rather than `exec` because it builds no match record.
 */
function occurrences(text, folded, phrase, visit) {
  if (folded !== null) {
    for (let i = folded.indexOf(phrase); i !== -1; i = folded.indexOf(phrase, i + 1)) visit(i);
    return;
  }
  const re = new RegExp(escapePattern(phrase), 'gi');
  const n = phrase.length;
  while (re.test(text)) {
    const start = re.lastIndex - n;
    visit(start);
    re.lastIndex = start + 1;
  }
}

/** True when the code point at `i` is a letter or a number. */
function letterOrNumberAt(text, i) {
  if (i < 0 || i >= text.length) return false;
  const c = text.charCodeAt(i);
  if (c < 0x80) return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a) || (c >= 0x30 && c <= 0x39);
  return LETTER_OR_NUMBER.test(String.fromCodePoint(text.codePointAt(i)));
}

/** True when the code point that ends just before `i` is a letter or a number. */
function letterOrNumberBefore(text, i) {
  let start = i - 1;
  if (start > 0) {
    const c = text.charCodeAt(start);
    const h = text.charCodeAt(start - 1);
    if (c >= 0xdc00 && c <= 0xdfff && h >= 0xd800 && h <= 0xdbff) start -= 1;
  }
  return letterOrNumberAt(text, start);
}

/**
 * Every word-bounded, case-insensitive occurrence of each phrase, phrase by
 * phrase in list order and by position within a phrase, overlapping ones
 * included. A space in a phrase matches one space only.
 * @param {string} text
 * @param {readonly string[]} phrases
 * @returns {{from: number, to: number, match: string}[]}
 */
export function findPhrases(text, phrases) {
  const found = [];
  if (!text) return found;
  const kelvin = text.includes('\u212a');
  let folded = null;
  for (const phrase of phrases) {
    const p = phrase.toLowerCase();
    const n = p.length;
    if (n === 0) continue;
    const fold = kelvin || !ASCII_ONLY.test(p);
    if (fold && folded === null) folded = foldCase(text);
    occurrences(text, fold ? folded : null, p, (i) => {
      if (letterOrNumberBefore(text, i) || letterOrNumberAt(text, i + n)) return;
      const match = text.slice(i, i + n);
      if (fold && match.toLowerCase() !== p) return;
      found.push({ from: i, to: i + n, match });
    });
  }
  return found;
}

/**
 * Candidate passives: an auxiliary, up to three of "been"/"being"/"be", up to
 * three skip words, then a participle, with no sentence punctuation between
 * the auxiliary and the participle. Every auxiliary of a chain is tried.
 * @param {string} text
 * @param {Array<{tokens: {text: string, from: number, to: number}[]} | {text: string, from: number, to: number}[]>} sentences
 *   the prose sentences, each with its eligible tokens in order
 * @returns {{from: number, to: number}[]}
 */
export function findPassive(text, sentences) {
  const found = [];
  for (const sentence of sentences) {
    const tokens = Array.isArray(sentence) ? sentence : sentence.tokens;
    const n = tokens.length;
    const words = tokens.map((t) => lowerCase(t.text));
    for (let i = 0; i < n; i++) {
      const aux = words[i];
      if (!AUXILIARY.has(aux)) continue;
      let j = i + 1;
      let chained = 0;
      while (chained < 3 && j < n && BE_CHAIN.has(words[j])) { j++; chained++; }
      let skipped = 0;
      while (skipped < 3 && j < n && SKIP.has(words[j])) { j++; skipped++; }
      if (j >= n) continue;
      const candidate = words[j];
      if (NOT_PARTICIPLE.has(candidate)) continue;
      // "has written" is an active perfect, not a passive.
      if (PERFECT.has(aux) && chained === 0) continue;
      if (!IRREGULAR_SET.has(candidate) && !(countCodePoints(candidate) > 3 && REGULAR_PARTICIPLE.test(candidate))) continue;
      if (SENTENCE_STOP.test(text.slice(tokens[i].to, tokens[j].from))) continue;
      found.push({ from: tokens[i].from, to: tokens[j].to });
    }
  }
  return found;
}

const isOn = (value) => value === true || value === 'normal' || value === 'strict';

/**
 * Candidate adverbs (-ly words) and intensifiers among the eligible tokens,
 * under the profile's `adverb` and `intensifier` switches.
 * @param {{text: string, from: number, to: number, eligible: boolean}[]} tokens all word tokens
 * @param {{rules?: Record<string, unknown>}} profile the merged profile
 * @returns {{from: number, to: number, kind: 'adverb'|'intensifier', word: string}[]}
 */
export function findAdverbs(tokens, profile) {
  const rules = (profile && profile.rules) || {};
  const intensifier = rules.intensifier;
  const selected = intensifier === 'selected';
  const intensifiersFull = isOn(intensifier);
  const intensifiersOn = selected || intensifiersFull;
  const adverbsOn = isOn(rules.adverb);
  const found = [];
  for (const t of tokens) {
    if (!t.eligible) continue;
    const w = lowerCase(t.text);
    if ((selected && VAGUE_SET.has(w)) || (intensifiersFull && INTENSIFIER_SET.has(w))) {
      found.push({ from: t.from, to: t.to, kind: 'intensifier', word: t.text });
      continue;
    }
    if (!adverbsOn) continue;
    // While intensifiers are off, they are not reported as adverbs either.
    if (!intensifiersOn && INTENSIFIER_SET.has(w)) continue;
    if (w.endsWith('ly') && countCodePoints(w) > 4 && !NOT_ADVERB.has(w)) {
      found.push({ from: t.from, to: t.to, kind: 'adverb', word: t.text });
    }
  }
  return found;
}

/**
 * Candidate repeated words: two eligible tokens in a row with the same
 * lower-cased text; a token that is not eligible breaks the chain. Given the
 * text, only pairs separated by whitespace alone, with no blank line between
 * them, are kept ("the, the" is deliberate more often than not).
 * @param {{text: string, from: number, to: number, eligible: boolean}[]} tokens all word tokens
 * @param {string} [text] the analysed text
 * @returns {{from: number, to: number, word: string}[]}
 */
export function findRepeated(tokens, text) {
  const found = [];
  let prev = null;
  let prevWord = '';
  for (const t of tokens) {
    if (!t.eligible) { prev = null; continue; }
    const w = lowerCase(t.text);
    if (prev && w === prevWord) {
      const between = text === undefined ? '' : text.slice(prev.to, t.from);
      if (WHITESPACE_ONLY.test(between) && !BLANK_LINE.test(between)) {
        found.push({ from: prev.from, to: t.to, word: w });
      }
    }
    prev = t;
    prevWord = w;
  }
  return found;
}
