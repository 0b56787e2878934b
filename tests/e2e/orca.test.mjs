// What Orca itself says: the real screen reader (Debian's orca, started by
// orca-run.py) on the test's own display and accessibility bus, the app
// driven by keys, and each step's words read from what Orca hands the
// speech server. A step that
// Orca meets with silence fails. One Orca; the app is started twice, for a
// first start with its folder question and for a start after it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  artifacts, confirmDialog, desktopInput, focusDialog, libraryFiles, newHome, screenshot, startApp, startDisplay, until,
} from './harness.mjs';
import { accessibilityAvailable, startAccessibility } from './a11y-bus.mjs';
import { spokenText } from '../../page/src/workspace/core/spoken-text.js';

const TEXT = 'I saw teh cat on Tuesday.\n\nThe the report needs tightening before Friday.';
const skip = accessibilityAvailable() && existsSync('/usr/lib/python3/dist-packages/orca/orca.py')
  ? false : 'Orca or the accessibility bus packages are not installed';

let display;
let a11y;
let orca;
let run;
let page;
let busDir;
let home;
let library;

const READY = `!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'`;

before(async () => {
  if (skip) return;
  display = await startDisplay();
  busDir = mkdtempSync(join(tmpdir(), 'quorlin-orca-'));
  a11y = await startAccessibility({ dir: busDir, display: display.display });
  // Orca runs first, as it would from the writer's login.
  orca = await a11y.startOrca();
  // A first start: the folder question comes before the page's editor.
  home = newHome({ configured: false });
  library = join(home, 'Writing');
  run = await startApp(display.display, { home, env: a11y.env, readyMs: 120000 });
  page = run.page;
});

after(async () => {
  await run?.finish();
  a11y?.stop();
  await display?.stop();
  if (busDir) rmSync(busDir, { recursive: true, force: true });
});

const { keys, type } = desktopInput(() => display.display, { keyDelay: 60 });
const dom = (expr) => page.evaluate(expr);
const focusEl = (selector) => dom(`document.querySelector(${JSON.stringify(selector)}).focus(), true`);
const said = (what, pred, from, timeoutMs) => orca.waitSaid(what, pred, { from, timeoutMs });

/** What the focused element is described by, as Orca says it after its name; '' for none. */
const focusDescription = () => dom(`(() => { const b = document.activeElement;
  const ids = ((b && b.getAttribute('aria-describedby')) || '').split(/\\s+/).filter(Boolean);
  return ids.map((id) => { const e = document.getElementById(id); return e ? (e.getAttribute('aria-label') || e.textContent).trim() : ''; })
    .filter(Boolean).join(' '); })()`);

/** Focuses a push button (`focus` puts the focus on it), waits for Orca to
 *  name it and say what describes it, presses Return and waits for `heard`;
 *  answers what was said and the mark taken just before the press. */
async function pressButton(focus, name, what, heard, timeoutMs) {
  let from = orca.mark();
  await focus();
  await said(`the ${name} button`, (t) => t.startsWith(`${name} push button`), from);
  // Orca says a card button's note after its name, in words of their own: a
  // press before them would hear them said after it, as if of its result.
  const description = await focusDescription();
  if (description) await said(`the ${name} button's description "${description}"`, (t) => t === `${description}.`, from);
  from = orca.mark();
  keys('Return');
  return { text: await said(what, heard, from, timeoutMs), from };
}
// The review's summary: its grade part, the notes and the prose words.
const SUMMARY = /^(grade \S+|College plus|no steady grade yet), \d+ issues?, \d+ prose words?\.$/;

const editorSaid = (t) => t.startsWith('Document body');
const activeId = () => dom('document.activeElement && document.activeElement.id');
const articles = () => Object.values(libraryFiles(library).articles);

/**
 * Types `text` where the editor's caret is, then waits for the editor and an
 * article file to hold it there; answers the editor's new text.
 */
async function typedAndSaved(text, where) {
  const [value, start, end] = await dom(`(() => { const e = document.getElementById('editor');
    return [e.value, e.selectionStart, e.selectionEnd]; })()`);
  const want = value.slice(0, start) + text + value.slice(end);
  type(text);
  await until(`${where}: "${want}" in the editor`, async () => (await dom(`document.getElementById('editor').value`)) === want, 10000)
    .catch(async (e) => { throw new Error(`${e.message}; it reads ${JSON.stringify(await dom(`document.getElementById('editor').value`))}`); });
  await until(`${where}: "${want}" in the article file`, () => articles().some((a) => a && a.body === want), 15000);
  return want;
}

/** Opens the View menu from the keyboard and picks its `n`th item. */
async function viewMenu(n, item) {
  let from = orca.mark();
  keys('F10');
  await said('the menu bar', (t) => t === 'quorlin menu.', from);
  for (const name of ['File', 'Edit', 'View']) {
    from = orca.mark();
    keys('Right');
    await said(`the ${name} menu`, (t) => t === `${name} menu.`, from);
  }
  for (let i = 0; i < n; i += 1) {
    from = orca.mark();
    keys('Down');
    if (i === n - 1) await said(`the menu item ${item}`, (t) => t === `${item}.`, from);
  }
  from = orca.mark();
  keys('Return');
  return from;
}

