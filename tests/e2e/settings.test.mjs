// The settings dialog, the settings file and clearing local data in the real
// window with the real host behind it: what the writer changes lands in
// prefs.json and the article file, survives a restart, and a clear removes
// the library (or, when a file cannot be removed, says so and keeps the
// writing).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { IDENTIFIER, activate, articlePath, confirmDialog, desktopInput, focusDialog, libraryFiles, newHome, readJson, readJsonIf, startApp, startDisplay, until, x } from './harness.mjs';

const TIME = { timeout: 240000 };
let display;
before(async () => { display = await startDisplay(); });
after(async () => { await display?.stop(); });

const { keys } = desktopInput(() => display.display);

/** A home whose library folder is already chosen, so no folder dialog shows. */
function homeWithLibrary() {
  const home = newHome();
  const library = join(home, 'library');
  mkdirSync(library, { recursive: true });
  const config = join(home, '.config', 'app.quorlin.writer');
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'quorlin-folder.txt'), library);
  return { home, library, articles: join(library, 'articles'), prefsFile: join(library, 'prefs.json') };
}

const READY = `!!window.QuorlinWorkspace && document.getElementById('saveLocation').textContent.startsWith('Saved in: ')`;

async function start(home) {
  const run = await startApp(display.display, { home, ready: READY, window: true });
  run.js = (expr) => run.page.evaluate(expr);
  return run;
}

const setControl = (id, value, event = 'change') => `(() => {
  const el = document.getElementById(${JSON.stringify(id)});
  el.value = ${JSON.stringify(value)};
  el.dispatchEvent(new Event(${JSON.stringify(event)}, { bubbles: true }));
})()`;
const textOf = (id) => `document.getElementById(${JSON.stringify(id)}).textContent`;
const click = (id) => `document.getElementById(${JSON.stringify(id)}).click()`;


/** Quits as the writer does (Ctrl+Q) and waits for the exit. */
async function quit(app, win) {
  await activate(display.display, win);
  keys('ctrl+q');
  const exit = await app.exitedWithin(20000);
  assert.ok(exit, 'the application exits after Ctrl+Q');
  assert.equal(exit.code, 0);
}

async function typeArticle(js, library, body) {
  await js(`(() => { const e = document.getElementById('editor'); e.focus(); e.value = ${JSON.stringify(body)};
    e.dispatchEvent(new Event('input', { bubbles: true })); })()`);
  return until('the article file', () => {
    const [id, article] = Object.entries(libraryFiles(library).articles)[0] ?? [];
    return article?.body === body ? articlePath(library, id) : null;
  }, 20000);
}

