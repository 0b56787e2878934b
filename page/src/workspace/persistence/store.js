// The page's persistence: the store with its two back ends (the native
// library through the desktop bridge, or one draft in browser storage), the
// debounced article and preferences saves, and the steps every native write
// takes through the one ordered queue.
import { copy, parseDoc } from '../core/model.js';
import { SAVE_TEXT, PREFS_TEXT, NOTICE_TEXT } from '../core/status.js';
import { CHANGE } from '../core/changes.js';
import { createDeadline } from '../core/deadline.js';

export const ARTICLE_DELAY = 800;
/**
 * The longest a change waits for its save while the writer types on: a pause
 * of 800 ms may never come, and a crash would then take all of it. Three
 * seconds keeps what a crash can cost to a sentence (some 20 keys at 150 ms
 * a key), while a save of the longest article the page takes, which holds
 * the page's thread 5 to 25 ms for its copy and hand-over (measured in the
 * real window under load), comes seldom enough that no more than one key in
 * twenty waits behind one, by at most that much.
 */
export const ARTICLE_MAX_WAIT = 3000;
const PREFS_DELAY = 200;

export const DRAFT_KEY = 'quorlin.doc.v1';
export const PREFS_KEY = 'quorlin.prefs.v1';
/** Backup slots 1 to 3, newest first. */
export const SLOT_KEYS = ['quorlin.backup.v1a', 'quorlin.backup.v1b', 'quorlin.backup.v1c'];
/** A retired single backup; only clearing touches it. */
export const RETIRED_BACKUP_KEY = 'quorlin.backup.v1';
const DOC_KEYS = [DRAFT_KEY, ...SLOT_KEYS];

/** The text a failure carries: the rejection itself when a string, else its message. */
const NO_LIBRARY = 'The library is not available.';

export function failureText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return '';
}

/** Library mode: the bridge is present and says it has a library. */
export function libraryBridge(deps) {
  const bridge = deps.bridge;
  return bridge && bridge.library === true ? bridge : null;
}

/**
 * The single draft in browser storage: the draft written first and the
 * earlier ones kept in the backup slots, and read back from the newest
 * readable one.
 */
function createBrowserDraft(deps) {
  const { records } = deps;

  function saveToBrowser() {
    const storage = deps.storage;
    const text = JSON.stringify(copy(records.state));
    let kept;
    try {
      kept = DOC_KEYS.map((k) => storage.getItem(k)).filter((t) => parseDoc(t) !== null);
      // The durability boundary: nothing is rotated before the draft is stored.
      storage.setItem(DRAFT_KEY, text);
    } catch {
      deps.setSaveState(SAVE_TEXT.browserFailed);
      return false;
    }
    try {
      for (let i = Math.min(kept.length, SLOT_KEYS.length); i >= 1; i -= 1) storage.setItem(SLOT_KEYS[i - 1], kept[i - 1]);
    } catch {
      // The new draft is already stored; a backup slot is a bonus.
    }
    deps.setSaveState(SAVE_TEXT.saved);
    records.dirty = false;
    try {
      storage.setItem(PREFS_KEY, JSON.stringify(records.prefs));
      deps.clearStorageNotice('preferences');
    } catch {
      deps.showStorageNotice(NOTICE_TEXT.prefsNotSavedWithArticle, 'preferences');
    }
    return true;
  }

  function loadFromBrowser() {
    const storage = deps.storage;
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
      return { doc: null, prefs, corrupt: true };
    }
    return { doc: null, prefs };
  }

  return { saveToBrowser, loadFromBrowser };
}

