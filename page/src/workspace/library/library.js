// The article library's operations: opening, creating, renaming, trashing
// and restoring articles, storing one in the library, and a new single draft
// where there is no library. Each runs in the busy mode (busy.js); the list
// is library-list.js and importing a text file text-import.js. Every write
// goes through the save queue; nothing is ever deleted here.
import { copy, isoNow, isTrashed, TITLE_LIMIT } from '../core/model.js';
import { createArticleLoad } from '../core/article-load.js';
import { displayTitle } from './library-list.js';
import { isBusy } from '../core/state.js';
import { askBlocking, giveFocus } from '../core/focus.js';
import { failureText, libraryBridge } from '../persistence/store.js';
import { SAVE_TEXT } from '../core/status.js';

const LIBRARY_TEXT = {
  moved: 'Article moved to trash. Restore it from Show trash.',
  restored: 'Article restored.',
  saveFailed: 'Saving failed. Existing articles have been kept; export your current writing.',
  privateRefused: 'Leave private session before changing the saved library.',
  unavailable: 'The library is not available, so nothing was changed. Export your current writing or retry the library.',
  notReady: 'The library is still loading. Try again in a moment.',
  replaceQuestion: 'Replace the current draft? Unsaved changes will be lost. Choose Cancel, then Download .md to keep a copy.',
};

/**
 * Wires the "new" action; answers the operations the list and the other
 * features call, and loading an article into the editor.
 * @param {object} deps  actions, bridge, clock, els, records, store, and the functions of others it calls
 */
