// The page's persistence: the store with its two back ends (the native
// library through the desktop bridge, or one draft in browser storage), the
// debounced article and preferences saves, and the steps every native write
// takes through the one ordered queue.
import { copy, parseDoc } from './model.js';
import { SAVE_TEXT, PREFS_TEXT, NOTICE_TEXT } from './status.js';
import { CHANGE } from './changes.js';

export const ARTICLE_DELAY = 800;
export const PREFS_DELAY = 200;

export const DRAFT_KEY = 'quorlin.doc.v1';
export const PREFS_KEY = 'quorlin.prefs.v1';
/** Backup slots 1 to 3, newest first. */
export const SLOT_KEYS = ['quorlin.backup.v1a', 'quorlin.backup.v1b', 'quorlin.backup.v1c'];
/** A retired single backup; only clearing touches it. */
export const RETIRED_BACKUP_KEY = 'quorlin.backup.v1';
const DOC_KEYS = [DRAFT_KEY, ...SLOT_KEYS];

/** The text a failure carries: the rejection itself when a string, else its message. */
export function failureText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return '';
}

/** Library mode: the bridge is present and says it has a library. */
export function libraryBridge(ctx) {
  const bridge = ctx.bridge;
  return bridge && bridge.library === true ? bridge : null;
}

/**
 * Wires the store and the scheduling onto the context.
 * Uses ctx: state, prefs, articles, flags, queue, clock, storage, and the
 * status functions (setSaveState, showStorageNotice, clearStorageNotice,
 * preferenceStatus, setLibraryUnavailable, hideLibraryUnavailable).
 */
