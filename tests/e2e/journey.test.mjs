// A writer's day in the real window, from a fresh HOME, as one journey: the
// first start's folder dialog, typing an article, the review, find and the
// Read view, settings, export, a second article, the close button, a
// relaunch, and a library backup restored after clearing local data. Driven
// with keys and clicks through X only; results read from the disk, the page
// (inspector evaluation only reads) and screenshots kept under
// build/test-artifacts/. Two launches: steps 1-8, then 9-10.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { IDENTIFIER, activate as activateWindow, confirmDialog as confirmNativeDialog, desktopInput, differingShare, focusDialog as focusNativeDialog, imageStats, launchApp, libraryFiles, newHome, readJsonIf, screenshot, startDisplay, until, x } from './harness.mjs';
import { analyze } from '../../page/src/engine/index.js';

const TITLE = 'A Guide to the Mill Path';
// About 300 words holding a misspelling, a passive sentence, "very really",
// "In order to" and a repeated word.
const BODY = `Every spring our town opens the old mill by the river to walkers. The path runs along the water for two miles, past the stone bridge and the orchard, and ends at a small cafe where people rest their feet.

This year the the council asked a group of us to write a short guide for new visitors. We met on a cold Tuesday in the library and talked about what a first walk should feel like. Most of us agreed that the guide should be plain and friendly, with clear steps and few warnings.

The first draft was written by the youngest member of the group. It was short, warm and easy to follow. She described the gate, the bend where the path floods after rain, and the bench where you can see herons in the shallows.

Some parts needed more care. The section on parking was very really long, so we cut it to three sentences. We also added a note about the steep steps near the weir, because older walkers had asked about them. In order to keep the guide useful, we plan to check it every season.

We will recieve the printed copies next month. The cafe has offered to keep a stack by the door, and the library will hand them out at the front desk. If you walk the path this spring, take a copy with you and tell us what we missed.

Writing the guide taught us a lot about our own town. We noticed small things that we had walked past for years: the carved date on the bridge, the wild garlic under the trees, and the way the light falls on the water late in the day. We hope new visitors will notice them too.`;
const FIXED = BODY.replace('the the council', 'the council');
const TITLE2 = 'Notes for the Autumn Walk';
const BODY2 = 'Bring a warm coat and good boots.';
const CHECKED = 'Spelling and grammar checked offline.';

let display;
let home;
let chosen;   // the folder chosen at the first start
let app;
let page;
let win;
const seen = {}; // what one step leaves for the next

before(async () => {
  display = await startDisplay();
  home = newHome({ configured: false });
  chosen = join(home, 'Writing');
});

after(async () => {
  await app?.stop();
  app?.removeHome();
  await display?.stop();
});

// Every step after a failed one is skipped, so the report names the step that broke.
let failedStep = null;
let shot = 0;
function step(name, fn, timeout = 90000) {
  test(name, { timeout }, async (t) => {
    if (failedStep) { t.skip(`skipped: "${failedStep}" failed`); return; }
    // A step past its bound goes on running; the next one must not start beside it.
    let over = false;
    t.signal.addEventListener('abort', () => { if (!over) failedStep ??= name; });
    try {
      await fn();
      over = true;
      screenshot(display.display, `journey-${String(++shot).padStart(2, '0')}`);
    } catch (e) {
      failedStep = name;
      console.error(`screenshot: ${screenshot(display.display, `journey-failed-${String(++shot).padStart(2, '0')}`)}`);
      if (app) console.error(`app stderr: ${app.out.stderr.slice(-2000)}`);
      throw e;
    }
  });
}

// ---- driving the desktop -------------------------------------------------

