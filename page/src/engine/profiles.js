// The two built-in writing profiles, the merging of a writer's adjustments
// into them, their validation, and the engine's version constants.
import { ruleDefaults } from './style-rules.js';

/** The engine's version, reported with every analysis. */
export const ENGINE_VERSION = '0.1.3';
/** The version of the profile configuration, reported with every analysis. */
export const CONFIG_VERSION = 2;
/** Stamped into every built-in profile as `schemaVersion`. */
export const CONFIG_SCHEMA_VERSION = 2;

/** The reading speed until the writer sets one, in words a minute. */
export const READING_WPM = 200;
/** The reading speeds a profile takes, in words a minute. */
export const WPM_RANGE = Object.freeze({ min: 100, max: 400 });
/** Warning threshold, then the limit it must not exceed. */
export const THRESHOLD_PAIRS = Object.freeze([
  Object.freeze(['yellowWords', 'redWords']), Object.freeze(['yellowGrade', 'redGrade']),
]);

/**
 * One built-in profile, fields in their fixed order. The rule switches come
 * from the rule table; the fields both profiles share have their defaults.
 */
function profile({
  id, label, targetGrade, yellowWords, redWords, yellowGrade, redGrade, minGradeWords = 14, paragraphWords,
  maxParagraphs = 0, characterBudget = 0, excludeQuotes = true, readingWpm = READING_WPM,
}) {
  return Object.freeze({
    id,
    label,
    targetGrade,
    yellowWords,
    redWords,
    yellowGrade,
    redGrade,
    minGradeWords,
    paragraphWords,
    maxParagraphs,
    characterBudget,
    rules: Object.freeze(ruleDefaults()),
    excludeQuotes,
    readingWpm,
    schemaVersion: CONFIG_SCHEMA_VERSION,
  });
}

/** The built-in profiles. Frozen: every merge works on a copy. */
export const MODES = Object.freeze({
  clear: profile({
    id: 'clear', label: 'Clear', targetGrade: 8, yellowWords: 25, redWords: 40, yellowGrade: 12, redGrade: 16,
    paragraphWords: 120,
  }),
  essay: profile({
    id: 'essay', label: 'Essay', targetGrade: 12, yellowWords: 35, redWords: 55, yellowGrade: 14, redGrade: 18,
    paragraphWords: 180,
  }),
});

/**
 * The built-in profile for an id: Essay for "essay" and the retired
 * "essays", Clear for every other id or none.
 * @param {string} [id]
 */
export function getMode(id) {
  return id === 'essay' || id === 'essays' ? MODES.essay : MODES.clear;
}

const FINITE_FIELDS = ['yellowWords', 'redWords', 'yellowGrade', 'redGrade', 'minGradeWords'];

const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * The error texts of a profile, in a fixed order; empty when it is sound.
 * @param {Record<string, any>} config
 * @returns {string[]}
 */
export function validateConfig(config) {
  const c = config ?? {};
  const errors = [];
  for (const field of FINITE_FIELDS) {
    if (!isFiniteNumber(c[field])) errors.push(`${field} must be finite`);
  }
  for (const [low, high] of THRESHOLD_PAIRS) {
    if (isFiniteNumber(c[high]) && isFiniteNumber(c[low]) && c[high] < c[low]) errors.push(`${high} must be >= ${low}`);
  }
  // A reading speed that is not a number in range would break the
  // reading-time estimate as surely as one out of range.
  const { min, max } = WPM_RANGE;
  if (c.readingWpm !== undefined && !(isFiniteNumber(c.readingWpm) && c.readingWpm >= min && c.readingWpm <= max)) {
    errors.push(`readingWpm ${min}–${max}`);
  }
  return errors;
}

const isRecord = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Merges a writer's overrides into the built-in profile for an id. Flat rule
 * switches (as older articles store them) are honoured; a nested `rules`
 * entry wins over a flat one. Throws "Invalid config: …" when the result
 * breaks a validation rule.
 * @param {string} [profileId]
 * @param {Record<string, any>|null} [overrides]
 */
export function applyOverrides(profileId, overrides) {
  const base = getMode(profileId);
  const given = isRecord(overrides) ? overrides : {};
  const top = [];
  const flatRules = [];
  for (const key of Object.keys(given)) {
    if (key === 'rules' || given[key] === undefined) continue;
    if (Object.hasOwn(base.rules, key)) flatRules.push([key, given[key]]);
    else top.push([key, given[key]]);
  }
  const nested = isRecord(given.rules)
    ? Object.entries(given.rules).filter(([, v]) => v !== undefined) : [];
  // Object.fromEntries defines own properties, so a key such as "__proto__"
  // from parsed JSON stays a plain field.
  const merged = {
    ...base,
    ...Object.fromEntries(top),
    rules: { ...base.rules, ...Object.fromEntries(flatRules), ...Object.fromEntries(nested) },
  };
  const errors = validateConfig(merged);
  if (errors.length) throw new Error(`Invalid config: ${errors.join('; ')}`);
  let customized = false;
  for (const key of Object.keys(merged.rules)) {
    if (!Object.hasOwn(base.rules, key) || merged.rules[key] !== base.rules[key]) customized = true;
  }
  for (const [key, value] of top) {
    if (key !== 'readingWpm' && key !== 'excludeQuotes' && value !== base[key]) customized = true;
  }
  // The id names the profile the values came from.
  merged.id = base.id;
  merged.customized = customized;
  return merged;
}
