// The shared context every feature module receives: the elements, the
// records and flags (state.js), the store and queue, the action table, the
// clock, and the functions features call across each other by name. Each
// cross-feature function starts as a harmless default; the feature that owns
// it replaces it in its wire…(ctx) call, so the page works whichever feature
// lands first. Call another feature only through ctx, never by importing it.
import { createState } from './state.js';
import { createSaveQueue } from './save-queue.js';
import { createActions } from './actions.js';

const nothing = () => {};

/**
 * The functions one feature offers the others, with their defaults.
 * Owners: review (analysis, inspector, score), editor (views, reading,
 * find, export), library (articles, leaving, start-up, close), settings
 * (preferences view, panels, clearing), model (persistence, status, memory).
 */
export function crossFeatureDefaults(ctx) {
  return {
    // Analysis pipeline and review inspector.
    invalidateAnalysis: nothing,
    scheduleAnalysis: nothing,
    runAnalysis: nothing,
    scrollToOffset: nothing,
    selectIssue: nothing,
    /** Makes the inspector start at the first note ending at or after an offset (null: no current note). */
    startInspectorAt: nothing,
    /** Shows a reviewer ("clarity" or "structure") in the inspector's control. */
    setReviewer: (name) => { ctx.els.reviewerSel.value = name === 'structure' ? 'structure' : 'clarity'; },
    renderScore: nothing,

    // Editor tools and views.
    /** A change of the body or the title in the editor. */
    onTextInput: nothing,
    setReview: nothing,
    closePreview: nothing,
    renderReading: nothing,
    scrollReadingTo: nothing,
    /** Aligns the highlight layer with the editor. */
    syncScroll: nothing,
    renderOutline: nothing,
    updateSampleVisibility: nothing,
    openFind: nothing,
    closeFind: nothing,
    /** The Markdown export, as its button does. */
    exportArticle: nothing,

    // Library, start-up and close.
    /** Start-up; runs once when the document has loaded. */
    init: nothing,
    loadDocIntoUI: nothing,
    setWorkspaceBusy: nothing,
    /** Answers whether the current article may be left. */
    leaveArticle: async () => {
      await ctx.queue.drain();
      return !ctx.dirty;
    },
    chooseLeave: async () => 'keep',
    renderLibrary: nothing,
    switchArticle: nothing,
    newArticle: nothing,
    saveLibraryArticle: async () => false,
    confirmReplace: () => false,
    /** Answers true when everything is settled and the application may exit. */
    prepareClose: async () => false,

    // Settings and clearing.
    applyPrefs: nothing,
    openPanel: nothing,
    closePanel: nothing,
    showNavigation: nothing,
    renderProfileControls: nothing,
    updateCustomNote: nothing,
    closeClearConfirmation: nothing,

    // Persistence, status and workspace memory (model).
    scheduleSave: nothing,
    schedulePrefs: nothing,
    cancelSave: nothing,
    cancelPrefs: nothing,
    queueNativeArticle: async () => { throw new Error('The library is not available.'); },
    queueNativePreferences: async () => { throw new Error('The library is not available.'); },
    setSaveState: nothing,
    showStorageNotice: nothing,
    clearStorageNotice: nothing,
    preferenceStatus: nothing,
    showNotice: nothing,
    announceStatus: nothing,
    setLibraryUnavailable: nothing,
    hideLibraryUnavailable: nothing,
    retryLibrary: nothing,
    rememberWorkspace: nothing,
    restoreWorkspace: nothing,
    readingAnchor: () => 0,
    migrateLegacyRuleOverrides: nothing,
  };
}

/**
 * @param {{ els: Record<string, HTMLElement>, window?: Window, document?: Document,
 *   storage?: Storage, clock?: { setTimeout: Function, clearTimeout: Function, now: () => number },
 *   getBridge?: () => any, randomUUID?: () => string }} env
 */
export function createContext(env) {
  const clock = env.clock ?? {
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (t) => clearTimeout(t),
    now: () => Date.now(),
  };
  const getBridge = env.getBridge ?? (() => env.window?.__QUORLIN_DESKTOP__ ?? null);
  const ctx = {
    els: env.els,
    window: env.window ?? null,
    document: env.document ?? null,
    storage: env.storage ?? null,
    clock,
    randomUUID: env.randomUUID,
    queue: createSaveQueue(),
    actions: createActions(),
    store: { load: () => ({ doc: null, prefs: null }), save: async () => false, clear: async () => false },
    ...createState({ now: clock.now, id: env.randomUUID ? () => `article-${env.randomUUID()}` : undefined }),
  };
  // Looked up at every use: the desktop adapter loads after this script.
  Object.defineProperty(ctx, 'bridge', { get: getBridge, enumerable: true });
  Object.assign(ctx, crossFeatureDefaults(ctx));
  return ctx;
}
