// The page's static markup, checked against a table of every element id: its
// element, static text, accessible name, hidden state at load and control
// settings, in document order. The page is loaded in browser-only mode with
// its scripts left out, so what is checked is the markup as it stands
// before any script has touched it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage } from './harness.mjs';
import { axNode, openPage, openStatic, revealAll } from './markup-support.mjs';

// Element notation: the tag, or "input:<type>". Row fields: text (the
// element's whitespace-normalised text content), name (accessible name),
// hidden (carries the hidden attribute at load), pressed (aria-pressed),
// options ([value, label] pairs), attrs (attribute values; null = absent),
// checked, value.
const EMPTY = '';
const ROWS = [
  ['openArticles', 'button', { text: 'Articles' }],
  ['viewWrite', 'button', { text: 'Write', pressed: 'true' }],
  ['viewReview', 'button', { text: 'Review', pressed: 'false' }],
  ['viewPreview', 'button', { text: 'Read', pressed: 'false' }],
  ['moreMenu', 'details', { attrs: { class: 'more-menu', open: null } }],
  ['openOutline', 'button', { text: 'Outline' }],
  ['formatBold', 'button', { text: 'Bold · ⌘/Ctrl B', name: 'Bold, Control B', attrs: { 'aria-keyshortcuts': 'Control+B' } }],
  ['formatItalic', 'button', { text: 'Italic · ⌘/Ctrl I', name: 'Italic, Control I', attrs: { 'aria-keyshortcuts': 'Control+I' } }],
  ['formatHeading', 'button', { text: 'Heading' }],
  ['formatList', 'button', { text: 'List' }],
  ['dlMenu', 'details', { attrs: { open: null } }],
  ['optHeader', 'input:checkbox', { name: 'Include headline', checked: true }],
  ['btnDownload', 'button', { text: 'Markdown (.md)', name: 'Markdown file' }],
  ['btnDownloadTxt', 'button', { text: 'Plain text (.txt)', name: 'Plain text file' }],
  ['btnCopy', 'button', { text: 'Copy article' }],
  ['btnPrint', 'button', { text: 'Print' }],
  ['btnNew', 'button', { text: 'New article' }],
  ['btnOpen', 'button', { text: 'Import article…', name: 'Import article' }],
  ['openPreferences', 'button', { text: 'Settings' }],
  ['btnSample', 'button', { text: 'Try a sample' }],
  ['libraryRecovery', 'section', { hidden: true, name: 'Library recovery', attrs: { class: 'library-recovery' } }],
  ['libraryRecoveryMessage', 'p', { text: EMPTY, attrs: { role: 'status', 'aria-live': 'polite' } }],
  ['exportUnavailableArticle', 'button', { text: 'Export article' }],
  ['retryLibrary', 'button', { text: 'Retry library' }],
  ['findBar', 'div', { hidden: true, attrs: { class: 'findbar' } }],
  ['findInput', 'input:text', { name: 'Find in document', attrs: { placeholder: 'Find in article' }, value: '' }],
  ['findCount', 'span', { text: EMPTY, attrs: { role: 'status' } }],
  ['findPrev', 'button', { text: '←', name: 'Previous match' }],
  ['findNext', 'button', { text: '→', name: 'Next match' }],
  ['findClose', 'button', { text: 'Close', name: 'Close find' }],
  ['docTitle', 'input:text', { name: 'Title, optional', value: '', attrs: { maxlength: '120', autocomplete: 'off', placeholder: 'Title' } }],
  ['readingPreview', 'article', { hidden: true, text: EMPTY, name: 'Article reading preview', attrs: { class: 'reading-preview', tabindex: '0' } }],
  ['editorWrap', 'div', { attrs: { class: 'editor-wrap' } }],
  ['backdrop', 'div', { text: EMPTY, attrs: { class: 'backdrop', 'aria-hidden': 'true' } }],
  ['editor', 'textarea', {
    name: 'Document body. Plain text, Markdown friendly.', value: '',
    attrs: { rows: '14', wrap: 'soft', spellcheck: 'true', placeholder: 'Start writing. Everything stays on this device.' },
  }],
  ['openMetrics', 'button', { text: '0 words' }],
  ['statusWords', 'span', { text: '0 words' }],
  ['statusSave', 'span', { text: 'Ready', attrs: { role: 'status', 'data-failed': 'false' } }],
  ['docNotice', 'p', { hidden: true, text: EMPTY, attrs: { class: 'doc-notice', role: 'status' } }],
  ['noticeBox', 'div', { hidden: true, attrs: { class: 'notice' } }],
  ['copyNote', 'p', { text: EMPTY, attrs: { class: 'notice-text', role: 'status', 'aria-live': 'polite' } }],
  ['noticeClose', 'button', { hidden: true, text: '×', name: 'Close notice', attrs: { type: 'button', class: 'notice-close' } }],
  ['reviewInspector', 'aside', { hidden: true, name: 'Editorial review', attrs: { class: 'inspector' } }],
  ['reviewerSel', 'select', { name: 'Reviewer', options: [['clarity', 'Clarity'], ['structure', 'Structure']] }],
  ['reviewOptions', 'button', { text: 'Options' }],
  ['prevIssue', 'button', { text: '←', name: 'Previous note, Shift F2', attrs: { 'aria-keyshortcuts': 'Shift+F2' } }],
  ['issuePosition', 'span', { text: EMPTY, attrs: { role: 'status' } }],
  ['nextIssue', 'button', { text: '→', name: 'Next note, F2', attrs: { 'aria-keyshortcuts': 'F2' } }],
  ['allNotes', 'button', { text: 'All notes' }],
  ['issueCount', 'span', { text: EMPTY }],
  ['proofreadingStatus', 'p', { text: EMPTY, attrs: { class: 'muted proofreading-status', role: 'status', 'aria-live': 'polite' } }],
  ['issues', 'div', { text: EMPTY, name: 'Current editorial note', attrs: { class: 'active-note', tabindex: '-1', 'aria-live': 'polite' } }],
  ['findingsView', 'div', { hidden: true }],
  ['findingGroup', 'select', {
    name: 'Notes to show',
    options: [['remaining', 'Remaining findings'], ['prompts', 'Self-review prompts'], ['dismissed', 'Dismissed notes']],
  }],
  ['closeFindings', 'button', { text: 'Back to note' }],
  ['findingsList', 'ol', { text: EMPTY, name: 'Editorial findings' }],
  ['loadMoreNotes', 'button', { hidden: true, text: 'Show more notes' }],

  ['workspaceDialog', 'dialog', { hidden: true, name: 'Your articles' }],
  ['workspaceHeading', 'h2', { text: 'Your articles' }],
  ['navArticles', 'button', { text: 'Articles', pressed: 'true' }],
  ['navOutline', 'button', { text: 'Outline', pressed: 'false' }],
  ['libraryPanel', 'section', { hidden: true }],
  ['librarySearch', 'input:search', { name: 'Search article titles', attrs: { placeholder: 'Search titles' } }],
  ['libraryNew', 'button', { text: 'New' }],
  ['libraryTrash', 'input:checkbox', { name: 'Show trash', checked: false }],
  ['libraryBackup', 'button', { text: 'Back up library' }],
  ['libraryRestore', 'button', { text: 'Restore backup' }],
  ['saveLocation', 'p', { text: EMPTY, attrs: { class: 'muted' } }],
  ['libraryList', 'ul', { text: EMPTY, name: 'Articles' }],
  ['libraryStatus', 'p', { text: EMPTY, attrs: { role: 'status' } }],
  ['importStatus', 'p', { text: EMPTY, attrs: { role: 'status', 'aria-live': 'polite', 'aria-atomic': 'true', tabindex: '-1' } }],
  ['restoreChoices', 'div', { hidden: true }],
  ['restoreSummary', 'p', { text: EMPTY }],
  ['restoreConflict', 'select', {
    name: 'When an article ID already exists',
    options: [['copy', 'Import as a separate copy'], ['skip', 'Keep existing and skip the imported article']],
  }],
  ['restoreSettings', 'input:checkbox', { name: 'Also restore writing preferences from this backup', checked: false }],
  ['restoreConfirm', 'button', { text: 'Import articles' }],
  ['restoreCancel', 'button', { text: 'Cancel' }],
  ['libraryPick', 'input:file', { hidden: true, attrs: { accept: '.json,application/json' } }],
  ['portableLibrary', 'p', { text: 'The portable edition keeps one draft. Use More to import or export an article.', attrs: { class: 'muted' } }],
  ['outlinePanel', 'section', { hidden: true }],
  ['articleOutline', 'nav', { text: EMPTY, name: 'Article headings', attrs: { 'aria-live': 'polite', tabindex: '-1' } }],

  ['preferencesDialog', 'dialog', { hidden: true, name: 'Settings', attrs: { 'aria-describedby': 'preferencesIntro' } }],
  ['preferencesHeading', 'h2', { text: 'Settings' }],
  ['settingsControls', 'div', {}],
  ['preferencesIntro', 'p', { text: 'Make this writing space your own. Changes stay on this device.' }],
  ['settingsAppearance', 'button', { text: 'Appearance', pressed: 'true', attrs: { 'aria-controls': 'settingsAppearancePanel' } }],
  ['settingsReview', 'button', { text: 'Review', pressed: 'false', attrs: { 'aria-controls': 'settingsReviewPanel' } }],
  ['settingsLibrary', 'button', { text: 'Library', pressed: 'false', attrs: { 'aria-controls': 'settingsLibraryPanel' } }],
  ['settingsAppearancePanel', 'section', { name: 'Appearance' }],
  ['settingsAppearanceHeading', 'h3', { text: 'Appearance' }],
  ['themeSel', 'select', { name: 'Color theme', value: 'system', options: [['system', 'System'], ['light', 'Light'], ['dark', 'Dark']] }],
  ['fontVal', 'span', { text: EMPTY }],
  ['fontSize', 'input:range', { name: 'Text size', value: '16', attrs: { min: '13', max: '24', step: '1' } }],
  ['fontFamily', 'select', { name: 'Editor font', value: 'serif', options: [['system', 'System'], ['serif', 'Serif'], ['mono', 'Monospace']] }],
  ['lineHeight', 'select', { name: 'Line spacing', value: '1.8', options: [['1.5', 'Compact'], ['1.8', 'Comfortable'], ['2.1', 'Roomy']] }],
  ['settingsReviewPanel', 'section', { hidden: true, name: 'Review' }],
  ['settingsReviewHeading', 'h3', { text: 'Review' }],
  ['optSpelling', 'input:checkbox', { name: 'Check spelling', checked: true }],
  ['optGrammar', 'input:checkbox', { name: 'Check grammar and punctuation', checked: true }],
  ['proofreadingDialect', 'select', {
    name: 'English variety', value: 'american',
    options: [['american', 'American'], ['british', 'British'], ['australian', 'Australian'], ['canadian', 'Canadian'], ['indian', 'Indian']],
  }],
  ['profileSel', 'select', { name: 'Writing profile', options: [['clear', 'Clear'], ['essay', 'Essay']] }],
  ['customNote', 'p', { text: EMPTY, attrs: { class: 'muted' } }],
  ['wpm', 'input:number', { name: 'Reading speed, words per minute', value: '200', attrs: { min: '100', max: '400', step: '10' } }],
  ['optQuotes', 'input:checkbox', { name: 'Include block quotes in checks', checked: false }],
  ['ruleToggles', 'div', { text: EMPTY, attrs: { class: 'rules' } }],
  ['ignoredTerms', 'input:text', { name: 'Words to ignore', value: '', attrs: { autocomplete: 'off', placeholder: 'e.g. onboarding, kubectl' } }],
  ['personalWords', 'input:text', { name: 'Words in my voice', value: '', attrs: { autocomplete: 'off', placeholder: 'e.g. utilize, onboarding' } }],
  ['advancedReview', 'details', { attrs: { open: null } }],
  ['targetGrade', 'input:number', { name: 'Target reading grade', value: '', attrs: { min: '1', max: '30' } }],
  ['yellowWords', 'input:number', { name: 'Long sentence, words', value: '', attrs: { min: '5', max: '100' } }],
  ['redWords', 'input:number', { name: 'Very long sentence, words', value: '', attrs: { min: '8', max: '150' } }],
  ['yellowGrade', 'input:number', { name: 'High reading grade', value: '', attrs: { min: '1', max: '30' } }],
  ['redGrade', 'input:number', { name: 'Very high reading grade', value: '', attrs: { min: '2', max: '35' } }],
  ['minGradeWords', 'input:number', { name: 'Minimum words for grade checks', value: '', attrs: { min: '5', max: '100' } }],
  ['btnResetMode', 'button', { text: 'Reset profile defaults', attrs: { class: 'settings-secondary' } }],
  ['learnSample', 'textarea', { name: 'Writing sample', value: '', attrs: { rows: '5' } }],
  ['btnLearnSample', 'button', { text: 'Suggest profile changes', attrs: { class: 'settings-secondary' } }],
  ['learnSuggestions', 'div', { text: EMPTY, attrs: { 'aria-live': 'polite' } }],
  ['settingsLibraryPanel', 'section', { hidden: true, name: 'Library' }],
  ['settingsLibraryHeading', 'h3', { text: 'Library' }],
  ['optAutoSave', 'input:checkbox', { name: 'Autosave writing on this device', checked: true }],
  ['optPrivate', 'input:checkbox', { name: 'Private session, do not save drafts', checked: false }],
  ['btnExportSettings', 'button', { text: 'Export settings…', name: 'Export settings', attrs: { class: 'settings-secondary' } }],
  ['btnImportSettings', 'button', { text: 'Import settings…', name: 'Import settings', attrs: { class: 'settings-secondary' } }],
  ['settingsPick', 'input:file', { hidden: true, attrs: { accept: '.json,application/json' } }],
  ['btnClearData', 'button', { text: 'Clear local data…', name: 'Clear local data', attrs: { class: 'settings-secondary' } }],
  ['clearStatus', 'p', { text: EMPTY, attrs: { role: 'status', 'aria-live': 'polite', 'aria-atomic': 'true', tabindex: '-1' } }],
  ['versionLine', 'p', { text: EMPTY, attrs: { class: 'muted' } }],
  ['preferencesStatus', 'p', {
    text: 'Changes save automatically on this device.',
    attrs: { class: 'settings-status muted', role: 'status', 'aria-live': 'polite', 'aria-atomic': 'true', 'data-failed': 'false' },
  }],
  ['clearConfirmDialog', 'section', { hidden: true, name: 'Clear all local data?', attrs: { role: 'group' } }],
  ['clearConfirmHeading', 'h2', { text: 'Clear all local data?' }],
  ['clearConfirmMessage', 'p', {
    text: 'This removes all quorlin articles, trash, backups and preferences from this device. This cannot be undone. Cancel and export anything you want to keep first.',
  }],
  ['clearCancel', 'button', { text: 'Cancel' }],
  ['clearConfirm', 'button', { text: 'Clear all local data' }],

  ['metricsDialog', 'dialog', { hidden: true, name: 'Article details', attrs: { 'aria-describedby': 'metricsSpoken' } }],
  ['metricsHeading', 'h2', { text: 'Article details' }],
  ['statusTime', 'p', { text: EMPTY }],
  ['statusSent', 'p', { text: EMPTY }],
  ['gradeMain', 'p', { text: EMPTY }],
  ['statusGrade', 'span', { hidden: true, text: EMPTY }],
  ['gradeSub', 'p', { text: EMPTY, attrs: { class: 'muted' } }],
  ['detailsList', 'dl', { text: EMPTY, attrs: { class: 'details' } }],
  ['gradeMeter', 'div', { hidden: true }],
  ['gradeFill', 'div', { text: EMPTY }],
  ['gradeTarget', 'div', { text: EMPTY }],
  ['gradeMeterLbl', 'p', { hidden: true, text: EMPTY }],
  ['metricsSpoken', 'p', { hidden: true, text: EMPTY }],

  ['reviewOptionsDialog', 'dialog', { hidden: true, name: 'Review options' }],
  ['reviewOptionsHeading', 'h2', { text: 'Review options' }],
  ['categoryFilter', 'select', {
    name: 'Category', value: 'all',
    options: [['all', 'All categories'], ['spelling', 'Spelling'], ['grammar', 'Grammar'], ['passive', 'Passive voice'],
      ['adverb', 'Adverbs'], ['wordiness', 'Wordiness'], ['simpler', 'Word choice'], ['repeated', 'Repeated words'],
      ['hedge', 'Hedges'], ['todo', 'Placeholders'], ['structure', 'Structure']],
  }],
  ['openReviewMetrics', 'button', { text: 'Readability details…', name: 'Readability details' }],
  ['openRules', 'button', { text: 'Writing profile and rules…', name: 'Writing profile and rules' }],
  ['resetDismissals', 'button', { text: 'Reset all dismissal decisions…', name: 'Reset all dismissal decisions' }],
  ['sectionLengths', 'div', { text: EMPTY }],

  ['leaveDialog', 'dialog', { hidden: true, name: 'Keep this writing?', attrs: { 'aria-describedby': 'leaveMessage' } }],
  ['leaveHeading', 'h2', { text: 'Keep this writing?' }],
  ['leaveMessage', 'p', { text: 'The latest changes have not been saved.' }],
  ['leaveKeep', 'button', { text: 'Keep working' }],
  ['leaveSave', 'button', { text: 'Save to library' }],
  ['leaveDiscard', 'button', { text: 'Discard unsaved changes' }],

  ['srStatus', 'div', { text: EMPTY, attrs: { class: 'sr-only', role: 'status', 'aria-live': 'polite' } }],
  ['filePick', 'input:file', { hidden: true, attrs: { accept: '.txt,.md,.markdown,text/plain' } }],
  ['printDoc', 'div', { text: EMPTY, attrs: { 'aria-hidden': 'true' } }],
];

