// Who calls whom, in one table: each feature of the interface controller in
// the order it is wired, the parts it uses (the page's own, or the store an
// earlier feature answered), and the functions of the others that it calls.
// A function may come from a feature wired later, which it then reaches late;
// every one must be there once all are wired. The page-wide keys come first,
// so they work even when wiring a control fails.
import { wireModel } from './model.js';
import { wireStatus } from './status.js';
import { wireStore } from '../persistence/store.js';
import { wireAvailability } from '../persistence/availability.js';
import { wireWorkspaceMemory } from '../persistence/workspace-memory.js';
import { wireClearing } from '../persistence/clearing.js';
import { wireSettings } from '../settings/settings-wiring.js';
import { wireSettingsFile } from '../settings/settings-file.js';
import { wirePanels } from '../settings/panels.js';
import { wireOpeners } from '../settings/openers.js';
import { wireEditor } from '../editor/editor.js';
import { wireFormatting } from '../editor/formatting.js';
import { wireFind } from '../editor/find.js';
import { wireExport } from '../editor/export.js';
import { wireSample } from '../editor/sample.js';
import { registerShortcuts, wireStartup } from '../lifecycle/startup.js';
import { wireBusy } from '../library/busy.js';
import { wireLibraryList } from '../library/library-list.js';
import { wireLibrary } from '../library/library.js';
import { wireTextImport } from '../library/text-import.js';
import { wireLeave } from '../lifecycle/leave.js';
import { wireLibraryBackup } from '../library/library-backup.js';
import { wireClose } from '../lifecycle/close.js';
import { wireAnalysis } from '../review/analysis.js';

