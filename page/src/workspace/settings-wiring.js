// Wires the settings dialog, the panels and the settings file into the page,
// and offers the functions other features call: applyPrefs, openPanel,
// closePanel, showNavigation, the profile controls and the word lists.
import { createSettings } from './settings.js';
import { applyPrefsToPage } from './prefs-view.js';
import { createPanels } from './panels.js';
import { createSettingsFile, applySettingsImport } from './settings-file.js';
import { sanitizePrefs, sanitizeOverrides } from './model.js';
import { libraryBridge } from './store.js';
import { isBusy } from './state.js';

/**
 * @param {object} ctx  the shared context
 */
export function wireSettings(ctx) {
  const { els } = ctx;
  const doc = els.editor.ownerDocument;
  const markDirty = () => { ctx.dirty = true; };

  function applyPrefs() {
    applyPrefsToPage(els, ctx.prefs, {
      body: doc.body, root: doc.documentElement, alignLayer: () => ctx.syncScroll(),
    });
  }

  const settings = createSettings({
    els,
    getPrefs: () => ctx.prefs,
    getDoc: () => ctx.state,
    isDirty: () => ctx.dirty === true,
    markDirty,
    applyPrefs: () => ctx.applyPrefs(),
    runAnalysis: () => ctx.runAnalysis(),
    scheduleSave: () => ctx.scheduleSave(),
    schedulePrefs: () => ctx.schedulePrefs(),
    setSaveState: (text) => ctx.setSaveState(text),
  });

  createSettingsFile({
    els,
    getPrefs: () => ctx.prefs,
    getDoc: () => ctx.state,
    getBridge: () => ctx.bridge,
    showNotice: (text) => ctx.showNotice(text),
    isBusy: () => isBusy(ctx),
    epoch: () => ctx.persistenceEpoch,
    applyImport: (data) => applySettingsImport(data, {
      getPrefs: () => ctx.prefs,
      setPrefs: (p) => { ctx.prefs = p; },
      sanitizePrefs: (p) => sanitizePrefs(p, ctx.prefs),
      sanitizeOverrides,
      getDoc: () => ctx.state,
      migrateLegacyRuleOverrides: () => ctx.migrateLegacyRuleOverrides(),
      applyPrefs: () => ctx.applyPrefs(),
      renderProfileControls: () => ctx.renderProfileControls(),
      showView: (view) => ctx.setReview(view),
      loadDocIntoUI: (article) => ctx.loadDocIntoUI(article),
      markDirty,
      runAnalysis: () => ctx.runAnalysis(),
      scheduleSave: () => ctx.scheduleSave(),
    }),
  });

  const panels = createPanels({
    els,
    document: doc,
    isInitializing: () => ctx.initializing === true,
    beforeClose(id) {
      if (id === 'preferencesDialog') {
        if (ctx.isClearConfirmationOpen()) { ctx.closeClearConfirmation(); return false; }
        els.clearStatus.textContent = '';
      }
      if (id === 'workspaceDialog') {
        // A backup read still under way is dropped; a pending one is
        // dropped too unless a restore already runs with it.
        ctx.restoreReadRevision += 1;
        if (!ctx.transitioning && !ctx.importing) {
          ctx.pendingRestore = null;
          els.restoreChoices.hidden = true;
        }
        els.importStatus.textContent = '';
      }
      return true;
    },
    libraryReady: () => ctx.libraryReady === true,
    desktopLibrary: () => libraryBridge(ctx) !== null,
    renderLibrary: () => ctx.renderLibrary(),
  });

  // The openers: buttons, the native menu (through the adapter) and the
  // keyboard all go through the same actions.
  const define = (id, run) => {
    if (ctx.actions && typeof ctx.actions.define === 'function') ctx.actions.define(id, { run });
  };
  define('settings', () => { settings.showSettings('Appearance'); panels.openPanel('preferencesDialog', els.themeSel); });
  define('articles', () => {
    panels.showNavigation('articles');
    panels.openPanel('workspaceDialog', ctx.libraryReady ? els.librarySearch : els.navOutline);
  });
  define('outline', () => { panels.showNavigation('outline'); panels.openPanel('workspaceDialog', els.navOutline); });
  define('metrics', () => panels.openPanel('metricsDialog'));
  const bind = (el, id) => el.addEventListener('click', () => ctx.actions.dispatch(id));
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

  Object.assign(ctx, {
    applyPrefs,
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
  });
  return { settings, panels };
}
