// A small start-up and close preparation that make the model usable in the
// real window: load through the store, adopt one article and the stored
// preferences, save what the writer types. The full start-up (isolated
// adoption steps, shortcuts, the leave question) replaces this module.
import { cleanArticle, defaultPrefs, prepareForEditor, sanitizePrefs } from './model.js';
import { SAVE_TEXT } from './status.js';
import { libraryBridge } from './store.js';

export const LOAD_FAILED_NOTICE = 'Library could not be loaded. Export any new writing or retry the original location.';
export const RECOVERED_NOTICE = 'Recovered your draft from a local backup — the main save was unreadable. Download a copy to be safe.';
export const CLOSE_BUSY_NOTICE = 'Please wait for the current library operation to finish.';

const EDIT_CONTROLS = ['editor', 'docTitle', 'btnNew', 'btnOpen'];

const notTrashed = (a) => a && (a.trashedAt === undefined || a.trashedAt === null);

/** The article start-up opens: the remembered one, else the latest, else none. */
export function chooseArticle(articles, storedPrefs) {
  const activeId = storedPrefs?.workspace?.activeId;
  const live = articles.filter(notTrashed);
  const remembered = typeof activeId === 'string' ? live.find((a) => a.id === activeId) : undefined;
  if (remembered) return remembered;
  let latest = null;
  for (const a of live) {
    if (!latest || String(a.updatedAt ?? '') > String(latest.updatedAt ?? '')) latest = a;
  }
  return latest;
}

export function createProvisionalStartup(ctx) {
  const { els } = ctx;
  const setEditable = (on) => { for (const id of EDIT_CONTROLS) els[id].disabled = !on; };

  function adopt(loaded) {
    const library = libraryBridge(ctx);
    let doc = loaded && typeof loaded.doc === 'object' ? loaded.doc : null;
    if (library && loaded && Array.isArray(loaded.articles)) {
      ctx.articles = loaded.articles.map((a) => ctx.cleanArticle(a));
      ctx.libraryReady = true;
      doc = chooseArticle(ctx.articles, loaded.prefs) ?? ctx.freshDoc();
      els.portableLibrary.hidden = true;
      els.saveLocation.textContent = typeof loaded.location === 'string' && loaded.location
        ? `Saved in: ${loaded.location}` : 'Saved on this device in the selected library folder.';
    }
    setEditable(true);
    if (loaded) {
      if (loaded.prefs && typeof loaded.prefs === 'object') ctx.prefs = sanitizePrefs(loaded.prefs, defaultPrefs());
      ctx.storedPrefsAdopted = true;
    }
    const hasDoc = !!doc && typeof doc.body === 'string';
    if (hasDoc) {
      ctx.state = prepareForEditor(cleanArticle(doc, { prefs: ctx.prefs, now: ctx.clock.now }));
      ctx.migrateLegacyRuleOverrides();
    }
    ctx.applyPrefs();
    els.editor.value = ctx.state.body;
    els.docTitle.value = ctx.state.title ?? '';
    ctx.dirty = false;

    if (loaded?.recovered === true) {
      ctx.dirty = true;
      ctx.setSaveState(SAVE_TEXT.recovered);
      ctx.showNotice(RECOVERED_NOTICE);
      ctx.scheduleSave();
    } else if (loaded?.corrupt === true) {
      ctx.setSaveState(ctx.storageMsg || SAVE_TEXT.draftUnreadable);
      ctx.showNotice(ctx.storageMsg || SAVE_TEXT.draftUnreadable);
    } else if (ctx.prefs.privateSession === true) {
      ctx.setSaveState(SAVE_TEXT.private);
    } else if (!ctx.loadFailed) {
      ctx.setSaveState(hasDoc || library ? SAVE_TEXT.saved : SAVE_TEXT.ready);
    }
    try { ctx.restoreWorkspace(); } catch { /* the caret stays at the start */ }
    ctx.initializing = false;
    ctx.schedulePrefs();
    ctx.syncScroll();
    ctx.scheduleAnalysis();
  }

  function init() {
    setEditable(false);
    let loaded = null;
    try {
      loaded = ctx.store.load();
    } catch {
      loaded = null;
    }
    if (loaded && typeof loaded.then === 'function') {
      return loaded.then(adopt, () => {
        ctx.loadFailed = true;
        adopt(null);
        ctx.setLibraryUnavailable(true);
        ctx.setSaveState(SAVE_TEXT.libraryUnavailable);
        ctx.showNotice(LOAD_FAILED_NOTICE);
      });
    }
    adopt(loaded);
    return Promise.resolve();
  }

  /** Until the real text input handling is wired: every edit marks, shows and saves. */
  function onTextInput() {
    ctx.state.body = els.editor.value;
    ctx.state.title = els.docTitle.value;
    ctx.state.updatedAt = new Date(ctx.clock.now()).toISOString();
    ctx.dirty = true;
    ctx.textRevision += 1;
    ctx.setSaveState(ctx.prefs.privateSession === true ? SAVE_TEXT.private : SAVE_TEXT.editing);
    ctx.invalidateAnalysis();
    ctx.scheduleSave();
  }

  async function prepareClose() {
    if (ctx.transitioning || ctx.closePending) {
      ctx.showNotice(CLOSE_BUSY_NOTICE);
      return false;
    }
    ctx.closePending = true;
    try {
      ctx.cancelSave();
      await ctx.queue.drain();
      if (ctx.dirty) await ctx.store.save();
      await ctx.queue.drain();
      return !ctx.dirty;
    } finally {
      ctx.closePending = false;
    }
  }

  return { init, onTextInput, prepareClose };
}

export function wireProvisionalStartup(ctx) {
  const { init, onTextInput, prepareClose } = createProvisionalStartup(ctx);
  Object.assign(ctx, { init, onTextInput, prepareClose });
  ctx.els.editor.addEventListener('input', () => ctx.onTextInput());
  ctx.els.docTitle.addEventListener('input', () => ctx.onTextInput());
}