/** The preferences save 200 ms after each change; only the latest one reports its outcome. */
function createPrefsSave(deps) {
  const { records, clock } = deps;
  let prefsTimer = null;
  // Raised by every scheduled preferences save; only the latest reports.
  let prefsRevision = 0;

  function cancelPrefs() {
    if (prefsTimer !== null) clock.clearTimeout(prefsTimer);
    prefsTimer = null;
  }

  const prefsSuspended = () => records.clearing || records.importing || records.closePending;

  /** The 200 ms preferences save; only the latest one reports its outcome. */
  function schedulePrefs() {
    if (records.initializing) return;
    if (records.prefs.privateSession === true) {
      deps.preferenceStatus(PREFS_TEXT.private, false);
      return;
    }
    if (records.loadFailed) {
      deps.preferenceStatus(PREFS_TEXT.unavailable, true);
      return;
    }
    if (prefsSuspended()) return;
    records.localDataCleared = false;
    const epoch = records.persistenceEpoch;
    prefsRevision += 1;
    const revision = prefsRevision;
    deps.preferenceStatus(PREFS_TEXT.saving, false);
    cancelPrefs();

    const mayReport = () => records.prefs.privateSession !== true && epoch === records.persistenceEpoch
      && revision === prefsRevision;
    const report = (ok) => {
      if (!mayReport()) return;
      if (ok) {
        deps.preferenceStatus(PREFS_TEXT.saved, false);
        deps.clearStorageNotice('preferences');
      } else {
        deps.preferenceStatus(PREFS_TEXT.failed, true);
        deps.showStorageNotice(NOTICE_TEXT.prefsNotSaved, 'preferences');
      }
    };

    prefsTimer = clock.setTimeout(() => {
      prefsTimer = null;
      if (records.prefs.privateSession === true || prefsSuspended() || epoch !== records.persistenceEpoch || records.loadFailed) return;
      const bridge = libraryBridge(deps);
      if (bridge) {
        const skipped = {};
        deps.queue.enqueue(() => {
          if (records.prefs.privateSession === true || records.loadFailed) return skipped;
          const b = libraryBridge(deps);
          if (!b) throw new Error(NO_LIBRARY);
          return b.savePrefs(copy(records.prefs));
        }).then((v) => { if (v !== skipped) report(true); }, () => report(false));
        return;
      }
      try {
        deps.storage.setItem(PREFS_KEY, JSON.stringify(records.prefs));
        report(true);
      } catch {
        report(false);
      }
    }, PREFS_DELAY);
  }

  return { schedulePrefs, cancelPrefs };
}

/**
 * The store and the scheduling.
 * Uses deps: the records, queue, clock, storage, bridge, changes, and the
 * status functions (setSaveState, showStorageNotice, clearStorageNotice,
 * preferenceStatus, setLibraryUnavailable, hideLibraryUnavailable).
 */
