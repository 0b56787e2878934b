// Close preparation: settle the article and the preferences and answer
// whether the application may exit now. The host refuses every close until
// the page says yes, so "no" simply keeps the window open.
import { LEAVE_TEXT } from './leave.js';
import { isBusy } from './state.js';

/** How many times close preparation saves an article that keeps changing while it is saved. */
export const CLOSE_ROUNDS = 3;

export const CLOSE_TEXT = {
  wait: 'Please wait for the current library operation to finish.',
  prefsQuestion: 'Your writing is protected separately. Preferences could not be saved. Retry, keep working, or exit without saving preferences.',
};

export function createClose(ctx) {
  const { els } = ctx;
  const articleText = () => JSON.stringify(ctx.state);

  function closeClearConfirmation() {
    if (!ctx.isClearConfirmationOpen() && els.clearConfirmDialog.hidden) return false;
    ctx.closeClearConfirmation();
    els.clearConfirmDialog.hidden = true;
    return true;
  }

  // Preferences are written only once the stored ones were adopted and while the
  // library can take them, so defaults never overwrite the writer's file.
  const mayWritePrefs = () => {
    const bridge = ctx.bridge;
    return !!(bridge && typeof bridge.savePrefs === 'function') && !ctx.prefs.privateSession
      && !ctx.localDataCleared && ctx.storedPrefsAdopted === true && !ctx.loadFailed;
  };

  /**
   * The preferences loop. Answers "settled" (saved, or left unsaved by the
   * writer's choice), "changed" (the article changed meanwhile) or "refused".
   * The choice to exit without them is kept in `declined` for later rounds.
   */
  async function settlePrefs(snapshot, declined) {
    for (;;) {
      // The writer's place as it is now: keys that reached the editor during the
      // article saves moved the caret after leaving recorded it, and the editor's
      // own record waits for a pause the close does not leave.
      ctx.rememberWorkspace();
      const prefsText = JSON.stringify(ctx.prefs);
      let leftUnsaved = false;
      try {
        await ctx.queueNativePreferences(JSON.parse(prefsText));
      } catch {
        const choice = await ctx.chooseLeave(CLOSE_TEXT.prefsQuestion, 'preferences');
        if (choice === 'save') continue;
        if (choice !== 'discard') return 'refused';
        leftUnsaved = true;
        declined.value = true;
      }
      if (ctx.transitioning) return 'refused';
      // A decision about preferences never discards writing edited meanwhile.
      if (articleText() !== snapshot || ctx.dirty) return 'changed';
      if (leftUnsaved) return 'settled';
      if (JSON.stringify(ctx.prefs) !== prefsText) continue;
      return 'settled';
    }
  }

  /**
   * Keys typed just before closing can reach the page while it saves for the
   * close (the menu takes Ctrl+Q first). Rather than keep the window open over
   * them, the article is saved again, a bounded number of times; only writing
   * that keeps changing after that keeps the window open, with the notice.
   */
  async function settle() {
    const prefsWanted = mayWritePrefs();
    const declined = { value: false };
    for (let round = 1; ; round += 1) {
      if (!await ctx.leaveArticle({ saveRounds: CLOSE_ROUNDS })) return false;
      const snapshot = articleText();
      ctx.cancelPrefs();
      await ctx.queue.drain();
      // The writer's choice to go without preferences stands for the later rounds.
      if (prefsWanted && !declined.value && await settlePrefs(snapshot, declined) === 'refused') return false;
      if (ctx.transitioning) return false;
      if (!ctx.dirty && articleText() === snapshot) return true;
      if (round >= CLOSE_ROUNDS) {
        ctx.showNotice(LEAVE_TEXT.changedWhileSaving);
        return false;
      }
      // Whatever changed since the snapshot is unsaved, even without a keystroke's mark.
      ctx.dirty = true;
    }
  }

  async function prepareClose() {
    if (closeClearConfirmation()) return false;
    if (isBusy(ctx)) {
      ctx.showNotice(CLOSE_TEXT.wait);
      return false;
    }
    ctx.closePending = true;
    try {
      return await settle();
    } catch (e) {
      console.error('close preparation failed:', e);
      return false;
    } finally {
      ctx.closePending = false;
    }
  }

  function onBeforeUnload(event) {
    if (!ctx.dirty || ctx.prefs.privateSession) return;
    ctx.store.save();
    if (ctx.dirty) {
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
