// Who offers what and who calls whom, in one table: each feature of the
// interface controller in the order it is wired, with its job (the folder it
// lives in), the parts it uses (the page's own, or the store an earlier
// feature answered), the functions it offers the others, and the functions
// of the others that it calls. A function may come from a feature wired
// later, which it then reaches late; every one must be there once all are
// wired. The page-wide keys come first, so they work even when wiring a
// control fails.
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
import { wireStartup } from '../lifecycle/startup.js';
import { registerShortcuts } from './shortcuts.js';
import { wireBusy } from '../library/busy.js';
import { wireLibraryList } from '../library/library-list.js';
import { wireLibrary } from '../library/library.js';
import { wireTextImport } from '../library/text-import.js';
import { wireLeave } from '../lifecycle/leave.js';
import { wireLibraryBackup } from '../library/library-backup.js';
import { wireClose } from '../lifecycle/close.js';
import { wireAnalysis } from '../review/analysis.js';

export const FEATURES = [
  {
    job: 'core', feature: 'shortcuts', wire: registerShortcuts,
    uses: ['els', 'bridge'],
    offers: [],
    calls: ['openFind', 'closeFind', 'dismissNotice'],
  },
  {
    job: 'core', feature: 'model', wire: wireModel,
    uses: ['clock', 'randomUUID', 'records'],
    offers: ['freshDoc', 'cleanArticle', 'migrateLegacyRuleOverrides'],
    calls: [],
  },
  {
    job: 'core', feature: 'status', wire: wireStatus,
    uses: ['bridge', 'changes', 'clock', 'els'],
    offers: [
      'showNotice', 'showStorageNotice', 'clearStorageNotice', 'setSaveState', 'preferenceStatus', 'announceStatus',
      'speak', 'dismissNotice', 'noticeArticleChanged', 'noticeTextChanged',
    ],
    calls: [],
  },
  {
    job: 'library', feature: 'busy', wire: wireBusy,
    uses: ['document', 'els', 'records'],
    offers: ['setWorkspaceBusy', 'runExclusive'],
    calls: [],
  },
  {
    job: 'persistence', feature: 'store', wire: wireStore,
    uses: ['bridge', 'changes', 'clock', 'queue', 'records', 'storage'],
    offers: [
      'store', 'scheduleSave', 'savePending', 'schedulePrefs', 'cancelSave', 'cancelPrefs', 'queueNativeArticle',
      'queueNativePreferences',
    ],
    calls: [
      'setSaveState', 'showStorageNotice', 'clearStorageNotice', 'preferenceStatus', 'setLibraryUnavailable',
      'hideLibraryUnavailable',
    ],
  },
  {
    job: 'persistence', feature: 'availability', wire: wireAvailability,
    uses: ['actions', 'bridge', 'changes', 'document', 'els', 'queue', 'records'],
    offers: ['setLibraryUnavailable', 'hideLibraryUnavailable', 'retryLibrary'],
    calls: ['renderLibrary', 'setSaveState', 'announceStatus', 'schedulePrefs', 'scheduleSave', 'showStorageNotice'],
  },
  {
    job: 'persistence', feature: 'workspace memory', wire: wireWorkspaceMemory,
    uses: ['actions', 'clock', 'els', 'records', 'window'],
    offers: ['rememberWorkspace', 'restoreWorkspace', 'focusWriting', 'readingAnchor', 'cancelWorkspaceTimer'],
    calls: ['schedulePrefs', 'setReviewer', 'startInspectorAt', 'currentNote', 'syncScroll', 'scrollReadingTo'],
  },
  {
    job: 'persistence', feature: 'clearing', wire: wireClearing,
    uses: ['bridge', 'els', 'queue', 'records', 'storage'],
    offers: ['closeClearConfirmation', 'isClearConfirmationOpen'],
    calls: [
      'cancelSave', 'cancelPrefs', 'setWorkspaceBusy', 'loadDocIntoUI', 'freshDoc', 'setSaveState',
      'preferenceStatus', 'dropBackupRead',
    ],
  },
  {
    job: 'settings', feature: 'settings', wire: wireSettings,
    uses: ['changes', 'els', 'records'],
    offers: ['applyPrefs', 'renderProfileControls', 'updateCustomNote', 'persistProfileField', 'showSettings'],
    calls: ['announceStatus', 'runAnalysis', 'scheduleSave', 'schedulePrefs', 'setSaveState', 'syncScroll'],
  },
  {
    job: 'settings', feature: 'settings file', wire: wireSettingsFile,
    uses: ['bridge', 'els', 'records'],
    offers: [],
    calls: [
      'applyPrefs', 'loadDocIntoUI', 'migrateLegacyRuleOverrides', 'renderProfileControls', 'runAnalysis',
      'scheduleSave', 'setReview', 'showNotice',
    ],
  },
  {
    job: 'settings', feature: 'panels', wire: wirePanels,
    uses: ['bridge', 'document', 'els', 'records'],
    offers: ['openPanel', 'closePanel', 'showNavigation'],
    calls: ['closeClearConfirmation', 'isClearConfirmationOpen', 'onDialogClosed', 'renderLibrary'],
  },
  {
    job: 'settings', feature: 'openers', wire: wireOpeners,
    uses: ['actions', 'els', 'records'],
    offers: [],
    calls: ['openPanel', 'showNavigation', 'showSettings'],
  },
  {
    job: 'editor', feature: 'editor', wire: wireEditor,
    uses: ['actions', 'changes', 'els', 'records'],
    offers: [
      'onTextInput', 'setReview', 'openPreview', 'closePreview', 'scrollReadingTo', 'renderReading', 'syncScroll',
      'closeMoreMenu', 'typeHeldKeys',
    ],
    calls: [
      'announceResult', 'closePanel', 'readingAnchor', 'rememberWorkspace', 'renderIssues', 'schedulePrefs',
      'scrollActiveNoteIntoView', 'scrollToOffset', 'setSaveState', 'showNotice',
    ],
  },
  {
    job: 'editor', feature: 'formatting', wire: wireFormatting,
    uses: ['actions', 'els', 'records'],
    offers: ['formatMarkdown'],
    calls: ['closeMoreMenu', 'closePreview', 'onTextInput', 'showNotice'],
  },
  {
    job: 'editor', feature: 'find', wire: wireFind,
    uses: ['actions', 'changes', 'clock', 'els', 'records'],
    offers: ['openFind', 'closeFind', 'recomputeFind', 'findOpen'],
    calls: ['announceStatus', 'scrollReadingTo', 'scrollToOffset'],
  },
  {
    job: 'editor', feature: 'export', wire: wireExport,
    uses: ['actions', 'bridge', 'els', 'records'],
    offers: ['copyText', 'exportArticle'],
    calls: ['schedulePrefs', 'scheduleSave', 'showNotice'],
  },
  {
    job: 'editor', feature: 'sample', wire: wireSample,
    uses: ['actions', 'changes', 'els', 'records', 'store'],
    offers: ['loadSample', 'updateSampleVisibility'],
    calls: [
      'freshDoc', 'leaveArticle', 'loadDocIntoUI', 'persistProfileField', 'renderProfileControls', 'runAnalysis',
      'scheduleSave', 'setWorkspaceBusy', 'updateCustomNote',
    ],
  },
  {
    job: 'library', feature: 'library list', wire: wireLibraryList,
    uses: ['changes', 'clock', 'document', 'els', 'records'],
    offers: ['renderLibrary'],
    calls: ['switchArticle', 'renameArticle', 'setTrashed'],
  },
  {
    job: 'library', feature: 'library', wire: wireLibrary,
    uses: ['actions', 'bridge', 'changes', 'clock', 'els', 'records', 'store'],
    offers: ['loadDocIntoUI', 'saveLibraryArticle', 'switchArticle', 'renameArticle', 'setTrashed', 'confirmReplace'],
    calls: [
      'announceStatus', 'closePanel', 'freshDoc', 'leaveArticle', 'queueNativeArticle', 'renderLibrary',
      'restoreWorkspace', 'runExclusive', 'setLibraryUnavailable', 'setSaveState', 'closePreview',
    ],
  },
  {
    job: 'library', feature: 'text import', wire: wireTextImport,
    uses: ['actions', 'bridge', 'els', 'records', 'store'],
    offers: [],
    calls: [
      'confirmReplace', 'freshDoc', 'leaveArticle', 'loadDocIntoUI', 'runExclusive', 'saveLibraryArticle',
      'setSaveState', 'showNotice',
    ],
  },
  {
    job: 'lifecycle', feature: 'leave', wire: wireLeave,
    uses: ['els', 'queue', 'records', 'store'],
    offers: ['chooseLeave', 'finishLeave', 'leaveArticle'],
    calls: ['cancelSave', 'freshDoc', 'loadDocIntoUI', 'rememberWorkspace', 'schedulePrefs', 'showNotice'],
  },
  {
    job: 'library', feature: 'library backup', wire: wireLibraryBackup,
    uses: ['bridge', 'changes', 'clock', 'els', 'queue', 'randomUUID', 'records'],
    offers: ['dropBackupRead', 'onDialogClosed'],
    calls: [
      'cancelPrefs', 'cancelWorkspaceTimer', 'cleanArticle', 'leaveArticle', 'queueNativePreferences',
      'renderLibrary', 'runExclusive', 'saveLibraryArticle',
    ],
  },
  {
    job: 'lifecycle', feature: 'start-up', wire: wireStartup,
    uses: ['bridge', 'changes', 'els', 'records', 'store'],
    offers: ['init', 'initWith'],
    calls: [
      'cleanArticle', 'focusWriting', 'freshDoc', 'migrateLegacyRuleOverrides', 'restoreWorkspace', 'runAnalysis',
      'saveLibraryArticle', 'schedulePrefs', 'scheduleSave', 'setLibraryUnavailable', 'setReview', 'setSaveState',
      'showNotice', 'showStorageNotice', 'syncScroll', 'closePreview', 'typeHeldKeys',
    ],
  },
  {
    job: 'lifecycle', feature: 'close', wire: wireClose,
    uses: ['bridge', 'els', 'queue', 'records', 'store'],
    offers: ['prepareClose', 'onBeforeUnload'],
    calls: [
      'cancelPrefs', 'chooseLeave', 'closeClearConfirmation', 'isClearConfirmationOpen', 'leaveArticle',
      'queueNativePreferences', 'rememberWorkspace', 'showNotice',
    ],
  },
  {
    job: 'review', feature: 'analysis', wire: wireAnalysis,
    uses: ['actions', 'changes', 'clock', 'els', 'records'],
    offers: [
      'pipeline', 'inspector', 'score', 'invalidateAnalysis', 'scheduleAnalysis', 'runAnalysis', 'scrollToOffset',
      'offsetY', 'selectIssue', 'stepIssue', 'renderIssues', 'announceResult', 'currentNote', 'renderBackdrop', 'renderScore',
      'scrollActiveNoteIntoView', 'startInspectorAt', 'setReviewer',
    ],
    calls: ['closePreview', 'onTextInput', 'rememberWorkspace', 'savePending', 'scheduleSave', 'setReview', 'showNotice', 'speak'],
  },
];
