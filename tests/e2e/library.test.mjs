// The article library, start-up and closing in the real window, each run from
// a fresh HOME: the first-start folder dialog, New, Rename through its
// prompt, trash and restore, a text import, the library backup and its
// restore, quitting right after typing, recovery from a backup, an
// unavailable library, a private session's close question, article files
// that cannot be read or are too long to open, at start-up and in a clear,
// and the article limit as the writer types and pastes.
import { test, before, after } from 'node:test';
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { ARTICLE_LIMIT } from '../../page/src/workspace/core/model.js';
import { LIMIT_TEXT } from '../../page/src/workspace/editor/formatting.js';
import { IDENTIFIER, activate, confirmDialog as confirmNativeDialog, desktopInput, focusDialog as focusNativeDialog, libraryDir, libraryFiles, newHome, otherWindows, pageThread, startApp, startDisplay, until, within, x } from './harness.mjs';

const TIME = { timeout: 480000 };
const BANNER = 'Library unavailable. Your writing is still here. Export a copy, or retry the original library location.';
const configDir = (home) => join(home, '.config', IDENTIFIER);
const defaultLibrary = (home) => join(home, '.local', 'share', IDENTIFIER, 'quorlin');

let display;
before(async () => { display = await startDisplay(); });
after(async () => { await display?.stop(); });

const { keys, type: typeText } = desktopInput(() => display.display);

function pointAt(home, folder) {
  mkdirSync(configDir(home), { recursive: true });
  writeFileSync(join(configDir(home), 'quorlin-folder.txt'), folder);
}

const focusDialog = (main) => focusNativeDialog(display.display, main);
const otherWindowsOf = (main) => otherWindows(display.display, main);

/**
 * True while the page's script waits (a prompt is open): it does not answer
 * within a moment. Not answering is all a prompt shows from outside the page.
 */
const pageWaits = (page) => within(page.evaluate('1').then(() => false, () => false), 700, true);


/** Types a path into an open file chooser and confirms it. */
async function choosePath(main, path, done) {
  await focusDialog(main);
  keys('ctrl+l');
  typeText(path);
  assert.ok(await confirmNativeDialog(display.display, main), 'the file chooser closed');
  await until('the chosen file to arrive', done, 15000);
}

/** Evaluates in the page as a writer's action (file choosers need a user gesture). */
async function act(page, expression) {
  const m = await page.send('Runtime.evaluate', { expression, returnByValue: true, emulateUserGesture: true });
  if (m.error || m.result.wasThrown) throw new Error(`page action failed: ${JSON.stringify(m.error || m.result.result)}`);
  return m.result.result.value;
}

const textOf = (page, id) => page.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
const valueOf = (page, id) => page.evaluate(`document.getElementById(${JSON.stringify(id)}).value`);
const waitText = (page, id, text, ms = 20000) => until(`${id} to read "${text}"`, async () => (await textOf(page, id)) === text, ms);
const editable = (page) => page.evaluate("!document.getElementById('editor').disabled && !document.getElementById('editor').readOnly");
const entries = (page) => page.evaluate(`[...document.querySelectorAll('#libraryList .article-entry')]
  .map((b) => ({ name: b.getAttribute('aria-label').replace(', ' + b.querySelector('span').textContent.replace(':', ' '), ''), lines: [...b.children].map((c) => c.textContent), current: b.getAttribute('aria-current') }))`);
const entryAction = (page, label) => act(page, `(() => {
  const b = [...document.querySelectorAll('#libraryList .article-menu button')].find((x) => x.getAttribute('aria-label') === ${JSON.stringify(label)});
  if (!b) throw new Error('no action');
  b.click();
})()`);

/**
 * Pastes `text` with the key at the end of the editor: the host's own
 * clipboard is given it first. Answers when the key went.
 */
async function paste(page, text) {
  const copied = await page.evaluateAsync(`window.__QUORLIN_DESKTOP__.copyText(${JSON.stringify(text)})`);
  assert.ok(!copied || !copied.rejected, `the clipboard took the text: ${JSON.stringify(copied)}`);
  await page.evaluate("(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); })()");
  keys('ctrl+v');
  return Date.now();
}

