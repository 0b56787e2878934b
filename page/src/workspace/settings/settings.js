// The settings dialog: which control writes which preference or article field,
// and what each change sets off (restyling, analysis, article save,
// preferences save). Every control is a row of a table; the handlers read the
// preferences and the article through getters at each use, because an import
// or a restore replaces those records.
import { MODES } from '../../engine/profiles.js';
import {
  DIALECTS, IGNORED_TERMS_LIMIT, PERSONAL_WORDS_LIMIT, PROFILE_FIELDS, READING_WPM, RULE_IDS, THEMES, THRESHOLD_PAIRS, WPM_RANGE,
} from '../core/model.js';
import { SAVE_TEXT } from '../core/status.js';

/** The labels of the rule selects (hedges come last, apart). */
const RULE_LABELS = {
  passive: 'Passive voice notes',
  adverb: 'Adverb (-ly) notes',
  intensifier: 'Intensifier notes',
  wordiness: 'Wordiness',
  filler: 'Filler openings',
  simpler: 'Simpler words',
  repeated: 'Repeated words',
  todo: 'Placeholder markers (TODO)',
};
/** The rule selects, in the order they are shown. */
const RULE_ROWS = RULE_IDS.map((id) => [id, RULE_LABELS[id]]);

/** The six threshold fields: accepted range and the pair rule against the
 *  values in force (`atMost` / `atLeast` name the partner field). */
const THRESHOLDS = Object.entries(PROFILE_FIELDS).map(([key, { min, max }]) => {
  const pair = THRESHOLD_PAIRS.find((p) => p.includes(key));
  const partner = !pair ? {} : pair[0] === key ? { atMost: pair[1] } : { atLeast: pair[0] };
  return { key, min, max, ...partner };
});

const SECTIONS = ['Appearance', 'Review', 'Library'];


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

/** What a rule select shows for a stored switch. */
export function ruleChoice(value) {
  if (value === false || value === 'off') return 'off';
  if (value === 'strict') return 'strict';
  return 'normal';
}

/** What a rule select stores for a choice; hedges have their own words. */
export function ruleValue(rule, choice) {
  if (rule === 'hedge') return choice === 'off' ? 'off' : choice === 'strict' ? 'strict' : 'note';
  if (choice === 'off') return false;
  return choice === 'strict' ? 'strict' : 'normal';
}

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

/** Reading speed: cut to an integer, then 100–400; null when refused. */
export function acceptWpm(text) {
  const value = Math.trunc(Number(String(text).trim() === '' ? NaN : text));
  return Number.isFinite(value) && value >= WPM_RANGE.min && value <= WPM_RANGE.max ? value : null;
}

/** A word field's text as a list: split at commas, trimmed, empties dropped. */
export function parseWordList(text, limit) {
  return String(text ?? '').split(',').map((w) => w.trim()).filter(Boolean).slice(0, limit);
}

const joinWords = (list) => (Array.isArray(list) ? list.join(', ') : '');

/**
 * Builds the settings dialog's behaviour.
 * @param {object} deps
 * @param {Record<string, HTMLElement>} deps.els  the dialog's controls by id
 * @param {() => any} deps.getPrefs  the preferences in memory
 * @param {() => any} deps.getDoc    the current article
 * @param {() => boolean} deps.isDirty
 * @param {() => void} deps.markDirty
 * @param {() => void} deps.applyPrefs
 * @param {() => void} deps.runAnalysis   analysis at once
 * @param {() => void} deps.scheduleSave  the 800 ms article save
 * @param {() => void} deps.schedulePrefs the 200 ms preferences save
 * @param {(text: string) => void} deps.setSaveState
 */
