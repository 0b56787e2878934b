// Every element the interface controller uses, looked up once. A missing id
// is a broken page: one error names them all instead of a feature quietly
// doing nothing.

/** The ids of page/ui/body.html, in document order. */
export const ELEMENT_IDS = [
  'openArticles', 'viewWrite', 'viewReview', 'viewPreview', 'moreMenu', 'openOutline',
  'formatBold', 'formatItalic', 'formatHeading', 'formatList', 'dlMenu', 'optHeader',
  'btnDownload', 'btnDownloadTxt', 'btnCopy', 'btnPrint', 'btnNew', 'btnOpen', 'openPreferences',
  'btnSample', 'libraryRecovery', 'libraryRecoveryMessage', 'exportUnavailableArticle',
  'retryLibrary', 'findBar', 'findInput', 'findCount', 'findPrev', 'findNext', 'findClose',
  'docTitle', 'readingPreview', 'editorWrap', 'backdrop', 'editor', 'openMetrics', 'statusWords',
  'statusSave', 'docNotice', 'noticeBox', 'copyNote', 'noticeClose', 'reviewInspector', 'reviewerSel', 'reviewOptions',
  'prevIssue', 'issuePosition', 'nextIssue', 'allNotes', 'issueCount', 'proofreadingStatus',
  'issues', 'findingsView', 'findingGroup', 'closeFindings', 'findingsList', 'loadMoreNotes',
  'workspaceDialog', 'workspaceHeading', 'navArticles', 'navOutline', 'libraryPanel',
  'librarySearch', 'libraryNew', 'libraryTrash', 'libraryBackup', 'libraryRestore', 'saveLocation',
  'libraryList', 'libraryStatus', 'importStatus', 'restoreChoices', 'restoreSummary',
  'restoreConflict', 'restoreSettings', 'restoreConfirm', 'restoreCancel', 'libraryPick',
  'portableLibrary', 'outlinePanel', 'articleOutline', 'preferencesDialog', 'preferencesHeading',
  'settingsControls', 'preferencesIntro', 'settingsAppearance', 'settingsReview',
  'settingsLibrary', 'settingsAppearancePanel', 'settingsAppearanceHeading', 'themeSel', 'fontVal',
  'fontSize', 'fontFamily', 'lineHeight', 'settingsReviewPanel', 'settingsReviewHeading',
  'optSpelling', 'optGrammar', 'proofreadingDialect', 'profileSel', 'customNote', 'wpm',
  'optQuotes', 'ruleToggles', 'ignoredTerms', 'personalWords', 'advancedReview', 'targetGrade',
  'yellowWords', 'redWords', 'yellowGrade', 'redGrade', 'minGradeWords', 'btnResetMode',
  'learnSample', 'btnLearnSample', 'learnSuggestions', 'settingsLibraryPanel',
  'settingsLibraryHeading', 'optAutoSave', 'optPrivate', 'btnExportSettings', 'btnImportSettings',
  'settingsPick', 'btnClearData', 'clearStatus', 'versionLine', 'preferencesStatus',
  'clearConfirmDialog', 'clearConfirmHeading', 'clearConfirmMessage', 'clearCancel',
  'clearConfirm', 'metricsDialog', 'metricsHeading', 'statusTime', 'statusSent', 'gradeMain',
  'statusGrade', 'gradeSub', 'metricsSpoken', 'detailsList', 'gradeMeter', 'gradeFill', 'gradeTarget',
  'gradeMeterLbl', 'reviewOptionsDialog', 'reviewOptionsHeading', 'categoryFilter',
  'openReviewMetrics', 'openRules', 'resetDismissals', 'sectionLengths', 'leaveDialog',
  'leaveHeading', 'leaveMessage', 'leaveKeep', 'leaveSave', 'leaveDiscard', 'srStatus', 'filePick',
  'printDoc',
];

/**
 * @param {Document} doc
 * @param {string[]} [ids]
 * @returns {Record<string, HTMLElement>}
 */
export function lookupElements(doc, ids = ELEMENT_IDS) {
  const els = {};
  const missing = [];
  for (const id of ids) {
    const el = doc.getElementById(id);
    if (el) els[id] = el;
    else missing.push(id);
  }
  if (missing.length) throw new Error(`The page is missing elements: ${missing.join(', ')}`);
  return els;
}
