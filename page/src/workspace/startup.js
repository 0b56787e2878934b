// Start-up: the document shortcuts first, editing off until the stored state
// is adopted, the load, adoption in isolated steps (one failing step leaves
// the others working), and the report of what the load found.
import { copy, defaultPrefs, isTrashed, prepareForEditor, sanitizePrefs } from './model.js';
import { libraryBridge } from './store.js';
import { cycleTabs } from './tab-cycle.js';
import { createArticleLoad } from './article-load.js';
import { SAVE_TEXT } from './status.js';

export const STARTUP_TEXT = {
  unavailableNotice: 'Library could not be loaded. Export any new writing or retry the original location.',
  recoveredNotice: 'Recovered your draft from a local backup — the main save was unreadable. Download a copy to be safe.',
  stepFailed: 'Some preferences or controls could not be initialized. Keyboard shortcuts remain available.',
  unreadable: 'Some articles could not be read and were left as they are on disk: ',
  viewRestarted: 'The view stopped unexpectedly and was restarted. Changes made in the last seconds before it stopped may be missing.',
};

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const EDITING = ['editor', 'docTitle', 'btnNew', 'btnOpen'];

/** The page-wide keys; registered before any control is wired so they outlive a failed wiring. */
export function registerShortcuts(ctx) {
  const { els } = ctx;
  cycleTabs(document);
  document.addEventListener('keydown', (event) => {
    const mod = event.metaKey || event.ctrlKey;
    const key = event.key;
    if (key === 'F2') {
      event.preventDefault();
      // The inspector's own arrows step through the notes (and open Review when needed).
      (event.shiftKey ? els.prevIssue : els.nextIssue).click();
      return;
    }
    if (mod && (key === 's' || key === 'S')) {
      // With the desktop bridge the native menu's "Save As…" owns this key.
      if (ctx.bridge) return;
      event.preventDefault();
      els.btnDownload.click();
      return;
    }
    if (mod && (key === 'f' || key === 'F')) {
      event.preventDefault();
      if (els.findBar.hidden) ctx.openFind();
      else { els.findInput.focus(); els.findInput.select(); }
      return;
    }
    if (key === 'Escape') {
      if (!els.findBar.hidden) {
        ctx.closeFind();
        return;
      }
      const open = document.querySelector('details[open]');
      if (open) {
        open.open = false;
        const summary = open.querySelector(':scope > summary');
        if (summary) summary.focus();
        event.preventDefault();
      }
    }
  });
}

