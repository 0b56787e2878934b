// The records and flags of the interface controller, under the names every
// feature module uses. One instance per page; index.js gives it to the
// features that use it, which read and write it as `records` (records.state,
// records.dirty, …) and never keep a copy of a record that may be replaced.
import { defaultPrefs, freshDoc } from './model.js';

/** The one busy guard: a library operation runs, or the close is being prepared. */
export const isBusy = (records) => !!(records.transitioning || records.closePending);

/**
 * @param {{ now?: () => number, id?: () => string }} [deps]
 */
export function createState(deps = {}) {
  const prefs = defaultPrefs();
  return {
    // Records.
    /** The current article, the one in the editor. Replaced, never merged. */
    state: freshDoc({ ...deps, prefs }),
    /** Every article of the library, trashed ones included, in listing order. */
    articles: [],
    /**
     * The ids of library articles too long to open, left out of `articles`
     * and left as they are on disk; no restored article takes one.
     */
    overlongIds: [],
    /** The one preferences record. Replaced by every adoption. */
    prefs,

    // Persistence.
    /** The current article has changes not yet saved. */
    dirty: false,
    /** Raised by clearing local data and by restoring a backup. */
    persistenceEpoch: 0,
    /** Library mode: the library was listed (start-up or retry). */
    libraryReady: false,
    /** Library mode: the library is unavailable and writes are blocked. */
    loadFailed: false,
    /** Start-up (or a retry) has adopted what the store holds as preferences; until
     *  then nothing may write the preferences in memory over them. */
    storedPrefsAdopted: false,

    // Operations that own the data for a while.
    /** Start-up has not yet adopted the loaded state. */
    initializing: true,
    /** Close preparation runs. */
    closePending: false,
    /** Local data is being cleared. */
    clearing: false,
    /** Local data was completely cleared and nothing has been saved since. */
    localDataCleared: false,
    /** A confirmed library backup restore runs. */
    importing: false,
    /** One library operation runs. */
    transitioning: false,

    // Editor and review, shared between features.
    /** The Read view is open. */
    previewOpen: false,
  };
}
