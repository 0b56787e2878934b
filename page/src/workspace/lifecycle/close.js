// Close preparation: settle the article and the preferences and answer
// whether the application may exit now. The host refuses every close until
// the page says yes, so "no" simply keeps the window open.
import { LEAVE_TEXT } from './leave.js';
import { isBusy } from '../core/state.js';

/** How many times close preparation saves an article that keeps changing while it is saved. */
const CLOSE_ROUNDS = 3;

const CLOSE_TEXT = {
  wait: 'Please wait for the current library operation to finish.',
  prefsQuestion: 'Your writing is protected separately. Preferences could not be saved. Retry, keep working, or exit without saving preferences.',
};

function createClose(deps) {
  const { els, records } = deps;
  const articleText = () => JSON.stringify(records.state);

  function closeClearConfirmation() {
    if (!deps.isClearConfirmationOpen() && els.clearConfirmDialog.hidden) return false;
    deps.closeClearConfirmation();
    els.clearConfirmDialog.hidden = true;
    return true;
  }

  // Preferences are written only once the stored ones were adopted and while the
  // library can take them, so defaults never overwrite the writer's file.
  const mayWritePrefs = () => {
    const bridge = deps.bridge;
    return !!(bridge && typeof bridge.savePrefs === 'function') && !records.prefs.privateSession
      && !records.localDataCleared && records.storedPrefsAdopted === true && !records.loadFailed;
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
      deps.rememberWorkspace();
      const prefsText = JSON.stringify(records.prefs);
      let leftUnsaved = false;
      try {
        await deps.queueNativePreferences(JSON.parse(prefsText));
      } catch {
        const choice = await deps.chooseLeave(CLOSE_TEXT.prefsQuestion, 'preferences');
        if (choice === 'save') continue;
        if (choice !== 'discard') return 'refused';
        leftUnsaved = true;
        declined.value = true;
      }
      if (records.transitioning) return 'refused';
      // A decision about preferences never discards writing edited meanwhile.
      if (articleText() !== snapshot || records.dirty) return 'changed';
      if (leftUnsaved) return 'settled';
      if (JSON.stringify(records.prefs) !== prefsText) continue;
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
      if (!await deps.leaveArticle({ saveRounds: CLOSE_ROUNDS })) return false;
      const snapshot = articleText();
      deps.cancelPrefs();
      await deps.queue.drain();
      // The writer's choice to go without preferences stands for the later rounds.
      if (prefsWanted && !declined.value && await settlePrefs(snapshot, declined) === 'refused') return false;
      if (records.transitioning) return false;
      if (!records.dirty && articleText() === snapshot) return true;
      if (round >= CLOSE_ROUNDS) {
        deps.showNotice(LEAVE_TEXT.changedWhileSaving);
        return false;
      }
      // Whatever changed since the snapshot is unsaved, even without a keystroke's mark.
      records.dirty = true;
    }
  }

  async function prepareClose() {
    if (closeClearConfirmation()) return false;
    if (isBusy(records)) {
      deps.showNotice(CLOSE_TEXT.wait);
      return false;
    }
    records.closePending = true;
    try {
      return await settle();
    } catch (e) {
      console.error('close preparation failed:', e);
      return false;
    } finally {
      records.closePending = false;
    }
  }

  function onBeforeUnload(event) {
    if (!records.dirty || records.prefs.privateSession) return;
    deps.store.save();
    if (records.dirty) {
      event.preventDefault();
      event.returnValue = '';
    }
  }

  return { prepareClose, onBeforeUnload };
}

/** Answers the object whose `prepareClose` the desktop adapter calls. */
export function wireClose(deps, workspace = {}) {
  const close = createClose(deps);
  workspace.prepareClose = close.prepareClose;
  window.addEventListener('beforeunload', close.onBeforeUnload);
  return close;
}