// Texts that stand in the markup without an id of their own, each with the
// element that holds it (found by a selector) and its exact text.
const STATIC_TEXTS = [
  ['body > a.skip:nth-of-type(1)', 'Skip to article'],
  ['body > a.skip:nth-of-type(2)', 'Skip to review'],
  ['.masthead .wordmark', 'quorlin'],
  ['#moreMenu > summary', 'More'],
  ['#dlMenu > summary', 'Export'],
  ['#settingsAppearancePanel > h3 + p', 'Choose how your article looks while you write and read.'],
  ['#settingsReviewPanel > h3 + p', 'Choose the patterns you want help noticing. Review notes are suggestions; you decide what to change.'],
  ['.proofreading-settings > h4', 'Spelling and grammar'],
  ['.proofreading-settings > p', 'English checks run entirely on this device, including the dictionary. Preview each suggestion before Apply. No account, connection or download is needed.'],
  ['.prow:has(#wpm) + p', 'Used to estimate reading time, without changing your writing.'],
  ['details:has(> #ruleToggles) > summary', 'Review rules'],
  ['details:has(> #ignoredTerms) > summary', 'Words to ignore'],
  ['details:has(> #ignoredTerms) > p', 'Separate words with commas. Matching notes are hidden for this article. These choices save with the article; with autosave off, they are saved when you leave the article or save it to the library.'],
  ['details:has(> #personalWords) > summary', 'Words in my voice'],
  ['details:has(> #personalWords) > p', 'Keep these intentional words out of spelling and word-choice suggestions for this article. Separate words with commas.'],
  ['#advancedReview > summary', 'Advanced review settings'],
  ['#advancedReview > p', 'Adjust when review notes appear. These numbers guide checks; they do not measure the quality of an article.'],
  ['details:has(> #learnSample) > summary', 'Learn from a sample'],
  ['details:has(> #learnSample) > p', 'Paste writing you like. Suggestions stay local and change your profile only when you accept them.'],
  ['#settingsLibraryPanel > h3 + p', 'Control what is saved on this device. There is no cloud sync.'],
  ['.check:has(#optPrivate) + p', 'Export writing you want to keep before leaving a private session.'],
  ['.settings-group:has(#btnExportSettings) > h4', 'Move your settings'],
  ['.settings-group:has(#btnExportSettings) > p', 'Export a settings file to carry your preferences to another device. Your articles and library backups are separate.'],
  ['.settings-danger > h4', 'Clear local data'],
  ['.settings-danger > p:not([id])', 'Remove all articles, trash, backups and preferences from this device. Export anything you want to keep first. You will be asked to confirm.'],
  ['.settings-about > summary', 'About quorlin'],
  ['.settings-about details > summary', 'Third-party notices'],
  ['#reviewOptionsDialog > h3', 'Section lengths'],
  ['#reviewOptionsDialog > p.muted', 'Self-review prompts ask questions. They do not judge your argument.'],
];