async function focusEditor(app, page, win) {
  await activate(display.display, win);
  await page.evaluate("(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); })()");
  await until('the editor to hold the focus', () => page.evaluate("document.hasFocus() && document.activeElement.id === 'editor'"), 10000);
}

test('a first start asks for the folder; the library is used through its dialog; Ctrl+Q right after typing saves first', TIME, async () => {
  const home = newHome({ configured: false });
  const library = defaultLibrary(home);
  let run = await startApp(display.display, { home });
  let ok = false;
  try {
    const { page } = run;
    const win = await run.app.windowId();
    // The folder dialog comes before the list; editing is off until then.
    await focusDialog(win);
    assert.equal(await page.evaluate("document.getElementById('editor').disabled"), true);
    keys('Escape');
    await waitText(page, 'statusSave', 'Saved');
    assert.ok(await editable(page));
    assert.ok(!existsSync(join(configDir(home), 'quorlin-folder.txt')), 'a cancelled choice writes no pointer');
    assert.deepEqual(libraryFiles(library).articles, {}, 'nothing is written before the writer types');

    // Articles › New.
    await act(page, "document.getElementById('openArticles').click()");
    await act(page, "document.getElementById('libraryNew').click()");
    await until('the title field focused', async () => (await page.evaluate('document.activeElement && document.activeElement.id')) === 'docTitle');
    const [id] = Object.keys(libraryFiles(library).articles);
    assert.ok(id, 'the new article is on disk at once');
    let list = await entries(page);
    assert.equal(list.length, 1);
    assert.equal(list[0].name, 'Open Untitled');
    assert.equal(list[0].lines[0], 'Untitled');
    assert.match(list[0].lines[1], /^(?!Unknown date)[A-Z][a-z]+ \d/, 'the date line, with no separator before it');
    assert.equal(list[0].current, 'true');

    // Rename through its prompt: a dialog of the application's own, titled
    // by it, with the current title filled in. Escape cancels; Return is OK.
    const rename = async () => {
      await page.evaluate(`setTimeout(() => [...document.querySelectorAll('#libraryList .article-menu button')]
        .find((b) => b.textContent === 'Rename').click(), 50), 0`);
      const prompt = await focusDialog(win);
      assert.equal(x(display.display, 'xdotool', ['getwindowname', prompt]).trim(), 'quorlin', 'the prompt\'s window title');
      assert.ok(await pageWaits(page), 'the page waits for the answer');
    };
    await rename();
    typeText('Ignored');
    keys('Escape');
    await until('the prompt gone', () => otherWindowsOf(win).length === 0, 10000);
    assert.equal(await page.evaluate('1'), 1, 'the page goes on after a cancel');
    assert.equal((await entries(page))[0].name, 'Open Untitled');
    await rename();
    keys('ctrl+a');
    typeText('Field');
    keys('Return');
    await until('the first rename', () => libraryFiles(library).articles[id]?.title === 'Field');
    await rename();
    keys('End');
    typeText(' notes');
    keys('Return');
    await until('the renamed entry', async () => (await entries(page)).some((e) => e.name === 'Open Field notes'));
    // Ctrl+A and the keys typed in the prompts left nothing of the page selected.
    assert.equal(await page.evaluate(`(() => {
      const s = getSelection();
      return s.rangeCount === 0 || s.isCollapsed || !document.getElementById('workspaceDialog').contains(s.anchorNode);
    })()`), true, 'the articles dialog is not left selected');
    await until('the renamed file', () => libraryFiles(library).articles[id]?.title === 'Field notes');
    assert.equal(await valueOf(page, 'docTitle'), 'Field notes');

    // Move the open article to trash, then restore it.
    await entryAction(page, 'Move to trash, Field notes');
    await waitText(page, 'libraryStatus', 'Article moved to trash. Restore it from Show trash.');
    assert.equal(typeof libraryFiles(library).articles[id].trashedAt, 'string');
    await page.evaluate("(() => { const t = document.getElementById('libraryTrash'); t.checked = true; t.dispatchEvent(new Event('change')); })()");
    await entryAction(page, 'Restore Field notes');
    await waitText(page, 'libraryStatus', 'Article restored.');
    assert.equal(libraryFiles(library).articles[id].trashedAt, null);
    await page.evaluate("(() => { const t = document.getElementById('libraryTrash'); t.checked = false; t.dispatchEvent(new Event('change')); })()");

    // Import notes.MD with CR LF line ends through the menu's Ctrl+O.
    const notes = join(home, 'notes.MD');
    writeFileSync(notes, '# Notes\r\nLine one\r\nLine two\rLine three');
    await act(page, "document.getElementById('workspaceDialog').open && document.querySelector('[data-close=workspaceDialog]').click()");
    x(display.display, 'xdotool', ['windowactivate', '--sync', win]);
    keys('ctrl+o');
    await choosePath(win, notes, async () => (await valueOf(page, 'docTitle')) === 'notes');
    assert.equal(await valueOf(page, 'editor'), '# Notes\nLine one\nLine two\nLine three');
    const imported = Object.entries(libraryFiles(library).articles).find(([, a]) => a && a.title === 'notes');
    assert.ok(imported, 'the import is a new article file');
    assert.ok(!imported[1].body.includes('\r'));
    const notesId = imported[0];

    // A binary file chosen as a text (a mis-named document) is refused by name, and the window keeps answering.
    const binary = join(home, 'report.txt');
    let seed = 11;
    writeFileSync(binary, Buffer.from(Array.from({ length: 100000 }, () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed >> 16 & 255; })));
    keys('ctrl+o');
    await pageThread.start(page);
    await choosePath(win, binary, async () => (await textOf(page, 'copyNote')) !== '');
    assert.equal(await textOf(page, 'copyNote'), 'Could not import report.txt: it is not a text file. Current writing was kept.');
    const held = await pageThread.longest(page);
    assert.ok(held < 1000, `the page held the window for ${held} ms`);
    assert.equal(await valueOf(page, 'docTitle'), 'notes', 'the open article stays');
    assert.equal(Object.values(libraryFiles(library).articles).filter((a) => a && a.title === 'report').length, 0, 'nothing was imported');

    // Trash the other article, then back the library up: the file holds the trash.
    await entryAction(page, 'Move to trash, Field notes');
    await waitText(page, 'libraryStatus', 'Article moved to trash. Restore it from Show trash.');
    await act(page, "document.getElementById('libraryBackup').click()");
    await focusDialog(win);
    // The folder goes in front of the suggested name, which stays as it is.
    keys('Home');
    typeText(`${home}/`);
    const backupPath = join(home, 'quorlin-library.json');
    await confirmNativeDialog(display.display, win);
    await waitText(page, 'libraryStatus', 'Library backup saved, including trash and settings.');
    const found = [backupPath];
    const backup = JSON.parse(readFileSync(backupPath, 'utf8'));
    assert.equal(backup.app, 'quorlin-library');
    assert.deepEqual(backup.articles.map((a) => [a.title, typeof a.trashedAt === 'string']).sort(),
      [['Field notes', true], ['notes', false]]);

    // Restore it as copies.
    await act(page, "document.getElementById('libraryRestore').click()");
    await choosePath(win, found[0], () => page.evaluate("!document.getElementById('restoreChoices').hidden"));
    await page.evaluate("document.getElementById('restoreConflict').value = 'copy'");
    await act(page, "document.getElementById('restoreConfirm').click()");
    await waitText(page, 'importStatus', 'Import complete. 2 articles imported; 0 skipped. Current preferences retained.');
    const titles = Object.values(libraryFiles(library).articles).map((a) => a.title).sort();
    assert.deepEqual(titles, ['Field notes', 'Field notes (imported copy)', 'notes', 'notes (imported copy)']);
    assert.equal(await valueOf(page, 'docTitle'), 'notes', 'a restore leaves the open article alone');

    // A FIFO under a text's or a backup's name is refused before anything
    // reads it (a read would wait for a writer that never comes), and a
    // backup too large to read by its size, unread: each at once.
    const fifo = (path) => execFileSync('mkfifo', [path]);
    const rows = [
      { chooser: 'btnOpen', name: 'x.md', make: fifo, line: 'copyNote', notice: 'Could not read that article. Current writing was kept.' },
      { chooser: 'libraryRestore', name: 'quorlin-library.json', make: fifo, line: 'importStatus', notice: 'Could not read the backup. Nothing changed.' },
      { chooser: 'libraryRestore', name: 'big/quorlin-library.json', make: (path) => truncateSync((writeFileSync(path, ''), path), 100e6),
        line: 'importStatus', notice: 'Could not read the backup. Nothing changed. It is 100.0 MB, and a backup can be at most 50.0 MB.' },
    ];
    for (const { chooser, name, make, line, notice } of rows) {
      const path = join(home, 'odd', name);
      mkdirSync(dirname(path), { recursive: true });
      make(path);
      await act(page, `document.getElementById(${JSON.stringify(chooser)}).click()`);
      await focusDialog(win);
      keys('ctrl+l');
      typeText(path);
      assert.ok(await confirmNativeDialog(display.display, win), `${name}: the file chooser closed`);
      const chosenAt = Date.now();
      await until(`${name}: the notice within 2 s`, async () => (await textOf(page, line)) === notice, 2000, 20);
      console.log(`${name}: the notice ${Date.now() - chosenAt} ms after the chooser closed`);
    }
    assert.equal(await valueOf(page, 'docTitle'), 'notes', 'the open article stays');

    // Type, then quit at once: the app exits only after the writing is on disk.
    await act(page, "document.getElementById('workspaceDialog').open && document.querySelector('[data-close=workspaceDialog]').click()");
    await focusEditor(run.app, page, win);
    // Ctrl+Q once the keys are in, before the pause that would save them. Keys
    // still arriving while close preparation saves are the browser test's case:
    // how many land in each of its bounded rounds is the machine's timing here.
    typeText(' Typed last');
    await until('the typed text in the editor', async () => (await valueOf(page, 'editor')).endsWith(' Typed last'));
    keys('ctrl+q');
    const exit = await run.app.exitedWithin(30000);
    assert.deepEqual(exit, { code: 0, signal: null });
    assert.equal(libraryFiles(library).articles[notesId].body, '# Notes\nLine one\nLine two\nLine three Typed last');
    const prefs = libraryFiles(library).prefs;
    assert.equal(prefs.workspace.activeId, notesId);
    // The caret's place at the end of the typed text went into the preferences with it.
    assert.equal(prefs.workspace.positions[notesId].start, '# Notes\nLine one\nLine two\nLine three Typed last'.length);

    // The open article's main file is damaged; its backup is valid.
    writeFileSync(join(library, 'articles', `${notesId}.json`), '{');
    run = await startApp(display.display, { home });
    const again = run.page;
    const win2 = await run.app.windowId();
    await focusDialog(win2);  // still no folder chosen: it asks again
    // The load waits for that answer, so every status from here on is seen.
    await again.evaluate(`(() => {
      const line = document.getElementById('statusSave');
      window.__statuses = [];
      new MutationObserver(() => window.__statuses.push(line.textContent))
        .observe(line, { childList: true, characterData: true, subtree: true });
      return true;
    })()`);
    keys('Escape');
    // The status reads "Recovered from backup" until the repairing save 800 ms later; the notice stays.
    await waitText(again, 'copyNote', 'Recovered your draft from a local backup — the main save was unreadable. Download a copy to be safe.');
    await until('the main file repaired', () => libraryFiles(library).articles[notesId] !== null, 20000);
    await waitText(again, 'statusSave', 'Saved');
    assert.ok((await again.evaluate('window.__statuses')).includes('Recovered from backup'));
    assert.ok(libraryFiles(library).articles[notesId].body.startsWith('# Notes\nLine one'), 'the repaired file holds the backup');

    // The window's close button exits once the work is saved.
    await focusEditor(run.app, again, win2);
    typeText(' and closed');
    await until('the typed text in the editor', async () => (await valueOf(again, 'editor')).endsWith(' and closed'));
    x(display.display, 'wmctrl', ['-i', '-c', win2]);
    const closed = await run.app.exitedWithin(30000);
    assert.deepEqual(closed, { code: 0, signal: null });
    assert.ok(libraryFiles(library).articles[notesId].body.endsWith(' and closed'));
    ok = true;
  } finally {
    await run.finish(ok, 'library-first-start');
  }
});