const xdo = (...args) => x(display.display, 'xdotool', args);
const { keys, type } = desktopInput(() => display.display, { keyDelay: 40, typeDelay: 8 });
const js = (expr) => page.evaluate(expr);
const J = JSON.stringify;
const value = (id) => js(`document.getElementById(${J(id)}).value`);
const textOf = (id) => js(`document.getElementById(${J(id)}).textContent`);
const activeId = () => js('document.activeElement && document.activeElement.id');
const waitText = (id, want, ms = 20000) => until(`#${id} to read "${want}"`, async () => (await textOf(id)) === want, ms)
  .catch(async (e) => { throw new Error(`${e.message}; it reads "${await textOf(id)}"`); });

const activate = (id = win) => activateWindow(display.display, id);

/**
 * Clicks an element with the mouse, at the middle of its box (or near its left
 * end), once it is shown and is what the page would hit there. An element out
 * of sight is first scrolled to with the wheel, over its scrolling box (the
 * page, or a dialog's content). The web view sits below the window's menu bar,
 * so its origin is the window's height less the page's.
 */
async function click(selector, { activateMain = true } = {}) {
  if (activateMain) await activate();
  const geo = xdo('getwindowgeometry', win).match(/Geometry: (\d+)x(\d+)/);
  let top = 0;
  const where = await until(`${selector} to be clickable`, async () => {
    const at = await js(`(() => {
      const el = document.querySelector(${J(selector)});
      if (!el || el.disabled) return null;
      const r = el.getBoundingClientRect();
      if (!r.width || !r.height) return null;
      const cx = r.left + Math.min(r.width / 2, 40), cy = r.top + r.height / 2;
      const hit = cy >= 0 && cy < innerHeight ? document.elementFromPoint(cx, cy) : null;
      const ok = !!hit && (hit === el || el.contains(hit) || (el.control && el.control === hit));
      let box = el.parentElement;
      while (box && !(box.scrollHeight > box.clientHeight + 1 && /auto|scroll/.test(getComputedStyle(box).overflowY))) box = box.parentElement;
      const b = box ? box.getBoundingClientRect() : { left: 0, top: 0, bottom: innerHeight };
      const wy = Math.max(0, Math.min(innerHeight - 1, (Math.max(b.top, 0) + Math.min(b.bottom, innerHeight)) / 2));
      return { ok, x: Math.round(cx), y: Math.round(cy), innerHeight, wx: Math.round(b.left + 20), wy: Math.round(wy), down: cy > wy };
    })()`);
    if (!at) return null;
    top = Number(geo[2]) - at.innerHeight;
    if (at.ok) return at;
    // Hidden under the floating inspector or out of its box: the writer scrolls.
    xdo('mousemove', '--window', win, String(at.wx), String(at.wy + top), 'click', at.down ? '5' : '4');
    return null;
  }, 15000, 150);
  xdo('mousemove', '--window', win, String(where.x), String(where.y + top), 'click', '1');
}

/**
 * Clicks the close button of the window's frame, drawn by the window manager
 * at the right end of the title bar, just above the window's top-right corner.
 */
function clickCloseButton() {
  const info = x(display.display, 'xwininfo', ['-id', win]);
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  const right = num('Absolute upper-left X') + num('Width');
  xdo('mousemove', String(right - 11), String(num('Absolute upper-left Y') - 12), 'click', '1');
}

/** Opens a disclosure with a click on its summary, unless it is open already. */
async function disclose(selector) {
  if (!(await js(`document.querySelector(${J(selector)}).open`))) await click(`${selector} > summary`);
  await until(`${selector} open`, () => js(`document.querySelector(${J(selector)}).open`), 5000);
}

const focusDialog = () => focusNativeDialog(display.display, win);
async function confirmDialog() {
  assert.ok(await confirmNativeDialog(display.display, win), 'the native dialog closed');
}

/** In a file chooser: the location field, a typed path, Return. */
async function chooseInDialog(path) {
  await focusDialog();
  keys('ctrl+l');
  type(path, 15);
  await confirmDialog();
}