const norm = (s) => s.replace(/\s+/g, ' ').trim();

let staticPage;
const shared = useBrowserPage({}, async () => {
  staticPage = await openStatic(shared.browser.context, shared.server.url);
});

/** What the table checks of one element, read from the page. */
function readElements(ids) {
  return ids.map((id) => {
    const all = document.querySelectorAll(`[id="${id}"]`);
    const el = all[0];
    if (!el) return { id, count: 0 };
    const attrs = {};
    for (const a of el.getAttributeNames()) attrs[a] = el.getAttribute(a);
    return {
      id,
      count: all.length,
      kind: el.localName === 'input' ? `input:${el.type}` : el.localName,
      hidden: el.hasAttribute('hidden'),
      text: el.textContent,
      attrs,
      checked: el.localName === 'input' ? el.checked : undefined,
      value: 'value' in el && el.localName !== 'li' && el.localName !== 'button' ? el.value : undefined,
      options: el.localName === 'select' ? [...el.options].map((o) => [o.value, o.textContent.trim()]) : undefined,
    };
  });
}

test('the body starts in the Write view with the system theme and no font or preview state', async () => {
  const attrs = await staticPage.page.evaluate(() => Object.fromEntries(
    ['data-review', 'data-theme', 'data-font', 'data-preview'].map((a) => [a, document.body.getAttribute(a)])));
  assert.deepEqual(attrs, { 'data-review': 'write', 'data-theme': 'system', 'data-font': null, 'data-preview': null });
});