/**
 * Waits for Orca to say the note the card shows after a step to it: its
 * category, passage and position once, with no role word, then its
 * explanation once; a region entered on the way is named once. Answers what
 * Orca said from `from` on.
 */
async function noteSaid(label, from) {
  const head = await said(`the note after ${label}`, (t) => / note \d+ of \d+\.$/.test(t), from);
  const shown = await dom(`(() => { const i = document.getElementById('issues');
    return { category: i.querySelector('.note-category').textContent, passage: i.querySelector('.note-excerpt').textContent,
      explanation: i.querySelector('.note-explanation').textContent,
      position: document.getElementById('issuePosition').textContent.split(' / ') }; })()`);
  const [n, total] = shown.position;
  // Its passage in words; a note on the same words as another says the words around it too.
  const named = `${shown.category}, ${spokenText(shown.passage)}`;
  assert.ok(head === `${named}, note ${n} of ${total}.` || (head.startsWith(`${named}, in `) && head.endsWith(`, note ${n} of ${total}.`)),
    `${label}: the note shown, ${JSON.stringify(shown)}: ${JSON.stringify(head)}`);
  // The explanation without its Markdown marks.
  const explanation = spokenText(shown.explanation);
  await said(`the explanation after ${label}`, (t) => t === explanation, from);
  const heard = orca.since(from);
  for (const part of [spokenText(shown.passage), explanation]) {
    // An explanation may quote the passage: that is not the passage said again.
    const again = heard.filter((t) => t.includes(part) && (part === explanation || t !== explanation));
    assert.equal(again.length, 1, `${label}: "${part}" said once: ${JSON.stringify(heard)}`);
  }
  const regions = heard.filter((t) => t.startsWith('landmark'));
  assert.deepEqual(regions, [...new Set(regions)], `${label}: each region named once`);
  return heard;
}

/**
 * Opens the menu bar from the keyboard, moves `right` menus on and picks the
 * `n`th item of that menu, once Orca has said it; answers the mark from
 * before the item was chosen.
 */
async function pickMenuItem(right, n, item) {
  let from = orca.mark();
  keys('F10');
  await said('the menu bar', (t) => t === 'quorlin menu.', from);
  if (right) keys(...Array(right).fill('Right'));
  from = orca.mark();
  keys(...Array(n).fill('Down'));
  // An item with a key of its own is said with it.
  await said(`the menu item ${item}`, (t) => t === `${item}.` || t.startsWith(`${item} Ctrl+`), from);
  from = orca.mark();
  keys('Return');
  return from;
}

/** Runs a step; a failure leaves a screenshot behind. */
async function step(name, fn) {
  try {
    await fn();
  } catch (e) {
    console.error(`screenshot: ${screenshot(display.display, `orca-${name}`)}`);
    mkdirSync(artifacts, { recursive: true });
    for (const [file, what] of [['spoken.txt', 'speech'], ['orca-debug.log', 'debug log']]) {
      if (!existsSync(join(busDir, file))) continue;
      const copy = join(artifacts, `orca-${name}-${file}`);
      copyFileSync(join(busDir, file), copy);
      console.error(`Orca's ${what}: ${copy}`);
    }
    // The next step starts from the page, not from a panel or question this one left open.
    await dom(`(() => { for (const d of document.querySelectorAll('dialog[open]')) {
      const close = d.querySelector('[data-close]'); if (close) close.click(); else d.close(); } return 1; })()`).catch(() => {});
    throw e;
  }
}

test('after the first-start folder dialog, Orca says the editor and the first key typed lands in it', { skip, timeout: 120000 }, () => step('first-start', async () => {
  const win = await run.app.windowId();
  await focusDialog(display.display, win, 60000);
  await said('the folder dialog', (t) => t.startsWith('Choose quorlin autosave folder'), 0, 30000);
  keys('ctrl+l');
  type('Writing');
  const from = orca.mark();
  assert.ok(await confirmDialog(display.display, win), 'the folder dialog closed');
  await until('the library chosen and the editor ready', () => dom(READY), 60000);
  await said('the editor once the dialog closed', editorSaid, from, 30000);
  assert.equal(await activeId(), 'editor');
  assert.equal(await typedAndSaved('Kq', 'after the folder dialog'), 'Kq');
  // The caret is left between the two letters, for the next start.
  keys('Left');
  await until('the caret stored between the letters', () => {
    const workspace = libraryFiles(library).prefs?.workspace;
    return workspace?.positions?.[workspace.activeId]?.start === 1;
  }, 15000);
}));

test('at a start Orca says the editor, whose caret is where the writer left it, and the first key lands there', { skip, timeout: 120000 }, () => step('start', async () => {
  keys('ctrl+q');
  assert.ok(await run.app.exitedWithin(30000), 'the app quit');
  await run.app.stop();
  const from = orca.mark();
  run = await startApp(display.display, { home, env: a11y.env, readyMs: 120000, ready: READY, window: true });
  page = run.page;
  await said('the editor at start', editorSaid, from, 30000);
  assert.equal(await activeId(), 'editor');
  assert.equal(await dom(`document.getElementById('editor').selectionStart`), 1, 'the caret where it was left');
  assert.equal(await typedAndSaved('x', 'at start'), 'Kxq');
}));

