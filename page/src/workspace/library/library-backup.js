// The library backup file "quorlin-library.json" and its restore: a backup
// holds every article (trash included) and the preferences; a restore adds
// the backup's articles one by one, never overwriting one that exists.
import { focusControl } from '../core/focus.js';
import { BACKUP_APP, BACKUP_VERSION, validateLibraryBackup } from '../../writer/backup.js';
import { savedName } from '../editor/export.js';
import { ARTICLE_LIMIT, articleId, copy, droppedWordsText, isoNow, isTrashed, saneWords, sizeText } from '../core/model.js';
import { isBusy } from '../core/state.js';
import { CHANGE } from '../core/changes.js';
import { adoptOnceStored } from '../core/adoption.js';

export const BACKUP_NAME = 'quorlin-library.json';
const COPY_SUFFIX = ' (imported copy)';

const BACKUP_TEXT = {
  saved: 'Library backup saved, including trash and settings.',
  // Saved under another name than suggested: the notice names the file.
  savedAs: (name) => `Library backup saved as ${name}, including trash and settings.`,
  cancelled: 'Backup cancelled.',
  failed: 'Backup failed. Your library is still on this device.',
  unreadable: 'Could not read this backup. Nothing changed.',
  readError: 'Could not read the backup. Nothing changed.',
  importing: 'Importing articles…',
  // While a long restore goes on, how far it came; the texts after it are as before.
  importingCount: (done, total) => `Importing articles… ${done} of ${total} done.`,
  reading: 'Reading the backup…',
  notStarted: 'Import did not start. 0 articles imported; 0 skipped. Current preferences retained.',
  interrupted: 'Import interrupted: ',
  saveFailed: 'Saving failed. Existing articles were kept. Current preferences retained.',
  prefsFailed: 'Preferences could not be saved. Current preferences retained.',
  prefsRestored: 'Writing preferences restored.',
  prefsKept: 'Current preferences retained.',
  // The longest article the page takes holds for a restored one too.
  tooLong: (units) => `Backup holds an article of ${sizeText(units)}, and an article can hold at most ${sizeText(ARTICLE_LIMIT)}. Nothing was imported.`,
  tooLarge: (bytes) => `Could not read the backup. Nothing changed. It is ${sizeText(bytes)}, and a backup can be at most `
    + `${sizeText(BACKUP_READ_LIMIT)}.`,
};

/**
 * The largest backup file read: room for some 200 articles at the article
 * limit, or thousands of ordinary ones, while reading and parsing it stays
 * well under a second. A larger file is refused by its size, unread, since
 * reading and parsing it whole would hold the window.
 */
const BACKUP_READ_LIMIT = 50000000;

/** The first article body of a valid backup longer than an article can be, or null. */
function overlongArticle(backup) {
  return backup.articles.find((a) => a.body.length > ARTICLE_LIMIT) ?? null;
}

/** A backup file's text as JSON: { value }, or { parseError } with the parser's message. */
function parseText(text) {
  try {
    return { value: JSON.parse(text) };
  } catch (e) {
    return { parseError: (e && e.message) || '' };
  }
}

// The worker that reads and parses a backup file: parsing a file of 50 MB
// on the page's thread holds the window for a quarter of a second and more.
// What it cannot hand back (a value too deeply nested to copy) is parsed on
// the page after all.
const PARSE_WORKER = `self.onmessage = (event) => {
  event.data.text().then((text) => {
    let answer;
    try { answer = { value: JSON.parse(text) }; } catch (e) { answer = { parseError: (e && e.message) || '' }; }
    try { self.postMessage(answer); } catch { self.postMessage({ again: true }); }
  }, () => self.postMessage({ unreadable: true }));
};`;

/**
 * A backup file read and parsed, off the page's thread where a worker can be
 * had: answers what parseText does; rejects when the file cannot be read.
 */
