// The editor tools in the real window, driven as a writer would: the first
// key after start-up and after the skip link, the sample, typing, plain-text
// paste and its undo, Bold and List, find, the Read view with a link and an
// image, export through the native save dialog, Copy
// article, and both still working when the library cannot be written; a name
// typed over the suggested one is the name reported; where a save dialog
// opens (the documents folder, then where that kind of file was last saved).
// One application launch for the whole file; each step waits for a state.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { activate, boxMean, confirmDialog, desktopInput, libraryDir, libraryFiles, newHome, pageTop, painted, screenshot, startSession, until, windowShot, x } from './harness.mjs';
import { SAMPLE } from '../../page/src/workspace/editor/sample.js';

let session;
let display;
let page;
let win;
let library;
let outDir;
let documents;

const { keys, type } = desktopInput(() => display.display);
const clipboard = () => execFileSync('xclip', ['-selection', 'clipboard', '-o'], {
  env: { ...process.env, DISPLAY: display.display }, encoding: 'utf8', timeout: 10000,
});
const js = (expr) => page.evaluate(expr);
const value = (id) => js(`document.getElementById(${JSON.stringify(id)}).value`);
const textOf = (id) => js(`document.getElementById(${JSON.stringify(id)}).textContent`);
const click = (id) => js(`document.getElementById(${JSON.stringify(id)}).click(), 1`);
const active = () => js('document.activeElement && document.activeElement.id');

/** Sets the editor's text as a paste would, through the page's own input handling. */
async function setBody(text) {
  await js(`(() => {
    const e = document.getElementById('editor');
    e.focus();
    e.value = ${JSON.stringify(text)};
    e.dispatchEvent(new Event('input', { bubbles: true }));
    return 1;
  })()`);
}

async function focusMain() {
  await activate(display.display, win);
}

/** Sets the title as typing would, through the page's own input handling. */
async function setTitle(text) {
  await js(`(() => {
    const t = document.getElementById('docTitle');
    t.value = ${JSON.stringify(text)};
    t.dispatchEvent(new Event('input', { bubbles: true }));
    return 1;
  })()`);
}

/**
 * In the save dialog, once it is there: `name` typed over the suggested one
 * when given, the exports folder put in front of the name, and Return saves.
 */
async function saveInOutDir(name) {
  await dialogWindow();
  if (name) {
    keys('ctrl+a');
    type(name);
  }
  keys('Home');
  type(`${outDir}/`);
  // The chooser drops a Return that comes before it has taken in the typed path.
  assert.ok(await confirmDialog(display.display, win), 'the save dialog closed');
}

/** The native save dialog: waits for a window other than the main one. */
async function dialogWindow() {
  return until('the save dialog', () => {
    const id = x(display.display, 'xdotool', ['getactivewindow']).trim();
    return id && id !== win ? id : null;
  }, 20000, 200);
}