test('every id of the table is present once, in document order, and no other id exists', async () => {
  const ids = await staticPage.page.evaluate(() => [...document.querySelectorAll('[id]')].map((e) => e.id));
  assert.deepEqual(ids, ROWS.map(([id]) => id));
});

test('each element has its type, static text, hidden state, pressed state and control settings', async () => {
  const seen = await staticPage.page.evaluate(readElements, ROWS.map(([id]) => id));
  for (const [i, [id, kind, want]] of ROWS.entries()) {
    const got = seen[i];
    assert.equal(got.count, 1, `#${id} appears ${got.count} times`);
    assert.equal(got.kind, kind, `#${id} element`);
    assert.equal(got.hidden, !!want.hidden, `#${id} hidden at load`);
    if ('text' in want) assert.equal(norm(got.text), want.text, `#${id} text`);
    if ('pressed' in want) assert.equal(got.attrs['aria-pressed'], want.pressed, `#${id} pressed`);
    else if (kind === 'button') assert.equal(got.attrs['aria-pressed'], undefined, `#${id} is no toggle`);
    if ('checked' in want) assert.equal(got.checked, want.checked, `#${id} checked`);
    if ('value' in want) assert.equal(got.value, want.value, `#${id} value`);
    if ('options' in want) assert.deepEqual(got.options, want.options, `#${id} options`);
    for (const [name, value] of Object.entries(want.attrs || {})) {
      assert.equal(got.attrs[name] ?? null, value, `#${id} attribute ${name}`);
    }
  }
});