function readParsed(file, scope = globalThis) {
  const inPage = () => file.text().then(parseText);
  let url;
  let worker;
  try {
    if (typeof scope.Worker !== 'function' || typeof scope.Blob !== 'function'
      || !scope.URL || typeof scope.URL.createObjectURL !== 'function') return inPage();
    url = scope.URL.createObjectURL(new scope.Blob([PARSE_WORKER], { type: 'text/javascript' }));
    worker = new scope.Worker(url);
  } catch {
    if (url) scope.URL.revokeObjectURL(url);
    return inPage();
  }
  return new Promise((ok, fail) => {
    const end = () => { worker.terminate(); scope.URL.revokeObjectURL(url); };
    worker.onmessage = (event) => {
      end();
      const answer = event.data || {};
      if (answer.unreadable) fail(new Error(''));
      else if (answer.again) inPage().then(ok, fail);
      else ok(answer);
    };
    worker.onerror = (event) => {
      if (event && typeof event.preventDefault === 'function') event.preventDefault();
      end();
      inPage().then(ok, fail);
    };
    worker.postMessage(file);
  });
}

/** The backup a parsed file holds, or the text that says why it cannot be restored. */
function checkBackup(parsed) {
  if ('parseError' in parsed) return { error: parsed.parseError || BACKUP_TEXT.unreadable };
  const backup = parsed.value;
  try {
    validateLibraryBackup(backup);
  } catch (e) {
    return { error: (e && e.message) || BACKUP_TEXT.unreadable };
  }
  const overlong = overlongArticle(backup);
  if (overlong) return { error: BACKUP_TEXT.tooLong(overlong.body.length) };
  return { backup };
}

function backupText(articles, prefs, exportedAt) {
  return JSON.stringify({
    app: BACKUP_APP,
    version: BACKUP_VERSION,
    exportedAt,
    articles,
    settings: { prefs },
  }, null, 2);
}

const hasSettings = (backup) => backup.settings !== null && typeof backup.settings === 'object'
  && backup.settings.prefs !== null && typeof backup.settings.prefs === 'object' && !Array.isArray(backup.settings.prefs);

const counted = (n, one, many) => `${n} ${n === 1 ? one : many}`;

/** What the chosen backup holds: only the trash it really has, and the settings when it has them. */
export function restoreSummary(backup, existingIds) {
  const existing = backup.articles.filter((a) => existingIds.has(a.id)).length;
  const trashed = backup.articles.filter(isTrashed).length;
  const held = counted(backup.articles.length, 'article', 'articles')
    + (trashed > 0 ? `, including ${trashed} in the trash` : '');
  return `${held}. ${counted(existing, 'existing ID', 'existing IDs')}.`
    + (hasSettings(backup) ? ' Settings are included; choose whether to restore them.' : '');
}

/**
 * The copy's title: the whole title and the suffix, even past the title
 * limit, since a stored title is never cut and the writer shortens it.
 */
const copyTitle = (title) => String(title) + COPY_SUFFIX;

const countText = (imported, skipped) => `${imported} articles imported; ${skipped} skipped. `;

/**
 * A backup's article as the library takes it: one whose id the library has
 * is skipped (null) or added as a copy with a new id, and word-list entries
 * too long to be words are left out and counted.
 */
function restoredArticle(raw, policy, deps) {
  const { records } = deps;
  const article = deps.cleanArticle(raw);
  // An article too long to open keeps its id: its file is the writer's.
  if (records.articles.some((a) => a.id === article.id) || records.overlongIds.includes(article.id)) {
    if (policy === 'skip') return null;
    article.id = articleId({ randomUUID: deps.randomUUID, now: deps.clock.now });
    article.title = copyTitle(article.title);
  }
  let dropped = 0;
  for (const key of ['ignoredTerms', 'personalWords']) {
    const words = saneWords(article[key]);
    article[key] = words.kept;
    dropped += words.dropped;
  }
  return { article, dropped };
}

