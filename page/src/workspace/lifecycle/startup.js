// Start-up: editing off until the stored state is adopted, the load, adoption in isolated steps (one failing step leaves
// the others working), and the report of what the load found.
import { copy, defaultPrefs, isTrashed, overlongText, prepareForEditor } from '../core/model.js';
import { adoptArticles, adoptPrefs, viewOf } from '../core/adoption.js';
import { showLibraryParts } from '../core/library-parts.js';
import { ARTICLE_MAX_WAIT, failureText, libraryBridge } from '../persistence/store.js';
import { createArticleLoad } from '../core/article-load.js';
import { SAVE_TEXT, locationText } from '../core/status.js';
import { CHANGE } from '../core/changes.js';
import { NOTICE } from '../core/notices.js';

export const STARTUP_TEXT = {
  unavailableNotice: 'Library could not be loaded. Export any new writing or retry the original location.',
  recoveredNotice: 'Recovered your draft from a local backup — the main save was unreadable. Download a copy to be safe.',
  stepFailed: 'Some preferences or controls could not be initialized. Keyboard shortcuts remain available.',
  unreadable: 'Some articles could not be read and were left as they are on disk: ',
  // Steady typing is saved at least every ARTICLE_MAX_WAIT; that is all a crash can take.
  viewRestarted: `The view stopped unexpectedly and was restarted. At most the last ${ARTICLE_MAX_WAIT / 1000} seconds of typing before it stopped may be missing.`,
  // With autosave off or in a private session nothing bounds it.
  viewRestartedUnsaved: 'The view stopped unexpectedly and was restarted. Writing that was not saved before it stopped is missing.',
};

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const EDITING = ['editor', 'docTitle', 'btnNew', 'btnOpen'];

export function createStartup(deps) {
  const { els, records } = deps;
  const articleLoad = createArticleLoad(deps);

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
    if (records.prefs.privateSession) return;
    for (const id of ids) {
      if (id === records.state.id) continue;  // the open article is saved by the scheduled save
      const entry = records.articles.find((a) => a.id === id);
      if (entry) deps.saveLibraryArticle(entry);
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
    let overlong = '';
    if (libraryBridge(deps) !== null && Array.isArray(result.articles)) {
      // An article too long to open stays out of the editor and the list,
      // its file as it is; the rest of the library opens.
      overlong = overlongText(adoptArticles(records, result.articles, result.tooLong, deps.cleanArticle));
      records.libraryReady = true;
      const chosen = chooseArticle(records.articles, result.prefs);
      // A fresh article is made before the stored preferences are adopted, so it starts in "clear".
      doc = chosen ? copy(chosen) : deps.freshDoc();
      showLibraryParts(els, { ready: true, desktop: true });
      els.saveLocation.textContent = locationText(result.location);
    } else if (isObject(result.doc) && typeof result.doc.body === 'string') {
      doc = result.doc;
    }
    setEditing(true);

    step('preferences', () => {
      if (isObject(result.prefs)) adoptPrefs(records, result.prefs, defaultPrefs());
      if (!records.loadFailed) records.storedPrefsAdopted = true;
    });
    step('article', () => {
      if (!doc) return;
      records.state = prepareForEditor(deps.cleanArticle(doc));
      deps.migrateLegacyRuleOverrides();
    });
    step('apply preferences', () => deps.changes.emit(CHANGE.prefs));
    step('editor font', () => {
      if (!document.body.dataset.font) document.body.dataset.font = records.prefs.fontFamily || 'serif';
    });
    step('view', () => deps.setReview(viewOf(records.prefs)));
    // Its analysis starts last, once the writer's place is restored.
    articleLoad.showArticle(step, { analyse: false });

    if (result.recovered === true) {
      records.dirty = true;
      deps.setSaveState(SAVE_TEXT.recovered);
      deps.showNotice(STARTUP_TEXT.recoveredNotice, NOTICE.failure);
      deps.scheduleSave();
    } else if (result.corrupt === true) {
      deps.setSaveState(SAVE_TEXT.draftUnreadable);
      deps.showNotice(SAVE_TEXT.draftUnreadable, NOTICE.failure);
    } else if (records.prefs.privateSession === true) {
      deps.setSaveState(SAVE_TEXT.private);
    } else {
      deps.setSaveState(doc || libraryBridge(deps) !== null ? SAVE_TEXT.saved : SAVE_TEXT.ready);
    }
    const unreadable = Array.isArray(result.unreadable) && result.unreadable.length
      ? STARTUP_TEXT.unreadable + result.unreadable.join(', ') : '';
    if (unreadable || overlong) deps.showStorageNotice(unreadable && overlong ? `${unreadable}. ${overlong}` : unreadable || overlong, 'library');
    // Written last: of what start-up found, the lost seconds of writing matter most.
    if (result.viewRestarted === true) {
      const saving = records.prefs.autosave !== false && records.prefs.privateSession !== true;
      deps.showNotice(saving ? STARTUP_TEXT.viewRestarted : STARTUP_TEXT.viewRestartedUnsaved, NOTICE.failure);
    }

    step('workspace', () => deps.restoreWorkspace());
    // What the writer typed while the page started goes in where they left off.
    step('held keys', () => deps.typeHeldKeys());
    // The first key typed lands where the writer left off, with no click first.
    step('focus', () => deps.focusWriting());
    records.initializing = false;
    deps.schedulePrefs();
    step('highlight layer', () => deps.syncScroll());
    step('analysis', () => deps.runAnalysis());
    if (records.libraryReady && Array.isArray(result.recoveredIds)) rewriteRecovered(result.recoveredIds);
    if (failures.length) deps.showNotice(STARTUP_TEXT.stepFailed, NOTICE.failure);
    return failures;
  }

  async function init() {
    setEditing(false);
    let loaded = null;
    try {
      loaded = deps.store.load();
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
    } catch (e) {
      records.loadFailed = true;
      initWith(null);
      deps.setLibraryUnavailable(true, { details: failureText(e) });
      deps.setSaveState(SAVE_TEXT.libraryUnavailable);
      deps.showNotice(STARTUP_TEXT.unavailableNotice, NOTICE.failure);
      return;
    }
    initWith(value);
  }

  return { init, initWith, chooseArticle };
}

/** Start-up runs as `init`, once the document has loaded. */
export function wireStartup(deps) {
  const startup = createStartup(deps);
  return { init: startup.init, initWith: startup.initWith };
}