test('settings save where they belong, the settings file, a partial and a complete clear; a restore after it lands in the folder the page names', TIME, async () => {
  const where = homeWithLibrary();
  let run = await start(where.home);
  let stuck = null;
  let ok = false;
  try {
    const { js } = run;
    const articleFile = await typeArticle(js, where.library, 'A short article about settings.');

    // More › Settings opens on Appearance with the focus on the theme select.
    await js(`document.querySelector('#moreMenu > summary').click(); ${click('openPreferences')}`);
    assert.equal(await js('document.activeElement.id'), 'themeSel');
    await js(setControl('themeSel', 'dark'));
    assert.equal(await js('document.body.dataset.theme'), 'dark');
    await until('prefs.json with the dark theme', () => libraryFiles(where.library).prefs?.theme === 'dark', 20000);

    // Thresholds: a refusal restores the field; an accepted value is an override.
    await js(click('settingsReview'));
    await js(setControl('yellowWords', '101'));
    assert.equal(await js(`document.getElementById('yellowWords').value`), '25');
    await js(setControl('yellowWords', '30'));
    assert.equal(await js(textOf('customNote')), 'Customized (1 override).');
    await until('the override in prefs.json', () => libraryFiles(where.library).prefs?.profiles?.clear?.yellowWords === 30, 20000);
    await js(click('btnResetMode'));
    assert.equal(await js(textOf('customNote')), '');
    assert.deepEqual(await js(`['targetGrade', 'yellowWords', 'redWords', 'yellowGrade', 'redGrade', 'minGradeWords']
      .map((k) => document.getElementById(k).value)`), ['8', '25', '40', '12', '16', '14']);

    // Words to ignore reach the article file, cleaned.
    await js(setControl('ignoredTerms', 'alpha,, beta,'));
    await until('the ignored terms in the article file',
      () => JSON.stringify(readJsonIf(articleFile)?.ignoredTerms) === '["alpha","beta"]', 20000);

    // Export through the native save dialog, at a typed path.
    const target = join(where.home, 'exported-settings.json');
    await js(`${click('settingsLibrary')}; ${click('btnExportSettings')}`);
    await focusDialog(display.display, run.win, 15000);
    keys('ctrl+a');
    x(display.display, 'xdotool', ['type', '--delay', '15', target]);
    assert.ok(await confirmDialog(display.display, run.win), 'the save dialog closed');
    await until('the exported file', () => existsSync(target), 15000);
    const exported = readJson(target);
    assert.deepEqual(Object.keys(exported), ['app', 'version', 'prefs', 'ruleOverrides', 'ignoredTerms', 'personalWords']);
    assert.equal(exported.version, 2);
    assert.equal(exported.prefs.theme, 'dark');
    assert.deepEqual(exported.ignoredTerms, ['alpha', 'beta']);
    // The notice names the file written, not the suggestion typed over.
    await until('the export notice', async () => (await js(textOf('copyNote'))).startsWith('Saved exported-settings.json.'), 10000);

    // A library backup is not a settings file.
    await js(`(() => {
      const dt = new DataTransfer();
      dt.items.add(new File([JSON.stringify({ app: 'quorlin-library', version: 1, prefs: {} })], 'other.json', { type: 'application/json' }));
      const input = document.getElementById('settingsPick');
      input.files = dt.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    })()`);
    await until('the refusal', async () => (await js(textOf('copyNote'))) === 'That file is not a quorlin settings file — nothing changed.', 10000);
    assert.equal(await js('document.body.dataset.theme'), 'dark');

    await quit(run.app, run.win);

    // After a restart the choices are still there.
    run = await start(where.home);
    assert.equal(await run.js('document.body.dataset.theme'), 'dark');
    assert.equal(await run.js(`document.getElementById('ignoredTerms').value`), 'alpha, beta');

    // A file that cannot be removed: a partial clear that says so and keeps
    // the writing, marked unsaved, so that closing asks first.
    const body = 'Writing that must survive a partial clear.';
    stuck = await typeArticle(run.js, where.library, body);
    execFileSync('chattr', ['+i', stuck]);
    await run.js(`document.querySelector('#moreMenu > summary').click(); ${click('openPreferences')}; ${click('settingsLibrary')}`);

    // The confirmation lives inside the settings; Escape closes only it.
    await run.js(click('btnClearData'));
    assert.equal(await run.js('document.activeElement.id'), 'clearCancel');
    assert.equal(await run.js(`document.getElementById('preferencesDialog').getAttribute('aria-labelledby')`), 'clearConfirmHeading');
    await activate(display.display, run.win);
    keys('Escape');
    await until('the confirmation to close', () => run.js(`document.getElementById('clearConfirmDialog').hidden`), 5000);
    assert.equal(await run.js(`document.getElementById('preferencesDialog').open`), true);
    assert.equal(await run.js('document.activeElement.id'), 'btnClearData');

    await run.js(click('btnClearData'));
    await run.js(click('clearConfirm'));
    const status = await until('the report', async () => {
      const t = await run.js(textOf('clearStatus'));
      return t && t !== 'Clearing local data…' ? t : null;
    }, 20000);
    assert.match(status, /^Local data was partly cleared\. \d+ removals completed; [1-9]\d* removals failed\. /);
    assert.ok(status.endsWith('Your writing is unchanged in the editor; export it to keep a copy.'), status);
    assert.equal(await run.js(`document.getElementById('editor').value`), body);
    assert.equal(existsSync(stuck), true);
    await run.js(`document.getElementById('preferencesDialog').close()`);
    await activate(display.display, run.win);
    keys('ctrl+q');
    await until('the leave question', () => run.js(`document.getElementById('leaveDialog').open`), 15000);
    assert.equal(run.app.proc.exitCode, null, 'the application stays open');
    await run.js(click('leaveKeep'));

    // Once the file can go, a complete clear.
    execFileSync('chattr', ['-i', stuck]);
    stuck = null;
    await run.js(`${click('openPreferences')}; ${click('settingsLibrary')}; ${click('btnClearData')}; ${click('clearConfirm')}`);
    await until('the clear', async () => (await run.js(textOf('clearStatus'))) === 'Local data cleared.', 20000);
    assert.equal(await run.js(textOf('statusSave')), 'Local data cleared');
    assert.equal(existsSync(where.articles), false, 'the articles folder is gone');
    assert.equal(existsSync(where.prefsFile), false, 'prefs.json is gone');
    assert.equal(await run.js(`document.getElementById('editor').value`), '');
    // The clear removed the pointer to the chosen folder: the line names where saves go now.
    const named = join(where.home, '.local', 'share', IDENTIFIER, 'quorlin');
    assert.equal(await run.js(textOf('saveLocation')), `Saved in: ${named}`);

    // A restore right after the clear goes where the line says.
    const now = new Date().toISOString();
    const restored = ['First restored', 'Second restored'].map((title, i) => ({
      id: `restored-${i}`, title, body: `${title} article.`, createdAt: now, updatedAt: now,
    }));
    await run.js(`(() => {
      document.getElementById('preferencesDialog').close();
      document.getElementById('openArticles').click();
      const dt = new DataTransfer();
      dt.items.add(new File([${JSON.stringify(JSON.stringify({ app: 'quorlin-library', version: 1, articles: restored }))}], 'quorlin-library.json'));
      const input = document.getElementById('libraryPick');
      input.files = dt.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    })()`);
    await until('the restore choices', () => run.js(`!document.getElementById('restoreChoices').hidden`), 10000);
    await run.js(click('restoreConfirm'));
    await until('the restore', async () => (await run.js(textOf('importStatus'))).startsWith('Import complete. 2 articles imported;'), 20000);
    assert.deepEqual(Object.keys(libraryFiles(named).articles).sort(), ['restored-0', 'restored-1']);

    await quit(run.app, run.win);
    assert.equal(existsSync(where.prefsFile), false, 'prefs.json is not recreated at exit');

    // The next start asks for the folder again (the clear removed the
    // pointer); without a choice the library is the default folder, the one
    // the page named, and the restored articles are there.
    run = await startApp(display.display, { home: where.home, window: false });
    run.js = (expr) => run.page.evaluate(expr);
    run.win = await run.app.windowId();
    await focusDialog(display.display, run.win, 30000);
    keys('Escape');
    await until('the library listed', () => run.js(READY), 60000);
    assert.equal(await run.js(textOf('saveLocation')), `Saved in: ${named}`);
    await run.js(click('openArticles'));
    const titles = await run.js(`[...document.querySelectorAll('#libraryList .article-entry strong')].map((b) => b.textContent)`);
    assert.deepEqual([...titles].sort(), ['First restored', 'Second restored']);
    ok = true;
  } finally {
    if (stuck) execFileSync('chattr', ['-i', stuck]);
    await run.finish(ok, 'settings');
  }
});
