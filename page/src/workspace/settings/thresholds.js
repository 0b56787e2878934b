// The profile's six threshold fields: each change is checked against its range
// and against its partner in force, and a refused one puts the field back.
import { PROFILE_FIELDS, THRESHOLD_PAIRS } from '../core/model.js';

/** The six threshold fields: accepted range and the pair rule against the
 *  values in force (`atMost` / `atLeast` name the partner field). */
export const THRESHOLDS = Object.entries(PROFILE_FIELDS).map(([key, { min, max }]) => {
  const pair = THRESHOLD_PAIRS.find((p) => p.includes(key));
  const partner = !pair ? {} : pair[0] === key ? { atMost: pair[1] } : { atLeast: pair[0] };
  return { key, min, max, ...partner };
});

/**
 * Checks one threshold change against its range and its partner in force.
 * Answers the number to store, or null when the change is refused.
 */
export function acceptThreshold(key, text, config) {
  const row = THRESHOLDS.find((r) => r.key === key);
  if (!row || String(text).trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value) || value < row.min || value > row.max) return null;
  if (row.atMost && !(value <= config[row.atMost])) return null;
  if (row.atLeast && !(value >= config[row.atLeast])) return null;
  return value;
}

/**
 * @param {object} deps
 * @param {Record<string, HTMLElement>} deps.els
 * @param {() => any} deps.config  the profile in force
 * @param {(key: string, value: number) => void} deps.persist  stores an accepted value
 * @param {() => void} deps.updateNote
 */
export function createThresholdFields(deps) {
  const { els } = deps;

  function renderThresholds() {
    const config = deps.config();
    for (const { key } of THRESHOLDS) els[key].value = String(config[key]);
  }

  function changeThreshold(key) {
    const value = acceptThreshold(key, els[key].value, deps.config());
    if (value === null) { renderThresholds(); return; }
    deps.persist(key, value);
    renderThresholds();
    deps.updateNote();
  }

  return { renderThresholds, changeThreshold };
}