/** In a save dialog: the folder typed in front of the suggested name. */
async function saveInDialog(folder) {
  await focusDialog();
  keys('Home');
  type(`${folder}/`, 15);
  await confirmDialog();
}

/** Screenshots until the screen shows what `holds` wants (the web view paints a little later). */
async function screenShows(name, what, holds) {
  let stats;
  try {
    return await until(what, () => {
      const path = screenshot(display.display, name);
      stats = imageStats(path);
      return holds(stats, path) ? stats : null;
    }, 15000, 300);
  } catch (e) {
    throw new Error(`${e.message}; build/test-artifacts/${name}.png shows ${J(stats)}`);
  }
}

// ---- reading the disk ----------------------------------------------------

const defaultLibrary = () => join(home, '.local', 'share', IDENTIFIER, 'quorlin');
const pointerFile = () => join(home, '.config', IDENTIFIER, 'quorlin-folder.txt');
const byTitle = (library, title) => Object.values(libraryFiles(library).articles).find((a) => a && a.title === title);

// ---- reading the page ----------------------------------------------------

const selection = () => js(`(() => { const e = document.getElementById('editor');
  return { start: e.selectionStart, end: e.selectionEnd, scroll: e.scrollTop, page: Math.round(scrollY) }; })()`);
const reviewed = (proofread) => js(`(() => {
  const status = document.getElementById('proofreadingStatus').textContent;
  return document.getElementById('issues').getAttribute('aria-busy') === 'false'
    && /^\\d+ \\/ \\d+$/.test(document.getElementById('issuePosition').textContent)
    && (${proofread} ? status === ${J(CHECKED)} : status !== '' && status !== 'Checking spelling and grammar offline…') ? status : null;
})()`);
/** The review drawn, with its proofreading checked. */
const reviewSettled = () => until('the review with proofreading', () => reviewed(true), 60000)
  .catch(async (e) => { throw new Error(`${e.message}; proofreading reads "${await textOf('proofreadingStatus')}"`); });
/** The review drawn and proofreading over, checked or not: answers its status. */
const reviewOver = () => until('the review and proofreading over', () => reviewed(false), 60000);
const PROOFREADER = new Set(['Spelling', 'Grammar']);
const engineNotes = (cards) => cards.filter((c) => !PROOFREADER.has(c.category)).map((c) => `${c.category}: ${c.excerpt}`).sort();
const card = () => js(`(() => {
  const c = document.querySelector('#issues .note-category'), e = document.querySelector('#issues .note-excerpt');
  return { category: c && c.textContent, excerpt: e && e.textContent, position: document.getElementById('issuePosition').textContent };
})()`);

/** Steps through every note with F2 from the one shown, answering the cards in order. */
async function stepNotes() {
  await activate();
  const first = await card();
  const total = Number(first.position.split(' / ')[1]);
  const cards = [first];
  for (let i = 1; i < total; i += 1) {
    const before = cards.at(-1).position;
    keys('F2');
    cards.push(await until(`F2 to the next note after ${before}`, async () => {
      const c = await card();
      return c.position !== before ? c : null;
    }, 10000));
  }
  return cards;
}

/** F2 until the card shown satisfies `match`. */
async function stepTo(what, match) {
  await activate();
  for (let i = 0; i < 80; i += 1) {
    const c = await card();
    if (match(c)) return c;
    keys('F2');
    await until('the next card', async () => (await card()).position !== c.position, 10000);
  }
  throw new Error(`no note for ${what}`);
}

const isRepeat = (c) => c.excerpt?.toLowerCase() === 'the the';
const isPassive = (c) => c.excerpt === 'was written';
const EXPECTED = [
  ['the misspelling', (c) => c.excerpt === 'recieve' && c.category === 'Spelling'],
  ['the passive sentence', isPassive],
  ['"very"', (c) => c.excerpt === 'very'],
  ['"really"', (c) => c.excerpt === 'really'],
  ['"In order to"', (c) => c.excerpt === 'In order to'],
  ['the repeated word', isRepeat],
];