before(async () => {
  const home = newHome();
  library = libraryDir(home);
  outDir = join(home, 'exports');
  mkdirSync(outDir);
  // The writer's documents folder as the desktop names it, under a name of its own.
  documents = join(home, 'Papers');
  mkdirSync(documents);
  writeFileSync(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Papers"\n');
  session = await startSession({
    home, window: true,
    ready: `!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'`,
  });
  ({ display, page, win } = session);
  await focusMain();
});

after(async () => { await session?.stop(); });

/** Runs a step; a failure leaves a screenshot behind. */
async function step(name, fn) {
  try {
    await fn();
  } catch (e) {
    console.error(`screenshot: ${screenshot(display.display, `editor-${name}`)}`);
    throw e;
  }
}

/** Types `text` with the keyboard, then waits for it in the editor and in the article's file; BackSpace takes it out again. */
async function typedAndSaved(text, where) {
  type(text);
  await until(`${where}: the typed text in the editor`, async () => (await value('editor')).includes(text), 10000);
  await until(`${where}: the typed text in the article file`, () => Object.values(libraryFiles(library).articles)
    .some((a) => a && a.body.includes(text)), 15000);
  keys(...[...text].map(() => 'BackSpace'));
  await until(`${where}: the editor empty again`, async () => (await value('editor')) === '', 10000);
}

test('the first key typed after start-up, with no click, lands in the editor', { timeout: 60000 }, () => step('first-key', async () => {
  assert.equal(await active(), 'editor', 'the editor has the focus at start');
  await typedAndSaved('W', 'at start');
}));

test('Skip to article, Return, then typing: each key reaches the editor and the file', { timeout: 60000 }, () => step('skip-link', async () => {
  await js('document.querySelector(\'a[href="#editor"]\').focus(), 1');
  keys('Return');
  await until('the editor focused by the skip link', async () => (await active()) === 'editor', 5000);
  await typedAndSaved('Kq', 'after the skip link');
}));

test('the sample button hides at the first character and loads the sample as a new article', { timeout: 60000 }, () => step('sample', async () => {
  assert.equal(await js('document.getElementById("btnSample").hidden'), false);
  await js('document.getElementById("editor").focus(), 1');
  type('x');
  await until('the button hidden', () => js('document.getElementById("btnSample").hidden'), 5000);
  keys('BackSpace');
  await until('the button back', async () => !(await js('document.getElementById("btnSample").hidden')), 5000);
  const before = new Set(Object.values(libraryFiles(library).articles).map((a) => a.id));
  await click('btnSample');
  await until('the sample in the editor', async () => (await value('editor')) === SAMPLE, 10000);
  assert.equal(await value('docTitle'), 'Sample');
  assert.equal(await js('document.getElementById("btnSample").hidden'), true);
  assert.equal(await js('document.body.dataset.review'), 'write');
  const saved = await until('the sample written as a new file', () => Object.values(libraryFiles(library).articles).find((a) => a.body === SAMPLE), 15000);
  assert.equal(saved.title, 'Sample');
  assert.ok(!before.has(saved.id), 'the sample has a new id');
}));

test('find: count, Enter, no match and Escape', { timeout: 60000 }, () => step('find', async () => {
  const total = SAMPLE.toLowerCase().split('the').length - 1;
  await js('(() => { const e = document.getElementById("editor"); e.focus(); e.setSelectionRange(0, 0); return 1; })()');
  keys('ctrl+f');
  await until('the find field focused', async () => (await active()) === 'findInput', 5000);
  type('the');
  await until(`1 of ${total}`, async () => (await textOf('findCount')) === `1 of ${total}`, 5000);
  const editorSelection = () => js('[document.getElementById("editor").selectionStart, document.getElementById("editor").selectionEnd]');
  // The editor's caret stays while the focus is in the field (the layer marks the match).
  assert.deepEqual(await editorSelection(), [0, 0]);
  keys('Return');
  await until(`2 of ${total}`, async () => (await textOf('findCount')) === `2 of ${total}`, 5000);
  assert.equal(await active(), 'findInput', 'Enter keeps the focus in the field');
  const second = SAMPLE.toLowerCase().indexOf('the', 3);

  // The editor draws no selection while the focus is in the field: the match is marked under its text.
  const mark = () => js(`(() => {
    const m = document.querySelector('#backdrop .find-mark');
    if (!m) return null;
    const r = m.getClientRects()[0];
    const e = document.getElementById('editor').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, text: m.textContent, innerHeight,
      inEditor: r.top >= e.top && r.bottom <= e.bottom, inWindow: r.top >= document.querySelector('.masthead').getBoundingClientRect().bottom && r.bottom <= innerHeight };
  })()`);
  const shown = await mark();
  assert.equal(shown?.text, SAMPLE.slice(second, second + 3));
  await painted(page, display.display, win);
  const top = pageTop(display.display, win, shown.innerHeight);
  const box = { ...shown, top: top + shown.top };
  const marked = windowShot(display.display, win, 'find-mark.png');
  // A rule, not the element's style: the layer may be drawn anew (an analysis landing) between the shots.
  await js(`(() => { const s = document.createElement('style'); s.id = 'untint'; s.textContent = '#backdrop .find-mark { background: transparent !important; }'; document.head.append(s); return 1; })()`);
  await painted(page, display.display, win);
  const plain = windowShot(display.display, win, 'find-mark-untinted.png');
  await js(`document.getElementById('untint').remove(), 1`);
  const [a, b] = [boxMean(marked, box), boxMean(plain, box)];
  assert.ok(a.some((v, i) => Math.abs(v - b[i]) > 8), `the match is tinted in ${marked}: ${a} vs ${b} untinted`);
  assert.equal(await active(), 'findInput');

  keys('ctrl+a');
  type('zzz');
  await until('No matches', async () => (await textOf('findCount')) === 'No matches', 5000);
  assert.equal(await mark(), null, 'no mark without a match');
  keys('Escape');
  await until('the bar hidden', () => js('document.getElementById("findBar").hidden'), 5000);
  assert.equal(await active(), 'editor');
  assert.deepEqual(await editorSelection(), [second, second + 3], 'the last match shown selected once the bar closed');

  // A match far down a long text is scrolled into sight, marked, with the focus still in the field.
  await setBody(`${Array.from({ length: 80 }, (_, i) => `Line ${i} of the walk along the river.`).join('\n')}\nA heron at the weir.`);
  await js('(() => { const e = document.getElementById("editor"); e.setSelectionRange(0, 0); e.scrollTop = 0; return 1; })()');
  keys('ctrl+f');
  await until('the find field focused', async () => (await active()) === 'findInput', 5000);
  type('heron');
  // "her" alone has this one match too: the whole word is waited for.
  await until('1 of 1 for the whole word', async () => (await textOf('findCount')) === '1 of 1'
    && (await js('document.getElementById("findInput").value')) === 'heron' && (await mark())?.text === 'heron', 5000)
    .catch(() => {});
  const far = await mark();
  assert.ok(far?.text === 'heron' && far.inEditor && far.inWindow, `the match in sight: ${JSON.stringify(far)}`);
  assert.equal(await active(), 'findInput');
  keys('Escape');
  await until('the bar hidden', () => js('document.getElementById("findBar").hidden'), 5000);
  assert.equal(await mark(), null, 'closing takes the mark away');
}));

// The native menu from the keyboard: F10 opens its first menu; Right moves to
// the next menu and Down to the next item.
const MENU = (menu, item) => ['F10', ...Array(menu).fill('Right'), ...Array(item).fill('Down'), 'Return'];

test('keys typed at once after a menu item, its key, or a menu closed with Escape land where the focus is left', { timeout: 120000 }, () => step('after-menu', async () => {
  const cases = [
    // [how, keys, the field the typing lands in]
    ['Ctrl+F', ['ctrl+f'], 'findInput'],
    ['Edit ▸ Find in Document', MENU(2, 7), 'findInput'],
    ['View ▸ Increase Font Size', MENU(3, 3), 'editor'],
    ['F10, Escape', ['F10', 'Escape'], 'editor'],
    ['Ctrl+N', ['ctrl+n'], 'docTitle'],
  ];
  for (const [how, press, field] of cases) {
    await setBody('one two');
    await js(`(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(3, 3);
      document.getElementById('findInput').value = ''; return 1; })()`);
    keys(...press);
    type('Kq');
    // The new article's title and the find field start empty.
    const want = field === 'editor' ? 'oneKq two' : 'Kq';
    await until(`${how}: "${want}" in ${field}`, async () => (await value(field)) === want && (await active()) === field, 10000)
      .catch(async (e) => { throw new Error(`${e.message}; ${field} reads ${JSON.stringify(await value(field))}, the focus is on ${await active()}`); });
    if (field === 'findInput') {
      keys('Escape');
      await until('the find bar closed', () => js('document.getElementById("findBar").hidden'), 5000);
    }
  }
  // The new article keeps the title typed into it.
  await until('the typed title in the new article\'s file', () => Object.values(libraryFiles(library).articles)
    .some((a) => a && a.title === 'Kq' && a.body === ''), 15000);
}));

test('Ctrl+B with nothing selected, and List on three lines', { timeout: 60000 }, () => step('format', async () => {
  await setBody('one\ntwo\nthree\n');
  await js('(() => { const e = document.getElementById("editor"); e.setSelectionRange(14, 14); return 1; })()');
  keys('ctrl+b');
  await until('**text** at the caret', async () => (await value('editor')) === 'one\ntwo\nthree\n**text**', 5000);
  await js('(() => { const e = document.getElementById("editor"); e.setSelectionRange(1, 11); return 1; })()');
  await click('formatList');
  await until('three list lines', async () => (await value('editor')) === '- one\n- two\n- three\n**text**', 5000);
}));

test('rich-text paste arrives as plain text and one Ctrl+Z removes it', { timeout: 60000 }, () => step('paste', async () => {
  await setBody('Start: ');
  // Rich text on the clipboard, copied from the page itself with the Edit menu's Copy.
  await js(`(() => {
    const d = document.createElement('div');
    d.id = 'richSource';
    d.contentEditable = 'true';
    d.innerHTML = '<b>Bold</b> and <i>tilted</i> <a href="https://example.com/">link</a>';
    document.body.append(d);
    d.focus();
    const r = document.createRange();
    r.selectNodeContents(d);
    const s = getSelection();
    s.removeAllRanges();
    s.addRange(r);
    return 1;
  })()`);
  keys('ctrl+c');
  await until('rich text on the clipboard', () => clipboard() === 'Bold and tilted link', 5000);
  await js(`(() => {
    document.getElementById('richSource').remove();
    const e = document.getElementById('editor');
    e.focus();
    e.setSelectionRange(7, 7);
    return 1;
  })()`);
  keys('ctrl+v');
  await until('the plain text pasted', async () => (await value('editor')) === 'Start: Bold and tilted link', 5000);
  keys('ctrl+z');
  await until('the paste undone', async () => (await value('editor')) === 'Start: ', 5000);
}));

test('Read shows a link as a disclosure and an image as its placeholder, and loads nothing', { timeout: 60000 }, () => step('read', async () => {
  await setBody('[site](somewhere) ![cat](c.png)');
  await click('viewPreview');
  await until('the Read view', async () => !(await js('document.getElementById("readingPreview").hidden')), 5000);
  const seen = await js(`(() => {
    const v = document.getElementById('readingPreview');
    const link = v.querySelector('details.source-link');
    const summary = link.querySelector('summary');
    summary.click();
    return {
      summary: summary.textContent,
      name: summary.getAttribute('aria-label'),
      open: link.open,
      destination: link.textContent,
      image: v.querySelector('.image-placeholder').textContent,
      anchors: v.querySelectorAll('a, img').length,
      href: location.href,
      resources: performance.getEntriesByType('resource').map((r) => r.name),
    };
  })()`);
  assert.equal(seen.summary, 'site');
  assert.equal(seen.name, 'site — inspect link destination');
  assert.equal(seen.open, true);
  assert.equal(seen.destination, 'sitesomewhere');
  assert.equal(seen.image, 'Image omitted: cat (c.png)');
  assert.equal(seen.anchors, 0);
  assert.equal(seen.href, 'quorlin://app/index.html');
  assert.deepEqual(seen.resources.filter((u) => /somewhere|c\.png/.test(u)), []);
  await click('viewWrite');
  await until('the editor back', async () => !(await js('document.getElementById("editorWrap").hidden')), 5000);
}));

/** Saves under the suggested name in the folder the save dialog opened on. */
async function saveWhereItOpens(button, notice) {
  await focusMain();
  await click(button);
  await dialogWindow();
  assert.ok(await confirmDialog(display.display, win), 'the save dialog closed');
  await until(notice, async () => (await textOf('copyNote')) === notice, 15000);
}

test('a save dialog first opens in the documents folder, not the working folder', { timeout: 90000 }, () => step('documents', async () => {
  await setBody('Filed.');
  await setTitle('Where');
  await saveWhereItOpens('btnDownloadTxt', 'Saved Where.txt.');
  assert.equal(readFileSync(join(documents, 'Where.txt'), 'utf8'), 'Where\n\nFiled.');
  await saveWhereItOpens('btnDownload', 'Saved Where.md.');
  assert.equal(readFileSync(join(documents, 'Where.md'), 'utf8'), '# Where\n\nFiled.');
}));

test('export as Markdown through the save dialog, its cancel, and Copy article', { timeout: 90000 }, () => step('export', async () => {
  await setBody('Body line.');
  await setTitle('a/b:c');
  await click('btnDownload');
  // The name field holds the suggested name; the folder goes in front of it.
  await saveInOutDir();
  await until('Saved abc.md.', async () => (await textOf('copyNote')) === 'Saved abc.md.', 15000);
  assert.equal(readFileSync(join(outDir, 'abc.md'), 'utf8'), '# a/b:c\n\nBody line.');
  await focusMain();

  await click('btnDownload');
  const dialog = await dialogWindow();
  keys('Escape');
  await until('Save cancelled.', async () => (await textOf('copyNote')) === 'Save cancelled.', 15000);
  assert.notEqual(x(display.display, 'xdotool', ['getactivewindow']).trim(), dialog);
  await focusMain();

  await click('btnCopy');
  await until('Article copied.', async () => (await textOf('copyNote')) === 'Article copied.', 5000);
  assert.equal(clipboard(), 'a/b:c\n\nBody line.');
}));

test('with the library unwritable, export and copy still work', { timeout: 90000 }, () => step('unwritable', async () => {
  // A file where the articles folder was: every article write fails, even as root.
  const articles = join(library, 'articles');
  renameSync(articles, `${articles}-moved`);
  writeFileSync(articles, 'not a folder');
  await setBody('Kept only in the editor.');
  await until('the save failure shown', async () => /fail|unavailable/i.test(await textOf('statusSave')), 15000);

  await click('btnDownloadTxt');
  await saveInOutDir();
  await until('Saved abc.txt.', async () => (await textOf('copyNote')) === 'Saved abc.txt.', 15000);
  assert.equal(readFileSync(join(outDir, 'abc.txt'), 'utf8'), 'a/b:c\n\nKept only in the editor.');
  await focusMain();

  await click('btnCopy');
  await until('Article copied.', async () => (await textOf('copyNote')) === 'Article copied.', 5000);
  assert.equal(clipboard(), 'a/b:c\n\nKept only in the editor.');
}));

test('another name typed in the save dialog is the one reported, and a title never makes a hidden file', { timeout: 90000 }, () => step('other-name', async () => {
  await focusMain();
  await setTitle('../../../x');
  // The suggestion as it stands: a visible "x.md", not "......x.md".
  await click('btnDownload');
  await saveInOutDir();
  await until('Saved x.md.', async () => (await textOf('copyNote')) === 'Saved x.md.', 15000);
  assert.equal(readFileSync(join(outDir, 'x.md'), 'utf8'), '# ../../../x\n\nKept only in the editor.');
  assert.deepEqual(readdirSync(outDir).filter((n) => n.startsWith('.')), []);
  await focusMain();

  // The writer replaces the suggested name: the notice names the file written.
  await click('btnDownload');
  await saveInOutDir('other.md');
  await until('Saved other.md.', async () => (await textOf('copyNote')) === 'Saved other.md.', 15000);
  assert.equal(readFileSync(join(outDir, 'other.md'), 'utf8'), '# ../../../x\n\nKept only in the editor.');
  await focusMain();
}));

test('a title with a right-to-left override and control characters exports under a name free of them, ending in ".md"', { timeout: 90000 }, () => step('clean-name', async () => {
  await focusMain();
  await js(`(() => {
    const el = document.getElementById('statusSave');
    window.__titleSaves = [];
    new MutationObserver(() => __titleSaves.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
    return 1;
  })()`);
  // Shown as is, "Invoice" + U+202E + "fdp.exe" + ".md" would read "Invoicedm.exe.pdf".
  await setTitle('In\tvoice\u202efdp.exe\u0007\u001b\u0000\u2066');
  // The title's save fails in the unwritable library; its notice comes first.
  await until('the new title\'s save to fail', () => js(`(() => {
    const i = __titleSaves.indexOf('Saving…');
    return i >= 0 && __titleSaves.slice(i + 1).some((t) => /fail|unavailable/i.test(t));
  })()`), 15000);
  const before = new Set(readdirSync(outDir));
  await click('btnDownload');
  await saveInOutDir();
  await until('Saved In voicefdp.exe.md.', async () => (await textOf('copyNote')) === 'Saved In voicefdp.exe.md.', 15000);
  const written = readdirSync(outDir).filter((n) => !before.has(n));
  assert.deepEqual(written, ['In voicefdp.exe.md']);
  assert.doesNotMatch(written[0], /[\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069]/);
  await focusMain();
}));

test('a save dialog opens where that kind of file was last saved', { timeout: 90000 }, () => step('last-folder', async () => {
  // Markdown went to the exports folder last; the documents folder already
  // holds a Where.md, whose overwrite question would keep the dialog open.
  // The new title's save fails in the unwritable library; its failure notice
  // is let come first, since it would take the place of the export's notice.
  await js(`(() => {
    const el = document.getElementById('statusSave');
    window.__saveTexts = [];
    new MutationObserver(() => __saveTexts.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
    return 1;
  })()`);
  await setTitle('Where');
  await until('the new title\'s save to fail', () => js(`(() => {
    const i = __saveTexts.indexOf('Saving…');
    return i >= 0 && __saveTexts.slice(i + 1).some((t) => /fail|unavailable/i.test(t));
  })()`), 15000);
  await saveWhereItOpens('btnDownload', 'Saved Where.md.');
  assert.equal(readFileSync(join(outDir, 'Where.md'), 'utf8'), '# Where\n\nKept only in the editor.');
  assert.equal(readFileSync(join(documents, 'Where.md'), 'utf8'), '# Where\n\nFiled.');
}));