export function createStore(ctx) {
  let saveTimer = null;
  let prefsTimer = null;
  const { clock } = ctx;

  function replaceListed(saved) {
    const i = ctx.articles.findIndex((a) => a && a.id === saved.id);
    if (i >= 0) ctx.articles[i] = saved;
    else ctx.articles.push(saved);
  }

  /**
   * Queues `saveDoc` for an article copy with the preferences as they are
   * when the step starts. On success: the banner goes, the library list holds
   * the copy, the preferences notice follows the report. Answers the step's
   * report; rejects with the native failure.
   */
  function queueNativeArticle(doc) {
    const sent = copy(doc);
    return ctx.queue.enqueue(() => {
      const bridge = libraryBridge(ctx);
      if (!bridge) throw new Error('The library is not available.');
      return bridge.saveDoc({ doc: sent, prefs: copy(ctx.prefs) });
    }).then((report) => {
      ctx.hideLibraryUnavailable();
      replaceListed(copy(sent));
      if (report && report.preferencesSaved === false) {
        ctx.showStorageNotice(NOTICE_TEXT.prefsNotSavedWithArticle, 'preferences');
      } else {
        ctx.clearStorageNotice('preferences');
      }
      return report;
    });
  }

  /** Queues `savePrefs` for a copy of `value` taken now; rejects on failure. */
  function queueNativePreferences(value) {
    const sent = copy(value);
    return ctx.queue.enqueue(() => {
      const bridge = libraryBridge(ctx);
      if (!bridge || typeof bridge.savePrefs !== 'function') throw new Error('The library is not available.');
      // While the library is unavailable nothing writes preferences.
      if (ctx.loadFailed) throw new Error(PREFS_TEXT.unavailable);
      return bridge.savePrefs(sent);
    });
  }

  // What a save compares to learn whether the article changed meanwhile: its
  // text on its own (two identical long texts compare without a copy) and the
  // rest as JSON. Writing a long text out twice more for the comparison would
  // hold the page's thread as long again as handing it to the host.
  const fieldsBesideText = (doc) => JSON.stringify({ ...doc, body: null });

  async function saveToLibrary() {
    ctx.setSaveState(SAVE_TEXT.saving);
    const doc = copy(ctx.state);
    const snapshot = fieldsBesideText(doc);
    try {
      await queueNativeArticle(doc);
    } catch (err) {
      const details = failureText(err);
      ctx.setLibraryUnavailable(false, details ? { details } : {});
      ctx.setSaveState(SAVE_TEXT.libraryFailed);
      return false;
    }
    // Only the very text that was written is saved; a newer edit keeps its status.
    if (ctx.state && ctx.state.id === doc.id && ctx.state.body === doc.body && fieldsBesideText(ctx.state) === snapshot) {
      ctx.setSaveState(SAVE_TEXT.saved);
      ctx.dirty = false;
    }
    return true;
  }

  function saveToBrowser() {
    const storage = ctx.storage;
    const text = JSON.stringify(copy(ctx.state));
    let kept;
    try {
      kept = DOC_KEYS.map((k) => storage.getItem(k)).filter((t) => parseDoc(t) !== null);
      // The durability boundary: nothing is rotated before the draft is stored.
      storage.setItem(DRAFT_KEY, text);
    } catch {
      ctx.storageOK = false;
      ctx.storageMsg = NOTICE_TEXT.browserStorageFailed;
      ctx.setSaveState(SAVE_TEXT.browserFailed);
      return false;
    }
    try {
      for (let i = Math.min(kept.length, SLOT_KEYS.length); i >= 1; i -= 1) storage.setItem(SLOT_KEYS[i - 1], kept[i - 1]);
    } catch {
      // The new draft is already stored; a backup slot is a bonus.
    }
    ctx.setSaveState(SAVE_TEXT.saved);
    ctx.dirty = false;
    ctx.storageOK = true;
    ctx.storageMsg = '';
    try {
      storage.setItem(PREFS_KEY, JSON.stringify(ctx.prefs));
      ctx.clearStorageNotice('preferences');
    } catch {
      ctx.showStorageNotice(NOTICE_TEXT.prefsNotSavedWithArticle, 'preferences');
    }
    return true;
  }

  /**
   * Writes the current article (and the preferences). Never rejects.
   * A save made now stands for the timed one still pending: that one would
   * write the same article again, and every later change restarts it anyway.
   */
  async function save() {
    cancelSave();
    try {
      if (ctx.clearing) return false;
      if (ctx.prefs.autosave === false) {
        ctx.setSaveState(SAVE_TEXT.autosaveOff);
        return false;
      }
      if (ctx.prefs.privateSession === true) {
        ctx.setSaveState(SAVE_TEXT.private);
        return false;
      }
      if (libraryBridge(ctx)) {
        if (ctx.loadFailed || !ctx.libraryReady) {
          ctx.setSaveState(SAVE_TEXT.storageUnavailable);
          return false;
        }
        return await saveToLibrary();
      }
      return saveToBrowser();
    } catch (err) {
      // A fault of the page itself: the writing stays, the status says so.
      ctx.setSaveState(SAVE_TEXT.browserFailed);
      return false;
    }
  }

  function loadFromBrowser() {
    const storage = ctx.storage;
    let prefs = null;
    try {
      const v = JSON.parse(storage.getItem(PREFS_KEY));
      prefs = v && typeof v === 'object' ? v : null;
    } catch {
      prefs = null;
    }
    let texts = [];
    try {
      texts = DOC_KEYS.map((k) => storage.getItem(k));
    } catch {
      texts = [];
    }
    for (let i = 0; i < texts.length; i += 1) {
      const doc = parseDoc(texts[i]);
      if (doc) return { doc, prefs, recovered: i > 0 };
    }
    if (texts.some((t) => t !== null && t !== undefined)) {
      ctx.storageOK = false;
      ctx.storageMsg = SAVE_TEXT.draftUnreadable;
      return { doc: null, prefs, corrupt: true };
    }
    return { doc: null, prefs };
  }

  /** Library mode: the bridge's load promise; single-draft mode: a result at once. */
  function load() {
    const bridge = libraryBridge(ctx);
    if (bridge) return bridge.loadDoc();
    return loadFromBrowser();
  }

  function cancelSave() {
    if (saveTimer !== null) clock.clearTimeout(saveTimer);
    saveTimer = null;
  }

  function cancelPrefs() {
    if (prefsTimer !== null) clock.clearTimeout(prefsTimer);
    prefsTimer = null;
  }

  /** The 800 ms article save, restarted by every change. */
  function scheduleSave() {
    if (ctx.clearing) return;
    const epoch = ctx.persistenceEpoch;
    cancelSave();
    saveTimer = clock.setTimeout(() => {
      saveTimer = null;
      if (ctx.clearing || epoch !== ctx.persistenceEpoch) return;
      ctx.store.save();
    }, ARTICLE_DELAY);
  }

  const prefsSuspended = () => ctx.clearing || ctx.importing || ctx.closePending;

  /** The 200 ms preferences save; only the latest one reports its outcome. */
  function schedulePrefs() {
    if (ctx.initializing) return;
    if (ctx.prefs.privateSession === true) {
      ctx.preferenceStatus(PREFS_TEXT.private, false);
      return;
    }
    if (ctx.loadFailed) {
      ctx.preferenceStatus(PREFS_TEXT.unavailable, true);
      return;
    }
    if (prefsSuspended()) return;
    ctx.localDataCleared = false;
    const epoch = ctx.persistenceEpoch;
    ctx.preferencesStatusRevision += 1;
    const revision = ctx.preferencesStatusRevision;
    ctx.preferenceStatus(PREFS_TEXT.saving, false);
    cancelPrefs();

    const mayReport = () => ctx.prefs.privateSession !== true && epoch === ctx.persistenceEpoch
      && revision === ctx.preferencesStatusRevision;
    const report = (ok) => {
      if (!mayReport()) return;
      if (ok) {
        ctx.preferenceStatus(PREFS_TEXT.saved, false);
        ctx.clearStorageNotice('preferences');
      } else {
        ctx.preferenceStatus(PREFS_TEXT.failed, true);
        ctx.showStorageNotice(NOTICE_TEXT.prefsNotSaved, 'preferences');
      }
    };

    prefsTimer = clock.setTimeout(() => {
      prefsTimer = null;
      if (ctx.prefs.privateSession === true || prefsSuspended() || epoch !== ctx.persistenceEpoch || ctx.loadFailed) return;
      const bridge = libraryBridge(ctx);
      if (bridge) {
        const skipped = {};
        ctx.queue.enqueue(() => {
          if (ctx.prefs.privateSession === true || ctx.loadFailed) return skipped;
          const b = libraryBridge(ctx);
          if (!b) throw new Error('The library is not available.');
          return b.savePrefs(copy(ctx.prefs));
        }).then((v) => { if (v !== skipped) report(true); }, () => report(false));
        return;
      }
      try {
        ctx.storage.setItem(PREFS_KEY, JSON.stringify(ctx.prefs));
        report(true);
      } catch {
        report(false);
      }
    }, PREFS_DELAY);
  }

  return {
    store: { load, save, clear: async () => false },
    scheduleSave, schedulePrefs, cancelSave, cancelPrefs, queueNativeArticle, queueNativePreferences,
  };
}

export function wireStore(ctx) {
  const { store, ...rest } = createStore(ctx);
  ctx.store = store;
  Object.assign(ctx, rest);
  // Every change of the text (re)starts the article save.
  ctx.changes.on(CHANGE.text, rest.scheduleSave);
}