// ---- the journey ---------------------------------------------------------

step('1. first start: the folder dialog opens on HOME; a new folder typed by its name is chosen', async () => {
  app = await launchApp({ display: display.display, home });
  page = await app.loadedPage();
  win = await app.windowId();
  assert.equal(await js("document.getElementById('editor').disabled"), true, 'editing waits for the folder');
  // The chooser opens on the home folder: a name typed alone is a folder
  // there, made and chosen on Return.
  await focusDialog();
  keys('ctrl+l');
  type(basename(chosen), 15);
  await confirmDialog();
  await until('the chosen library in use', async () => (await textOf('saveLocation')) === `Saved in: ${chosen}`
    && !(await js("document.getElementById('editor').disabled")), 20000);
  await waitText('statusSave', 'Saved');
  assert.equal(readFileSync(pointerFile(), 'utf8').trim(), chosen);
});

// About 1,800 keys through X: on a loaded machine they alone can take a minute.
// The step's bound is above the sum of its waits', so a slow run fails, if at
// all, on a named state rather than on the step's clock.
step('2. a title and about 300 words typed; after a pause "Saved" and the article file holds them', async () => {
  await click('#docTitle');
  type(TITLE, 15);
  // Keys still queued for the title must land there before the click moves the focus.
  await until('the title typed', async () => (await value('docTitle')) === TITLE, 20000);
  await click('#editor');
  await until('the caret in the editor', async () => (await activeId()) === 'editor', 5000);
  // Paragraph by paragraph: a typed line end does not reach the web view as Return.
  BODY.split('\n\n').forEach((paragraph, i) => {
    if (i) keys('Return', 'Return');
    type(paragraph, 4);
  });
  await until('the typed text in the editor', async () => (await value('editor')) === BODY, 60000)
    .catch(async (e) => { throw new Error(`${e.message}; the editor holds ${J(await value('editor'))}`); });
  assert.equal(await value('docTitle'), TITLE);
  await waitText('statusSave', 'Saved');
  const file = await until('the article file with the text', () => {
    const a = byTitle(chosen, TITLE);
    return a && a.body === BODY ? a : null;
  }, 20000);
  seen.id1 = file.id;
  await waitText('statusWords', `${analyze({ text: BODY }).metrics.totalWords} words`);
}, 200000);

step('3. Review: a note for each, F2 steps, Apply the repeated word, Dismiss the passive note, grade and count match the engine', async () => {
  await click('#viewReview');
  await until('the Review view', () => js("document.body.dataset.review === 'review' && !document.getElementById('reviewInspector').hidden"), 10000);
  await reviewSettled();
  const cards = await stepNotes();
  for (const [what, match] of EXPECTED) {
    assert.ok(cards.some(match), `a note for ${what}; the notes: ${cards.map((c) => `${c.category}: ${c.excerpt}`).join(' | ')}`);
  }

  await stepTo('the repeated word', isRepeat);
  await click('#applyNote');
  await until('the fix in the editor', async () => (await value('editor')) === FIXED, 10000);
  await waitText('copyNote', 'Applied. Undo with Ctrl+Z if the meaning changed.');
  await reviewSettled();

  await stepTo('the passive sentence', isPassive);
  const count = () => js("Number(document.getElementById('issueCount').textContent.replace(/[()]/g, ''))");
  const before = await count();
  // The announcement is soon replaced by the review summary: keep every text it shows.
  await js(`(() => { const s = document.getElementById('srStatus'), seen = window.__announced = [];
    new MutationObserver(() => seen.push(s.textContent)).observe(s, { childList: true, characterData: true, subtree: true }); return 1; })()`);
  await click('#dismissNote');
  await until('one note fewer', async () => (await count()) === before - 1, 10000);
  await until('"Note dismissed." announced', () => js("window.__announced.includes('Note dismissed.')"), 10000);
  const file = await until('the fix and the dismissal in the article file', () => {
    const a = libraryFiles(chosen).articles[seen.id1];
    return a && a.body === FIXED && Array.isArray(a.dismissedNotes) && a.dismissedNotes.length === 1 ? a : null;
  }, 20000);
  assert.match(file.dismissedNotes[0], /was written/);
  seen.remaining = await count();

  // The engine on the text as it is on disk gives what the window shows.
  const m = analyze({ text: file.body, title: file.title }).metrics;
  assert.ok(m.grade, 'the article is long enough for a steady grade');
  await waitText('statusWords', `${m.totalWords} words`);
  await click('#openMetrics');
  await until('the article details', () => js("document.getElementById('metricsDialog').open"), 10000);
  assert.equal(await textOf('gradeMain'), `Estimated reading grade: ${m.grade.label}`);
  keys('Escape');
  await until('the details closed', async () => !(await js("document.getElementById('metricsDialog').open")), 10000);
});

