// The readability formulas, the rounding of the primary grade, the
// small-sample rule and the red and yellow marks of one sentence. A score
// that cannot be computed is null, never 0.

/** @param {number} v */
function finiteOrNull(v) {
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

/**
 * Automated Readability Index, the primary grade.
 * @param {number} W eligible words
 * @param {number} S prose sentences
 * @param {number} C letters and digits of the eligible words
 * @returns {number|null}
 */
export function ari(W, S, C) {
  if (!W || !S) return null;
  return finiteOrNull(4.71 * (C / W) + 0.5 * (W / S) - 21.43);
}

/**
 * Flesch-Kincaid grade level.
 * @param {number} W eligible words
 * @param {number} S prose sentences
 * @param {number} Y syllables
 * @returns {number|null}
 */
export function fleschKincaid(W, S, Y) {
  if (!W || !S) return null;
  return finiteOrNull(0.39 * (W / S) + 11.8 * (Y / W) - 15.59);
}

/**
 * Coleman-Liau index.
 * @param {number|null|undefined} L letters per 100 words
 * @param {number|null|undefined} T sentences per 100 words
 * @returns {number|null}
 */
export function colemanLiau(L, T) {
  if (L === null || L === undefined || T === null || T === undefined) return null;
  return finiteOrNull(0.0588 * L - 0.296 * T - 15.8);
}

/**
 * SMOG grade, by formula; computed for any number of sentences.
 * @param {number} P polysyllables
 * @param {number} S prose sentences
 * @returns {number|null}
 */
export function smog(P, S) {
  if (!S) return null;
  return finiteOrNull(1.0430 * Math.sqrt((P * 30) / S) + 3.1291);
}

/**
 * Rounds a raw score up to a whole grade of at least 1; a score within 10⁻⁹
 * above a whole number stays on it, so float noise does not add a grade.
 * @param {number|null} raw
 * @returns {{label: string, value: number, raw: number}|null}
 */
export function displayGrade(raw) {
  if (typeof raw !== 'number' || !Number.isFinite(raw)) return null;
  const value = Math.max(1, Math.ceil(raw - 0.000000001));
  return { label: value > 12 ? 'College+' : String(value), value, raw };
}

/**
 * True when the sample is too small for a steady grade.
 * @param {number} words eligible words
 * @param {number} sentences prose sentences
 */
export function shouldSuppressGrade(words, sentences) {
  return words < 100 || sentences < 5;
}

/**
 * The mark of one sentence under a merged profile: a red length beats a
 * yellow grade, and a red grade beats a yellow length.
 * @param {number} wordCount the sentence's eligible words
 * @param {number|null} sentenceAri its unrounded ARI
 * @param {{redWords: number, yellowWords: number, redGrade: number, yellowGrade: number, minGradeWords: number}} profile
 * @returns {'red'|'yellow'|null}
 */
export function sentenceMark(wordCount, sentenceAri, profile) {
  const graded = wordCount >= profile.minGradeWords && typeof sentenceAri === 'number' && Number.isFinite(sentenceAri);
  if (wordCount >= profile.redWords) return 'red';
  if (graded && sentenceAri >= profile.redGrade) return 'red';
  if (wordCount >= profile.yellowWords) return 'yellow';
  if (graded && sentenceAri >= profile.yellowGrade) return 'yellow';
  return null;
}
