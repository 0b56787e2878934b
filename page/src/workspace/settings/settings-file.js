// The settings file "quorlin-settings.json": the preferences and the current
// article's word lists and retired rule switches, carried to another device.

import { fallbackDownload, savedName } from '../editor/export.js';
import { IGNORED_TERMS_LIMIT, PERSONAL_WORDS_LIMIT, droppedWordsText, isRecord, saneWords, sanitizePrefs, sanitizeOverrides } from '../core/model.js';
import { isBusy } from '../core/state.js';
import { NOTICE } from '../core/notices.js';

const SETTINGS_FILE_NAME = 'quorlin-settings.json';
/** The settings file's own identity. */
const SETTINGS_APP = 'quorlin';

const IMPORT_TEXTS = {
  imported: 'Settings imported.',
  refused: 'That file is not a quorlin settings file — nothing changed.',
  unreadable: 'Could not read that file — nothing changed.',
};

const EXPORT_TEXTS = {
  downloaded: `Downloaded ${SETTINGS_FILE_NAME}. Move it to your other device yourself and Import there.`,
  saved: (name = SETTINGS_FILE_NAME) => `Saved ${name}. Move it to your other device yourself and Import there.`,
  cancelled: 'Settings were not exported.',
  failed: (message) => `Settings could not be exported: ${message || 'the file could not be written'}`,
};


/** The file's text: keys in their fixed order, two-space indent. */
export function buildSettingsFile(prefs, doc) {
  return JSON.stringify({
    app: SETTINGS_APP,
    version: 2,
    prefs,
    ruleOverrides: doc?.ruleOverrides ?? {},
    ignoredTerms: doc?.ignoredTerms ?? [],
    personalWords: doc?.personalWords ?? [],
  }, null, 2);
}

/** The parsed file when it is a quorlin settings file, else null. Its
 *  "prefs" must be an object: anything else cannot hold preferences. */
export function parseSettingsFile(text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(data) || data.app !== SETTINGS_APP || !isRecord(data.prefs)) return null;
  return data;
}

/** A list's entries of a sane length; the longer ones are counted in `tally.dropped`. */
function sane(list, tally) {
  const { kept, dropped } = saneWords(list);
  if (tally) tally.dropped += dropped;
  return kept;
}

/** Imported words to ignore: string entries trimmed, empties and overlong ones dropped, up to the limit. */
export function importedIgnoredTerms(list, tally = null) {
  if (!Array.isArray(list)) return [];
  return sane(list.filter((w) => typeof w === 'string').map((w) => w.trim()).filter(Boolean), tally).slice(0, IGNORED_TERMS_LIMIT);
}

/** Imported voice words: string entries as they stand but for overlong ones, up to the limit. */
export function importedPersonalWords(list, tally = null) {
  if (!Array.isArray(list)) return [];
  return sane(list.filter((w) => typeof w === 'string'), tally).slice(0, PERSONAL_WORDS_LIMIT);
}

/**
 * Export and import of the settings file.
 * @param {object} deps
 * @param {Record<string, HTMLElement>} deps.els  btnExportSettings, btnImportSettings, settingsPick
 * @param {() => any} deps.getPrefs
 * @param {() => any} deps.getDoc
 * @param {() => any} deps.getBridge  the desktop bridge, or null in a browser
 * @param {(text: string, kind?: string) => void} deps.showNotice
 * @param {() => boolean} deps.isBusy  a library operation or close preparation runs
 * @param {() => number} deps.epoch
 * @param {(data: any) => number} deps.applyImport  lays the accepted file over the page; answers the word-list entries left out
 * @param {(fn: () => void, ms: number) => any} [deps.setTimeout]
 */