step('4. Ctrl+F finds a word, Escape; Read shows the article; Write keeps the caret', async () => {
  await activate();
  keys('ctrl+f');
  await until('the find field focused', async () => (await activeId()) === 'findInput', 10000);
  type('garlic', 30);
  // "garli" already counts one match: the count is read once the whole word is in.
  await until('the word in the find field', async () => (await value('findInput')) === 'garlic', 10000);
  await waitText('findCount', '1 of 1', 10000);
  keys('Escape');
  await until('the find bar closed', async () => (await js("document.getElementById('findBar').hidden")) && (await activeId()) === 'editor', 10000);
  const at = FIXED.indexOf('garlic');
  const sel = await selection();
  assert.deepEqual([sel.start, sel.end], [at, at + 'garlic'.length], 'the match stays selected');

  const plainShot = screenshot(display.display, 'journey-04-write');
  const plain = imageStats(plainShot);
  await click('#viewPreview');
  await until('the Read view', () => js("!document.getElementById('readingPreview').hidden && document.getElementById('editorWrap').hidden"), 10000);
  const read = await textOf('readingPreview');
  assert.ok(read.includes(TITLE), 'the Read view shows the title');
  for (const paragraph of FIXED.split('\n\n')) assert.ok(read.includes(paragraph), `the Read view shows "${paragraph.slice(0, 40)}…"`);
  await screenShows('journey-04-read', `the screen to change for the Read view from ${J(plain)}`,
    // The same words drawn in another face and measure: a good share of the pixels change, whatever the mean does.
    (shown, path) => shown.sd > 0.05 && differingShare(plainShot, path) > 0.02);

  await click('#viewWrite');
  await until('the Write view', () => js("document.body.dataset.review === 'write' && !document.getElementById('editorWrap').hidden"), 10000);
  const back = await selection();
  assert.deepEqual([back.start, back.end], [sel.start, sel.end], 'the caret is where it was');
});

