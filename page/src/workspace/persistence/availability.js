// Library-unavailable mode and "Retry library": the banner, the block on
// writes, and the retry that brings the library back without touching the
// writing in the editor.
import { cleanArticle, overlongText } from '../core/model.js';
import { adoptArticles, adoptPrefs } from '../core/adoption.js';
import { showLibraryParts } from '../core/library-parts.js';
import { BANNER_TEXT, DETAILS_LIMIT, SAVE_TEXT, locationText } from '../core/status.js';
import { failureText, libraryBridge } from './store.js';
import { CHANGE } from '../core/changes.js';

const RETRY_ANNOUNCEMENT = 'Library available. Your current writing is unchanged.';

function createAvailability(deps) {
  const { els, records } = deps;

  /**
   * Enters the library-unavailable mode (library mode only). Blocking sets
   * `loadFailed`, which stops every article and preferences write until a
   * retry succeeds. `details` is the host's text, shown as text.
   */
  function setLibraryUnavailable(blockWrites, { message = BANNER_TEXT.unavailable, details = '' } = {}) {
    if (!libraryBridge(deps)) return;
    if (blockWrites !== false) records.loadFailed = true;
    const extra = details ? ` Details: ${String(details).slice(0, DETAILS_LIMIT)}` : '';
    els.libraryRecoveryMessage.textContent = message + extra;
    els.libraryRecovery.hidden = false;
    showLibraryParts(els, { ready: records.libraryReady, desktop: true });
  }

  function hideLibraryUnavailable() {
    els.libraryRecovery.hidden = true;
  }

  /** Keeps the caret and scroll of the editor while giving it the focus back. */
  function refocusEditor() {
    const ed = els.editor;
    const { selectionStart, selectionEnd, selectionDirection, scrollTop } = ed;
    ed.focus({ preventScroll: true });
    ed.setSelectionRange(selectionStart, selectionEnd, selectionDirection || 'none');
    ed.scrollTop = scrollTop;
  }

  let running = false;

  async function retryLibrary() {
    const button = els.retryLibrary;
    const bridge = libraryBridge(deps);
    if (running || button.disabled || !bridge || typeof bridge.retryLibrary !== 'function' || records.transitioning) return;
    running = true;
    // Asked before the button is disabled: a disabled button loses the focus.
    const hadFocus = deps.document?.activeElement === button;
    button.disabled = true;
    const epoch = records.persistenceEpoch;
    try {
      await deps.queue.drain();
      const listing = await bridge.retryLibrary();
      if (epoch !== records.persistenceEpoch) return;
      if (!listing || !Array.isArray(listing.articles)) throw new Error('The library answered no article list.');
      // A start-up that never read the stored preferences reads them now,
      // before anything can write the preferences in memory over them.
      let stored = null;
      if (!records.storedPrefsAdopted) {
        const loaded = await bridge.loadDoc();
        if (epoch !== records.persistenceEpoch) return;
        stored = loaded && typeof loaded === 'object' ? loaded.prefs : null;
      }
      const held = adoptArticles(records, listing.articles, listing.tooLong, (a) => cleanArticle(a));
      if (!records.storedPrefsAdopted) {
        if (stored && typeof stored === 'object') {
          adoptPrefs(records, stored, records.prefs);
          try { deps.changes.emit(CHANGE.prefs); } catch { /* the values are adopted; the controls catch up later */ }
        }
        records.storedPrefsAdopted = true;
      }
      records.loadFailed = false;
      records.libraryReady = true;
      hideLibraryUnavailable();
      showLibraryParts(els, { ready: true, desktop: true });
      if (typeof listing.location === 'string' && listing.location) {
        els.saveLocation.textContent = locationText(listing.location);
      }
      deps.renderLibrary();
      deps.setSaveState(records.dirty ? SAVE_TEXT.availableUnsaved : SAVE_TEXT.available);
      deps.announceStatus(RETRY_ANNOUNCEMENT);
      if (held.length) deps.showStorageNotice(overlongText(held), 'library');
      if (hadFocus) refocusEditor();
      deps.schedulePrefs();
      if (records.dirty) deps.scheduleSave();
    } catch (e) {
      setLibraryUnavailable(true, { message: BANNER_TEXT.stillUnavailable, details: failureText(e) });
    } finally {
      running = false;
      button.disabled = false;
    }
  }

  return { setLibraryUnavailable, hideLibraryUnavailable, retryLibrary };
}

export function wireAvailability(deps) {
  const { setLibraryUnavailable, hideLibraryUnavailable, retryLibrary } = createAvailability(deps);
  deps.actions.define('retry-library', { run: () => retryLibrary() });
  // The banner's export does what the Markdown export button does.
  deps.actions.define('export-unavailable', { run: () => deps.actions.dispatch('save-as') });
  deps.actions.bind(deps.els.retryLibrary, 'retry-library');
  deps.actions.bind(deps.els.exportUnavailableArticle, 'export-unavailable');
  return { setLibraryUnavailable, hideLibraryUnavailable, retryLibrary };
}
