// Clearing local data: the confirmation held inside the settings dialog, the
// clear itself (saves voided, the queue drained first, the store cleared) and
// the counted report. Whatever goes wrong, the writing stays in the editor
// and is marked unsaved.
import { DRAFT_KEY, PREFS_KEY, RETIRED_BACKUP_KEY, SLOT_KEYS, failureText, libraryBridge } from './store.js';
import { PREFS_TEXT, SAVE_TEXT, locationText } from '../core/status.js';
import { isBusy } from '../core/state.js';

/** The browser-storage keys of the single-draft edition, in clearing order. */
export const STORAGE_KEYS = [DRAFT_KEY, PREFS_KEY, ...SLOT_KEYS, RETIRED_BACKUP_KEY];

/** Clears the single-draft edition's keys and reports each one. */
export function clearBrowserStorage(storage) {
  const report = { status: 'complete', removed: [], absent: [], failed: [], unknown: [] };
  for (const key of STORAGE_KEYS) {
    let value;
    try {
      value = storage.getItem(key);
    } catch {
      report.unknown.push(key);
      report.failed.push(`${key}: contents could not be checked; removal not attempted`);
      continue;
    }
    if (value === null || value === undefined) { report.absent.push(key); continue; }
    try {
      storage.removeItem(key);
      report.removed.push(key);
    } catch (e) {
      report.failed.push(`${key}: ${failureText(e) || 'removal failed'}`);
    }
  }
  if (report.failed.length) report.status = report.removed.length ? 'partial' : 'failed';
  return report;
}

/**
 * The status text of a report that did not complete, or null for a complete
 * one (or none). Counts stay plural even for one.
 */
export function incompleteReportText(report) {
  if (!report || report.status === undefined || report.status === null || report.status === 'complete') return null;
  const removed = Array.isArray(report.removed) ? report.removed.length : 0;
  const failed = Array.isArray(report.failed) ? report.failed.length : 0;
  const unknown = Array.isArray(report.unknown) ? report.unknown.length : 0;
  let text = report.status === 'partial' || removed > 0
    ? 'Local data was partly cleared. ' : 'Local data could not be cleared. ';
  text += `${removed} removals completed; ${failed} removals failed. `;
  if (unknown > 0) text += `${unknown} storage locations could not be checked; no removal was attempted there. `;
  return text + 'Your writing is unchanged in the editor; export it to keep a copy.';
}

const CLEAR_FAILED_TEXT = 'Local data could not be completely cleared. Your writing is unchanged in the editor; '
  + 'some files may have been removed. Export your article to keep a copy.';

/**
 * @param {object} deps
 * @param {Record<string, HTMLElement>} deps.els  preferencesDialog, settingsControls,
 *   clearConfirmDialog, clearCancel, clearConfirm, btnClearData, clearStatus, viewWrite
 * @param {() => boolean} deps.isBusy        a library operation, a clear or close preparation runs
 * @param {() => void} deps.beginClear       flags set, epoch and restore revision raised, timers cancelled
 * @param {() => void} deps.endClear         flags cleared
 * @param {(busy: boolean) => void} deps.setWorkspaceBusy
 * @param {() => Promise<any>} deps.waitForQueue
 * @param {() => any} deps.clearStore        a report, or a promise of one
 * @param {() => void} deps.onCleared        the fresh start after a complete clear
 * @param {() => Promise<void>} deps.relocate  after a complete clear: the location line learns where saves now go
 * @param {() => void} deps.markDirty
 */