export function wireLibrary(deps) {
  const { els, records } = deps;
  const status = (text) => { els.libraryStatus.textContent = text; };
  const { loadDocIntoUI } = createArticleLoad(deps);
  const exclusive = (operation) => deps.runExclusive(operation);

  /** Stores one article in the library through the queue; answers true when it was stored. */
  async function saveLibraryArticle(doc) {
    if (!records.libraryReady || records.loadFailed) {
      status(records.loadFailed ? LIBRARY_TEXT.unavailable : LIBRARY_TEXT.notReady);
      return false;
    }
    if (records.prefs.privateSession) {
      status(LIBRARY_TEXT.privateRefused);
      return false;
    }
    try {
      // The store's queued step copies the article as it is now, lists the
      // stored copy and shows the preferences notice.
      await deps.queueNativeArticle(doc);
      return true;
    } catch (e) {
      deps.setLibraryUnavailable(false, { details: failureText(e) });
      status(LIBRARY_TEXT.saveFailed);
      return false;
    }
  }

  const leave = (options) => deps.leaveArticle(options);
  const readOpen = () => !els.readingPreview.hidden;

  async function switchArticle(id) {
    if (isBusy(records) || id === records.state.id) return;
    await exclusive(async () => {
      if (!await leave()) return null;
      const entry = records.articles.find((a) => a.id === id && !isTrashed(a));
      if (!entry) return null;
      loadDocIntoUI(copy(entry), { view: 'write' });
      // Opened from the library, it is stored there: a clear before is past news.
      if (els.statusSave.textContent === SAVE_TEXT.cleared) deps.setSaveState(SAVE_TEXT.saved);
      deps.restoreWorkspace();
      deps.closePanel('workspaceDialog');
      deps.announceStatus(`Opened ${displayTitle(records.state)}`);
      // The caret and scroll just restored are the writer's; focusing the
      // editor must not scroll it to reveal the caret instead.
      return [readOpen() ? els.readingPreview : els.editor, { preventScroll: true }];
    });
  }

  async function newArticle() {
    if (isBusy(records)) return;
    if (!records.libraryReady) {
      status(records.loadFailed ? LIBRARY_TEXT.unavailable : LIBRARY_TEXT.notReady);
      return;
    }
    await exclusive(async () => {
      if (!await leave()) return null;
      const fresh = deps.freshDoc();
      if (!records.prefs.privateSession && !await saveLibraryArticle(fresh)) return null;
      loadDocIntoUI(fresh, { view: 'write' });
      deps.restoreWorkspace();
      deps.closePanel('workspaceDialog');
      return els.docTitle;
    });
  }

  /** Without a library, a new draft replaces the one there is: asked first unless it is empty. */
  function confirmReplace() {
    if (els.editor.value === '') return true;
    return askBlocking(els.editor.ownerDocument, () => window.confirm(LIBRARY_TEXT.replaceQuestion)) === true;
  }

  function newSingleDraft() {
    if (isBusy(records) || !confirmReplace()) return;
    loadDocIntoUI(deps.freshDoc(), { view: 'write' });
    deps.store.save();
  }

  /**
   * After the title question the focus goes back to the article's Actions
   * button, where Rename was chosen (the button itself is in the menu that
   * closed, and a redrawn list has new ones); to the search field when the
   * entry is gone.
   */
  function focusEntryActions(id) {
    const list = els.libraryList;
    const entry = [...list.querySelectorAll('.article-entry')].find((b) => b.dataset.id === id);
    const actions = entry?.parentElement?.querySelector('.article-menu > summary');
    const target = actions || (els.librarySearch.offsetParent ? els.librarySearch : null);
    if (target && target.ownerDocument.activeElement !== target) giveFocus(target);
  }

  async function renameArticle(id) {
    if (isBusy(records)) return;
    const entry = records.articles.find((a) => a.id === id);
    if (!entry) return;
    const suggested = typeof entry.title === 'string' ? entry.title : '';
    const answer = askBlocking(els.editor.ownerDocument, () => window.prompt('Article title', suggested));
    try {
      if (answer === null || answer === undefined || isBusy(records)) return;
      await renamed(id, answer);
    } finally {
      focusEntryActions(id);
    }
  }

  async function renamed(id, answer) {
    await exclusive(async () => {
      if (!await leave({ staysOpen: true })) return null;
      const current = records.articles.find((a) => a.id === id);
      if (!current) return null;
      const changed = { ...copy(current), title: String(answer).slice(0, TITLE_LIMIT), updatedAt: isoNow(deps.clock.now) };
      if (!await saveLibraryArticle(changed)) return null;
      if (records.state.id === id) {
        // The open article now matches its stored copy, so it is not unsaved.
        records.state.title = changed.title;
        records.state.updatedAt = changed.updatedAt;
        els.docTitle.value = changed.title;
      }
      deps.renderLibrary();
      return null;
    });
  }

  async function setTrashed(id, toTrash) {
    if (isBusy(records)) return;
    await exclusive(async () => {
      const leavesCurrent = toTrash && records.state.id === id;
      if (!await leave({ staysOpen: !leavesCurrent })) return null;
      const entry = records.articles.find((a) => a.id === id);
      if (!entry) return null;
      const at = isoNow(deps.clock.now);
      const changed = { ...copy(entry), trashedAt: toTrash ? at : null, updatedAt: at };
      if (!await saveLibraryArticle(changed)) return null;
      if (toTrash && records.state.id === id) {
        const next = records.articles.find((a) => !isTrashed(a));
        loadDocIntoUI(next ? copy(next) : deps.freshDoc(), { view: 'write' });
      }
      status(toTrash ? LIBRARY_TEXT.moved : LIBRARY_TEXT.restored);
      deps.renderLibrary();
      return els.libraryTrash;
    });
  }

  els.libraryNew.addEventListener('click', () => { newArticle(); });
  // The menu item "new" clicks this button, so they share the action.
  deps.actions.define('new', { run: () => (libraryBridge(deps) !== null ? newArticle() : newSingleDraft()) });
  deps.actions.bind(els.btnNew, 'new');

  return { loadDocIntoUI, saveLibraryArticle, switchArticle, renameArticle, setTrashed, confirmReplace };
}
