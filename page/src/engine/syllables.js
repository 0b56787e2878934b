// A deterministic syllable estimate for one word token: a small exception
// table, then vowel groups with the silent endings of English. Every metric
// built on it is approximate.

import { lowerCase } from './chars.js';

const SIBILANT_ES = /(?:ses|xes|zes|shes|ches)$/;

function table(groups) {
  const out = Object.create(null);
  for (const [count, words] of groups) for (const w of words) out[w] = count;
  return Object.freeze(out);
}

/** Words whose syllable count the vowel rules get wrong. */
export const EXCEPTIONS = table([
  [1, ['the', 'a', 'i', 'tired', 'bored', 'sent', 'hour', 'our', 'their', 'there', 'queue', 'one', 'two', 'three',
    'means']],
  [2, ['people', 'every', 'business', 'friendly', 'lovely', 'lonely', 'lively', 'likely', 'only', 'early', 'science',
    'quiet', 'orange', 'married', 'measured', 'written', 'being', 'because', 'about', 'above', 'again', 'very', 'real',
    'seven', 'suggests']],
  [3, ['everywhere', 'different', 'beautiful', 'family', 'poetry', 'chocolate', 'surprising', 'collected', 'really',
    'idea', 'eleven', 'estimate']],
  [4, ['vegetable', 'interesting', 'interested']],
  [5, ['approximately']],
]);

/** Words whose "-ed" is a syllable of its own. */
export const SILENT_ED_EXCEPTIONS = new Set([
  'wicked', 'naked', 'learned', 'beloved', 'blessed', 'crooked', 'ragged', 'wretched', 'sacred', 'rugged', 'jagged',
  'dogged',
]);

/** The lower-case Latin letters kept at a word's ends. */
function isLatinLower(c) {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0xe0 && c <= 0xff) || (c >= 0x101 && c <= 0x17e);
}

/** a, e, i, o, u and y. */
function isVowelY(c) {
  return c === 0x61 || c === 0x65 || c === 0x69 || c === 0x6f || c === 0x75 || c === 0x79;
}

/** a, e, i, o and u. */
function isVowel(c) {
  return c === 0x61 || c === 0x65 || c === 0x69 || c === 0x6f || c === 0x75;
}

/**
 * The estimate for one lower-case piece without hyphens.
 * @param {string} w
 * @returns {number}
 */
export function countSimple(w) {
  if (typeof w !== 'string' || w.length === 0) return 0;
  if (w in EXCEPTIONS) return EXCEPTIONS[w];
  if (w.length <= 2) return 1;
  let n = 0;
  let inRun = false;
  for (let i = 0; i < w.length; i++) {
    const v = isVowelY(w.charCodeAt(i));
    if (v && !inRun) n++;
    inRun = v;
  }
  // The letter before a two-letter ending.
  const before = w.charCodeAt(w.length - 3);
  if (w.endsWith('e') && n > 1) {
    if (!(w.endsWith('le') && w.length > 2 && !isVowel(before))) n--;
  } else if (w.endsWith('ed') && n > 1) {
    if (!SILENT_ED_EXCEPTIONS.has(w) && before !== 0x74 && before !== 0x64 && !isVowelY(before)) n--;
  } else if (w.endsWith('es') && n > 1) {
    if (!isVowelY(before) && !SIBILANT_ES.test(w)) n--;
  }
  return Math.max(1, n);
}

/**
 * The syllable estimate of one token; 0 for an empty token or one without a
 * Latin letter.
 * @param {string} rawToken
 * @returns {number}
 */
export function countSyllables(rawToken) {
  if (typeof rawToken !== 'string' || rawToken.length === 0) return 0;
  let w = lowerCase(rawToken);
  let a = 0;
  let b = w.length;
  while (a < b && !isLatinLower(w.charCodeAt(a))) a++;
  while (b > a && !isLatinLower(w.charCodeAt(b - 1))) b--;
  if (a === b) return 0;
  w = w.slice(a, b);
  if (w.endsWith("'s") || w.endsWith('’s')) w = w.slice(0, -2);
  if (w.endsWith("'") || w.endsWith('’')) w = w.slice(0, -1);
  if (w.includes('-')) {
    let sum = 0;
    for (const piece of w.split('-')) sum += countSimple(piece);
    return Math.max(1, sum);
  }
  return countSimple(w);
}