export const FEATURES = [
  ['shortcuts', registerShortcuts, ['els', 'bridge'], ['openFind', 'closeFind', 'dismissNotice']],
  ['model', wireModel, ['clock', 'randomUUID', 'records'], []],
  ['status', wireStatus, ['changes', 'clock', 'els', 'records'], []],
  ['busy', wireBusy, ['document', 'els', 'records'], []],
  ['store', wireStore, ['bridge', 'changes', 'clock', 'queue', 'records', 'storage'], ['setSaveState',
    'showStorageNotice', 'clearStorageNotice', 'preferenceStatus', 'setLibraryUnavailable', 'hideLibraryUnavailable']],
  ['availability', wireAvailability, ['actions', 'bridge', 'changes', 'document', 'els', 'queue', 'records'], [
    'renderLibrary', 'setSaveState', 'announceStatus', 'schedulePrefs', 'scheduleSave', 'showStorageNotice']],
  ['workspace memory', wireWorkspaceMemory, ['actions', 'clock', 'els', 'records', 'window'], ['schedulePrefs',
    'setReviewer', 'startInspectorAt', 'currentNote', 'syncScroll', 'scrollReadingTo']],
  ['clearing', wireClearing, ['bridge', 'els', 'queue', 'records', 'storage', 'store'], ['cancelSave', 'cancelPrefs',
    'setWorkspaceBusy', 'renderLibrary', 'loadDocIntoUI', 'freshDoc', 'runAnalysis', 'setSaveState', 'preferenceStatus']],
  ['settings', wireSettings, ['changes', 'els', 'records'], ['runAnalysis', 'scheduleSave', 'schedulePrefs',
    'setSaveState', 'syncScroll']],
  ['settings file', wireSettingsFile, ['bridge', 'els', 'records'], ['applyPrefs', 'loadDocIntoUI',
    'migrateLegacyRuleOverrides', 'renderProfileControls', 'runAnalysis', 'scheduleSave', 'setReview', 'showNotice']],
  ['panels', wirePanels, ['bridge', 'document', 'els', 'records'], ['closeClearConfirmation', 'isClearConfirmationOpen',
    'renderLibrary']],
  ['openers', wireOpeners, ['actions', 'els', 'records'], ['openPanel', 'showNavigation', 'showSettings']],
  ['editor', wireEditor, ['actions', 'changes', 'els', 'records'], ['closePanel', 'readingAnchor', 'rememberWorkspace',
    'renderIssues', 'schedulePrefs', 'scrollActiveNoteIntoView', 'scrollToOffset', 'setSaveState', 'showNotice']],
  ['formatting', wireFormatting, ['actions', 'els', 'records'], ['closeMoreMenu', 'closePreview', 'onTextInput']],
  ['find', wireFind, ['actions', 'changes', 'clock', 'els', 'records'], ['scrollReadingTo', 'scrollToOffset']],
  ['export', wireExport, ['actions', 'bridge', 'els', 'records'], ['schedulePrefs', 'scheduleSave', 'showNotice']],
  ['sample', wireSample, ['actions', 'changes', 'els', 'records', 'store'], ['freshDoc', 'leaveArticle',
    'loadDocIntoUI', 'persistProfileField', 'renderProfileControls', 'runAnalysis', 'scheduleSave', 'setReview',
    'setWorkspaceBusy', 'updateCustomNote']],
  ['library list', wireLibraryList, ['document', 'els', 'records'], ['switchArticle', 'renameArticle', 'setTrashed']],
  ['library', wireLibrary, ['actions', 'bridge', 'changes', 'clock', 'els', 'records', 'store'], ['announceStatus',
    'closePanel', 'freshDoc', 'leaveArticle', 'queueNativeArticle', 'renderLibrary', 'restoreWorkspace', 'runAnalysis',
    'runExclusive', 'setLibraryUnavailable', 'setReview', 'setSaveState', 'closePreview', 'renderProfileControls',
    'updateCustomNote', 'updateSampleVisibility']],
  ['text import', wireTextImport, ['actions', 'bridge', 'els', 'records', 'store'], ['confirmReplace', 'freshDoc',
    'leaveArticle', 'loadDocIntoUI', 'renderLibrary', 'runAnalysis', 'runExclusive', 'saveLibraryArticle', 'setReview',
    'setSaveState', 'showNotice']],
  ['leave', wireLeave, ['els', 'queue', 'records', 'store'], ['cancelSave', 'freshDoc', 'loadDocIntoUI',
    'rememberWorkspace', 'runAnalysis', 'schedulePrefs', 'showNotice']],
  ['library backup', wireLibraryBackup, ['bridge', 'changes', 'clock', 'els', 'queue', 'randomUUID', 'records'], [
    'cancelPrefs', 'cancelWorkspaceTimer', 'cleanArticle', 'leaveArticle', 'queueNativePreferences', 'renderLibrary',
    'renderProfileControls', 'runAnalysis', 'runExclusive', 'saveLibraryArticle', 'setReview']],
  ['start-up', wireStartup, ['bridge', 'changes', 'els', 'records', 'store'], ['cleanArticle',
    'focusWriting', 'freshDoc', 'migrateLegacyRuleOverrides', 'renderLibrary', 'restoreWorkspace', 'runAnalysis',
    'saveLibraryArticle', 'schedulePrefs', 'scheduleSave', 'setLibraryUnavailable', 'setReview', 'setSaveState',
    'showNotice', 'showStorageNotice', 'syncScroll', 'closePreview', 'renderProfileControls', 'updateCustomNote',
    'updateSampleVisibility']],
  ['close', wireClose, ['bridge', 'els', 'queue', 'records', 'store'], ['cancelPrefs', 'chooseLeave',
    'closeClearConfirmation', 'isClearConfirmationOpen', 'leaveArticle', 'queueNativePreferences', 'rememberWorkspace',
    'showNotice']],
  ['analysis', wireAnalysis, ['actions', 'changes', 'clock', 'els', 'records'], ['closePreview', 'onTextInput',
    'rememberWorkspace', 'scheduleSave', 'setReview', 'showNotice']],
];