function createStore(deps) {
  const { records } = deps;
  // When the first change not yet handed to a save was made, or null.
  let unsavedSince = null;
  // The epoch the pending save was scheduled in, and whether it writes.
  let pendingEpoch = 0;
  let pendingWrites = false;
  const { clock } = deps;
  const { saveToBrowser, loadFromBrowser } = createBrowserDraft(deps);
  const { schedulePrefs, cancelPrefs } = createPrefsSave(deps);

  function replaceListed(saved) {
    const i = records.articles.findIndex((a) => a && a.id === saved.id);
    if (i >= 0) records.articles[i] = saved;
    else records.articles.push(saved);
  }

  /**
   * Queues `saveDoc` for an article copy with the preferences as they are
   * when the step starts. On success: the banner goes, the library list holds
   * the copy, the preferences notice follows the report. Answers the step's
   * report; rejects with the native failure.
   */
  function queueNativeArticle(doc) {
    const sent = copy(doc);
    return deps.queue.enqueue(() => {
      const bridge = libraryBridge(deps);
      if (!bridge) throw new Error(NO_LIBRARY);
      return bridge.saveDoc({ doc: sent, prefs: copy(records.prefs) });
    }).then((report) => {
      deps.hideLibraryUnavailable();
      replaceListed(copy(sent));
      if (report && report.preferencesSaved === false) {
        deps.showStorageNotice(NOTICE_TEXT.prefsNotSavedWithArticle, 'preferences');
      } else {
        deps.clearStorageNotice('preferences');
      }
      return report;
    });
  }

  /** Queues `savePrefs` for a copy of `value` taken now; rejects on failure. */
  function queueNativePreferences(value) {
    const sent = copy(value);
    return deps.queue.enqueue(() => {
      const bridge = libraryBridge(deps);
      if (!bridge || typeof bridge.savePrefs !== 'function') throw new Error(NO_LIBRARY);
      // While the library is unavailable nothing writes preferences.
      if (records.loadFailed) throw new Error(PREFS_TEXT.unavailable);
      return bridge.savePrefs(sent);
    });
  }

  // What a save compares to learn whether the article changed meanwhile: its
  // text on its own (two identical long texts compare without a copy) and the
  // rest as JSON. Writing a long text out twice more for the comparison would
  // hold the page's thread as long again as handing it to the host.
  const fieldsBesideText = (doc) => JSON.stringify({ ...doc, body: null });

  async function saveToLibrary() {
    deps.setSaveState(SAVE_TEXT.saving);
    const doc = copy(records.state);
    const snapshot = fieldsBesideText(doc);
    try {
      await queueNativeArticle(doc);
    } catch (err) {
      const details = failureText(err);
      deps.setLibraryUnavailable(false, details ? { details } : {});
      deps.setSaveState(SAVE_TEXT.libraryFailed);
      return false;
    }
    // Only the very text that was written is saved; a newer edit keeps its status.
    if (records.state && records.state.id === doc.id && records.state.body === doc.body && fieldsBesideText(records.state) === snapshot) {
      deps.setSaveState(SAVE_TEXT.saved);
      records.dirty = false;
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
      if (records.clearing) return false;
      if (records.prefs.autosave === false) {
        deps.setSaveState(SAVE_TEXT.autosaveOff);
        return false;
      }
      if (records.prefs.privateSession === true) {
        deps.setSaveState(SAVE_TEXT.private);
        return false;
      }
      if (libraryBridge(deps)) {
        if (records.loadFailed || !records.libraryReady) {
          deps.setSaveState(SAVE_TEXT.storageUnavailable);
          return false;
        }
        return await saveToLibrary();
      }
      return saveToBrowser();
    } catch (err) {
      // A fault of the page itself: the writing stays, the status says so.
      deps.setSaveState(SAVE_TEXT.browserFailed);
      return false;
    }
  }

  /** Library mode: the bridge's load promise; single-draft mode: a result at once. */
  function load() {
    const bridge = libraryBridge(deps);
    if (bridge) return bridge.loadDoc();
    return loadFromBrowser();
  }

  const saveLater = createDeadline(clock, () => {
    unsavedSince = null;
    if (records.clearing || pendingEpoch !== records.persistenceEpoch) return;
    save();
  });

  function cancelSave() {
    saveLater.cancel();
    unsavedSince = null;
  }

  /**
   * The article save 800 ms after the last change, restarted by every
   * change, but never later than ARTICLE_MAX_WAIT after the first change it
   * has not yet saved: steady typing is saved every few seconds, and a pause
   * still gives one write.
   */
  function scheduleSave() {
    if (records.clearing) return;
    const epoch = records.persistenceEpoch;
    const now = clock.now();
    const since = unsavedSince ?? now;
    unsavedSince = since;
    // Where nothing is written (autosave off, a private session) only the
    // pause brings its status; the bound would flip it while the writer types.
    const writes = records.prefs.autosave !== false && records.prefs.privateSession !== true;
    // A change that comes after the bound has passed means the page's thread
    // was held past it: the timer would wait behind whatever else is queued
    // by then, so the save starts here.
    if (writes && now >= since + ARTICLE_MAX_WAIT) {
      save();
      return;
    }
    const delay = writes ? Math.max(0, Math.min(ARTICLE_DELAY, since + ARTICLE_MAX_WAIT - now)) : ARTICLE_DELAY;
    pendingEpoch = epoch;
    pendingWrites = writes;
    saveLater.push(delay);
  }

  /**
   * Starts the pending article save now, when a change waits for one. Work
   * that holds the page's thread for long (an analysis run on it) calls this
   * first: its timer could not fire until that work ends, seconds past the
   * bound on a busy machine. Answers whether a save started.
   */
  function savePending() {
    if (!saveLater.pending || !pendingWrites) return false;
    if (records.clearing || pendingEpoch !== records.persistenceEpoch) return false;
    save();
    return true;
  }

  return {
    store: { load, save },
    scheduleSave, savePending, schedulePrefs, cancelSave, cancelPrefs, queueNativeArticle, queueNativePreferences,
  };
}

export function wireStore(deps) {
  const offered = createStore(deps);
  // Every change of the text (re)starts the article save.
  deps.changes.on(CHANGE.text, offered.scheduleSave);
  return offered;
}