test('each named element has its accessible name', async () => {
  const { page, cdp } = await openStatic(shared.browser.context, shared.server.url);
  await revealAll(page);
  // The toast, and its close button, show only with a notice on its line.
  await page.evaluate(() => { document.getElementById('copyNote').textContent = 'A notice.'; });
  for (const [id, , want] of ROWS) {
    const expected = want.name ?? (/^(button)$/.test(ROWS.find((r) => r[0] === id)[1]) ? want.text : undefined);
    if (expected === undefined) continue;
    const node = await axNode(cdp, `#${id}`);
    assert.ok(node && !node.ignored, `#${id} is in the accessibility tree`);
    assert.equal(norm(node.name), expected, `#${id} accessible name`);
  }
  await page.close();
});

test('the texts without ids stand where they belong', async () => {
  const got = await staticPage.page.evaluate((rows) => rows.map(([sel]) => {
    const found = document.querySelectorAll(sel);
    return { count: found.length, text: found[0]?.textContent ?? null };
  }), STATIC_TEXTS);
  for (const [i, [sel, text]] of STATIC_TEXTS.entries()) {
    assert.equal(got[i].count, 1, `${sel} matches one element`);
    assert.equal(norm(got[i].text), text, sel);
  }
});

test('the About text names the checker after its fixed sentences, and the notice can be scrolled by keyboard', async () => {
  const about = await staticPage.page.evaluate(() => {
    const pre = document.querySelector('.settings-about details pre.third-party-notices');
    return { text: document.querySelector('.settings-about > p.muted:not([id])').textContent, focusable: pre.tabIndex >= 0, notice: pre.textContent.length };
  });
  const fixed = 'English-first, entirely offline. Review notes are patterns to consider, not verdicts about meaning or truth.';
  assert.ok(about.text.startsWith(`${fixed} `), about.text);
  assert.match(about.text.slice(fixed.length), /^ [^.]+\d+\.\d+[^]*\.$/, 'one more sentence naming the checker and its version');
  assert.ok(about.focusable, 'the notice scrolls, so it takes keyboard focus');
  assert.ok(about.notice > 0, 'the notice is there');
});

