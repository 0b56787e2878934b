// Wires the settings dialog, the panels and the settings file into the page,
// applies the preferences to the page whenever stored ones are adopted, and
// offers the functions other features call: openPanel, closePanel,
// showNavigation, the profile controls and the word lists.
import { createSettings } from './settings.js';
import { applyPrefsToPage } from './prefs-view.js';
import { createPanels } from './panels.js';
import { createSettingsFile, applySettingsImport } from './settings-file.js';
import { sanitizePrefs, sanitizeOverrides } from './model.js';
import { libraryBridge } from './store.js';
import { isBusy } from './state.js';
import { CHANGE } from './changes.js';

/**
 * @param {object} deps  what index.js gives this feature
 */
export function wireSettings(deps) {
  const { els, records } = deps;
  const doc = els.editor.ownerDocument;
  const markDirty = () => { records.dirty = true; };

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
    markDirty,
    applyPrefs,
    runAnalysis: () => deps.runAnalysis(),
    scheduleSave: () => deps.scheduleSave(),
    schedulePrefs: () => deps.schedulePrefs(),
    setSaveState: (text) => deps.setSaveState(text),
  });

  createSettingsFile({
    els,
    getPrefs: () => records.prefs,
    getDoc: () => records.state,
    getBridge: () => deps.bridge,
    showNotice: (text) => deps.showNotice(text),
    isBusy: () => isBusy(records),
    epoch: () => records.persistenceEpoch,
    applyImport: (data) => applySettingsImport(data, {
      getPrefs: () => records.prefs,
      setPrefs: (p) => { records.prefs = p; },
      sanitizePrefs: (p) => sanitizePrefs(p, records.prefs),
      sanitizeOverrides,
      getDoc: () => records.state,
      migrateLegacyRuleOverrides: () => deps.migrateLegacyRuleOverrides(),
      applyPrefs,
      renderProfileControls: () => settings.renderProfileControls(),
      showView: (view) => deps.setReview(view),
      loadDocIntoUI: (article) => deps.loadDocIntoUI(article),
      markDirty,
      runAnalysis: () => deps.runAnalysis(),
      scheduleSave: () => deps.scheduleSave(),
    }),
  });

  const panels = createPanels({
    els,
    document: doc,
    isInitializing: () => records.initializing === true,
    beforeClose(id) {
      if (id === 'preferencesDialog') {
        if (deps.isClearConfirmationOpen()) { deps.closeClearConfirmation(); return false; }
        els.clearStatus.textContent = '';
      }
      if (id === 'workspaceDialog') {
        // A backup read still under way is dropped; a pending one is
        // dropped too unless a restore already runs with it.
        records.restoreReadRevision += 1;
        if (!records.transitioning && !records.importing) {
          records.pendingRestore = null;
          els.restoreChoices.hidden = true;
        }
        els.importStatus.textContent = '';
      }
      return true;
    },
    libraryReady: () => records.libraryReady === true,
    desktopLibrary: () => libraryBridge(deps) !== null,
    renderLibrary: () => deps.renderLibrary(),
  });

  // The openers: buttons, the native menu (through the adapter) and the
  // keyboard all go through the same actions.
  const define = (id, run) => {
    if (deps.actions && typeof deps.actions.define === 'function') deps.actions.define(id, { run });
  };
  define('settings', () => { settings.showSettings('Appearance'); panels.openPanel('preferencesDialog', els.themeSel); });
  define('articles', () => {
    panels.showNavigation('articles');
    panels.openPanel('workspaceDialog', records.libraryReady ? els.librarySearch : els.navOutline);
  });
  define('outline', () => { panels.showNavigation('outline'); panels.openPanel('workspaceDialog', els.navOutline); });
  define('metrics', () => panels.openPanel('metricsDialog'));
  const bind = (el, id) => el.addEventListener('click', () => deps.actions.dispatch(id));
  bind(els.openPreferences, 'settings');
  bind(els.openArticles, 'articles');
  bind(els.openOutline, 'outline');
  bind(els.openMetrics, 'metrics');
  bind(els.openReviewMetrics, 'metrics');
  els.reviewOptions.addEventListener('click', () => panels.openPanel('reviewOptionsDialog'));
  els.openRules.addEventListener('click', () => {
    settings.showSettings('Review');
    panels.openPanel('preferencesDialog', els.profileSel);
  });
  els.navArticles.addEventListener('click', () => panels.showNavigation('articles'));
  els.navOutline.addEventListener('click', () => panels.showNavigation('outline'));

  deps.changes.on(CHANGE.prefs, applyPrefs);

  return {
    openPanel: panels.openPanel,
    closePanel: panels.closePanel,
    showNavigation: panels.showNavigation,
    renderProfileControls: settings.renderProfileControls,
    // Whoever redraws the rule selects (start-up, every loaded article) gets
    // the profile select and the threshold fields drawn with them: all three
    // show the same profile in force.
    buildRuleToggles: settings.renderProfileControls,
    updateCustomNote: settings.updateCustomNote,
    renderWordLists: settings.renderWordLists,
    persistProfileField: settings.persistProfileField,
    showSettings: settings.showSettings,
    activeProfileConfig: settings.activeProfileConfig,
  };
}
