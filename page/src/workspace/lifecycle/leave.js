// Leaving the current article: settle it before anything replaces or rewrites
// the library's view of it, and the keep / save / discard question that asks
// the writer when it cannot simply be saved.
import { copy, isTrashed } from '../core/model.js';
import { listenKept, setControlText } from '../core/fresh-name.js';

export const LEAVE_TEXT = {
  changedWhileSaving: 'The article changed while saving. Stay here until the latest changes are saved.',
  privateMessage: 'This private writing has not been saved. Export it from More before discarding if you want a copy.',
  unsavedMessage: 'Your latest changes have not been saved. You can keep working, save, or discard this working copy.',
};

// The question's texts, one row per variant.
const LEAVE_VARIANTS = {
  article: {
    heading: 'Keep this writing?', keep: 'Keep working', save: 'Save to library', discard: 'Discard unsaved changes',
  },
  preferences: {
    heading: 'Preferences could not be saved',
    keep: 'Keep working',
    save: 'Retry saving preferences',
    discard: 'Exit without saving preferences',
  },
};

function createLeave(deps) {
  const { els, records } = deps;
  let settle = null;
  let opener = null;

  function finishLeave(choice) {
    if (!settle) return;
    const answer = settle;
    settle = null;
    const dialog = els.leaveDialog;
    if (dialog.open) dialog.close();
    dialog.hidden = true;
    if (opener && opener.isConnected && typeof opener.focus === 'function') opener.focus();
    opener = null;
    answer(choice);
  }

  function chooseLeave(message, variant = 'article') {
    if (settle) return Promise.resolve('keep');
    const texts = LEAVE_VARIANTS[variant] || LEAVE_VARIANTS.article;
    els.leaveHeading.textContent = texts.heading;
    els.leaveMessage.textContent = message;
    // Each variant names the buttons anew, and a screen reader hears the names they show.
    setControlText(els, 'leaveKeep', els.leaveKeep, texts.keep);
    setControlText(els, 'leaveSave', els.leaveSave, texts.save);
    setControlText(els, 'leaveDiscard', els.leaveDiscard, texts.discard);
    els.leaveSave.hidden = variant !== 'preferences' && (records.prefs.privateSession === true || !records.libraryReady);
    const answer = new Promise((resolve) => { settle = resolve; });
    opener = document.activeElement;
    const dialog = els.leaveDialog;
    dialog.hidden = false;
    // Opened over whatever dialog is open; the others stay open beneath it.
    if (!dialog.open) dialog.showModal();
    els.leaveKeep.focus();
    return answer;
  }

  /** Discarding while the article stays open shows its stored copy again, so the discarded text cannot be saved later. */
  function showStoredCopy() {
    const stored = records.articles.find((a) => a.id === records.state.id && !isTrashed(a))
      || records.articles.find((a) => a.id === records.state.id);
    const doc = stored ? copy(stored) : { ...deps.freshDoc(), id: records.state.id };
    deps.loadDocIntoUI(doc);
  }

  /**
   * Answers true when the current article may be left. `saveRounds` is how
   * many saves in a row may be tried while the writer keeps typing during them
   * (close preparation lets a few keys typed just before closing catch up).
   */
  async function leaveArticle({ staysOpen = false, saveRounds = 1 } = {}) {
    deps.rememberWorkspace();
    deps.cancelSave();
    await deps.queue.drain();
    if (!records.dirty) return true;
    const prefs = records.prefs;
    if (prefs.autosave !== false && !prefs.privateSession) {
      let saved = true;
      for (let round = 0; saved && round < saveRounds; round += 1) {
        saved = await deps.store.save();
        if (saved && !records.dirty) return true;
        // A keystroke during the save scheduled another one; the next round replaces it.
        if (saved && round + 1 < saveRounds) deps.cancelSave();
      }
      if (saved) {
        deps.showNotice(LEAVE_TEXT.changedWhileSaving);
        return false;
      }
    }
    const choice = await chooseLeave(prefs.privateSession ? LEAVE_TEXT.privateMessage : LEAVE_TEXT.unsavedMessage);
    if (choice === 'save') {
      const autosave = records.prefs.autosave;
      records.prefs.autosave = true;
      let saved = false;
      try {
        saved = await deps.store.save();
      } finally {
        records.prefs.autosave = autosave;
      }
      // That one save carried the preferences with autosave on; write the writer's own setting back.
      deps.schedulePrefs();
      return saved === true && !records.dirty;
    }
    if (choice === 'discard') {
      records.dirty = false;
      if (staysOpen) showStoredCopy();
      return true;
    }
    return false;
  }

  function wire() {
    listenKept(els.leaveKeep, 'click', () => finishLeave('keep'));
    listenKept(els.leaveSave, 'click', () => finishLeave('save'));
    listenKept(els.leaveDiscard, 'click', () => finishLeave('discard'));
    els.leaveDialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finishLeave('keep');
    });
  }

  return { chooseLeave, finishLeave, leaveArticle, wire };
}

export function wireLeave(deps) {
  const leave = createLeave(deps);
  leave.wire();
  return {
    chooseLeave: leave.chooseLeave,
    finishLeave: leave.finishLeave,
    leaveArticle: leave.leaveArticle,
  };
}