/** "Back up library": the article left as it is, the saves settled, then the file written where the writer chooses. */
async function backupLibrary(deps) {
  const { els, records } = deps;
  if (isBusy(records)) return;
  els.importStatus.textContent = '';
  if (!await deps.leaveArticle({ staysOpen: true })) return;
  await deps.queue.drain();
  const text = backupText(records.articles, records.prefs, isoNow(deps.clock.now));
  const status = (line) => { els.libraryStatus.textContent = line; };
  try {
    const bridge = deps.bridge;
    const written = await bridge.saveFile(BACKUP_NAME, text);
    const name = savedName(written, BACKUP_NAME);
    status(!written ? BACKUP_TEXT.cancelled : name === BACKUP_NAME ? BACKUP_TEXT.saved : BACKUP_TEXT.savedAs(name));
  } catch {
    status(BACKUP_TEXT.failed);
  }
}

/**
 * A restore in the busy mode: the article left, the backup's articles added
 * one by one, then its preferences when the writer asked for them; the
 * import's line says how far it came.
 */
async function importBackup(deps, backup, { policy, withPrefs, dropPending }) {
  const { els, records } = deps;
  const importStatus = (text) => { els.importStatus.textContent = text; };
  let imported = 0;
  let skipped = 0;
  // Word-list entries too long to be words, left out of the restored articles.
  let dropped = 0;
  const statusEl = els.importStatus;
  const droppedText = () => (dropped ? `${droppedWordsText(dropped)} ` : '');
  importStatus(BACKUP_TEXT.importing);
  statusEl.setAttribute('aria-busy', 'true');
  if (els.workspaceDialog.open) statusEl.focus();
  try {
    if (!await deps.leaveArticle({ staysOpen: true })) {
      importStatus(BACKUP_TEXT.notStarted);
      return null;
    }
    const total = backup.articles.length;
    for (const raw of backup.articles) {
      if (imported + skipped > 0) importStatus(BACKUP_TEXT.importingCount(imported + skipped, total));
      const restored = restoredArticle(raw, policy, deps);
      if (!restored) { skipped += 1; continue; }
      const { article } = restored;
      dropped += restored.dropped;
      if (!await deps.saveLibraryArticle(article)) {
        importStatus(BACKUP_TEXT.interrupted + countText(imported, skipped) + droppedText() + BACKUP_TEXT.saveFailed);
        return null;
      }
      imported += 1;
    }
    let prefsText = BACKUP_TEXT.prefsKept;
    if (withPrefs && hasSettings(backup)) {
      try {
        await adoptOnceStored(records, backup.settings.prefs, records.prefs, (prefs) => deps.queueNativePreferences(prefs));
      } catch {
        importStatus(countText(imported, skipped) + droppedText() + BACKUP_TEXT.prefsFailed);
        return null;
      }
      // The writer asked for them: the article is shown under them at once.
      deps.changes.emit(CHANGE.prefs, { redraw: true });
      prefsText = BACKUP_TEXT.prefsRestored;
    }
    dropPending();
    importStatus((imported === 0 && skipped > 0 ? 'All articles skipped. ' : 'Import complete. ')
      + countText(imported, skipped) + droppedText() + prefsText);
  } catch {
    importStatus(BACKUP_TEXT.interrupted + countText(imported, skipped) + droppedText() + BACKUP_TEXT.prefsKept);
  }
  return null;
}

/**
 * Wires the backup's controls; offers dropping a backup read (a clear) and
 * what the articles dialog's close drops.
 */