step('5. Settings: Dark, text size 20, Essay; the page redraws in its palette', async () => {
  const light = imageStats(screenshot(display.display, 'journey-05-light'));
  await disclose('#moreMenu');
  await click('#openPreferences');
  await until('the settings on Appearance', async () => (await js("document.getElementById('preferencesDialog').open")) && (await activeId()) === 'themeSel', 10000);
  // Keys on the focused select and the range: the theme by its first letter, the size step by step.
  keys('d');
  await until('the dark theme', () => js("document.getElementById('themeSel').value === 'dark' && document.body.dataset.theme === 'dark'"), 10000);
  keys('Tab');
  await until('the text size slider focused', async () => (await activeId()) === 'fontSize', 5000);
  const size = Number(await value('fontSize'));
  for (let i = size; i < 20; i += 1) keys('Right');
  for (let i = size; i > 20; i -= 1) keys('Left');
  await until('text size 20', () => js("getComputedStyle(document.getElementById('editor')).fontSize === '20px'"), 10000);
  await click('#settingsReview');
  await click('label[for=profileSel]');
  await until('the profile select focused', async () => (await activeId()) === 'profileSel', 5000);
  keys('e');
  await until('the Essay profile', async () => (await value('profileSel')) === 'essay', 10000);
  keys('Escape');
  await until('the settings closed', async () => !(await js("document.getElementById('preferencesDialog').open")), 10000);

  const colours = await js(`(() => ({ page: getComputedStyle(document.body).backgroundColor,
    editor: getComputedStyle(document.getElementById('editor')).color }))()`);
  const channels = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
  const lum = (c) => channels(c).reduce((a, b) => a + b, 0) / 3;
  assert.ok(lum(colours.page) < 80 && lum(colours.editor) > 150, `a dark page with light text: ${J(colours)}`);
  await screenShows('journey-05-dark', `the screen to turn dark from a mean of ${light.mean.toFixed(2)}`, (shown) => shown.mean < light.mean - 0.3);
  await until('the preferences on disk', () => {
    const p = libraryFiles(chosen).prefs;
    return p && p.theme === 'dark' && p.fontSize === 20 && p.activeProfile === 'essay';
  }, 20000);
});

step('6. Export as Markdown through the save dialog: "# <title>", a blank line, the body', async () => {
  await disclose('#moreMenu');
  await disclose('#dlMenu');
  await click('#btnDownload');
  await saveInDialog(home);
  const note = await until('the export notice', async () => /^Saved (.+)\.$/.exec(await textOf('copyNote')), 20000);
  const path = join(home, note[1]);
  assert.match(note[1], /\.md$/);
  assert.equal(readFileSync(path, 'utf8'), `# ${TITLE}\n\n${FIXED}`);
});

step('7. Articles › New, a second article, back to the first: caret and scroll where they were', async () => {
  // Where the writer is in the first article: the found word, scrolled into view.
  const want = await selection();
  assert.ok(want.start > 0 && want.scroll + want.page > 0, `the caret is inside and the view scrolled: ${J(want)}`);
  await click('#openArticles');
  await until('the articles dialog', () => js("document.getElementById('workspaceDialog').open"), 10000);
  await click('#libraryNew');
  await until('a new empty article with the title field focused', async () => (await activeId()) === 'docTitle'
    && (await value('editor')) === '' && (await value('docTitle')) === '', 15000);
  type(TITLE2, 15);
  await until('the second title typed', async () => (await value('docTitle')) === TITLE2, 20000);
  await click('#editor');
  type(BODY2, 15);
  await until('the second article typed', async () => (await value('editor')) === BODY2, 20000);
  await waitText('statusSave', 'Saved');
  const second = await until('the second article file', () => {
    const a = byTitle(chosen, TITLE2);
    return a && a.body === BODY2 ? a : null;
  }, 20000);
  assert.notEqual(second.id, seen.id1);
  seen.id2 = second.id;

  await click('#openArticles');
  await until('the articles dialog', () => js("document.getElementById('workspaceDialog').open"), 10000);
  await click(`#libraryList .article-entry[aria-label^=${J(`Open ${TITLE}, `)}]`);
  await until('the first article back', async () => (await value('docTitle')) === TITLE && (await value('editor')) === FIXED
    && !(await js("document.getElementById('workspaceDialog').open")), 15000);
  const got = await until('the caret and scroll restored', async () => {
    const s = await selection();
    return s.start === want.start && s.end === want.end && s.scroll === want.scroll && s.page === want.page ? s : null;
  }, 10000).catch(async (e) => { throw new Error(`${e.message}: wanted ${J(want)}, have ${J(await selection())}`); });
  assert.deepEqual(got, want);
});

