// The profile in force and its controls: the profile select, the threshold
// fields, the rule selects and the profile note all show one profile, and a
// change to any of them lands in that profile's entry of the preferences.
import { MODES } from '../../engine/profiles.js';
import { createThresholdFields } from './thresholds.js';
import { drawRuleSelects, ruleValue } from './rule-selects.js';

const isRecord = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

/** "essay" for essay, "clear" for everything else. */
function activeProfileId(prefs) {
  return prefs?.activeProfile === 'essay' ? 'essay' : 'clear';
}

/** The writer's entry for the active profile, or null. */
function activeEntry(prefs) {
  const entry = isRecord(prefs?.profiles) ? prefs.profiles[activeProfileId(prefs)] : null;
  return isRecord(entry) ? entry : null;
}

/** The profile in force: the built-in profile with the entry laid over it and
 *  the entry's rule switches laid over the built-in ones. */
export function activeProfileConfig(prefs) {
  const base = MODES[activeProfileId(prefs)];
  const entry = activeEntry(prefs) || {};
  return {
    ...base,
    ...entry,
    rules: { ...base.rules, ...(isRecord(entry.rules) ? entry.rules : {}) },
  };
}

/** The profile note: fields of the entry counted, `rules` as one. */
export function customNoteText(prefs) {
  const n = Object.keys(activeEntry(prefs) || {}).length;
  if (!n) return '';
  return `Customized (${n} override${n > 1 ? 's' : ''}).`;
}

/**
 * @param {object} deps  the settings' els, getPrefs, getDoc, runAnalysis, scheduleSave, schedulePrefs
 */
export function createProfileControls(deps) {
  const { els } = deps;
  const prefs = () => deps.getPrefs();
  const config = () => activeProfileConfig(prefs());

  // Profile changes reach the disk with the article save, which carries the
  // preferences; with autosave off that save writes nothing, so the
  // preferences are saved on their own as well.
  function saveProfileChange() {
    deps.scheduleSave();
    if (prefs().autosave === false) deps.schedulePrefs();
  }

  function updateCustomNote() {
    els.customNote.textContent = customNoteText(prefs());
  }

  /** Stores one field in the active profile's entry, then analysis and save. */
  function persistProfileField(key, value) {
    const p = prefs();
    if (!isRecord(p.profiles)) p.profiles = {};
    const id = activeProfileId(p);
    if (!isRecord(p.profiles[id])) p.profiles[id] = {};
    p.profiles[id][key] = value;
    deps.runAnalysis();
    saveProfileChange();
  }

  const thresholds = createThresholdFields({ els, config, persist: persistProfileField, updateNote: updateCustomNote });

  function changeRule(rule, choice) {
    const copy = { ...config().rules, [rule]: ruleValue(rule, choice) };
    persistProfileField('rules', copy);
    updateCustomNote();
  }

  function buildRuleToggles() {
    drawRuleSelects(els.ruleToggles, config().rules, changeRule);
  }

  function renderProfileControls() {
    els.profileSel.value = activeProfileId(prefs());
    thresholds.renderThresholds();
    buildRuleToggles();
  }

  function resetProfile() {
    const p = prefs();
    if (isRecord(p.profiles)) delete p.profiles[activeProfileId(p)];
    renderProfileControls();
    updateCustomNote();
    deps.runAnalysis();
    saveProfileChange();
  }

  function changeProfile() {
    const id = els.profileSel.value === 'essay' ? 'essay' : 'clear';
    prefs().activeProfile = id;
    const d = deps.getDoc();
    if (d) d.modeId = id;
    renderProfileControls();
    updateCustomNote();
    deps.runAnalysis();
    saveProfileChange();
  }

  return {
    renderProfileControls,
    buildRuleToggles,
    updateCustomNote,
    persistProfileField,
    changeProfile,
    resetProfile,
    changeThreshold: thresholds.changeThreshold,
  };
}