// What Orca reads aloud as a symbol's name at its default punctuation level,
// and the marks it names at every level (the middle dot, arrows, bullets).
const SPOKEN_SYMBOLS = /[()\-_·←→•:;<>[\]\\|`~{}"“”‘’–„‚«»#$%&*+/=@^¢£¥€¬©®™°±×÷∞≈…]/;

test('Tab goes round the page and wraps with no unnamed stop, each stop named in words; the skip link then brings the keys to the editor', { skip, timeout: 180000 }, () => step('skip-link', async () => {
  // The text typed at start drawn first, so no stop's name changes while the round goes past it.
  await until('the review of the text drawn', () => dom(`(() => {
    const words = document.getElementById('editor').value.trim().split(/\\s+/).filter(Boolean).length;
    return document.getElementById('issues').getAttribute('aria-busy') === 'false'
      && document.getElementById('openMetrics').textContent.trim() === (words === 1 ? '1 word' : words + ' words');
  })()`), 60000);
  const first = await dom(`document.querySelector('a.skip').textContent`);
  let from = orca.mark();
  await focusEl('a.skip');
  await said('the first stop', (t) => t === `${first} link.`, from);
  const round = orca.mark();
  const named = [];
  for (let i = 0; ; i += 1) {
    assert.ok(i < 40, 'Tab came back to the first stop');
    await dom('window.__tabbedFrom = document.activeElement, 1');
    from = orca.mark();
    keys('Tab');
    const stop = await until('the focus to move on', () => dom(`(() => {
      const a = document.activeElement;
      return a && a !== document.body && a !== window.__tabbedFrom ? { id: a.id, name: (a.getAttribute('aria-label') || a.textContent).trim(), first: a === document.querySelector('a.skip') } : null;
    })()`), 10000);
    if (stop.first) break;
    // Orca passes over a field it last saw the caret in (the editor, typed in before).
    if (stop.id !== 'editor') {
      await said(`the stop "${stop.name}"`, (t) => t.includes(stop.name), from);
      named.push(stop.name);
    }
  }
  await said('the first stop again', (t) => t === `${first} link.`, round);
  assert.ok(named.length >= 5, `the round passed the page's controls: ${JSON.stringify(named)}`);
  from = orca.mark();
  keys('shift+Tab');
  const lastName = await until('the focus on the last stop', () => dom(`(() => {
    const a = document.activeElement;
    return a && a !== document.body && a !== document.querySelector('a.skip') ? (a.getAttribute('aria-label') || a.textContent).trim() : null;
  })()`), 10000);
  await said(`the last stop "${lastName}" before the first`, (t) => t.includes(lastName), from);
  from = orca.mark();
  keys('Tab');
  await said('the first stop after the last', (t) => t === `${first} link.`, from);
  const heard = orca.since(round);
  assert.ok(!heard.includes('grayed.'), `no unnamed stop: Orca said ${JSON.stringify(heard)}`);
  const symbols = heard.filter((t) => SPOKEN_SYMBOLS.test(t));
  assert.deepEqual(symbols, [], 'no name Orca reads with a symbol in it');
  from = orca.mark();
  keys('Return');
  await said('the editor after the skip link', editorSaid, from);
  await typedAndSaved('y', 'after the skip link');
}));

test('View ▸ Review Mode and Write Mode hand the focus to the control they concern, and Orca says it', { skip, timeout: 120000 }, () => step('menu', async () => {
  let from = await viewMenu(2, 'Review Mode');
  await said('the pressed Review button', (t) => t.startsWith('Review toggle button pressed'), from);
  assert.equal(await activeId(), 'viewReview');
  from = await viewMenu(1, 'Write Mode');
  await said('the editor', editorSaid, from);
  assert.equal(await activeId(), 'editor');
  await typedAndSaved('z', 'after Write Mode');
}));

test('after a menu item, its key and closing find, Orca says where the focus is', { skip, timeout: 180000 }, () => step('menu-focus', async () => {
  const findSaid = (t) => t.startsWith('Find in document');
  const titleSaid = (t) => t.startsWith('Title');
  await focusEl('#editor');
  const cases = [
    // [what, how: a function answering the mark to hear from, what Orca says, the focused id]
    ['View ▸ Increase Font Size', () => pickMenuItem(3, 3, 'Increase Font Size'), editorSaid, 'editor'],
    ['View ▸ Dark Appearance', () => pickMenuItem(3, 11, 'Dark Appearance'), editorSaid, 'editor'],
    ['Edit ▸ Find in Document', () => pickMenuItem(2, 7, 'Find in Document'), findSaid, 'findInput'],
    ['Escape in the find bar', () => { const from = orca.mark(); keys('Escape'); return from; }, editorSaid, 'editor'],
    // Ctrl+F is left to the key tests (editor.test.mjs): Orca's reading of the
    // field can time out while the key is released, and it then says nothing
    // (the README).
    ['Ctrl+N', () => { const from = orca.mark(); keys('ctrl+n'); return from; }, titleSaid, 'docTitle'],
  ];
  for (const [what, how, heard, id] of cases) {
    const from = await how();
    await said(`the focus after ${what}`, heard, from);
    assert.equal(await activeId(), id, what);
  }
  await focusEl('#editor');
  await typedAndSaved('w', 'in the new article');
}));

