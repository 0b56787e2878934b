// The settings dialog: which control writes which preference or article field,
// and what each change sets off (restyling, analysis, article save,
// preferences save). Every control is a row of a table; the handlers read the
// preferences and the article through getters at each use, because an import
// or a restore replaces those records.
import {
  DIALECTS, IGNORED_TERMS_LIMIT, PERSONAL_WORDS_LIMIT, READING_WPM, WPM_RANGE,
} from '../core/model.js';
import { SAVE_TEXT } from '../core/status.js';
import { appearanceRows } from './appearance.js';
import { activeProfileConfig, createProfileControls } from './profile.js';
import { THRESHOLDS } from './thresholds.js';
import { createWordLists } from './word-lists.js';

const SECTIONS = ['Appearance', 'Review', 'Library'];

/** Reading speed: cut to an integer, then 100–400; null when refused. */
export function acceptWpm(text) {
  const value = Math.trunc(Number(String(text).trim() === '' ? NaN : text));
  return Number.isFinite(value) && value >= WPM_RANGE.min && value <= WPM_RANGE.max ? value : null;
}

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
 * @param {(text: string) => void} deps.announce  says a control's result to a screen reader
 */
export function createSettings(deps) {
  const { els } = deps;
  const prefs = () => deps.getPrefs();

  // Preference-only changes rewrite the article only when it has unsaved
  // changes of its own, so restyling never rotates away its backups.
  function savePreferenceChange() {
    if (deps.isDirty()) deps.scheduleSave();
    deps.schedulePrefs();
  }

  const profile = createProfileControls(deps);
  const wordLists = createWordLists(deps);

  function showSettings(section) {
    const shown = SECTIONS.includes(section) ? section : 'Appearance';
    for (const name of SECTIONS) {
      els[`settings${name}Panel`].hidden = name !== shown;
      els[`settings${name}`].setAttribute('aria-pressed', String(name === shown));
    }
  }

  // One row per control: the element, its event, and what a change does.
  const CONTROLS = [
    ...appearanceRows(els, prefs, () => { deps.applyPrefs(); savePreferenceChange(); }),
    ['optSpelling', 'change', () => { prefs().spelling = els.optSpelling.checked; deps.runAnalysis(); deps.schedulePrefs(); }],
    ['optGrammar', 'change', () => { prefs().grammar = els.optGrammar.checked; deps.runAnalysis(); deps.schedulePrefs(); }],
    ['proofreadingDialect', 'change', () => {
      const v = els.proofreadingDialect.value;
      if (!DIALECTS.includes(v)) return;
      prefs().proofreadingDialect = v;
      deps.runAnalysis();
      deps.schedulePrefs();
    }],
    ['profileSel', 'change', () => {
      profile.changeProfile();
      // Redrawing the profile's fields and rule selects under it keeps a
      // screen reader from saying the select's new value: it is said.
      deps.announce?.(`Writing profile ${els.profileSel.selectedOptions[0]?.textContent ?? ''}.`);
    }],
    ['wpm', 'change', () => {
      const v = acceptWpm(els.wpm.value);
      if (v === null) { els.wpm.value = String(prefs().wpm ?? READING_WPM); return; }
      prefs().wpm = v;
      els.wpm.value = String(v);
      deps.runAnalysis();
      savePreferenceChange();
    }],
    ['optQuotes', 'change', () => { prefs().includeQuotes = els.optQuotes.checked; deps.runAnalysis(); savePreferenceChange(); }],
    ['ignoredTerms', 'change', () => wordLists.changeWords('ignoredTerms', IGNORED_TERMS_LIMIT)],
    ['personalWords', 'change', () => wordLists.changeWords('personalWords', PERSONAL_WORDS_LIMIT)],
    ['btnResetMode', 'click', profile.resetProfile],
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
    ...THRESHOLDS.map(({ key }) => [key, 'change', () => profile.changeThreshold(key)]),
    // The button's own report is only its pressed state: the section shown is said.
    ...SECTIONS.map((name) => [`settings${name}`, 'click', () => { showSettings(name); deps.announce?.(`${name} settings shown.`); }]),
  ];

  for (const [id, event, handler] of CONTROLS) els[id].addEventListener(event, handler);

  return {
    renderProfileControls: profile.renderProfileControls,
    buildRuleToggles: profile.buildRuleToggles,
    updateCustomNote: profile.updateCustomNote,
    renderWordLists: wordLists.renderWordLists,
    persistProfileField: profile.persistProfileField,
    showSettings,
    activeProfileConfig: () => activeProfileConfig(prefs()),
  };
}
