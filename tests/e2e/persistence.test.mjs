// Autosave in the real window: what the writer types reaches the library
// folder through the one save queue, with the status line telling the truth
// at each step, also when the library or prefs.json cannot be written.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { desktopInput, libraryDir, libraryFiles, newHome, sleep, startApp, startDisplay, until, x } from './harness.mjs';
import { ARTICLE_DELAY, ARTICLE_MAX_WAIT } from '../../page/src/workspace/persistence/store.js';

const TIME = { timeout: 240000 };
// The article's save reports its preferences, and the preferences' own timed
// save reports them too; whichever answers last names the failure.
const PREFS_FAILED = ['Your article was saved, but preferences could not be saved.',
  'Preferences could not be saved. Your article is kept separately.'];
const LIBRARY_FAILED = 'Saving failed — export your article to keep a copy.';
const BOTH_FAILED = 'Your article and your preferences could not be saved — export your article to keep a copy.';

let display;
before(async () => { display = await startDisplay(); });
after(async () => { await display?.stop(); });

/** Records every status text and every saveDoc call the page makes, with their times. */
const RECORDER = `(() => {
  window.__statuses = [];
  const status = document.getElementById('statusSave');
  new MutationObserver(() => __statuses.push(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
  window.__inputs = [];
  document.getElementById('editor').addEventListener('input', () => __inputs.push(performance.now()));
  window.__saves = [];
  const bridge = window.__QUORLIN_DESKTOP__;
  const saveDoc = bridge.saveDoc;
  bridge.saveDoc = (payload) => { __saves.push({ at: performance.now(), body: payload.doc.body }); return saveDoc(payload); };
  return true;
})()`;

async function start(home) {
  const run = await startApp(display.display, { home, ready: '!document.getElementById("editor").disabled', window: true });
  await run.page.evaluate(RECORDER);
  await run.page.evaluate('document.getElementById("editor").focus(), true');
  return run;
}

const { type } = desktopInput(() => display.display, { typeDelay: 12 });
const editorText = (page) => page.evaluate('document.getElementById("editor").value');
/** Types with real keys at the end of the editor's text and waits until all of
 *  it has arrived: xdotool returns once the keys are sent, and a status read
 *  before the page took them is still the one from before the typing. */
async function typeIn(page, text, ms) {
  const want = (await editorText(page)) + text;
  type(text, ms);
  await until(`"${text}" in the editor`, async () => (await editorText(page)) === want);
}
const status = (page) => page.evaluate('document.getElementById("statusSave").textContent');
const waitStatus = (page, text, ms = 30000) => until(`the status "${text}"`, async () => (await status(page)) === text, ms);

const files = (home) => libraryFiles(libraryDir(home));
/** The id of the one article on disk. */
const articleId = (home) => Object.keys(files(home).articles)[0];
const readArticle = (home, id) => files(home).articles[id];
/** The article and backup files on disk, by id. */
const onDisk = (home) => { const { articles, backups } = files(home); return { articles, backups }; };