test('an unavailable library keeps the editor editable; a private session offers only keep or discard on close', TIME, async () => {
  const home = newHome();
  const notAFolder = join(home, 'not-a-folder');
  writeFileSync(notAFolder, 'x');
  pointAt(home, notAFolder);
  let run = await startApp(display.display, { home });
  let ok = false;
  try {
    const { page } = run;
    const win = await run.app.windowId();
    await waitText(page, 'statusSave', 'Library unavailable — changes will not be saved');
    assert.equal(await textOf(page, 'libraryRecoveryMessage'), `${BANNER} Details: Configured library is not a directory`);
    await until('the editor enabled', () => editable(page));
    await focusEditor(run.app, page, win);
    typeText('Still mine');
    await until('the typed text', async () => (await valueOf(page, 'editor')) === 'Still mine');
    await run.app.stop();

    const library = join(home, 'library');
    mkdirSync(library);
    writeFileSync(join(library, 'prefs.json'), JSON.stringify({ privateSession: true }));
    pointAt(home, library);
    run = await startApp(display.display, { home });
    const priv = run.page;
    const win2 = await run.app.windowId();
    await waitText(priv, 'statusSave', 'Private session — not saved');
    await focusEditor(run.app, priv, win2);
    typeText('Private words');
    await until('the typed text', async () => (await valueOf(priv, 'editor')) === 'Private words');
    x(display.display, 'wmctrl', ['-i', '-c', win2]);
    await until('the close question', () => priv.evaluate("document.getElementById('leaveDialog').open"));
    const buttons = await priv.evaluate(`['leaveKeep', 'leaveSave', 'leaveDiscard']
      .filter((id) => !document.getElementById(id).hidden).map((id) => document.getElementById(id).textContent)`);
    assert.deepEqual(buttons, ['Keep working', 'Discard unsaved changes']);
    // The app exits on this answer, so the click runs after the evaluation has returned.
    await priv.evaluate("setTimeout(() => document.getElementById('leaveDiscard').click(), 50), 0");
    const exit = await run.app.exitedWithin(30000);
    assert.deepEqual(exit, { code: 0, signal: null });
    assert.deepEqual(libraryFiles(library).articles, {}, 'nothing of a private session is written');
    ok = true;
  } finally {
    await run.finish(ok, 'library-unavailable-private');
  }
});