export function createStartup(ctx) {
  const { els } = ctx;
  const articleLoad = createArticleLoad(ctx);

  function setEditing(on) {
    for (const id of EDITING) els[id].disabled = !on;
  }

  /** The article start-up opens: the remembered one, else the newest not in trash, else none. */
  function chooseArticle(articles, storedPrefs) {
    const workspace = isObject(storedPrefs) && isObject(storedPrefs.workspace) ? storedPrefs.workspace : null;
    const activeId = workspace && typeof workspace.activeId === 'string' ? workspace.activeId : null;
    const remembered = activeId !== null && articles.find((a) => a.id === activeId && !isTrashed(a));
    if (remembered) return remembered;
    let newest = null;
    for (const a of articles) {
      if (isTrashed(a)) continue;
      if (!newest || String(a.updatedAt) > String(newest.updatedAt)) newest = a;
    }
    return newest;
  }

  /** Stores each recovered article once more, so its damaged main file is replaced and the notice does not return. */
  function rewriteRecovered(ids) {
    if (ctx.prefs.privateSession) return;
    for (const id of ids) {
      if (id === ctx.state.id) continue;  // the open article is saved by the scheduled save
      const entry = ctx.articles.find((a) => a.id === id);
      if (entry) ctx.saveLibraryArticle(entry);
    }
  }

  function initWith(loaded) {
    const failures = [];
    const step = (name, fn) => {
      try {
        fn();
      } catch (e) {
        failures.push(name);
        console.error(`start-up step "${name}" failed:`, e);
      }
    };
    const result = isObject(loaded) ? loaded : {};
    let doc = null;
    if (libraryBridge(ctx) !== null && Array.isArray(result.articles)) {
      ctx.articles.splice(0, ctx.articles.length, ...result.articles.filter(isObject).map((a) => ctx.cleanArticle(a)));
      ctx.libraryReady = true;
      const chosen = chooseArticle(ctx.articles, result.prefs);
      // A fresh article is made before the stored preferences are adopted, so it starts in "clear".
      doc = chosen ? copy(chosen) : ctx.freshDoc();
      els.libraryPanel.hidden = false;
      els.portableLibrary.hidden = true;
      els.saveLocation.textContent = typeof result.location === 'string' && result.location !== ''
        ? `Saved in: ${result.location}` : 'Saved on this device in the selected library folder.';
    } else if (isObject(result.doc) && typeof result.doc.body === 'string') {
      doc = result.doc;
    }
    setEditing(true);

    step('preferences', () => {
      if (isObject(result.prefs)) ctx.prefs = sanitizePrefs(result.prefs, defaultPrefs());
      if (!ctx.loadFailed) ctx.storedPrefsAdopted = true;
    });
    step('article', () => {
      if (!doc) return;
      ctx.state = prepareForEditor(ctx.cleanArticle(doc));
      ctx.migrateLegacyRuleOverrides();
    });
    // Drawn once the open article is known, so the list marks it current.
    if (ctx.libraryReady) step('library list', () => ctx.renderLibrary());
    step('apply preferences', () => ctx.applyPrefs());
    step('editor font', () => {
      if (!document.body.dataset.font) document.body.dataset.font = ctx.prefs.fontFamily || 'serif';
    });
    step('view', () => ctx.setReview(ctx.prefs.review === 'review' ? 'review' : 'write'));
    articleLoad.showArticle(step);

    if (result.recovered === true) {
      ctx.dirty = true;
      ctx.setSaveState(SAVE_TEXT.recovered);
      ctx.showNotice(STARTUP_TEXT.recoveredNotice);
      ctx.scheduleSave();
    } else if (result.corrupt === true) {
      ctx.setSaveState(SAVE_TEXT.draftUnreadable);
      ctx.showNotice(SAVE_TEXT.draftUnreadable);
    } else if (ctx.prefs.privateSession === true) {
      ctx.setSaveState(SAVE_TEXT.private);
    } else {
      ctx.setSaveState(doc || libraryBridge(ctx) !== null ? SAVE_TEXT.saved : SAVE_TEXT.ready);
    }
    if (Array.isArray(result.unreadable) && result.unreadable.length) {
      ctx.showStorageNotice(STARTUP_TEXT.unreadable + result.unreadable.join(', '), 'library');
    }
    // Written last: of what start-up found, the lost seconds of writing matter most.
    if (result.viewRestarted === true) ctx.showNotice(STARTUP_TEXT.viewRestarted);

    step('workspace', () => ctx.restoreWorkspace());
    ctx.initializing = false;
    ctx.schedulePrefs();
    step('highlight layer', () => ctx.syncScroll());
    step('analysis', () => ctx.runAnalysis());
    if (ctx.libraryReady && Array.isArray(result.recoveredIds)) rewriteRecovered(result.recoveredIds);
    if (failures.length) ctx.showNotice(STARTUP_TEXT.stepFailed);
    return failures;
  }

  async function init() {
    setEditing(false);
    let loaded = null;
    try {
      loaded = ctx.store.load();
    } catch {
      loaded = null;
    }
    if (!loaded || typeof loaded.then !== 'function') {
      initWith(loaded);
      return;
    }
    let value;
    try {
      value = await loaded;
    } catch {
      ctx.loadFailed = true;
      initWith(null);
      ctx.setLibraryUnavailable(true);
      ctx.setSaveState(SAVE_TEXT.libraryUnavailable);
      ctx.showNotice(STARTUP_TEXT.unavailableNotice);
      return;
    }
    initWith(value);
  }

  return { init, initWith, chooseArticle };
}

/** Start-up runs as the context's `init`, once the document has loaded. */
export function wireStartup(ctx) {
  const startup = createStartup(ctx);
  ctx.init = startup.init;
  ctx.initWith = startup.initWith;
  return startup;
}
