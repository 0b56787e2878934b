// Library-unavailable mode and "Retry library": the banner, the block on
// writes, and the retry that brings the library back without touching the
// writing in the editor.
import { cleanArticle, sanitizePrefs } from './model.js';
import { BANNER_TEXT, DETAILS_LIMIT, SAVE_TEXT } from './status.js';
import { libraryBridge } from './store.js';

export const RETRY_ANNOUNCEMENT = 'Library available. Your current writing is unchanged.';

export function createAvailability(ctx) {
  const { els } = ctx;

  /**
   * Enters the library-unavailable mode (library mode only). Blocking sets
   * `loadFailed`, which stops every article and preferences write until a
   * retry succeeds. `details` is the host's text, shown as text.
   */
  function setLibraryUnavailable(blockWrites, { message = BANNER_TEXT.unavailable, details = '' } = {}) {
    if (!libraryBridge(ctx)) return;
    if (blockWrites !== false) ctx.loadFailed = true;
    const extra = details ? ` Details: ${String(details).slice(0, DETAILS_LIMIT)}` : '';
    els.libraryRecoveryMessage.textContent = message + extra;
    els.libraryRecovery.hidden = false;
    els.portableLibrary.hidden = true;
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
    const bridge = libraryBridge(ctx);
    if (running || button.disabled || !bridge || typeof bridge.retryLibrary !== 'function' || ctx.transitioning) return;
    running = true;
    // Asked before the button is disabled: a disabled button loses the focus.
    const hadFocus = ctx.document?.activeElement === button;
    button.disabled = true;
    const epoch = ctx.persistenceEpoch;
    try {
      await ctx.queue.drain();
      const listing = await bridge.retryLibrary();
      if (epoch !== ctx.persistenceEpoch) return;
      if (!listing || !Array.isArray(listing.articles)) throw new Error('The library answered no article list.');
      // A start-up that never read the stored preferences reads them now,
      // before anything can write the preferences in memory over them.
      let stored = null;
      if (!ctx.storedPrefsAdopted) {
        const loaded = await bridge.loadDoc();
        if (epoch !== ctx.persistenceEpoch) return;
        stored = loaded && typeof loaded === 'object' ? loaded.prefs : null;
      }
      ctx.articles = listing.articles.map((a) => cleanArticle(a));
      if (!ctx.storedPrefsAdopted) {
        if (stored && typeof stored === 'object') {
          ctx.prefs = sanitizePrefs(stored, ctx.prefs);
          try { ctx.applyPrefs(); } catch { /* the values are adopted; the controls catch up later */ }
        }
        ctx.storedPrefsAdopted = true;
      }
      ctx.loadFailed = false;
      ctx.libraryReady = true;
      hideLibraryUnavailable();
      els.portableLibrary.hidden = true;
      if (typeof listing.location === 'string' && listing.location) {
        els.saveLocation.textContent = `Saved in: ${listing.location}`;
      }
      els.libraryPanel.hidden = !els.workspaceDialog.open;
      ctx.renderLibrary();
      ctx.setSaveState(ctx.dirty ? SAVE_TEXT.availableUnsaved : SAVE_TEXT.available);
      ctx.announceStatus(RETRY_ANNOUNCEMENT);
      if (hadFocus) refocusEditor();
      ctx.schedulePrefs();
      if (ctx.dirty) ctx.scheduleSave();
    } catch {
      setLibraryUnavailable(true, { message: BANNER_TEXT.stillUnavailable });
    } finally {
      running = false;
      button.disabled = false;
    }
  }

  return { setLibraryUnavailable, hideLibraryUnavailable, retryLibrary };
}

export function wireAvailability(ctx) {
  const { setLibraryUnavailable, hideLibraryUnavailable, retryLibrary } = createAvailability(ctx);
  Object.assign(ctx, { setLibraryUnavailable, hideLibraryUnavailable, retryLibrary });
  ctx.actions.define('retry-library', { run: () => ctx.retryLibrary() });
  // The banner's export does what the Markdown export button does.
  ctx.actions.define('export-unavailable', { run: () => ctx.actions.dispatch('save-as') });
  ctx.actions.bind(ctx.els.retryLibrary, 'retry-library');
  ctx.actions.bind(ctx.els.exportUnavailableArticle, 'export-unavailable');
}
