// The save status line, the storage notice, the preferences status line and
// the library-unavailable banner: every text they show, in one table each.
// All texts reach the page as text (textContent or text nodes).
import { CHANGE } from './changes.js';
import { createNotices, followSheet, NOTICE } from './notices.js';
import { handFocus } from './focus.js';

export { NOTICE };

/**
 * Writes the text of a live region (a status line or announcement region) as
 * one new block child. WebKitGTK reports no change of text inside
 * non-editable content, so a text node rewritten in place never reaches a
 * screen reader; a new child object in the region is reported as added
 * content, which screen readers speak. The region's textContent is the text,
 * as before; an empty text leaves the region empty.
 * @param {HTMLElement} region
 * @param {string} text
 */
export function setLiveText(region, text) {
  const s = String(text ?? '');
  if (!s) {
    region.replaceChildren();
    return;
  }
  const line = region.ownerDocument.createElement('div');
  line.className = 'live-text';
  line.textContent = s;
  region.replaceChildren(line);
}

/**
 * Marks `el` busy for assistive technology, or not, writing the attribute
 * only when its value changes: this web view sends a screen reader a state
 * change at every write, even of the same value.
 */
export function setBusy(el, busy) {
  const value = busy ? 'true' : 'false';
  if (el.getAttribute('aria-busy') !== value) el.setAttribute('aria-busy', value);
}

/** Writes a status's text only when it changes: a rewrite of the same text is sent as new content. */
export function setStatusText(el, text) {
  const s = String(text ?? '');
  if (el.textContent !== s) el.textContent = s;
}

/** Every save status, one row each: its text and whether it reports a failure. */
const SAVE_STATUS = Object.freeze({
  ready: { text: 'Ready', failed: false },
  saved: { text: 'Saved', failed: false },
  saving: { text: 'Saving…', failed: false },
  editing: { text: 'Editing…', failed: false },
  autosaveOff: { text: 'Autosave off', failed: false },
  private: { text: 'Private session — not saved', failed: false },
  privateOff: { text: '—', failed: false },
  storageUnavailable: { text: 'Storage unavailable — export your article', failed: true },
  libraryFailed: { text: 'Saving failed — export your article to keep a copy.', failed: true },
  browserFailed: { text: 'Saving failed', failed: true },
  availableUnsaved: { text: 'Library available — changes not yet saved', failed: false },
  available: { text: 'Library available', failed: false },
  cleared: { text: 'Local data cleared', failed: false },
  recovered: { text: 'Recovered from backup', failed: false },
  draftUnreadable: { text: 'Saved draft unreadable and no backup worked: download a copy before writing.', failed: true },
  libraryUnavailable: { text: 'Library unavailable — changes will not be saved', failed: true },
});

/** The texts of the rows, by the same keys. */
export const SAVE_TEXT = Object.freeze(Object.fromEntries(Object.entries(SAVE_STATUS).map(([key, row]) => [key, row.text])));

const FAILED_TEXTS = new Set(Object.values(SAVE_STATUS).filter((row) => row.failed).map((row) => row.text));

export const PREFS_TEXT = {
  saving: 'Saving settings…',
  saved: 'Settings saved on this device.',
  failed: 'Settings could not be saved. Try changing a setting again. Your article is kept separately.',
  // The same failure while the article's saves fail too: it is not kept either.
  failedWithArticle: 'Settings could not be saved. Try changing a setting again. Your article could not be saved either: export it to keep a copy.',
  private: 'Private session: changes are temporary and are not saved.',
  unavailable: 'Settings cannot be saved while the library is unavailable.',
  // Kept in memory, written again by the next save of a setting or of the article.
  cleared: 'Stored settings were cleared from this device. The settings in use are stored again with your next change.',
};

export const NOTICE_TEXT = {
  prefsNotSavedWithArticle: 'Your article was saved, but preferences could not be saved.',
  prefsNotSaved: 'Preferences could not be saved. Your article is kept separately.',
  neitherSaved: 'Your article and your preferences could not be saved — export your article to keep a copy.',
};

/**
 * The storage notice for what is failing now: the article's failed save
 * status (or ''), the preferences' failure (a boolean), each alone or both.
 * @returns {{ message: string, kind: string } | null}
 */
export function saveFailureNotice(articleFailure, prefsFailing) {
  if (articleFailure && prefsFailing) return { message: NOTICE_TEXT.neitherSaved, kind: 'both' };
  if (articleFailure) return { message: articleFailure, kind: 'article' };
  if (prefsFailing) return { message: NOTICE_TEXT.prefsNotSaved, kind: 'preferences' };
  return null;
}

export const BANNER_TEXT = {
  unavailable: 'Library unavailable. Your writing is still here. Export a copy, or retry the original library location.',
  stillUnavailable: 'Library is still unavailable. Your writing is unchanged. Export a copy, or retry the original library location.',
};

export const DETAILS_LIMIT = 350;

/** The location line: the library folder the store named, or a plain word where it named none. */
export const locationText = (location) => (typeof location === 'string' && location !== ''
  ? `Saved in: ${location}` : 'Saved on this device in the selected library folder.');

/** A status text reports a failure when its row says so. */
export function isFailedText(text) {
  return FAILED_TEXTS.has(String(text));
}

/**
 * Has the host's screen reader say `text`. This web view hands a live
 * region's changes to no screen reader, so each announcement the page makes
 * also goes to the host; in a browser there is none and the live regions
 * speak. A failure of the host to speak changes nothing on the page.
 * @param {() => any} bridge  the desktop bridge, or null
 * @param {string} text
 */