test('Review, then F2: Orca says the note the card shows', { skip, timeout: 120000 }, () => step('review', async () => {
  const typed = orca.mark();
  await dom(`(() => { const e = document.getElementById('editor'); e.value = ${JSON.stringify(TEXT)};
    e.setSelectionRange(0, 0); e.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
  // The text's summary is spoken in Write first; entering Review speaks it again.
  await said('the summary in Write', (t) => SUMMARY.test(t), typed, 60000);
  let from = orca.mark();
  await focusEl('#viewReview');
  await said('the Review button', (t) => t.startsWith('Review toggle button'), from);
  from = orca.mark();
  keys('Return');
  await until('the Review view', () => dom(`document.body.dataset.review === 'review'`), 10000);
  await until('the review of the text', () => dom(`document.getElementById('issues').getAttribute('aria-busy') === 'false'
    && !!document.querySelector('#issues .note-category')`), 60000);
  const summary = await said('the review summary', (t) => SUMMARY.test(t), from, 30000);
  assert.equal(summary, await dom(`document.getElementById('srStatus').textContent`), 'the summary the page wrote');
  from = orca.mark();
  keys('F2');
  // Orca names the regions it enters, each once, then the note.
  await noteSaid('F2 from the Review button', from);
}));

test('F2 and Shift+F2 with the focus on the note each speak the new note and its position', { skip, timeout: 90000 }, () => step('stepping', async () => {
  for (const [press, label] of [['F2', 'F2'], ['F2', 'F2 again'], ['shift+F2', 'Shift+F2']]) {
    const from = orca.mark();
    keys(press);
    const heard = await noteSaid(label, from);
    assert.deepEqual(heard.filter((t) => t.startsWith('landmark')), [], `${label}: no region entered within the card`);
  }
}));

test('the Reviewer select is spoken with its value', { skip, timeout: 60000 }, () => step('reviewer', async () => {
  const from = orca.mark();
  await focusEl('#reviewerSel');
  const value = await dom(`document.getElementById('reviewerSel').selectedOptions[0].textContent`);
  await said('the Reviewer select', (t) => t.startsWith('Reviewer combo box'), from);
  await said(`the Reviewer's value "${value}"`, (t) => t === `${value}.` || t.includes(`combo box ${value}`) || t.includes(`combo box. ${value}`), from);
}));

test('Apply, from the keyboard, speaks its result; Dismiss speaks "Note dismissed."', { skip, timeout: 120000 }, () => step('apply', async () => {
  let { text: applied, from } = await pressButton(() => focusEl('#applyNote'), 'Apply change', 'the Apply result',
    (t) => t.startsWith('Applied. Undo with '));
  assert.equal(applied, await dom(`document.getElementById('copyNote').textContent`), 'the notice the page shows');
  // The next result's note, with its Dismiss button.
  await until('the review of the changed text', () => dom(`document.getElementById('issues').getAttribute('aria-busy') === 'false'
    && !!document.getElementById('dismissNote')`), 60000);
  // With the focus in the editor, the note that result made current is said.
  const current = await dom(`document.getElementById('noteCategory').getAttribute('aria-label')`);
  await said(`the note current after Apply, "${current}"`, (t) => t === `${current}.`, from, 30000);
  ({ from } = await pressButton(() => focusEl('#dismissNote'), 'Dismiss', '"Note dismissed."', (t) => t === 'Note dismissed.'));
  assert.equal(orca.since(from).filter((t) => t === 'Note dismissed.').length, 1, `said once: ${JSON.stringify(orca.since(from))}`);
}));

test('the word count and All notes are spoken as they show, after their counts changed', { skip, timeout: 60000 }, () => step('words', async () => {
  for (const [selector, pattern] of [['#openMetrics', /^\d+ words$/], ['#allNotes', /^All notes \(\d+\)$/]]) {
    const from = orca.mark();
    await focusEl(selector);
    const shown = (await dom(`document.querySelector(${JSON.stringify(selector)}).textContent`)).trim();
    assert.match(shown, pattern);
    await said(`"${shown}"`, (t) => t.includes(`${shown} push button`), from);
  }
}));

test('find: the query typed loses no key; Return and Shift+Return each say the count and the words at the match, once', { skip, timeout: 120000 }, () => step('find', async () => {
  // A word the text holds more than once.
  await focusEl('#editor');
  await dom(`(() => { const e = document.getElementById('editor'); e.setSelectionRange(e.value.length, e.value.length);
    document.execCommand('insertText', false, ' We walked by the river, and the river rose.'); e.setSelectionRange(0, 0); return 1; })()`);
  const opened = await pickMenuItem(2, 7, 'Find in Document');
  await said('the find field', (t) => t.startsWith('Find in document'), opened);
  assert.equal(await activeId(), 'findInput');
  const typing = orca.mark();
  // Each query typed whole at about 30 ms a key, the pace at which letters were lost.
  for (const [query, found] of [['walked', 1], ['rose', 1], ['river', 2]]) {
    keys('ctrl+a');
    type(query, 60);
    await until(`"${query}" in the field`, async () => (await dom(`document.getElementById('findInput').value`)) === query, 10000)
      .catch(async (e) => { throw new Error(`${e.message}; it holds ${JSON.stringify(await dom(`document.getElementById('findInput').value`))}`); });
    await until(`the count of "${query}"`, async () => (await dom(`document.getElementById('findCount').textContent`)) === `1 of ${found}`, 10000);
    assert.equal(await activeId(), 'findInput', `the focus stayed in the field while "${query}" was typed`);
  }
  const total = 2;
  const moves = orca.mark();
  for (const [press, n] of [['Return', 2], ['shift+Return', 1]]) {
    const from = orca.mark();
    keys(press);
    await until(`${n} of ${total}`, async () => (await dom(`document.getElementById('findCount').textContent`)) === `${n} of ${total}`, 10000);
    const heard = await said(`the count after ${press}`, (t) => t.startsWith(`${n} of ${total}, `), from);
    assert.match(heard, /\bthe river\b/, 'the words at the match');
  }
  let from = orca.mark();
  keys('Escape');
  await until('the find bar closed', () => dom(`document.getElementById('findBar').hidden`), 10000);
  // The editor said after closing bounds what the moves said: each once.
  await said('the editor after closing find', editorSaid, from);
  const counts = orca.since(moves).filter((t) => new RegExp(`^\\d+ of ${total}\\b`).test(t));
  assert.equal(counts.length, 2, `each move said once: ${JSON.stringify(orca.since(moves))}`);
  assert.deepEqual(orca.since(typing).filter((t) => t.startsWith('Wrapping')), [], 'Orca took no typed letter as its own command');
}));

test('Keep this word says its result; Dismiss says the note now current', { skip, timeout: 240000 }, () => step('keep', async () => {
  if (!await dom(`document.body.dataset.review === 'review'`)) {
    await focusEl('#viewReview');
    keys('Return');
    await until('the Review view', () => dom(`document.body.dataset.review === 'review'`), 10000);
  }
  // Two words no dictionary holds, one to keep and one to dismiss, and a third so a note is left after.
  await focusEl('#editor');
  await dom(`(() => { const e = document.getElementById('editor'); e.setSelectionRange(e.value.length, e.value.length);
    document.execCommand('insertText', false, ' A zorblat met a quimbel and a frabnitz.'); return 1; })()`);
  const cardOn = (word) => `(() => { const x = document.querySelector('#issues .note-excerpt');
    return document.getElementById('issues').getAttribute('aria-busy') === 'false' && !!x && x.textContent === ${JSON.stringify(word)}; })()`;
  /** Steps the card with F2 until it shows the note on `word`, as proofreading finds it. */
  async function stepTo(word) {
    await until(`a note on "${word}"`, async () => {
      if (await dom(cardOn(word))) return true;
      await focusEl('#editor');
      keys('F2');
      await until('the card to change', () => dom(`document.activeElement && document.activeElement.id === 'noteCategory'`), 5000).catch(() => {});
      return dom(cardOn(word));
    }, 120000, 500);
  }
  await stepTo('zorblat');
  const total = () => dom(`Number(document.getElementById('issuePosition').textContent.split(' / ')[1])`);
  const before = await total();
  let { from } = await pressButton(() => dom(`[...document.querySelectorAll('#issues button')].find((b) => b.textContent === 'Keep this word').focus(), 1`),
    'Keep this word', 'the word kept', (t) => t === 'Kept zorblat as one of your words.');
  assert.equal(orca.since(from).filter((t) => t.startsWith('Kept ')).length, 1, `said once: ${JSON.stringify(orca.since(from))}`);
  // The review that knows the kept word is on screen once its one note is
  // gone from the count: the card alone leaves zorblat as soon as it moves
  // on, while the result before still lists it and is replaced under the
  // next step.
  await until('the note on the kept word gone', async () => await dom(`document.getElementById('issues').getAttribute('aria-busy') === 'false'
    && ![...document.querySelectorAll('#issues .note-excerpt')].some((x) => x.textContent === 'zorblat')`)
    && await total() === before - 1, 60000);
  await stepTo('quimbel');
  ({ from } = await pressButton(() => focusEl('#dismissNote'), 'Dismiss', '"Note dismissed."', (t) => t === 'Note dismissed.'));
  await noteSaid('Dismiss', from);
}));

test('a save that fails is spoken', { skip, timeout: 120000 }, () => step('failed-save', async () => {
  const folder = join(library, 'articles');
  // No save under way: a file open for writing there keeps the folder from being made read-only.
  await until('the article saved', () => dom(READY), 30000);
  // Read-only underneath the running app, as a full or failing disk would be.
  execFileSync('mount', ['--bind', folder, folder]);
  try {
    execFileSync('mount', ['-o', 'remount,ro,bind', folder]);
    // The edit is made by the page: letters typed after a focus given by
    // script can reach Orca before the editor does, and Orca takes them as
    // its own commands (t for the next table, e for the next entry).
    await focusEl('#editor');
    const from = orca.mark();
    await dom(`(() => { const e = document.getElementById('editor'); e.setSelectionRange(e.value.length, e.value.length);
      return document.execCommand('insertText', false, ' Kept.'); })()`);
    const failure = 'Saving failed — export your article to keep a copy.';
    await said('the failed save', (t) => t === failure, from, 30000);
    // A save still due from before may fail first, while the last keys still
    // come in and say "Editing…" until the next save fails too.
    await until('the failure shown', async () => (await dom(`document.getElementById('statusSave').textContent`)) === failure, 30000);
  } finally {
    execFileSync('umount', [folder]);
  }
}));

test('Retry library, once the library can be written again, says the library is available and gives the editor back', { skip, timeout: 90000 }, () => step('retry', async () => {
  // The failed save left the banner up; the folder takes writes again.
  await until('the library banner', () => dom(`!document.getElementById('libraryRecovery').hidden`), 10000);
  await pressButton(() => focusEl('#retryLibrary'), 'Retry library', 'the library available again',
    (t) => t === 'Library available. Your current writing is unchanged.', 30000);
  await until('the editor given back', async () => (await activeId()) === 'editor', 10000);
  await until('the article saved again', () => dom(READY), 30000);
}));

// What a focused control is called, as the page names it.
const FOCUSED_NAME = `(() => {
  const a = document.activeElement;
  const name = a.getAttribute('aria-label') || (a.labels && a.labels[0] && a.labels[0].textContent) || a.textContent;
  return name.replace(/\\s+/g, ' ').trim();
})()`;

/**
 * Tabs once round the open dialog from the control that has the focus, back
 * to it, waiting at each stop for Orca to say the control's name. Answers
 * the names and fails on a stop said with a symbol read out by name.
 */
async function dialogRound(label) {
  await dom('window.__roundStart = document.activeElement, 1');
  const names = [];
  const round = orca.mark();
  for (let i = 0; ; i += 1) {
    assert.ok(i < 60, `${label}: Tab came back to where the round started`);
    await dom('window.__tabbedFrom = document.activeElement, 1');
    const from = orca.mark();
    keys('Tab');
    const stop = await until(`${label}: the focus to move on`, () => dom(`(() => {
      const a = document.activeElement;
      if (!a || a === window.__tabbedFrom) return null;
      return { back: a === window.__roundStart, inDialog: !!a.closest('dialog[open]'), name: ${FOCUSED_NAME},
        field: a.matches('input[type=text], input[type=search], textarea') };
    })()`), 10000);
    assert.ok(stop.inDialog, `${label}: the focus stays in the dialog`);
    // Orca passes over a text field it has just seen the caret in: the first stop, come round again.
    if (stop.back && stop.field) break;
    await said(`${label}: the stop "${stop.name}"`, (t) => t.includes(stop.name), from);
    if (stop.back) break;
    names.push(stop.name);
  }
  const symbols = orca.since(round).filter((t) => SPOKEN_SYMBOLS.test(t));
  assert.deepEqual(symbols, [], `${label}: no name Orca reads with a symbol in it`);
  return names;
}

/** Opens a panel from the control `selector` with Return; answers the mark before. */
async function openFrom(selector, name) {
  let from = orca.mark();
  await focusEl(selector);
  await said(`the ${name} button`, (t) => t.includes(`${name} push button`), from);
  from = orca.mark();
  keys('Return');
  return from;
}

test('Article details says its name and its figures in words as it opens, the figures of the text now each time', { skip, timeout: 120000 }, () => step('details', async () => {
  let before = null;
  for (const round of ['first', 'after an edit']) {
    if (before !== null) {
      // A sentence more, which changes the figures, with the focus away from the count.
      await dom(`(() => { const e = document.getElementById('editor'); e.focus(); e.value += ' Then the rain came.';
        e.dispatchEvent(new Event('input', { bubbles: true })); return 1; })()`);
      await until('the figures of the longer text', async () => (await dom(`document.getElementById('metricsSpoken').textContent`)) !== before, 30000);
    }
    const words = (await dom(`document.getElementById('openMetrics').textContent`)).trim();
    const from = await openFrom('#openMetrics', words);
    const figures = await dom(`document.getElementById('metricsSpoken').textContent`);
    assert.match(figures, /^\S.* read\. \d+ sentences?\. /);
    before = figures;
    await said(`the dialog with its figures (${round})`, (t) => t === `Article details dialog ${figures}`, from);
    await said('the Close button', (t) => t === 'Close push button.', from);
    assert.deepEqual(orca.since(from).filter((t) => SPOKEN_SYMBOLS.test(t)), [], 'no symbol read out by name');
    keys('Escape');
    await until('the dialog closed', () => dom(`!document.getElementById('metricsDialog').open`), 10000);
  }
}));

test('Settings says its name and intro as it opens; a Tab round through each section names each control in words', { skip, timeout: 240000 }, () => step('settings', async () => {
  await dom(`document.getElementById('moreMenu').open = true`);
  const from = await openFrom('#openPreferences', 'Settings');
  await said('the dialog with its intro', (t) => t === 'Settings dialog Make this writing space your own. Changes stay on this device.', from);
  await said('the theme select', (t) => t.startsWith('Color theme combo box'), from);
  // Every disclosure open, as a writer going through them leaves them.
  await dom(`(() => { for (const d of document.querySelectorAll('#preferencesDialog details:not(.settings-about)')) d.open = true; return 1; })()`);
  const heard = { Appearance: await dialogRound('Appearance') };
  for (const section of ['Review', 'Library']) {
    await focusEl(`#settings${section}`);
    keys('Return');
    await until(`the ${section} section`, () => dom(`!document.getElementById('settings${section}Panel').hidden`), 10000);
    heard[section] = await dialogRound(section);
  }
  // The names whose labels show a symbol, said in words.
  for (const name of ['Reading speed, words per minute', 'Long sentence, words', 'Adverb notes, words ending in ly',
    'Placeholder markers such as TODO', 'Private session, do not save drafts', 'Export settings', 'Clear local data']) {
    assert.ok(Object.values(heard).flat().includes(name), `"${name}" in the rounds: ${JSON.stringify(heard)}`);
  }
  // Escape closes an open disclosure before the dialog: closed as they were.
  await dom(`(() => { for (const d of document.querySelectorAll('#preferencesDialog details')) d.open = false; return 1; })()`);
  keys('Escape');
  await until('the settings closed', () => dom(`!document.getElementById('preferencesDialog').open`), 10000);
}));

test('Settings from More: a section button says the section shown, the Writing profile select its new value; Escape gives the focus back to More', { skip, timeout: 120000 }, () => step('settings-from-more', async () => {
  const more = '#moreMenu > summary';
  let from = orca.mark();
  await focusEl(more);
  await said('the More button', (t) => t.startsWith('More '), from);
  keys('Return');
  await until('the More menu open', () => dom(`document.getElementById('moreMenu').open`), 10000);
  from = await openFrom('#openPreferences', 'Settings');
  await said('the settings', (t) => t.startsWith('Settings dialog'), from);
  from = orca.mark();
  await focusEl('#settingsReview');
  await said('the Review section button', (t) => t.startsWith('Review toggle button'), from);
  from = orca.mark();
  keys('Return');
  await said('the section shown', (t) => t === 'Review settings shown.', from);
  const profile = () => dom(`document.getElementById('profileSel').selectedOptions[0].textContent`);
  const first = await profile();
  from = orca.mark();
  await focusEl('#profileSel');
  await said('the Writing profile select', (t) => t.startsWith('Writing profile combo box'), from);
  // Down and Up change the closed select's value, and the profile with it.
  for (const press of ['Down', 'Up']) {
    const before = await profile();
    from = orca.mark();
    keys(press);
    await until(`the profile changed by ${press}`, async () => (await profile()) !== before, 10000);
    const now = await profile();
    await said(`the new profile "${now}"`, (t) => t === `Writing profile ${now}.`, from);
  }
  assert.equal(await profile(), first, 'the profile back as it was');
  from = orca.mark();
  keys('Escape');
  await until('the settings closed', () => dom(`!document.getElementById('preferencesDialog').open`), 10000);
  assert.ok(await dom(`document.activeElement === document.querySelector(${JSON.stringify(more)})`), `the focus on More, not ${await activeId()}`);
  await said('the More button after Escape', (t) => t.startsWith('More '), from);
}));

test('Your articles says its name and the search field as it opens; a Tab round names the entries and options in words', { skip, timeout: 120000 }, () => step('library', async () => {
  const from = await openFrom('#openArticles', 'Articles');
  await said('the dialog', (t) => t === 'Your articles dialog', from);
  await said('the search field', (t) => t.startsWith('Search article titles entry'), from);
  await dom(`document.querySelector('#libraryPanel details').open = true`);
  const names = await dialogRound('Your articles');
  assert.ok(names.some((n) => /^Open Untitled, [A-Z][a-z]+ \d/.test(n)), `the entry with its date: ${JSON.stringify(names)}`);
  await dom(`document.querySelector('#libraryPanel details').open = false`);
  // From the search field, where the round ended.
  assert.equal(await dom(`document.activeElement.id`), 'librarySearch');
  keys('Escape');
  await until('the articles closed', () => dom(`!document.getElementById('workspaceDialog').open`), 10000);
}));

test('Rename: after the title question the focus is back on the article\'s Actions button, which Orca says with the new title', { skip, timeout: 120000 }, () => step('rename', async () => {
  const from0 = await openFrom('#openArticles', 'Articles');
  await said('the dialog', (t) => t === 'Your articles dialog', from0);
  const current = `#libraryList .article-entry[aria-current="true"]`;
  const actions = `document.querySelector('${current}').parentElement.querySelector('.article-menu > summary')`;
  let from = orca.mark();
  await dom(`${actions}.focus(), 1`);
  await said('the Actions button', (t) => t.startsWith('Actions for '), from);
  keys('Return');
  await until('the Actions menu open', () => dom(`${actions}.parentElement.open`), 10000);
  from = orca.mark();
  await dom(`[...${actions}.parentElement.querySelectorAll('button')].find((b) => b.textContent === 'Rename').focus(), 1`);
  await said('the Rename button', (t) => t.startsWith('Rename '), from);
  keys('Return');
  await focusDialog(display.display, await run.app.windowId(), 20000);
  keys('ctrl+a');
  type('Renamed draft');
  from = orca.mark();
  keys('Return');
  await until('the renamed entry', () => dom(`document.querySelector('${current}').getAttribute('aria-label').startsWith('Open Renamed draft, ')`), 30000);
  await until('the focus on its Actions button', () => dom(`document.activeElement === ${actions}`), 10000)
    .catch(async (e) => { throw new Error(`${e.message}; the focus is on ${await dom(`document.activeElement.outerHTML.slice(0, 120)`)}`); });
  await said('the Actions button with the new title', (t) => t.startsWith('Actions for Renamed draft'), from, 30000);
  keys('Escape');
  await until('the articles closed', () => dom(`!document.getElementById('workspaceDialog').open`), 10000);
}));

test('Review options: a Tab round in words; resetting the dismissals, confirmed, says "Dismissal decisions reset."', { skip, timeout: 120000 }, () => step('review-options', async () => {
  if (!await dom(`document.body.dataset.review === 'review'`)) {
    await focusEl('#viewReview');
    keys('Return');
    await until('the Review view', () => dom(`document.body.dataset.review === 'review'`), 10000);
  }
  const from = await openFrom('#reviewOptions', 'Options');
  await said('the dialog', (t) => t.startsWith('Review options dialog'), from);
  const names = await dialogRound('Review options');
  assert.ok(names.includes('Reset all dismissal decisions'), JSON.stringify(names));
  let mark = orca.mark();
  await focusEl('#resetDismissals');
  await said('the reset button', (t) => t.startsWith('Reset all dismissal decisions push button'), mark);
  keys('Return');
  await focusDialog(display.display, await run.app.windowId(), 20000);
  mark = orca.mark();
  keys('Return');
  await said('"Dismissal decisions reset."', (t) => t === 'Dismissal decisions reset.', mark, 30000);
  keys('Escape');
  await until('the options closed', () => dom(`!document.getElementById('reviewOptionsDialog').open`), 10000);
}));

test('the leave question says its question and message; its buttons are said by the names they show, in both variants', { skip, timeout: 180000 }, () => step('leave', async () => {
  const prefsFile = join(library, 'prefs.json');
  const variants = [
    {
      name: 'the article variant',
      // Unsaved writing with autosave off, then File ▸ New.
      async ask() {
        await dom(`(() => { const c = document.getElementById('optAutoSave'); if (c.checked) c.click(); return !c.checked; })()`);
        // The unsaved change is made by the page: keys typed after a focus
        // given by script can reach Orca before the editor does, and Orca
        // takes letters outside a field as its own commands.
        await focusEl('#editor');
        const before = await dom(`document.getElementById('editor').value.length`);
        await dom(`document.execCommand('insertText', false, ' Left.')`);
        await until('the change in the editor', async () => (await dom(`document.getElementById('editor').value.length`)) === before + 6, 10000);
        keys('ctrl+n');
      },
      heading: 'Keep this writing?', buttons: ['Keep working', 'Save to library', 'Discard unsaved changes'],
    },
    {
      name: 'the preferences variant',
      // Autosave back on, the preferences file made unwritable, then Quit.
      async ask() {
        await dom(`(() => { const c = document.getElementById('optAutoSave'); if (!c.checked) c.click(); return c.checked; })()`);
        await until('the article saved', () => dom(READY), 30000);
        rmSync(prefsFile, { force: true });
        mkdirSync(prefsFile);
        keys('ctrl+q');
      },
      heading: 'Preferences could not be saved', buttons: ['Keep working', 'Retry saving preferences', 'Exit without saving preferences'],
    },
  ];
  try {
    for (const v of variants) {
      const from = orca.mark();
      await v.ask();
      await until(`${v.name} open`, () => dom(`document.getElementById('leaveDialog').open`), 30000);
      const message = await dom(`document.getElementById('leaveMessage').textContent`);
      await said(`${v.name} with its message`, (t) => t === `${v.heading} dialog ${message}`, from);
      await said(`${v.name}: the first button`, (t) => t === `${v.buttons[0]} push button.`, from);
      assert.deepEqual(await dialogRound(v.name), v.buttons.slice(1), `${v.name}: the buttons in order`);
      keys('Escape');
      await until(`${v.name} answered Keep working`, () => dom(`!document.getElementById('leaveDialog').open`), 10000);
    }
  } finally {
    rmSync(prefsFile, { recursive: true, force: true });
  }
  assert.ok(await dom(`document.getElementById('editor').value.endsWith(' Left.')`), 'Keep working kept the writing and the window');
}));
