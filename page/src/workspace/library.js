// The article library: the list in the articles dialog with its search and
// trash view, opening, creating, renaming, trashing and restoring articles,
// importing a text file, and the busy mode every library operation runs in.
// Every write goes through the save queue; nothing is ever deleted here.
import { focusControl } from './focus.js';
import { copy, isoNow, isTrashed, TITLE_LIMIT } from './model.js';
import { createArticleLoad } from './article-load.js';
import { SAVE_TEXT } from './status.js';
import { isBusy } from './state.js';
import { libraryBridge } from './store.js';


export const LIBRARY_TEXT = {
  moved: 'Article moved to trash. Restore it from Show trash.',
  restored: 'Article restored.',
  saveFailed: 'Saving failed. Existing articles have been kept; export your current writing.',
  privateRefused: 'Leave private session before changing the saved library.',
  unavailable: 'The library is not available, so nothing was changed. Export your current writing or retry the library.',
  notReady: 'The library is still loading. Try again in a moment.',
  emptyTrash: 'Trash is empty.',
  noMatch: 'No matching articles. Create one to start writing.',
  importUnreadable: 'Could not read that article. Current writing was kept.',
  replaceQuestion: 'Replace the current draft? Unsaved changes will be lost. Choose Cancel, then Download .md to keep a copy.',
};

export const displayTitle = (article) => (article && typeof article.title === 'string' && article.title !== ''
  ? article.title : 'Untitled');

/** The list's entries: the trash view or the rest, filtered by title, newest first. */
export function libraryEntries(articles, { trash = false, search = '' } = {}) {
  const needle = String(search).toLowerCase();
  const text = (a) => (typeof a.updatedAt === 'string' ? a.updatedAt : '');
  return articles
    .filter((a) => isTrashed(a) === trash && displayTitle(a).toLowerCase().includes(needle))
    // Array sort is stable: equal times keep the in-memory order.
    .sort((a, b) => (text(a) === text(b) ? 0 : text(a) < text(b) ? 1 : -1));
}

export function entryDate(updatedAt) {
  const date = typeof updatedAt === 'string' && updatedAt !== '' ? new Date(updatedAt) : null;
  return date && !Number.isNaN(date.getTime()) ? date.toLocaleString() : 'Unknown date';
}

/** The title a text file gives: its name without a final .txt, .md or .markdown, at most 120 units. */
export function importTitle(name) {
  return String(name).replace(/\.(txt|md|markdown)$/i, '').slice(0, TITLE_LIMIT);
}

export const toLf = (text) => String(text).replace(/\r\n?/g, '\n');

/** The notice for a chosen file that is not text; it names the file. */
export const notTextNotice = (name) => `Could not import ${name}: it is not a text file. Current writing was kept.`;

const SAMPLE_UNITS = 65536;
// Control characters other than tab, line and page ends, and the
// replacement character the UTF-8 reader puts for bytes it cannot decode.
const NOT_TEXT = /[\u0001-\u0008\u000b\u000e-\u001f\u007f\ufffd]/g;

/**
 * True when decoded file content is not text: it holds a NUL, or more than
 * a tenth of its first 64 Ki units are control or replacement characters
 * (a binary file read as UTF-8). The sample keeps a long text cheap to test.
 */
export function looksBinary(text) {
  const s = String(text);
  if (s.includes('\u0000')) return true;
  const sample = s.slice(0, SAMPLE_UNITS);
  if (sample === '') return false;
  const odd = (sample.match(NOT_TEXT) || []).length;
  return odd * 10 > sample.length;
}

const BUSY_AREAS = ['preferencesDialog', 'reviewOptionsDialog', 'libraryPanel'];
const BUSY_IDS = ['btnNew', 'btnOpen', 'btnSample', 'formatBold', 'formatItalic', 'formatHeading', 'formatList',
  'btnClearData', 'libraryNew', 'libraryBackup', 'libraryRestore', 'libraryPick', 'restoreConfirm', 'restoreCancel',
  'restoreConflict', 'restoreSettings', 'btnImportSettings', 'settingsPick'];

