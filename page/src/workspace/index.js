// The interface controller, script 4 of the page: it only wires. It looks up
// the elements, builds the context, wires each feature in turn, checks that
// every function a feature calls was offered by one, and starts once the
// document (and the desktop adapter after this script) has loaded. Its
// default export is the page global QuorlinWorkspace.
import { lookupElements } from './dom.js';
import { syncDisclosures } from './focus.js';
import { createContext, wireFeatures } from './context.js';
import { wireModel } from './model.js';
import { wireStatus } from './status.js';
import { wireStore } from './store.js';
import { wireAvailability } from './availability.js';
import { wireWorkspaceMemory } from './workspace-memory.js';
import { wireClearing } from './clearing.js';
import { wireSettings } from './settings-wiring.js';
import { wireEditor } from './editor.js';
import { wireFormatting } from './formatting.js';
import { wireFind } from './find.js';
import { wireExport } from './export.js';
import { wireSample } from './sample.js';
import { registerShortcuts, wireStartup } from './startup.js';
import { wireLibrary } from './library.js';
import { wireLeave } from './leave.js';
import { wireLibraryBackup } from './library-backup.js';
import { wireClose } from './close.js';
import { wireAnalysis } from './analysis.js';

/** Browser storage, or null where the page may not use it. */
function browserStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const ctx = createContext({
  els: lookupElements(document),
  window,
  document,
  storage: browserStorage(),
  randomUUID: typeof crypto?.randomUUID === 'function' ? () => crypto.randomUUID() : undefined,
});

// The page-wide keys come first, so they work even when wiring a control fails.
registerShortcuts(ctx);
syncDisclosures(document);

// Who calls whom: each feature in the order it is wired, with the functions of
// the others that it calls. A function may come from a feature wired later;
// every one must be there once all are wired.
const FEATURES = [
  ['model', wireModel, []],
  ['status', wireStatus, []],
  ['store', wireStore, ['setSaveState', 'showStorageNotice', 'clearStorageNotice', 'preferenceStatus',
    'setLibraryUnavailable', 'hideLibraryUnavailable']],
  ['availability', wireAvailability, ['applyPrefs', 'renderLibrary', 'setSaveState', 'announceStatus', 'schedulePrefs',
    'scheduleSave']],
  ['workspace memory', wireWorkspaceMemory, ['schedulePrefs', 'setReviewer', 'startInspectorAt', 'currentNote',
    'syncScroll', 'scrollReadingTo']],
  ['clearing', wireClearing, ['cancelSave', 'cancelPrefs', 'setWorkspaceBusy', 'renderLibrary', 'loadDocIntoUI',
    'freshDoc', 'runAnalysis', 'setSaveState']],
  ['settings', wireSettings, ['syncScroll', 'runAnalysis', 'scheduleSave', 'schedulePrefs', 'setSaveState',
    'renderLibrary', 'loadDocIntoUI', 'showNotice', 'migrateLegacyRuleOverrides', 'setReview', 'isClearConfirmationOpen',
    'closeClearConfirmation']],
  ['editor', wireEditor, ['closePanel', 'readingAnchor', 'rememberWorkspace', 'renderIssues', 'schedulePrefs',
    'scrollToOffset', 'setSaveState']],
  ['formatting', wireFormatting, ['closeMoreMenu', 'closePreview', 'onTextInput']],
  ['find', wireFind, ['scrollReadingTo', 'scrollToOffset']],
  ['export', wireExport, ['schedulePrefs', 'scheduleSave', 'showNotice']],
  ['sample', wireSample, ['freshDoc', 'leaveArticle', 'loadDocIntoUI', 'persistProfileField', 'renderProfileControls',
    'runAnalysis', 'scheduleSave', 'setReview', 'setWorkspaceBusy', 'updateCustomNote', 'updateSampleVisibility']],
  ['library', wireLibrary, ['announceStatus', 'closePanel', 'freshDoc', 'leaveArticle', 'queueNativeArticle',
    'restoreWorkspace', 'runAnalysis', 'setLibraryUnavailable', 'setReview', 'setSaveState', 'showNotice',
    'closePreview', 'buildRuleToggles', 'updateCustomNote', 'updateSampleVisibility']],
  ['leave', wireLeave, ['cancelSave', 'freshDoc', 'loadDocIntoUI', 'rememberWorkspace', 'runAnalysis', 'schedulePrefs',
    'showNotice']],
  ['library backup', wireLibraryBackup, ['applyPrefs', 'cancelPrefs', 'cancelWorkspaceTimer', 'cleanArticle',
    'leaveArticle', 'queueNativePreferences', 'renderLibrary', 'renderProfileControls', 'runAnalysis', 'runExclusive',
    'saveLibraryArticle', 'setReview']],
  ['start-up', wireStartup, ['applyPrefs', 'cleanArticle', 'closeFind', 'openFind', 'freshDoc',
    'migrateLegacyRuleOverrides', 'renderLibrary', 'restoreWorkspace', 'runAnalysis', 'saveLibraryArticle',
    'schedulePrefs', 'scheduleSave', 'setLibraryUnavailable', 'setReview', 'setSaveState', 'showNotice',
    'showStorageNotice', 'syncScroll', 'buildRuleToggles', 'updateCustomNote', 'updateSampleVisibility']],
  ['close', wireClose, ['cancelPrefs', 'chooseLeave', 'closeClearConfirmation', 'isClearConfirmationOpen',
    'leaveArticle', 'queueNativePreferences', 'rememberWorkspace', 'showNotice']],
  ['analysis', wireAnalysis, ['closePreview', 'onTextInput', 'rememberWorkspace', 'scheduleSave',
    'setReview', 'showNotice']],
];
wireFeatures(ctx, FEATURES);

// Every feature has had its say: from here on a misspelt field throws
// instead of quietly becoming a new one.
Object.seal(ctx);

function start() {
  Promise.resolve().then(() => ctx.init()).catch(() => {});
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();

export default {
  /** Settles unsaved work; answers true when the application may exit now. */
  prepareClose: () => ctx.prepareClose(),
};