export function speakThrough(bridge, text) {
  const desktop = bridge();
  if (!text || !desktop || typeof desktop.announce !== 'function') return;
  try {
    Promise.resolve(desktop.announce(String(text))).catch(() => {});
  } catch {
    // Nothing to show: the text is on the page all the same.
  }
}

/**
 * An announcement: written to its live region and handed to the host to speak.
 * @param {HTMLElement} region
 * @param {(text: string) => void} speak
 * @param {string} text
 */
export function announceIn(region, speak, text) {
  setLiveText(region, text);
  speak(text);
}

/**
 * @param {object} deps els, the clock, the bridge
 */
function createStatus(deps) {
  const { els } = deps;
  /** The storage failure that outlasts other notices: { message, kind } or null. */
  let storageNotice = null;
  const speak = (text) => speakThrough(() => deps.bridge, text);
  const notices = createNotices({
    box: els.noticeBox,
    line: els.copyNote,
    closeButton: els.noticeClose,
    write: (text) => setLiveText(els.copyNote, text),
    speak,
    clock: deps.clock,
    standing: () => storageNotice,
    refocus: () => {
      const view = els.readingPreview.hidden ? els.editor : els.readingPreview;
      view.focus({ preventScroll: true });
      handFocus(view);
    },
  });

  /**
   * Any message for the notice line: a confirmation (NOTICE.done, the
   * default) goes after its time, a failure (NOTICE.failure) stays until
   * closed; a storage notice keeps its slot.
   */
  function showNotice(text, kind = NOTICE.done, staleWhen = null) {
    notices.show(text, kind, staleWhen);
  }

  // What is failing to save now, so that a notice of one never says the
  // other is kept while it fails too: the article's failed save status
  // ('' once "Saved"), and whether the preferences' own save failed.
  let articleFailure = '';
  let prefsFailing = false;

  function putStorageNotice(message, kind, spoken) {
    storageNotice = { message: String(message), kind };
    notices.show(message, NOTICE.failure, null, spoken);
  }

  /** Shows the notice of what fails now. */
  function showSaveFailures() {
    const slot = storageNotice;
    const next = saveFailureNotice(articleFailure, prefsFailing);
    if (!next) return;
    // Spoken once, until the failure changes: each later failed save of the
    // writer's typing is the same news.
    putStorageNotice(next.message, next.kind, !(slot && slot.message === next.message));
  }

  /** spoken: false for a failure that stands already, shown again. */
  function showStorageNotice(message, kind, spoken = true) {
    if (kind === 'preferences') prefsFailing = true;
    if (kind === 'preferences' && message === NOTICE_TEXT.prefsNotSaved) {
      if (articleFailure) {
        showSaveFailures();
        return;
      }
    }
    putStorageNotice(message, kind, spoken);
  }

  /** What still fails once one part of "both" is saved, in the slot, unspoken. */
  function narrowBoth() {
    const slot = storageNotice;
    const next = saveFailureNotice(articleFailure, prefsFailing);
    storageNotice = next;
    if (els.copyNote.textContent !== slot.message) return;  // a message written to the line since then stays
    if (next) notices.show(next.message, NOTICE.failure, null, false);
    else notices.show('');
  }

  function clearStorageNotice(kind) {
    if (kind === 'preferences') prefsFailing = false;
    const slot = storageNotice;
    if (slot && slot.kind === 'both' && (kind === 'preferences' || kind === 'article')) {
      narrowBoth();
      return;
    }
    if (!slot || slot.kind !== kind) return;
    storageNotice = null;
    // A message written to the line since then stays.
    if (els.copyNote.textContent === slot.message) notices.show('');
  }

  function setSaveState(text) {
    const failed = isFailedText(text);
    // The same state again is no news to a screen reader.
    if (els.statusSave.textContent !== text) setLiveText(els.statusSave, text);
    els.statusSave.dataset.failed = failed ? 'true' : 'false';
    if (failed) {
      articleFailure = text;
      const slot = storageNotice;
      // A failure of the preferences alone stands as long as its notice does.
      if (prefsFailing && !(slot && ['preferences', 'both'].includes(slot.kind))) prefsFailing = false;
      showSaveFailures();
    } else if (text === SAVE_TEXT.saved) {
      articleFailure = '';
      clearStorageNotice('article');
    }
  }

  function preferenceStatus(message, failed = false) {
    const text = message === PREFS_TEXT.failed && articleFailure ? PREFS_TEXT.failedWithArticle : message;
    setStatusText(els.preferencesStatus, text);
    els.preferencesStatus.dataset.failed = failed ? 'true' : 'false';
  }

  function announceStatus(text) {
    announceIn(els.srStatus, speak, text);
  }

  return {
    showNotice,
    showStorageNotice,
    clearStorageNotice,
    setSaveState,
    preferenceStatus,
    announceStatus,
    speak,
    dismissNotice: notices.dismiss,
    noticeArticleChanged: notices.articleChanged,
    noticeTextChanged: notices.textChanged,
  };
}

/** The status lines; the notice's time follows the article's changes. */
export function wireStatus(deps) {
  const status = createStatus(deps);
  deps.changes.on(CHANGE.article, status.noticeArticleChanged, 'notice');
  deps.changes.on(CHANGE.text, status.noticeTextChanged);
  followSheet(deps.els.reviewInspector);
  return status;
}
