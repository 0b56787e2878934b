// Close preparation: settle the article and the preferences and answer
// whether the application may exit now. The host refuses every close until
// the page says yes, so "no" simply keeps the window open.
import { bridgeOf, call, cancelPrefsSave, drainQueue, notice } from './library-ports.js';

export const CLOSE_TEXT = {
  wait: 'Please wait for the current library operation to finish.',
  prefsQuestion: 'Your writing is protected separately. Preferences could not be saved. Retry, keep working, or exit without saving preferences.',
};

export function createClose(ctx) {
  const { els } = ctx;
  const st = ctx;
  const articleText = () => JSON.stringify(st.state);

  function closeClearConfirmation() {
    if (!st.clearConfirmationOpen && els.clearConfirmDialog.hidden) return false;
    call(ctx, 'closeClearConfirmation');
    els.clearConfirmDialog.hidden = true;
    st.clearConfirmationOpen = false;
    return true;
  }

  // Preferences are written only once the stored ones were adopted and while the
  // library can take them, so defaults never overwrite the writer's file.
  const mayWritePrefs = () => {
    const bridge = bridgeOf(ctx);
    return !!(bridge && typeof bridge.savePrefs === 'function') && !st.prefs.privateSession
      && !st.localDataCleared && st.storedPrefsAdopted === true && !st.loadFailed;
  };

  async function settlePrefs(snapshot) {
    for (;;) {
      const prefsText = JSON.stringify(st.prefs);
      let leftUnsaved = false;
      try {
        await ctx.queueNativePreferences(JSON.parse(prefsText));
      } catch {
        const choice = await ctx.chooseLeave(CLOSE_TEXT.prefsQuestion, 'preferences');
        if (choice === 'save') continue;
        if (choice !== 'discard') return false;
        leftUnsaved = true;
      }
      // A decision about preferences never discards writing edited meanwhile.
      if (articleText() !== snapshot || st.dirty || st.transitioning) return false;
      if (leftUnsaved) return true;
      if (JSON.stringify(st.prefs) !== prefsText) continue;
      return true;
    }
  }

  async function prepareClose() {
    if (closeClearConfirmation()) return false;
    if (st.transitioning || st.closePending) {
      notice(ctx, CLOSE_TEXT.wait);
      return false;
    }
    st.closePending = true;
    try {
      if (!await ctx.leaveArticle()) return false;
      const snapshot = articleText();
      cancelPrefsSave(ctx);
      await drainQueue(ctx);
      if (mayWritePrefs() && !await settlePrefs(snapshot)) return false;
      return !st.dirty && !st.transitioning && articleText() === snapshot;
    } catch (e) {
      console.error('close preparation failed:', e);
      return false;
    } finally {
      st.closePending = false;
    }
  }

  function onBeforeUnload(event) {
    if (!st.dirty || st.prefs.privateSession) return;
    ctx.store.save();
    if (st.dirty) {
      event.preventDefault();
      event.returnValue = '';
    }
  }

  return { prepareClose, onBeforeUnload };
}

/** Answers the object whose `prepareClose` the desktop adapter calls. */
export function wireClose(ctx, workspace = {}) {
  const close = createClose(ctx);
  workspace.prepareClose = close.prepareClose;
  ctx.prepareClose = close.prepareClose;
  window.addEventListener('beforeunload', close.onBeforeUnload);
  return close;
}