export function createLibrary(deps) {
  const { els, records } = deps;
  let busyRecord = [];

  function setWorkspaceBusy(busy) {
    if (busy) {
      busyRecord = [];
      for (const area of BUSY_AREAS) {
        for (const el of els[area].querySelectorAll('input, select, textarea, button')) {
          if (el.hasAttribute('data-close')) continue;
          busyRecord.push([el, el.disabled]);
          el.disabled = true;
        }
      }
      els.editor.readOnly = true;
      els.docTitle.disabled = true;
      els.libraryPanel.setAttribute('aria-busy', 'true');
      for (const id of BUSY_IDS) els[id].disabled = true;
      return;
    }
    for (const [el, was] of busyRecord) el.disabled = was;
    busyRecord = [];
    els.editor.readOnly = false;
    els.docTitle.disabled = false;
    els.libraryPanel.setAttribute('aria-busy', 'false');
    for (const id of BUSY_IDS) els[id].disabled = false;
  }

  /** Runs one library operation with the workspace busy; `focusAfter` is focused once it is given back. */
  async function exclusive(operation) {
    // Marking busy disables the control that started the operation, and the
    // browser then drops its focus: without a target of its own, the focus
    // goes back to that control, never to the page body.
    const before = document.activeElement;
    records.transitioning = true;
    setWorkspaceBusy(true);
    let focusAfter = null;
    try {
      focusAfter = await operation();
    } finally {
      records.transitioning = false;
      setWorkspaceBusy(false);
    }
    // A focus left in a closed question or on a disabled control is lost too,
    // though the browser moves it to the body only at its next drawing.
    const modal = () => document.querySelector('dialog:modal');
    const holds = (el) => !!el && el !== document.body && el.isConnected && !el.disabled
      && el.getClientRects().length > 0 && el.checkVisibility?.({ visibilityProperty: true }) !== false
      && (!modal() || modal().contains(el));
    // When that control is gone (it was in the More menu, now closed), the
    // Write button takes the focus, as it does for a panel's opener.
    const fallback = [before, els.viewWrite].find(holds) || null;
    // An operation answers the element to focus, or it with focus options.
    const [answered, options] = Array.isArray(focusAfter) ? focusAfter : [focusAfter];
    const target = answered || (!holds(document.activeElement) ? fallback : null);
    // A control that cannot take the focus after all gives it to the fallback.
    if (target && !focusControl(target, options) && fallback && fallback !== target) focusControl(fallback);
  }

  const status = (text) => { els.libraryStatus.textContent = text; };

  const { loadDocIntoUI } = createArticleLoad(deps);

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
    } catch {
      deps.setLibraryUnavailable(false);
      status(LIBRARY_TEXT.saveFailed);
      return false;
    }
  }

  function renderLibrary() {
    if (!records.libraryReady) return;
    const trash = els.libraryTrash.checked;
    const list = els.libraryList;
    const entries = libraryEntries(records.articles, { trash, search: els.librarySearch.value });
    list.replaceChildren();
    if (!entries.length) {
      const li = document.createElement('li');
      li.className = 'library-empty';
      li.textContent = trash ? LIBRARY_TEXT.emptyTrash : LIBRARY_TEXT.noMatch;
      list.append(li);
      return;
    }
    for (const article of entries) {
      const title = displayTitle(article);
      const li = document.createElement('li');
      const open = document.createElement('button');
      open.type = 'button';
      open.className = 'article-entry';
      open.dataset.id = article.id;
      const strong = document.createElement('strong');
      strong.textContent = title;
      const date = document.createElement('span');
      date.textContent = ` · ${entryDate(article.updatedAt)}`;
      open.append(strong, date);
      // The name holds all the entry shows (its date too), so that the words
      // on screen open it and same-titled articles can be told apart.
      open.setAttribute('aria-label', `Open ${title}${date.textContent}`);
      open.disabled = isTrashed(article);
      open.setAttribute('aria-current', article.id === records.state.id ? 'true' : 'false');
      open.addEventListener('click', () => { switchArticle(article.id); });
      const menu = document.createElement('details');
      menu.className = 'article-menu';
      const summary = document.createElement('summary');
      summary.textContent = 'Actions';
      summary.setAttribute('role', 'button');
      summary.setAttribute('aria-expanded', 'false');
      summary.setAttribute('aria-label', `Actions for ${title}`);
      menu.append(summary);
      const action = (text, label, run) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = text;
        b.setAttribute('aria-label', label);
        b.addEventListener('click', () => { menu.open = false; run(); });
        menu.append(b);
      };
      if (isTrashed(article)) {
        action('Restore', `Restore: ${title}`, () => setTrashed(article.id, false));
      } else {
        action('Rename', `Rename ${title}`, () => renameArticle(article.id));
        action('Move to trash', `Move to trash: ${title}`, () => setTrashed(article.id, true));
      }
      li.append(open, menu);
      list.append(li);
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
      loadDocIntoUI(copy(entry));
      deps.setReview('write');
      deps.restoreWorkspace();
      deps.runAnalysis();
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
      loadDocIntoUI(fresh);
      deps.setReview('write');
      deps.restoreWorkspace();
      deps.runAnalysis();
      renderLibrary();
      deps.closePanel('workspaceDialog');
      return els.docTitle;
    });
  }

  function confirmReplace() {
    if (els.editor.value === '') return true;
    return window.confirm(LIBRARY_TEXT.replaceQuestion) === true;
  }

  function newSingleDraft() {
    if (isBusy(records) || !confirmReplace()) return;
    loadDocIntoUI(deps.freshDoc());
    deps.setReview('write');
    deps.runAnalysis();
    deps.store.save();
  }

  async function renameArticle(id) {
    if (isBusy(records)) return;
    const entry = records.articles.find((a) => a.id === id);
    if (!entry) return;
    const answer = window.prompt('Article title', typeof entry.title === 'string' ? entry.title : '');
    if (answer === null || answer === undefined || isBusy(records)) return;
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
      renderLibrary();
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
        loadDocIntoUI(next ? copy(next) : deps.freshDoc());
        deps.setReview('write');
        deps.runAnalysis();
      }
      status(toTrash ? LIBRARY_TEXT.moved : LIBRARY_TEXT.restored);
      renderLibrary();
      return els.libraryTrash;
    });
  }

  /** A text file chosen in "Import article…". */
  async function importFile(file) {
    const picker = els.filePick;
    if (!file) return;
    if (isBusy(records)) { picker.value = ''; return; }
    const epoch = records.persistenceEpoch;
    const inLibrary = libraryBridge(deps) !== null;
    if (!inLibrary && !confirmReplace()) { picker.value = ''; return; }
    const reading = file.text();
    picker.value = '';
    let text;
    try {
      text = await reading;
    } catch {
      deps.showNotice(LIBRARY_TEXT.importUnreadable);
      return;
    }
    if (isBusy(records) || epoch !== records.persistenceEpoch) return;
    if (looksBinary(text)) {
      deps.showNotice(notTextNotice(file.name));
      return;
    }
    const doc = deps.freshDoc();
    doc.body = toLf(text);
    doc.title = importTitle(file.name);
    if (!inLibrary) {
      loadDocIntoUI(doc);
      records.dirty = true;
      deps.setReview('write');
      deps.runAnalysis();
      deps.store.save();
      return;
    }
    await exclusive(async () => {
      if (!await leave()) return null;
      if (!await saveLibraryArticle(doc)) return null;
      loadDocIntoUI(doc);
      deps.setReview('write');
      deps.runAnalysis();
      deps.setSaveState(SAVE_TEXT.saved);
      renderLibrary();
      return null;
    });
  }

  function wire() {
    els.librarySearch.addEventListener('input', renderLibrary);
    els.libraryTrash.addEventListener('change', renderLibrary);
    els.libraryNew.addEventListener('click', () => { newArticle(); });
    // The menu items "new" and "open" click these buttons, so they share the action.
    deps.actions.define('new', { run: () => (libraryBridge(deps) !== null ? newArticle() : newSingleDraft()) });
    deps.actions.define('open', { run: () => { if (!isBusy(records)) els.filePick.click(); } });
    deps.actions.bind(els.btnNew, 'new');
    deps.actions.bind(els.btnOpen, 'open');
    els.filePick.addEventListener('change', () => { importFile(els.filePick.files && els.filePick.files[0]); });
  }

  return {
    setWorkspaceBusy, exclusive, loadDocIntoUI, saveLibraryArticle, renderLibrary, switchArticle, newArticle,
    newSingleDraft, confirmReplace, renameArticle, setTrashed, importFile, wire, status,
  };
}

/** Wires the library's controls; answers what the library offers the other features. */
export function wireLibrary(deps) {
  const library = createLibrary(deps);
  library.wire();
  return {
    setWorkspaceBusy: library.setWorkspaceBusy,
    loadDocIntoUI: library.loadDocIntoUI,
    saveLibraryArticle: library.saveLibraryArticle,
    renderLibrary: library.renderLibrary,
    switchArticle: library.switchArticle,
    newArticle: library.newArticle,
    confirmReplace: library.confirmReplace,
    runExclusive: library.exclusive,
    setLibraryStatus: library.status,
  };
}