test('a broken pointer file: the banner\'s details give the store\'s own reason, and the pointer stays as it was', TIME, async () => {
  const rows = [
    { name: 'a folder that is gone', pointer: (home) => join(home, 'gone'), details: 'Configured library is unavailable: No such file or directory (os error 2)' },
    { name: 'a relative path', pointer: () => 'Documents/Library', details: 'Library configuration contains an invalid location. Original configuration preserved.' },
    { name: 'a megabyte of text', pointer: () => 'x'.repeat(1 << 20), details: 'Library configuration contains an invalid location. Original configuration preserved.' },
  ];
  for (const row of rows) {
    const home = newHome({ configured: false });
    const pointer = row.pointer(home);
    pointAt(home, pointer);
    const run = await startApp(display.display, { home, ready: "!document.getElementById('libraryRecovery').hidden" });
    let ok = false;
    try {
      assert.equal(await textOf(run.page, 'libraryRecoveryMessage'), `${BANNER} Details: ${row.details}`, row.name);
      assert.equal(readFileSync(join(configDir(home), 'quorlin-folder.txt'), 'utf8'), pointer, `${row.name}: the pointer file is kept`);
      ok = true;
    } finally {
      await run.finish(ok, 'library-broken-pointer');
    }
  }
});

test('a copied, a cut and two over-long article files: the rest of the library lists and saves, the notice names each, the over-long ones stay unopened and untouched, a clear leaves the first two and says it is partial', TIME, async () => {
  const home = newHome();
  const library = libraryDir(home);
  const dir = join(library, 'articles');
  mkdirSync(dir, { recursive: true });
  const stored = (id, title, body) => JSON.stringify({ body, id, title }, null, 2);
  writeFileSync(join(dir, 'first.json'), stored('first', 'First', 'One.'));
  writeFileSync(join(dir, 'second.json'), stored('second', 'Second', 'Two.'));
  // The writer's copy of an article, and a file cut short by a crash.
  writeFileSync(join(dir, 'first-copy.json'), readFileSync(join(dir, 'first.json')));
  const cut = stored('cut', 'Cut', 'The writer\'s text, cut short.').slice(0, 40);
  writeFileSync(join(dir, 'cut.json'), cut);
  // Articles longer than the page takes, written by hand or an older copy:
  // one the host measures too large to read, one the page finds too long.
  const overlong = { huge: stored('huge', 'Huge', 'x'.repeat(4500000)), long: stored('long', 'Long', 'y'.repeat(300000)) };
  for (const [id, text] of Object.entries(overlong)) writeFileSync(join(dir, `${id}.json`), text);
  // Remembered as the open article: start-up opens another.
  writeFileSync(join(library, 'prefs.json'), JSON.stringify({ workspace: { activeId: 'long', positions: {} } }));
  const { page, finish } = await startApp(display.display, { home });
  let ok = false;
  try {
    await waitText(page, 'copyNote', 'Some articles could not be read and were left as they are on disk: '
      + 'cut.json is not JSON, first-copy.json holds the article first. '
      + 'Some articles are longer than an article can hold (at most 250 KB) and were not opened; their files were '
      + 'left as they are: “Long” (300 KB), huge.json (4.6 MB).');
    assert.ok(['First', 'Second'].includes(await valueOf(page, 'docTitle')));
    // Writing in the library goes on and saves; the long ones stay as they were.
    await act(page, `(() => { const e = document.getElementById('editor'); e.focus();
      e.setSelectionRange(e.value.length, e.value.length); document.execCommand('insertText', false, ' More.'); })()`);
    await until('the open article saved', () => {
      const stored = libraryFiles(library).articles;
      return [stored.first, stored.second].some((a) => a && a.body.endsWith(' More.'));
    }, 20000);
    for (const [id, text] of Object.entries(overlong)) {
      assert.equal(readFileSync(join(dir, `${id}.json`), 'utf8'), text, `${id}.json is left as it was`);
      assert.ok(!existsSync(join(dir, `${id}.backup.1.json`)), `${id}.json was not saved over`);
    }
    await act(page, "document.getElementById('openArticles').click()");
    await until('the two readable articles listed', async () => {
      const names = (await entries(page)).map((e) => e.name).sort();
      return names.length === 2 && names[0] === 'Open First' && names[1] === 'Open Second';
    });
    await act(page, "document.querySelector('[data-close=workspaceDialog]').click()");

    await act(page, `document.querySelector('#moreMenu > summary').click();
      document.getElementById('openPreferences').click(); document.getElementById('settingsLibrary').click();
      document.getElementById('btnClearData').click(); document.getElementById('clearConfirm').click()`);
    const status = await until('the report', async () => {
      const t = await textOf(page, 'clearStatus');
      return t && t !== 'Clearing local data…' ? t : null;
    });
    assert.match(status, new RegExp('^Local data was partly cleared\\. [1-9]\\d* removals completed; 2 removals failed\\. '
      + '2 storage locations could not be checked; no removal was attempted there\\. '
      + 'Your writing is unchanged in the editor; export it to keep a copy\\.$'));
    // The article open in the editor may be saved again once the clear is over; the other one is gone.
    const other = (await valueOf(page, 'docTitle')) === 'First' ? 'second.json' : 'first.json';
    const left = readdirSync(dir);
    assert.ok(left.includes('first-copy.json') && left.includes('cut.json') && !left.includes(other), left.join(', '));
    assert.equal(readFileSync(join(dir, 'cut.json'), 'utf8'), cut);
    assert.ok(existsSync(join(configDir(home), 'quorlin-folder.txt')), 'the library is still found');
    ok = true;
  } finally {
    await finish(ok, 'library-unreadable-entries');
  }
});