step('8. the window\'s close button: exit status 0; prefs.json and both article files hold everything', async () => {
  await click('#viewReview');
  await until('the Review view', () => js("document.body.dataset.review === 'review'"), 10000);
  await reviewSettled();
  seen.cards = await stepNotes();
  assert.ok(!seen.cards.some(isPassive), 'the passive note stays dismissed under Essay');
  seen.caret = await selection();
  await activate();
  clickCloseButton();
  const exit = await app.exitedWithin(30000);
  assert.deepEqual(exit, { code: 0, signal: null }, 'the application exits by itself with status 0');
  await app.stop(); // only its helper processes can be left, if any

  const prefs = libraryFiles(chosen).prefs;
  assert.equal(prefs.theme, 'dark');
  assert.equal(prefs.fontSize, 20);
  assert.equal(prefs.activeProfile, 'essay');
  assert.equal(prefs.review, 'review');
  assert.equal(prefs.workspace.activeId, seen.id1);
  assert.equal(prefs.workspace.positions[seen.id1].start, seen.caret.start);
  assert.equal(prefs.workspace.positions[seen.id1].end, seen.caret.end);
  const files = libraryFiles(chosen).articles;
  assert.deepEqual(Object.keys(files).sort(), [seen.id1, seen.id2].sort(), 'two article files');
  const first = files[seen.id1];
  assert.equal(first.title, TITLE);
  assert.equal(first.body, FIXED);
  assert.equal(first.dismissedNotes.length, 1);
  assert.match(first.dismissedNotes[0], /was written/);
  assert.equal(files[seen.id2].title, TITLE2);
  assert.equal(files[seen.id2].body, BODY2);
  seen.files = files;
}, 120000);

step('9. relaunch: the first article at the same caret, in Review, dark, size 20, Essay, its dismissal kept', async () => {
  app = await launchApp({ display: display.display, home });
  page = await app.loadedPage(`!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'`);
  win = await app.windowId();
  assert.equal(await value('docTitle'), TITLE);
  assert.equal(await value('editor'), FIXED);
  await until('the caret restored', async () => {
    const s = await selection();
    return s.start === seen.caret.start && s.end === seen.caret.end;
  }, 10000).catch(async (e) => { throw new Error(`${e.message}: wanted ${J(seen.caret)}, have ${J(await selection())}`); });
  assert.equal(await js('document.body.dataset.review'), 'review');
  assert.equal(await js("document.getElementById('reviewInspector').hidden"), false);
  assert.equal(await js('document.body.dataset.theme'), 'dark');
  assert.equal(await js("getComputedStyle(document.getElementById('editor')).fontSize"), '20px');
  assert.equal(await value('profileSel'), 'essay');
  // Proofreading counts its worker's start in its 20 s limit, which a loaded
  // machine can exceed at start-up; the dismissal belongs to the engine's notes.
  const proofreading = await reviewOver();
  const cards = await stepNotes();
  assert.ok(!cards.some(isPassive), 'the dismissed passive note stays dismissed');
  assert.deepEqual(engineNotes(cards), engineNotes(seen.cards), 'the same review notes as before the close');
  if (proofreading === CHECKED) assert.ok(cards.some((c) => c.excerpt === 'recieve'), 'the misspelling is noted again');
  else console.error(`proofreading after the relaunch: ${proofreading}`);
  await screenShows('journey-09-relaunch', 'the window to show dark', (shown) => shown.mean < 0.4);
}, 120000);

