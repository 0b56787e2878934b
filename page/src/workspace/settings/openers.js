// What opens the panels: the buttons, the native menu (through the adapter)
// and the keyboard all go through the same actions, and the articles
// dialog's two tabs.

import { listenKept } from '../core/fresh-name.js';

/**
 * @param {object} deps  actions, els, records, and openPanel, showNavigation, showSettings
 */
export function wireOpeners(deps) {
  const { actions, els, records } = deps;
  const define = (id, run) => actions.define(id, { run });
  define('settings', () => { deps.showSettings('Appearance'); deps.openPanel('preferencesDialog', els.themeSel); });
  define('articles', () => {
    deps.showNavigation('articles');
    deps.openPanel('workspaceDialog', records.libraryReady ? els.librarySearch : els.navOutline);
  });
  define('outline', () => { deps.showNavigation('outline'); deps.openPanel('workspaceDialog', els.navOutline); });
  define('metrics', () => deps.openPanel('metricsDialog'));
  const bind = (el, id) => el.addEventListener('click', () => actions.dispatch(id));
  bind(els.openPreferences, 'settings');
  bind(els.openArticles, 'articles');
  bind(els.openOutline, 'outline');
  listenKept(els.openMetrics, 'click', () => actions.dispatch('metrics'));
  bind(els.openReviewMetrics, 'metrics');
  els.reviewOptions.addEventListener('click', () => deps.openPanel('reviewOptionsDialog'));
  els.openRules.addEventListener('click', () => {
    deps.showSettings('Review');
    deps.openPanel('preferencesDialog', els.profileSel);
  });
  els.navArticles.addEventListener('click', () => deps.showNavigation('articles'));
  els.navOutline.addEventListener('click', () => deps.showNavigation('outline'));
}