test('skip links come first and point at the editor and the current note', async () => {
  const links = await staticPage.page.evaluate(() => [...document.body.children].slice(0, 2)
    .map((a) => [a.localName, a.getAttribute('href'), a.textContent]));
  assert.deepEqual(links, [['a', '#editor', 'Skip to article'], ['a', '#issues', 'Skip to review']]);
});

test('the regions sit in their containers: page wrapper, masthead groups, menu and panels', async () => {
  const parents = await staticPage.page.evaluate(() => {
    const up = (id, sel) => !!document.getElementById(id)?.closest(sel);
    return {
      wrapperHolds: [...document.querySelector('.page').children].map((c) => c.id || c.className),
      brand: up('openArticles', '.masthead .brand'),
      toggle: ['viewWrite', 'viewReview', 'viewPreview'].every((id) => up(id, '.header-actions .view-toggle[role="group"][aria-label="Article view"]')),
      menu: up('btnSample', '#moreMenu .menu-content[role="group"][aria-label="Article tools"]'),
      format: ['formatBold', 'formatItalic', 'formatHeading', 'formatList'].every((id) => up(id, '#moreMenu details:not(#dlMenu)')),
      exportMenu: ['optHeader', 'btnDownload', 'btnDownloadTxt'].every((id) => up(id, '#dlMenu')),
      divider: document.querySelector('#btnPrint + .menu-divider + #btnNew') !== null,
      recovery: ['exportUnavailableArticle', 'retryLibrary'].every((id) => up(id, '#libraryRecovery .recovery-actions')),
      column: up('editor', 'main.article-column[aria-label="Article"]') && up('findBar', 'main.article-column'),
      backdropFirst: document.getElementById('editorWrap').firstElementChild.id,
      statusbar: ['openMetrics', 'statusSave'].every((id) => up(id, '.statusbar[aria-label="Article status"]')),
      separator: document.querySelector('.statusbar > [aria-hidden="true"]')?.textContent,
      inspectorOutsidePage: !document.getElementById('reviewInspector').closest('.page'),
      head: up('reviewerSel', '.inspector-head') && up('reviewOptions', '.inspector-head'),
      nav: ['prevIssue', 'issuePosition', 'nextIssue', 'allNotes'].every((id) => up(id, '.review-nav')),
      countInAll: up('issueCount', '#allNotes'),
      findings: up('findingGroup', '#findingsView .findings-controls') && up('loadMoreNotes', '#findingsView'),
      dialogs: [...document.querySelectorAll('dialog')].map((d) => d.id),
      tabs: up('navOutline', '#workspaceDialog .panel-tabs'),
      library: ['librarySearch', 'libraryList', 'restoreChoices', 'importStatus'].every((id) => up(id, '#libraryPanel')),
      libraryTools: up('libraryTrash', '.library-tools details'),
      portableOutside: !up('portableLibrary', '#libraryPanel'),
      outline: up('articleOutline', '#outlinePanel'),
      settingsWrapper: ['preferencesIntro', 'preferencesStatus', 'settingsAppearance'].every((id) => up(id, '#settingsControls')),
      settingsNav: up('settingsLibrary', '.settings-layout .settings-nav[aria-label="Settings sections"]'),
      settingsContent: up('themeSel', '.settings-layout .settings-content.prefs'),
      proofGroup: ['optSpelling', 'optGrammar', 'proofreadingDialect'].every((id) => up(id, '.settings-group.proofreading-settings')),
      advanced: ['targetGrade', 'minGradeWords', 'btnResetMode', 'learnSample'].every((id) => up(id, '#advancedReview')),
      danger: ['btnClearData', 'clearStatus'].every((id) => up(id, '.settings-danger')),
      about: up('versionLine', '.settings-about') && !!document.querySelector('.settings-about details pre.third-party-notices'),
      confirmInsideSettings: up('clearConfirmDialog', '#preferencesDialog') && !up('clearConfirmDialog', '#settingsControls'),
      clearActions: ['clearCancel', 'clearConfirm'].every((id) => up(id, '#clearConfirmDialog .leave-actions')),
      leaveActions: ['leaveKeep', 'leaveSave', 'leaveDiscard'].every((id) => up(id, '#leaveDialog .leave-actions')),
      closeButtons: [...document.querySelectorAll('[data-close]')].map((b) => [b.closest('dialog').id, b.dataset.close, b.textContent]),
      headRows: [...document.querySelectorAll('dialog > .panel-head')].map((h) => h.parentElement.id + ':' + h.querySelector('h2').id),
    };
  });
  assert.deepEqual(parents.wrapperHolds, ['masthead', 'libraryRecovery', 'article-column', 'noticeBox']);
  assert.deepEqual(parents.dialogs, ['workspaceDialog', 'preferencesDialog', 'metricsDialog', 'reviewOptionsDialog', 'leaveDialog']);
  assert.deepEqual(parents.closeButtons, [
    ['workspaceDialog', 'workspaceDialog', 'Close'], ['preferencesDialog', 'preferencesDialog', 'Close'],
    ['metricsDialog', 'metricsDialog', 'Close'], ['reviewOptionsDialog', 'reviewOptionsDialog', 'Close']]);
  assert.deepEqual(parents.headRows, ['workspaceDialog:workspaceHeading', 'preferencesDialog:preferencesHeading',
    'metricsDialog:metricsHeading', 'reviewOptionsDialog:reviewOptionsHeading']);
  assert.equal(parents.backdropFirst, 'backdrop');
  assert.equal(parents.separator, '·');
  for (const [key, value] of Object.entries(parents)) {
    if (typeof value === 'boolean') assert.equal(value, true, key);
  }
});

