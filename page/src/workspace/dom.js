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
  'statusSave', 'docNotice', 'copyNote', 'reviewInspector', 'reviewerSel', 'reviewOptions',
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
  'statusGrade', 'gradeSub', 'detailsList', 'gradeMeter', 'gradeFill', 'gradeTarget',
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

/**
 * Writes the text of a live region (a status line or announcement region) as
 * one new block child. WebKitGTK reports no change of text inside
 * non-editable content, so a text node rewritten in place never reaches a
 * screen reader; a new child object in the region is reported as added
 * content, which screen readers speak. The region's textContent is the text,
 * as before; an empty text leaves the region empty.
 * @param {HTMLElement} region
 * @param {string} text
 */
export function setLiveText(region, text) {
  const s = String(text ?? '');
  if (!s) {
    region.replaceChildren();
    return;
  }
  const line = region.ownerDocument.createElement('div');
  line.className = 'live-text';
  line.textContent = s;
  region.replaceChildren(line);
}

/**
 * A disclosure's summary is a button (WebKitGTK gives a bare summary no
 * role); its expanded state follows the disclosure as it opens and closes.
 * @param {Document} doc
 */
export function syncDisclosures(doc) {
  const sync = (details) => {
    const summary = details.querySelector(':scope > summary');
    if (summary) summary.setAttribute('aria-expanded', String(details.open));
  };
  doc.querySelectorAll('details').forEach(sync);
  // toggle does not bubble: listen while it travels down.
  doc.addEventListener('toggle', (event) => {
    if (event.target?.tagName === 'DETAILS') sync(event.target);
  }, true);
}