export function wireLibraryBackup(deps) {
  const { els, records } = deps;
  const status = (text) => { els.libraryStatus.textContent = text; };
  const importStatus = (text) => { els.importStatus.textContent = text; };
  const dialogOpen = () => els.workspaceDialog.open && !els.libraryPanel.hidden;
  /** A validated backup waiting for the writer's confirmation, or null. */
  let pendingRestore = null;
  /** Each backup read has a number; a read whose number is no longer current is dropped. */
  let readRevision = 0;

  function dropPending() {
    pendingRestore = null;
    els.restoreChoices.hidden = true;
  }

  /** A backup read still under way comes to nothing. */
  function dropBackupRead() {
    readRevision += 1;
  }

  /** A file chosen in "Restore backup". */
  async function readBackup(file) {
    if (isBusy(records)) return;
    dropBackupRead();
    const revision = readRevision;
    if (!file) return;
    dropPending();
    // The backup's own line says nothing of a restore.
    status('');
    importStatus('');
    if (file.size > BACKUP_READ_LIMIT) {
      els.libraryPick.value = '';
      importStatus(BACKUP_TEXT.tooLarge(file.size));
      return;
    }
    let reading;
    try {
      reading = readParsed(file);
    } catch {
      reading = Promise.reject(new Error(''));
    }
    els.libraryPick.value = '';
    // Reading and checking a large backup takes a moment: the line says so.
    importStatus(BACKUP_TEXT.reading);
    let parsed;
    try {
      parsed = await reading;
    } catch {
      if (revision === readRevision) importStatus(records.transitioning ? '' : BACKUP_TEXT.readError);
      return;
    }
    if (revision !== readRevision) return;
    if (isBusy(records)) {
      // Dropped for an operation that began meanwhile: the line no longer reads.
      if (els.importStatus.textContent === BACKUP_TEXT.reading) importStatus('');
      return;
    }
    const { backup, error } = checkBackup(parsed);
    importStatus('');
    if (error) {
      importStatus(error);
      return;
    }
    pendingRestore = backup;
    els.restoreChoices.hidden = false;
    els.restoreSummary.textContent = restoreSummary(backup, new Set([...records.articles.map((a) => a.id), ...records.overlongIds]));
    if (dialogOpen()) els.restoreConflict.focus();
  }

  function cancelRestore() {
    if (isBusy(records)) return;
    dropBackupRead();
    dropPending();
    if (!focusControl(els.libraryRestore)) els.librarySearch.focus();
  }

  /**
   * The articles dialog closes: a backup read under way is dropped, and so is
   * a choice not confirmed unless a restore already runs with it.
   */
  function onDialogClosed() {
    dropBackupRead();
    if (!records.transitioning && !records.importing) dropPending();
    importStatus('');
  }

  async function restoreBackup() {
    if (!pendingRestore || isBusy(records)) return;
    // Each article copied on its own, its text shared (a text cannot change):
    // a copy of the whole backup through JSON at once would hold the window
    // for as long as reading it took.
    const backup = { ...pendingRestore, articles: pendingRestore.articles.map(copy) };
    if ('settings' in pendingRestore) backup.settings = copy(pendingRestore.settings);
    const policy = els.restoreConflict.value === 'skip' ? 'skip' : 'copy';
    const withPrefs = els.restoreSettings.checked;
    dropBackupRead();
    records.persistenceEpoch += 1;
    records.importing = true;
    deps.cancelPrefs();
    // The pending workspace record would find the epoch moved; it goes now.
    deps.cancelWorkspaceTimer();
    const statusEl = els.importStatus;
    try {
      await deps.runExclusive(() => importBackup(deps, backup, { policy, withPrefs, dropPending }));
    } finally {
      deps.renderLibrary();
      statusEl.setAttribute('aria-busy', 'false');
      records.importing = false;
      // The list just grew above the result: the result stays in sight.
      if (dialogOpen() && typeof statusEl.scrollIntoView === 'function') statusEl.scrollIntoView({ block: 'nearest' });
    }
  }

  function wire() {
    els.libraryBackup.addEventListener('click', () => { backupLibrary(deps); });
    els.libraryRestore.addEventListener('click', () => {
      if (!isBusy(records)) els.libraryPick.click();
    });
    els.libraryPick.addEventListener('change', () => { readBackup(els.libraryPick.files && els.libraryPick.files[0]); });
    els.restoreCancel.addEventListener('click', cancelRestore);
    els.restoreConfirm.addEventListener('click', () => { restoreBackup(); });
    els.workspaceDialog.addEventListener('close', onDialogClosed);
  }

  wire();
  return { dropBackupRead, onDialogClosed };
}