test('the page holds no images, frames, web fonts or external assets and requests nothing foreign', async () => {
  const { page, requests, foreign, errors } = await openPage(shared.browser.context, shared.server.url);
  const found = await page.evaluate(() => ({
    elements: document.querySelectorAll('img, picture, svg, iframe, object, embed, video, audio, link[rel="stylesheet"], link[rel="preload"]').length,
    styles: document.querySelectorAll('style').length,
    fontFaces: [...document.styleSheets].flatMap((s) => [...s.cssRules]).filter((r) => r instanceof CSSFontFaceRule).length,
    urls: [...document.styleSheets].flatMap((s) => [...s.cssRules]).map((r) => r.cssText).filter((t) => /url\(/.test(t)),
  }));
  assert.deepEqual(found, { elements: 0, styles: 1, fontFaces: 0, urls: [] });
  assert.deepEqual(foreign(), []);
  assert.ok(requests.length >= 1);
  assert.deepEqual(errors, []);
  await page.close();
});

// The hidden attribute must beat the display rules that the inspector, the
// find bar and the dialogs carry (fixed sheets, flex rows, modal display), in
// every layout; un-hiding each proves the rule is what hides it.
const HIDDEN_CASES = [
  { width: 1180, review: 'write' },
  { width: 1180, review: 'review' },
  { width: 1400, review: 'review' },
  { width: 360, review: 'review' },
];

for (const c of HIDDEN_CASES) {
  test(`hidden wins over display rules at ${c.width}px in ${c.review} mode`, async () => {
    const { page } = await openStatic(shared.browser.context, shared.server.url, { viewport: { width: c.width, height: 760 } });
    const state = await page.evaluate((review) => {
      document.body.dataset.review = review;
      const ids = ['reviewInspector', 'findBar', 'workspaceDialog', 'preferencesDialog', 'metricsDialog', 'reviewOptionsDialog', 'leaveDialog'];
      const shown = (el) => getComputedStyle(el).display !== 'none' && el.getClientRects().length > 0;
      const out = {};
      for (const id of ids) {
        const el = document.getElementById(id);
        if (el.localName === 'dialog') el.showModal();
        const whileHidden = shown(el);
        el.hidden = false;
        const whenShown = shown(el);
        el.hidden = true;
        const hiddenAgain = shown(el);
        if (el.localName === 'dialog') el.close();
        out[id] = [whileHidden, whenShown, hiddenAgain];
      }
      return out;
    }, c.review);
    for (const [id, [whileHidden, whenShown, hiddenAgain]] of Object.entries(state)) {
      assert.equal(whileHidden, false, `${id} is displayed despite hidden`);
      assert.equal(whenShown, true, `${id} shows without hidden`);
      assert.equal(hiddenAgain, false, `${id} is displayed after hidden is set again`);
    }
    await page.close();
  });
}

test('with its scripts running the page keeps every id once and raises no error', async () => {
  const { page, errors } = await openPage(shared.browser.context, shared.server.url);
  const counts = await page.evaluate((ids) => ids.filter((id) => document.querySelectorAll(`[id="${id}"]`).length !== 1),
    ROWS.map(([id]) => id));
  assert.deepEqual(counts, []);
  assert.deepEqual(errors, []);
  await page.close();
});
