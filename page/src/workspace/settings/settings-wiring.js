// Wires the settings dialog into the page and applies the preferences to the
// page look whenever stored ones are adopted; offers the profile controls,
// the word lists' field handling and applying the preferences to the others.
import { createSettings } from './settings.js';
import { applyPrefsToPage } from './prefs-view.js';
import { CHANGE } from '../core/changes.js';

/**
 * @param {object} deps  changes, els, records, and the functions of others it calls
 */
export function wireSettings(deps) {
  const { els, records } = deps;
  const doc = els.editor.ownerDocument;

  function applyPrefs() {
    applyPrefsToPage(els, records.prefs, {
      body: doc.body, root: doc.documentElement, alignLayer: () => deps.syncScroll(),
    });
  }

  const settings = createSettings({
    els,
    getPrefs: () => records.prefs,
    getDoc: () => records.state,
    isDirty: () => records.dirty === true,
    markDirty: () => { records.dirty = true; },
    applyPrefs,
    runAnalysis: () => deps.runAnalysis(),
    scheduleSave: () => deps.scheduleSave(),
    schedulePrefs: () => deps.schedulePrefs(),
    setSaveState: (text) => deps.setSaveState(text),
    announce: (text) => deps.announceStatus(text),
  });

  deps.changes.on(CHANGE.prefs, applyPrefs);
  deps.changes.on(CHANGE.prefs, (detail) => { if (detail?.redraw) settings.renderProfileControls(); }, 'profile controls');
  // Every article shown in the editor gets its profile's controls and note.
  deps.changes.on(CHANGE.article, () => settings.renderProfileControls(), 'profile controls');
  deps.changes.on(CHANGE.article, () => settings.updateCustomNote(), 'profile note');

  return {
    applyPrefs,
    // Whoever redraws the rule selects (start-up, every loaded article) gets
    // the profile select and the threshold fields drawn with them: all three
    // show the same profile in force.
    renderProfileControls: settings.renderProfileControls,
    updateCustomNote: settings.updateCustomNote,
    persistProfileField: settings.persistProfileField,
    showSettings: settings.showSettings,
  };
}