export function createSettingsFile(deps) {
  const { els } = deps;
  const later = deps.setTimeout || ((fn, ms) => setTimeout(fn, ms));

  function download(text) {
    const blob = new Blob([text], { type: 'application/json;charset=utf-8' });
    fallbackDownload(blob, SETTINGS_FILE_NAME, { setTimeout: later });
    deps.showNotice(EXPORT_TEXTS.downloaded);
  }

  async function exportSettings() {
    const text = buildSettingsFile(deps.getPrefs(), deps.getDoc());
    const bridge = deps.getBridge();
    // The desktop web view keeps no download the writer can find; the native
    // save dialog says where the file goes, and the notice what happened.
    if (bridge && typeof bridge.saveFile === 'function') {
      try {
        const written = await bridge.saveFile(SETTINGS_FILE_NAME, text);
        deps.showNotice(written === false ? EXPORT_TEXTS.cancelled : EXPORT_TEXTS.saved(savedName(written, SETTINGS_FILE_NAME)));
      } catch (e) {
        deps.showNotice(EXPORT_TEXTS.failed(typeof e === 'string' ? e : e?.message), NOTICE.failure);
      }
      return;
    }
    download(text);
  }

  async function importFile(file) {
    if (!file || deps.isBusy()) { els.settingsPick.value = ''; return; }
    const epoch = deps.epoch();
    let text;
    try {
      const reading = file.text();
      els.settingsPick.value = '';
      text = await reading;
    } catch {
      els.settingsPick.value = '';
      deps.showNotice(IMPORT_TEXTS.unreadable, NOTICE.failure);
      return;
    }
    if (deps.isBusy() || deps.epoch() !== epoch) return;
    const data = parseSettingsFile(text);
    if (!data) { deps.showNotice(IMPORT_TEXTS.refused, NOTICE.failure); return; }
    const dropped = droppedWordsText(deps.applyImport(data));
    // Entries left out are news the writer must not miss: that notice stays.
    deps.showNotice([IMPORT_TEXTS.imported, dropped].filter(Boolean).join(' '), dropped ? NOTICE.failure : NOTICE.done);
  }

  els.btnExportSettings.addEventListener('click', () => { exportSettings(); });
  els.btnImportSettings.addEventListener('click', () => els.settingsPick.click());
  els.settingsPick.addEventListener('change', () => { importFile(els.settingsPick.files?.[0]); });

  return { exportSettings, importFile };
}

/**
 * Lays an accepted settings file over the page, in this order: preferences
 * over the current ones, the article's retired switches and word lists, the
 * switches moved into the profile, then the page redrawn, the article put
 * back into the editor, analysed and saved once (the save carries the
 * preferences). The article stays unsaved until that save succeeds, so
 * leaving or closing still asks when it cannot be written. Answers how
 * many word-list entries were too long to keep.
 * @param {any} data  a file accepted by parseSettingsFile
 * @param {object} d
 * @returns {number}
 */
export function applySettingsImport(data, d) {
  const tally = { dropped: 0 };
  d.setPrefs(d.sanitizePrefs(data.prefs));
  const doc = d.getDoc();
  doc.ruleOverrides = d.sanitizeOverrides(data.ruleOverrides);
  // A file without a list leaves the article's list as it is.
  if (data.ignoredTerms !== undefined) doc.ignoredTerms = importedIgnoredTerms(data.ignoredTerms, tally);
  if (data.personalWords !== undefined) doc.personalWords = importedPersonalWords(data.personalWords, tally);
  d.migrateLegacyRuleOverrides();
  d.applyPrefs();
  d.renderProfileControls();
  d.showView(d.getPrefs().review === 'write' ? 'write' : 'review');
  d.loadDocIntoUI(doc);
  d.markDirty();
  d.runAnalysis();
  d.scheduleSave();
  return tally.dropped;
}

/**
 * Wires the settings file's export and import into the page.
 * @param {object} deps  bridge, els, records, and the functions of others it calls
 */
export function wireSettingsFile(deps) {
  const { els, records } = deps;
  createSettingsFile({
    els,
    getPrefs: () => records.prefs,
    getDoc: () => records.state,
    getBridge: () => deps.bridge,
    showNotice: (text, kind) => deps.showNotice(text, kind),
    isBusy: () => isBusy(records),
    epoch: () => records.persistenceEpoch,
    applyImport: (data) => applySettingsImport(data, {
      getPrefs: () => records.prefs,
      setPrefs: (p) => { records.prefs = p; },
      sanitizePrefs: (p) => sanitizePrefs(p, records.prefs),
      sanitizeOverrides,
      getDoc: () => records.state,
      migrateLegacyRuleOverrides: () => deps.migrateLegacyRuleOverrides(),
      applyPrefs: () => deps.applyPrefs(),
      renderProfileControls: () => deps.renderProfileControls(),
      showView: (view) => deps.setReview(view),
      // Analysed below, once the article is marked changed.
      loadDocIntoUI: (article) => deps.loadDocIntoUI(article, { analyse: false }),
      markDirty: () => { records.dirty = true; },
      runAnalysis: () => deps.runAnalysis(),
      scheduleSave: () => deps.scheduleSave(),
    }),
  });
}