export function createSettings(deps) {
  const { els } = deps;
  const doc = () => deps.getDoc();
  const prefs = () => deps.getPrefs();

  // Preference-only changes rewrite the article only when it has unsaved
  // changes of its own, so restyling never rotates away its backups.
  function savePreferenceChange() {
    if (deps.isDirty()) deps.scheduleSave();
    deps.schedulePrefs();
  }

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

  function renderThresholds() {
    const config = activeProfileConfig(prefs());
    for (const { key } of THRESHOLDS) els[key].value = String(config[key]);
  }

  function buildRuleToggles() {
    const box = els.ruleToggles;
    box.replaceChildren();
    const rules = activeProfileConfig(prefs()).rules;
    const addRow = (rule, label, options, ariaLabel) => {
      const row = document.createElement('div');
      row.className = 'prow';
      const id = `rule-${rule}`;
      const lab = document.createElement('label');
      lab.htmlFor = id;
      lab.textContent = label;
      const select = document.createElement('select');
      select.id = id;
      select.dataset.rule = rule;
      if (ariaLabel) select.setAttribute('aria-label', ariaLabel);
      for (const [value, text] of options) {
        const option = document.createElement('option');
        option.value = value;
        option.textContent = text;
        select.append(option);
      }
      // Hedges name their normal choice "note"; a value no option has would show a blank control.
      const choice = ruleChoice(rules[rule]);
      select.value = rule === 'hedge' && choice === 'normal' ? 'note' : choice;
      select.addEventListener('change', () => changeRule(rule, select.value));
      row.append(lab, select);
      box.append(row);
    };
    for (const [rule, label] of RULE_ROWS) {
      if (Object.hasOwn(rules, rule)) addRow(rule, label, [['off', 'Off'], ['normal', 'Normal'], ['strict', 'Strict']]);
    }
    addRow('hedge', 'Hedges', [['off', 'Off'], ['note', 'Normal'], ['strict', 'Strict']], 'Hedge handling');
  }

  function renderProfileControls() {
    els.profileSel.value = activeProfileId(prefs());
    renderThresholds();
    buildRuleToggles();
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

  function changeRule(rule, choice) {
    const copy = { ...activeProfileConfig(prefs()).rules, [rule]: ruleValue(rule, choice) };
    persistProfileField('rules', copy);
    updateCustomNote();
  }

  function changeThreshold(key) {
    const value = acceptThreshold(key, els[key].value, activeProfileConfig(prefs()));
    if (value === null) { renderThresholds(); return; }
    persistProfileField(key, value);
    renderThresholds();
    updateCustomNote();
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
    const d = doc();
    if (d) d.modeId = id;
    renderProfileControls();
    updateCustomNote();
    deps.runAnalysis();
    saveProfileChange();
  }

  function changeWords(field, limit) {
    const d = doc();
    if (!d) return;
    d[field] = parseWordList(els[field].value, limit);
    deps.markDirty();
    deps.scheduleSave();
    deps.runAnalysis();
  }

  function renderWordLists() {
    const d = doc();
    els.ignoredTerms.value = joinWords(d?.ignoredTerms);
    els.personalWords.value = joinWords(d?.personalWords);
  }

  function showSettings(section) {
    const shown = SECTIONS.includes(section) ? section : 'Appearance';
    for (const name of SECTIONS) {
      els[`settings${name}Panel`].hidden = name !== shown;
      els[`settings${name}`].setAttribute('aria-pressed', String(name === shown));
    }
  }

  // One row per control: the element, its event, and what a change does.
  // A handler that answers false refused the value and restored the control.
  const appearance = (apply) => () => { if (apply() !== false) { deps.applyPrefs(); savePreferenceChange(); } };
  const CONTROLS = [
    ['themeSel', 'change', appearance(() => {
      const v = els.themeSel.value;
      if (!THEMES.includes(v)) { els.themeSel.value = prefs().theme ?? 'system'; return false; }
      prefs().theme = v;
    })],
    ['fontSize', 'input', appearance(() => {
      const n = parseInt(els.fontSize.value, 10);
      prefs().fontSize = Number.isFinite(n) ? Math.min(24, Math.max(13, n)) : 16;
    })],
    ['fontFamily', 'change', appearance(() => { prefs().fontFamily = els.fontFamily.value || 'serif'; })],
    ['lineHeight', 'change', appearance(() => {
      const v = Number(els.lineHeight.value);
      if (els.lineHeight.value === '' || !Number.isFinite(v) || v < 1.2 || v > 2.5) {
        els.lineHeight.value = String(prefs().lineHeight ?? 1.8);
        return false;
      }
      prefs().lineHeight = v;
    })],
    ['optSpelling', 'change', () => { prefs().spelling = els.optSpelling.checked; deps.runAnalysis(); deps.schedulePrefs(); }],
    ['optGrammar', 'change', () => { prefs().grammar = els.optGrammar.checked; deps.runAnalysis(); deps.schedulePrefs(); }],
    ['proofreadingDialect', 'change', () => {
      const v = els.proofreadingDialect.value;
      if (!DIALECTS.includes(v)) return;
      prefs().proofreadingDialect = v;
      deps.runAnalysis();
      deps.schedulePrefs();
    }],
    ['profileSel', 'change', changeProfile],
    ['wpm', 'change', () => {
      const v = acceptWpm(els.wpm.value);
      if (v === null) { els.wpm.value = String(prefs().wpm ?? READING_WPM); return; }
      prefs().wpm = v;
      els.wpm.value = String(v);
      deps.runAnalysis();
      savePreferenceChange();
    }],
    ['optQuotes', 'change', () => { prefs().includeQuotes = els.optQuotes.checked; deps.runAnalysis(); savePreferenceChange(); }],
    ['ignoredTerms', 'change', () => changeWords('ignoredTerms', IGNORED_TERMS_LIMIT)],
    ['personalWords', 'change', () => changeWords('personalWords', PERSONAL_WORDS_LIMIT)],
    ['btnResetMode', 'click', resetProfile],
    ['optAutoSave', 'change', () => {
      prefs().autosave = els.optAutoSave.checked;
      if (!els.optAutoSave.checked) deps.setSaveState(SAVE_TEXT.autosaveOff);
      savePreferenceChange();
    }],
    ['optPrivate', 'change', () => {
      prefs().privateSession = els.optPrivate.checked;
      deps.setSaveState(els.optPrivate.checked ? SAVE_TEXT.private : SAVE_TEXT.privateOff);
      savePreferenceChange();
    }],
    ...THRESHOLDS.map(({ key }) => [key, 'change', () => changeThreshold(key)]),
    ...SECTIONS.map((name) => [`settings${name}`, 'click', () => showSettings(name)]),
  ];

  for (const [id, event, handler] of CONTROLS) els[id].addEventListener(event, handler);

  return {
    renderProfileControls,
    buildRuleToggles,
    updateCustomNote,
    renderWordLists,
    persistProfileField,
    showSettings,
    activeProfileConfig: () => activeProfileConfig(prefs()),
  };
}