test('a long text imports whole; apart from the editor\'s one layout of it the page never holds the window; a Windows-1252 text and an over-long one', TIME, async () => {
  const home = newHome();
  const library = libraryDir(home);
  // The engine's review alone: the spelling checker's own pace on a long text is not this test's matter.
  writeFileSync(join(library, 'prefs.json'), JSON.stringify({ spelling: false, grammar: false }));
  // Distinct paragraphs up to nearly the longest article the page takes: well
  // past the large-document size, and its serialisation and hand-over to the
  // host are no small step.
  const paragraphs = [];
  for (let i = 0, units = 0; units < 249000; i += 1) {
    const p = `Paragraph ${i} says what the writer meant, plainly, and then it says a little more about it.`;
    paragraphs.push(p);
    units += p.length + 2;
  }
  const body = paragraphs.join('\n\n');
  const path = join(home, 'long.txt');
  writeFileSync(path, body);
  const { page, win, finish } = await startApp(display.display, {
    home, window: true, ready: "document.getElementById('statusSave').textContent === 'Saved'",
  });
  let ok = false;
  try {
    assert.equal(await textOf(page, 'statusWords'), '0 words');
    const inEditor = `document.getElementById('docTitle').value === 'long'
      && document.getElementById('editor').value.length === ${body.length}`;
    await pageThread.start(page, { turn: inEditor });
    keys('ctrl+o');
    await choosePath(win, path, async () => true);
    const article = await until('the article whole in the library file', () => {
      const found = Object.values(libraryFiles(library).articles).filter((a) => a && a.title === 'long');
      return found.length === 1 && found[0].body === body ? found[0] : null;
    }, 180000, 250);
    assert.ok(!article.body.includes('\r'));
    const turned = await until('the text in the editor', () => pageThread.turned(page), 180000);
    // The web view's one layout of the new text is the yardstick: a load that
    // stretches it stretches every other step alike, while laying the text out
    // a second time, or analysing it on the page's thread, costs about as much
    // again, well above half of it.
    const bar = Math.max(1000, turned.turn / 2);
    // Reading, checking and storing the text, before it went into the editor.
    assert.ok(turned.before < bar, `before the text was in the editor (laid out in ${turned.turn} ms) the page held the window ${turned.before} ms`);
    // The review of the long text is drawn in Write, where its highlights do not show.
    await until('the review drawn', async () => (await textOf(page, 'statusWords')) !== '0 words', 180000);
    assert.equal(await page.evaluate("document.body.dataset.review"), 'write');
    const after = await pageThread.longest(page);
    assert.ok(after < bar, `once the text was in the editor (laid out in ${turned.turn} ms) the page held the window ${after} ms`);
    assert.equal(await textOf(page, 'docNotice'),
      'Large document: analysis may lag behind typing. Typing itself stays responsive; Copy and Download always work.');
    assert.equal(await textOf(page, 'statusSave'), 'Saved');

    // Filled to one below the limit, the article takes one more key and then
    // no more; a paste of the whole of it is refused with both sizes.
    await focusEditor(null, page, win);
    await page.evaluate(`document.execCommand('insertText', false, 'z'.repeat(${ARTICLE_LIMIT - 1 - body.length}))`);
    assert.equal(await page.evaluate("document.getElementById('editor').value.length"), ARTICLE_LIMIT - 1);
    typeText('ab');
    await waitText(page, 'copyNote', LIMIT_TEXT.typed());
    assert.equal(await valueOf(page, 'editor'), `${body}${'z'.repeat(ARTICLE_LIMIT - 1 - body.length)}a`);
    const pasted = 'A pasted line of the writer\'s notes.\n'.repeat(5000);
    await paste(page, pasted);
    await waitText(page, 'copyNote', LIMIT_TEXT.paste(ARTICLE_LIMIT + pasted.length));
    assert.equal(await page.evaluate("document.getElementById('editor').value.length"), ARTICLE_LIMIT);

    // Text that is not UTF-8, and texts longer than an article can be: each
    // through the chooser, with the notice it ends in.
    const french = 'Cher ami,\n\nÀ l\'été, naïve et déjà sûre, « elle » paie 5 € — voilà tout.\n';
    const cp1252 = Buffer.from([...french].map((c) => ({ '€': 0x80, '—': 0x97 }[c] ?? c.charCodeAt(0))));
    const rows = [
      { name: 'lettre.txt', write: (p) => writeFileSync(p, cp1252), notice: 'Imported lettre.txt as Western (Windows-1252) text.', body: french },
      // Refused unread: its size alone says it is too long.
      { name: 'huge.txt', write: (p) => truncateSync((writeFileSync(p, ''), p), 50 * 1024 * 1024),
        notice: 'Could not import huge.txt: it is 52.5 MB, and an article can hold at most 250 KB. Current writing was kept.' },
      // Read, and refused by its length.
      { name: 'over.txt', write: (p) => writeFileSync(p, 'word '.repeat(50001)),
        notice: 'Could not import over.txt: it is 251 KB, and an article can hold at most 250 KB. Current writing was kept.' },
    ];
    for (const row of rows) {
      const file = join(home, row.name);
      row.write(file);
      const before = Object.keys(libraryFiles(library).articles).length;
      const shown = await valueOf(page, 'docTitle');
      await act(page, "document.getElementById('copyNote').textContent = ''");
      keys('ctrl+o');
      await choosePath(win, file, async () => (await textOf(page, 'copyNote')) === row.notice);
      const articles = Object.values(libraryFiles(library).articles);
      if (row.body) {
        assert.equal(await valueOf(page, 'editor'), row.body, row.name);
        assert.equal(articles.find((a) => a.title === 'lettre')?.body, row.body, `${row.name}: stored with its letters`);
      } else {
        assert.equal(articles.length, before, `${row.name}: nothing imported`);
        assert.equal(await valueOf(page, 'docTitle'), shown, `${row.name}: the open article stays`);
      }
    }

    // A paste of many lines within the limit goes in at once: typed in, line
    // by line, it held the window for minutes. The floor is the same paste,
    // with the same key, into a bare text area of the editor's size in the
    // same page, whose own handler puts it in whole as the editor's does:
    // the key's way to the page, the insertion and its layout, nothing else.
    const start = (await valueOf(page, 'editor')).length;
    await pageThread.start(page);
    const keyed = await paste(page, pasted);
    await until('the paste in the editor', async () => (await page.evaluate("document.getElementById('editor').value.length")) === start + pasted.length, 60000);
    const took = Date.now() - keyed;
    const held = await pageThread.longest(page);
    const floors = [];
    for (let i = 0; i < 3; i++) {
      await page.evaluate(`(() => {
        const e = document.getElementById('editor');
        const t = document.createElement('textarea');
        t.id = 'bareFloor';
        const box = e.getBoundingClientRect();
        const look = getComputedStyle(e);
        Object.assign(t.style, { position: 'fixed', left: box.left + 'px', top: box.top + 'px', width: box.width + 'px', height: box.height + 'px',
          font: look.font, padding: look.padding, zIndex: 1000 });
        t.addEventListener('paste', (ev) => {
          ev.preventDefault();
          t.setRangeText(ev.clipboardData.getData('text/plain'), t.selectionStart, t.selectionEnd, 'end');
        });
        document.body.append(t);
        t.focus();
      })()`);
      const at = Date.now();
      keys('ctrl+v');
      await until('the paste in the bare text area', async () => (await page.evaluate("document.getElementById('bareFloor').value.length")) === pasted.length, 60000);
      floors.push(Date.now() - at);
      await page.evaluate("document.getElementById('bareFloor').remove()");
    }
    const floor = floors.sort((a, b) => a - b)[1];
    console.log(`a paste of ${pasted.length} characters over 5000 lines: in the editor ${took} ms after the key (a bare text area: ${floors.join(', ')} ms), the page held at most ${held} ms`);
    assert.ok(took < 4 * floor + 500, `the paste took ${took} ms, the bare text area's ${floor} ms`);
    ok = true;
  } finally {
    await finish(ok, 'library-long-import');
  }
});