step('10. back up, clear local data, restore the backup as copies: both articles back, nothing else lost', async () => {
  await click('#openArticles');
  await until('the articles dialog', () => js("document.getElementById('workspaceDialog').open"), 10000);
  await disclose('#libraryPanel details');
  await click('#libraryBackup');
  await saveInDialog(home);
  await waitText('libraryStatus', 'Library backup saved, including trash and settings.');
  const backupPath = join(home, 'quorlin-library.json');
  const backup = readJsonIf(backupPath);
  assert.deepEqual(backup.articles.map((a) => a.id).sort(), [seen.id1, seen.id2].sort());

  await click('[data-close=workspaceDialog]');
  await until('the articles dialog closed', async () => !(await js("document.getElementById('workspaceDialog').open")), 10000);
  await disclose('#moreMenu');
  await click('#openPreferences');
  await click('#settingsLibrary');
  await click('#btnClearData');
  await until('the confirmation', async () => (await activeId()) === 'clearCancel', 10000);
  await click('#clearConfirm');
  await waitText('clearStatus', 'Local data cleared.', 30000);
  // What the settings and the library said before the clear is no longer there.
  assert.equal(await js("document.getElementById('preferencesStatus').textContent"),
    'Stored settings were cleared from this device. The settings in use are stored again with your next change.');
  assert.equal(await js("document.getElementById('libraryStatus').textContent"), '', 'no backup line after the clear');
  assert.deepEqual(libraryFiles(chosen).articles, {}, 'the articles are gone from the disk');
  assert.equal(existsSync(join(chosen, 'prefs.json')), false);
  assert.equal(existsSync(pointerFile()), false);
  await click('[data-close=preferencesDialog]');
  await until('the settings closed', async () => !(await js("document.getElementById('preferencesDialog').open")), 10000);

  await click('#openArticles');
  await until('the articles dialog', () => js("document.getElementById('workspaceDialog').open"), 10000);
  await disclose('#libraryPanel details');
  await click('#libraryRestore');
  await chooseInDialog(backupPath);
  await waitText('restoreSummary', '2 articles. 0 existing IDs. Settings are included; choose whether to restore them.');
  assert.equal(await value('restoreConflict'), 'copy', 'imported as copies where an id exists');
  await click('#restoreSettings');
  await until('preferences to be restored too', () => js("document.getElementById('restoreSettings').checked"), 5000);
  await click('#restoreConfirm');
  await waitText('importStatus', 'Import complete. 2 articles imported; 0 skipped. Writing preferences restored.', 30000);

  // Both articles, whole, in the library as it now resolves (the default folder).
  const library = defaultLibrary();
  const files = await until('both articles on disk', () => {
    const f = libraryFiles(library).articles;
    return f[seen.id1] && f[seen.id2] ? f : null;
  }, 20000);
  for (const id of [seen.id1, seen.id2]) {
    for (const key of ['title', 'body', 'dismissedNotes', 'createdAt', 'modeId']) {
      assert.deepEqual(files[id][key], seen.files[id][key], `${key} of "${seen.files[id].title}" restored`);
    }
  }
  const prefs = await until('the preferences on disk', () => libraryFiles(library).prefs, 20000);
  assert.deepEqual([prefs.theme, prefs.fontSize, prefs.activeProfile], ['dark', 20, 'essay']);
  const titles = await js("[...document.querySelectorAll('#libraryList .article-entry')].map((b) => b.getAttribute('aria-label').split(', ')[0])");
  assert.deepEqual(titles.sort(), [`Open ${TITLE}`, `Open ${TITLE2}`].sort());
  // The restore's own result shows in the dialog, and only it.
  const result = await js(`(() => {
    const d = document.getElementById('workspaceDialog').getBoundingClientRect();
    const r = document.getElementById('importStatus').getBoundingClientRect();
    return { inView: r.top >= d.top && r.bottom <= d.bottom, backupLine: document.getElementById('libraryStatus').textContent };
  })()`);
  assert.deepEqual(result, { inView: true, backupLine: '' });
  await screenShows('journey-10-restored', 'the restore result', () => true);
  // A restored article opened: it is stored in the library, the clear is past news.
  await click(`#libraryList .article-entry[aria-label^="Open ${TITLE2}, "]`);
  await until('the restored article open', async () => (await js("document.getElementById('docTitle').value")) === TITLE2, 20000);
  await waitText('statusSave', 'Saved');
}, 150000);
