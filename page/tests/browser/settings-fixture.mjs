// The settings dialog, the panels, the settings file and clearing in chromium
// against the page's real markup, with every dependency a recording fake:
// each test reads what a change set off from one log.
import { after } from 'node:test';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, useBrowserPage } from './harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

// Runs in the page as a module: the feature modules wired to fakes.
const WIRING = `
import { createSettings } from '/page/src/workspace/settings/settings.js';
import { applyPrefsToPage } from '/page/src/workspace/settings/prefs-view.js';
import { createPanels } from '/page/src/workspace/settings/panels.js';
import { createClearing } from '/page/src/workspace/persistence/clearing.js';
import { createSettingsFile, applySettingsImport } from '/page/src/workspace/settings/settings-file.js';

const els = Object.fromEntries([...document.querySelectorAll('[id]')].map((e) => [e.id, e]));
const w = window.__w = {
  log: [], notices: [],
  prefs: {
    theme: 'system', fontSize: 16, fontFamily: 'serif', lineHeight: 1.8, wpm: 200, review: 'write',
    privateSession: false, autosave: true, includeQuotes: false, includeHeader: false, exportHeadline: true,
    workspace: { activeId: '', positions: {} }, activeProfile: 'clear', profiles: {},
    proofreadingDialect: 'american', spelling: true, grammar: true,
  },
  doc: { id: 'a1', title: 'T', body: 'Body', modeId: 'clear', ruleOverrides: {}, ignoredTerms: [], personalWords: [] },
  dirty: false, initializing: false, busy: false, epoch: 0, bridge: null,
  clearStore: () => ({ status: 'complete', removed: [], failed: [] }),
  queue: Promise.resolve(),
};
const log = (x) => w.log.push(x);
const applyPrefs = () => { log('applyPrefs'); applyPrefsToPage(els, w.prefs); };
const settings = createSettings({
  els, getPrefs: () => w.prefs, getDoc: () => w.doc, isDirty: () => w.dirty,
  markDirty: () => { w.dirty = true; log('dirty'); }, applyPrefs,
  runAnalysis: () => log('analysis'), scheduleSave: () => log('save'), schedulePrefs: () => log('prefs'),
  setSaveState: (t) => log('status:' + t),
});
const clearing = createClearing({
  els, isBusy: () => w.busy,
  beginClear: () => log('begin'), endClear: () => log('end'),
  setWorkspaceBusy: (b) => log('busy:' + b),
  waitForQueue: () => { log('drain'); return w.queue; },
  clearStore: () => { log('clear'); return w.clearStore(); },
  onCleared: () => log('cleared'), relocate: async () => log('relocate'), markDirty: () => { w.dirty = true; log('dirty'); },
});
const panels = createPanels({
  els, isInitializing: () => w.initializing,
  beforeClose: (id) => {
    if (id === 'preferencesDialog' && clearing.isConfirmationOpen()) { clearing.closeClearConfirmation(); return false; }
    if (id === 'preferencesDialog') els.clearStatus.textContent = '';
    return true;
  },
  libraryReady: () => true, desktopLibrary: () => true, renderLibrary: () => log('renderLibrary'),
});
createSettingsFile({
  els, getPrefs: () => w.prefs, getDoc: () => w.doc, getBridge: () => w.bridge,
  showNotice: (t) => w.notices.push(t), isBusy: () => w.busy, epoch: () => w.epoch,
  applyImport: (data) => applySettingsImport(data, {
    getPrefs: () => w.prefs, setPrefs: (p) => { w.prefs = p; },
    sanitizePrefs: (p) => ({ ...w.prefs, ...p, profiles: p.profiles ?? {}, activeProfile: p.activeProfile === 'essay' ? 'essay' : 'clear' }),
    sanitizeOverrides: (o) => { log('overrides'); return o && typeof o === 'object' ? o : {}; },
    getDoc: () => w.doc, migrateLegacyRuleOverrides: () => log('migrate'), applyPrefs,
    renderProfileControls: () => { log('profileControls'); settings.renderProfileControls(); },
    showView: (v) => log('view:' + v),
    loadDocIntoUI: () => { w.dirty = false; log('load'); settings.renderWordLists(); },
    markDirty: () => { w.dirty = true; log('dirty'); }, runAnalysis: () => log('analysis'), scheduleSave: () => log('save'),
  }),
});
document.getElementById('openPreferences').addEventListener('click', () => {
  settings.showSettings('Appearance'); panels.openPanel('preferencesDialog', els.themeSel);
});
document.getElementById('openRules').addEventListener('click', () => {
  settings.showSettings('Review'); panels.openPanel('preferencesDialog', els.profileSel);
});
document.getElementById('reviewOptions').addEventListener('click', () => panels.openPanel('reviewOptionsDialog'));
Object.assign(window, { settings, panels, clearing, applyPrefs });
applyPrefs();
settings.renderProfileControls();
settings.updateCustomNote();
settings.renderWordLists();
w.log.length = 0;
window.__ready = true;
`;

function fixtureHtml() {
  const body = readFileSync(join(root, 'page', 'ui', 'body.html'), 'utf8');
  const styles = readFileSync(join(root, 'page', 'ui', 'styles.css'), 'utf8');
  return `<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8"><title>settings</title><style>${styles}</style></head>
<body data-review="write" data-theme="system">${body}<script type="module">${WIRING}</script></body></html>`;
}

/** One chromium and one static server of the repository for a test file. */
export function useSettingsFixture() {
  const shared = useBrowserPage({}, async (s) => {
    s.repo = await serve(root);
  });
  after(() => shared.repo?.close());
  return {
    /** A fresh page with the fixture loaded; answers { page, errors }. */
    async open() {
      const page = await shared.browser.context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      const url = `${shared.repo.url}settings-fixture.html`;
      await page.route(url, (route) => route.fulfill({ contentType: 'text/html', body: fixtureHtml() }));
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction(() => window.__ready === true);
      return { page, errors };
    },
  };
}

/** The log since the last call, emptied. */
export const takeLog = (page) => page.evaluate(() => window.__w.log.splice(0));

/** Sets a control's value and sends its event, as the writer would. */
export const setControl = (page, id, value, event = 'change') => page.evaluate(([i, v, e]) => {
  const el = document.getElementById(i);
  if (el.type === 'checkbox') el.checked = v; else el.value = v;
  el.dispatchEvent(new Event(e, { bubbles: true }));
}, [id, value, event]);