export function createClearing(deps) {
  const { els } = deps;
  let confirmationOpen = false;
  const dialog = els.preferencesDialog;
  const dialogShown = () => !dialog.hidden && dialog.open !== false;

  function openConfirmation() {
    if (deps.isBusy() || confirmationOpen) return;
    confirmationOpen = true;
    els.settingsControls.hidden = true;
    dialog.setAttribute('aria-labelledby', 'clearConfirmHeading');
    dialog.setAttribute('aria-describedby', 'clearConfirmMessage');
    els.clearConfirmDialog.hidden = false;
    els.clearCancel.focus();
  }

  function closeClearConfirmation() {
    confirmationOpen = false;
    els.clearConfirmDialog.hidden = true;
    els.settingsControls.hidden = false;
    dialog.setAttribute('aria-labelledby', 'preferencesHeading');
    dialog.setAttribute('aria-describedby', 'preferencesIntro');
    if (dialogShown()) els.btnClearData.focus();
    else els.viewWrite?.focus();
  }

  function setStatus(text, busy) {
    els.clearStatus.textContent = text;
    if (busy) els.clearStatus.setAttribute('aria-busy', 'true');
    else els.clearStatus.removeAttribute('aria-busy');
  }

  async function confirmClear() {
    if (!confirmationOpen) return;
    closeClearConfirmation();
    if (deps.isBusy()) return;
    deps.beginClear();
    deps.setWorkspaceBusy(true);
    setStatus('Clearing local data…', true);
    if (dialogShown()) els.clearStatus.focus();
    let text = CLEAR_FAILED_TEXT;
    let complete = false;
    try {
      await deps.waitForQueue();
      const report = await deps.clearStore();
      const partial = incompleteReportText(report);
      complete = partial === null;
      text = complete ? 'Local data cleared.' : partial;
      // Still inside the clear, so no restore or save can go before the line is true.
      if (complete) await deps.relocate();
    } catch {
      // The bridge rejected or the browser storage threw: the failure text.
    }
    try {
      if (complete) deps.onCleared();
      else deps.markDirty();
    } finally {
      setStatus(text, false);
      deps.endClear();
      deps.setWorkspaceBusy(false);
    }
  }

  els.btnClearData.addEventListener('click', openConfirmation);
  els.clearCancel.addEventListener('click', closeClearConfirmation);
  els.clearConfirm.addEventListener('click', () => { confirmClear(); });

  return {
    openConfirmation,
    closeClearConfirmation,
    confirmClear,
    isConfirmationOpen: () => confirmationOpen,
  };
}

/** Clears the store of the mode in force: the native library, or browser storage. */
export function clearStore(deps) {
  const bridge = libraryBridge(deps);
  if (bridge) {
    if (typeof bridge.clearAll !== 'function') return Promise.reject(new Error('The library cannot be cleared.'));
    return bridge.clearAll();
  }
  if (!deps.storage) throw new Error('Browser storage is not available.');
  return clearBrowserStorage(deps.storage);
}

/**
 * Wires clearing into the page: the store's clear for the mode in force, the
 * flags and saves a clear suspends, the fresh start after it; offers
 * closeClearConfirmation and isClearConfirmationOpen.
 * @param {object} deps
 * @param {{ proofreader?: { reset: Function } | null }} [inject]
 */
export function wireClearing(deps, inject = {}) {
  const { els, records } = deps;
  const proofreader = () => ('proofreader' in inject ? inject.proofreader : globalThis.QuorlinProofreader);
  const markDirty = () => { records.dirty = true; };
  const clearing = createClearing({
    els,
    isBusy: () => isBusy(records) || records.clearing,
    beginClear() {
      records.transitioning = true;
      records.clearing = true;
      // Saves scheduled before the clear, the workspace timer among them,
      // find the epoch moved and do nothing.
      records.persistenceEpoch += 1;
      deps.dropBackupRead();
      deps.cancelSave();
      deps.cancelPrefs();
    },
    endClear() {
      records.clearing = false;
      records.transitioning = false;
    },
    setWorkspaceBusy: (busy) => deps.setWorkspaceBusy(busy),
    waitForQueue: () => Promise.resolve(deps.queue.drain()).catch(() => {}),
    clearStore: () => clearStore(deps),
    onCleared() {
      const client = proofreader();
      if (client && typeof client.reset === 'function') client.reset();
      records.articles.splice(0);
      deps.loadDocIntoUI(deps.freshDoc());
      // The preferences in memory stay, and are not written back at exit.
      records.localDataCleared = true;
      deps.setSaveState(SAVE_TEXT.cleared);
      // What the lines said of the library and its settings is no longer true.
      els.libraryStatus.textContent = '';
      els.importStatus.textContent = '';
      deps.preferenceStatus(PREFS_TEXT.cleared);
    },
    // The clear removed the pointer to a chosen folder: saves now go where
    // the store resolves the library, which only the store can say.
    async relocate() {
      const bridge = libraryBridge(deps);
      if (!bridge || typeof bridge.retryLibrary !== 'function') return;
      let location = null;
      try {
        const listing = await bridge.retryLibrary();
        location = listing && listing.location;
      } catch {
        // Unresolved: the plain line, never the folder that no longer holds the library.
      }
      els.saveLocation.textContent = locationText(location);
    },
    markDirty,
  });

  return {
    closeClearConfirmation: () => { if (clearing.isConfirmationOpen()) clearing.closeClearConfirmation(); },
    isClearConfirmationOpen: () => clearing.isConfirmationOpen(),
  };
}