test('typing is saved after a pause, backed up on the next save, and debounced while the writer types', TIME, async () => {
  const home = newHome();
  const { page, finish } = await start(home);
  let ok = false;
  try {
    await typeIn(page, 'Hello world');
    await waitStatus(page, 'Saved');
    const seen = await page.evaluate('__statuses');
    assert.ok(seen.indexOf('Saving…') >= 0 && seen.indexOf('Saving…') < seen.lastIndexOf('Saved'), `statuses: ${seen}`);
    const id = articleId(home);
    assert.ok(id, `an article file in ${JSON.stringify(onDisk(home))}`);
    assert.match(id, /^article-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.equal(readArticle(home, id).body, 'Hello world');

    await typeIn(page, ' again');
    // Keys slowed past 3 s by a loaded machine are saved on the way as well;
    // whatever was written before the last save is its first backup.
    await until('the second save', async () => (await status(page)) === 'Saved' && readArticle(home, id)?.body === 'Hello world again');
    const bodies = (await page.evaluate('__saves')).map((w) => w.body);
    assert.equal(bodies.at(-1), 'Hello world again');
    assert.equal(files(home).backups[id][1].body, bodies.at(-2), 'the prior text is the first backup');

    // Keys well under 800 ms apart: the first write is due 800 ms after the
    // last key, or 3 s after the first, whichever comes sooner (a loaded
    // machine can stretch the keys past that bound). Keys that all came
    // before the write need no second one.
    await page.evaluate('__saves.length = 0, __inputs.length = 0');
    await typeIn(page, ' typed on', 150);
    await until('the typed keys saved', async () => (await status(page)) === 'Saved'
      && readArticle(home, id)?.body === 'Hello world again typed on');
    // No further write is due; one that came anyway would show within this pause.
    await sleep(300);
    const { saves, inputs } = await page.evaluate('({ saves: __saves, inputs: __inputs })');
    const gaps = inputs.slice(1).map((t, i) => t - inputs[i]);
    assert.ok(inputs.length >= 8 && Math.max(...gaps) < 800, `keys were under 800 ms apart: ${gaps.map(Math.round)}`);
    const due = Math.min(inputs.at(-1) + ARTICLE_DELAY, inputs[0] + ARTICLE_MAX_WAIT);
    const late = saves[0].at - due;
    assert.ok(late >= -10 && late < 1700, `the first write came ${Math.round(late)} ms after it was due`);
    if (inputs.at(-1) < saves[0].at) assert.equal(saves.length, 1, `one write, not ${saves.length}`);
    assert.equal(saves.at(-1).body, 'Hello world again typed on');
    ok = true;
  } finally {
    await finish(ok, 'persistence-typing');
  }
});

test('an unwritable library and prefs.json: the failure is shown, the text kept, and a retry brings saving back', TIME, async () => {
  const home = newHome();
  const { page, finish } = await start(home);
  const articles = join(libraryDir(home), 'articles');
  const prefsPath = join(libraryDir(home), 'prefs.json');
  let mounted = false;
  let ok = false;
  try {
    await typeIn(page, 'First words.');
    await waitStatus(page, 'Saved');
    const id = articleId(home);

    // prefs.json replaced by a folder: the article is saved, the preferences are not.
    rmSync(prefsPath, { force: true });
    mkdirSync(prefsPath);
    await typeIn(page, ' More.');
    await until('the notice about preferences', async () => (await status(page)) === 'Saved'
      && PREFS_FAILED.includes(await page.evaluate('document.getElementById("copyNote").textContent')));
    assert.equal(readArticle(home, id).body, 'First words. More.');
    rmSync(prefsPath, { recursive: true });

    // The articles folder made read-only underneath the running app.
    execFileSync('mount', ['--bind', articles, articles]);
    mounted = true;
    execFileSync('mount', ['-o', 'remount,ro,bind', articles]);
    await typeIn(page, ' Kept.');
    await waitStatus(page, LIBRARY_FAILED);
    const failed = await page.evaluate(`({
      failed: document.getElementById('statusSave').dataset.failed,
      banner: !document.getElementById('libraryRecovery').hidden,
      message: document.getElementById('libraryRecoveryMessage').textContent,
      text: document.getElementById('editor').value,
      caret: document.getElementById('editor').selectionStart,
    })`);
    assert.equal(failed.failed, 'true');
    assert.ok(failed.banner, 'the library-unavailable banner shows');
    assert.match(failed.message, /^Library unavailable\. Your writing is still here\. .* Details: .*Read-only file system/);
    assert.equal(failed.text, 'First words. More. Kept.');
    assert.equal(readArticle(home, id).body, 'First words. More.', 'the file keeps the last saved text');

    // The preferences failing too, as with the library folder gone: the
    // notice names both, and never says the article is kept.
    rmSync(prefsPath, { force: true });
    mkdirSync(prefsPath);
    await page.evaluate('window.__notes = []; new MutationObserver(() => __notes.push(document.getElementById("copyNote").textContent))'
      + '.observe(document.getElementById("copyNote"), { childList: true, characterData: true, subtree: true }), true');
    await typeIn(page, ' Both.');
    await until('the notice naming both', async () => (await page.evaluate('document.getElementById("copyNote").textContent')) === BOTH_FAILED, 20000);
    assert.ok(!(await page.evaluate('__notes')).includes(PREFS_FAILED[1]), 'no notice said the article was kept');
    rmSync(prefsPath, { recursive: true });
    const caret = await page.evaluate('document.getElementById("editor").selectionStart');

    execFileSync('umount', [articles]);
    mounted = false;
    await page.evaluate('__statuses.length = 0, document.getElementById("retryLibrary").focus(), document.getElementById("retryLibrary").click(), true');
    // The status log, not a poll: the retry's status lasts only until the save it schedules.
    await until('the retry and the save after it', async () => {
      const seen = await page.evaluate('__statuses');
      const i = seen.indexOf('Library available — changes not yet saved');
      return i >= 0 && seen.indexOf('Saved', i) > i;
    }, 30000);
    const back = await page.evaluate(`({
      banner: !document.getElementById('libraryRecovery').hidden,
      focused: document.activeElement.id,
      caret: document.getElementById('editor').selectionStart,
    })`);
    assert.deepEqual(back, { banner: false, focused: 'editor', caret });
    assert.equal(readArticle(home, id).body, 'First words. More. Kept. Both.');
    await until('prefs.json written again', () => existsSync(prefsPath) && JSON.parse(readFileSync(prefsPath, 'utf8')).theme === 'system');
    ok = true;
  } finally {
    if (mounted) execFileSync('umount', [articles]);
    await finish(ok, 'persistence-failures');
  }
});

test('stored preferences are cleaned and written back; autosave off writes no article but still saves preferences', TIME, async () => {
  const home = newHome();
  const prefsPath = join(libraryDir(home), 'prefs.json');
  writeFileSync(prefsPath, JSON.stringify({ autosave: false, fontSize: 99, theme: 'purple', wpm: 250, stray: true }));
  const { page, finish } = await start(home);
  let ok = false;
  try {
    const cleaned = await until('prefs.json rewritten clean', () => {
      const p = JSON.parse(readFileSync(prefsPath, 'utf8'));
      return p.fontSize === 16 ? p : null;
    });
    assert.equal(cleaned.theme, 'system');
    assert.equal(cleaned.autosave, false);
    assert.equal(cleaned.wpm, 250);
    assert.equal('stray' in cleaned, false);
    const inForce = await page.evaluate(`({
      font: document.documentElement.style.getPropertyValue('--ed-font'),
      theme: document.body.dataset.theme,
      autosave: document.getElementById('optAutoSave').checked,
    })`);
    assert.deepEqual(inForce, { font: '16px', theme: 'system', autosave: false }, 'the defaults in force for the refused values');

    await typeIn(page, 'Not saved yet');
    await waitStatus(page, 'Autosave off');
    assert.ok((await page.evaluate('__statuses')).includes('Editing…'));
    assert.deepEqual(onDisk(home), { articles: {}, backups: {} });
    // A theme change, as the View menu makes it, still reaches prefs.json.
    await page.evaluate(`(() => {
      const select = document.getElementById('themeSel');
      select.value = 'dark';
      select.dispatchEvent(new Event('change', { bubbles: true }));
      return true;
    })()`);
    await until('the theme in prefs.json', () => JSON.parse(readFileSync(prefsPath, 'utf8')).theme === 'dark');
    assert.equal(await page.evaluate('document.body.dataset.theme'), 'dark');
    assert.equal(await status(page), 'Autosave off');
    assert.deepEqual(onDisk(home), { articles: {}, backups: {} });
    ok = true;
  } finally {
    await finish(ok, 'persistence-autosave-off');
  }
});

test('a private session writes neither the article nor the preferences', TIME, async () => {
  const home = newHome();
  const prefsPath = join(libraryDir(home), 'prefs.json');
  const stored = `${JSON.stringify({ privateSession: true, fontSize: 18 }, null, 2)}\n`;
  writeFileSync(prefsPath, stored);
  const { page, finish } = await start(home);
  let ok = false;
  try {
    assert.equal(await status(page), 'Private session — not saved');
    type('Secret words');
    x(display.display, 'xdotool', ['key', 'Home']);
    await until('the edit', async () => (await page.evaluate('document.getElementById("editor").value')) === 'Secret words');
    // Nothing is to be written, so nothing can be waited for: this is longer
    // than both debounces and the workspace timer together.
    await sleep(2000);
    assert.equal(await status(page), 'Private session — not saved');
    assert.equal(await page.evaluate('__saves.length'), 0);
    assert.equal(readFileSync(prefsPath, 'utf8'), stored);
    assert.deepEqual(onDisk(home), { articles: {}, backups: {} });
    ok = true;
  } finally {
    await finish(ok, 'persistence-private');
  }
});
