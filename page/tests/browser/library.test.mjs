// The library workspace, start-up and close preparation on the built page in
// chromium, with a scripted desktop bridge in place of the host: every write
// the page makes is logged, and each answer can be scripted to fail or wait.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage } from './harness.mjs';

const shared = useBrowserPage();

const art = (id, title, updatedAt, extra = {}) => ({
  id, title, body: `Body of ${id}.`, modeId: 'clear', createdAt: '2024-01-01T00:00:00.000Z', updatedAt,
  ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [], ...extra,
});

// Installed before any page script. Answers are scripted per bridge member:
// { fail: text } rejects, { hold: true } waits for release(), { value } answers.
function installBridge(config) {
  const log = [];
  const scripts = { saveDoc: [], savePrefs: [], saveFile: [] };
  const held = [];
  const copy = (v) => JSON.parse(JSON.stringify(v));
  function answer(kind, fallback) {
    const next = scripts[kind].shift();
    if (!next) return Promise.resolve(fallback);
    if (next.fail) return Promise.reject(next.fail);
    if (next.hold) return new Promise((ok) => held.push(() => ok('value' in next ? next.value : fallback)));
    return Promise.resolve('value' in next ? next.value : fallback);
  }
  window.__bridge = { log, scripts, release: () => { while (held.length) held.shift()(); }, held };
  window.__QUORLIN_DESKTOP__ = {
    loadDoc() {
      log.push({ op: 'loadDoc' });
      if (config.loadFails) return Promise.reject(config.loadFails);
      return Promise.resolve({
        doc: null, prefs: config.prefs ?? null, articles: config.articles ?? [], location: config.location ?? '/lib',
        recovered: config.recovered ?? false, recoveredIds: config.recoveredIds ?? [], unreadable: config.unreadable ?? [],
      });
    },
    retryLibrary() { return Promise.reject('not scripted'); },
    library: true,
    chooseFolder() { return Promise.resolve(null); },
    saveDoc(payload) {
      log.push({ op: 'saveDoc', doc: copy(payload.doc), prefs: copy(payload.prefs) });
      return answer('saveDoc', { preferencesSaved: true, preferencesError: null });
    },
    savePrefs(prefs) {
      log.push({ op: 'savePrefs', prefs: copy(prefs) });
      return answer('savePrefs', null);
    },
    clearAll() { return Promise.reject('not scripted'); },
    copyText() { return Promise.resolve(null); },
    saveFile(name, text) {
      log.push({ op: 'saveFile', name, text });
      return answer('saveFile', true);
    },
  };
}

async function openApp(config = {}) {
  const page = await shared.browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(installBridge, config);
  await page.goto(shared.server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('editor').disabled);
  page.errors = errors;
  return page;
}

const log = (page, op) => page.evaluate((o) => window.__bridge.log.filter((e) => !o || e.op === o), op);
const script = (page, op, ...answers) => page.evaluate(([o, a]) => { window.__bridge.scripts[o].push(...a); }, [op, answers]);
const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const value = (page, id) => page.evaluate((i) => document.getElementById(i).value, id);
const click = (page, id) => page.evaluate((i) => { document.getElementById(i).click(); }, id);
const waitText = (page, id, expected) => page.waitForFunction(([i, t]) => document.getElementById(i).textContent === t,
  [id, expected], { timeout: 10000 });

/** The list as drawn: each entry's name, text, state and its menu's actions. */
const entries = (page) => page.evaluate(() => [...document.querySelectorAll('#libraryList > li')].map((li) => {
  const open = li.querySelector('.article-entry');
  if (!open) return { empty: li.textContent };
  return {
    name: open.getAttribute('aria-label'),
    text: open.textContent,
    disabled: open.disabled,
    current: open.getAttribute('aria-current'),
    actions: [...li.querySelectorAll('.article-menu button')].map((b) => b.getAttribute('aria-label')),
  };
}));

const setField = (page, id, v) => page.evaluate(([i, x]) => {
  const el = document.getElementById(i);
  if (el.type === 'checkbox') { el.checked = x; el.dispatchEvent(new Event('change', { bubbles: true })); return; }
  el.value = x;
  el.dispatchEvent(new Event('input', { bubbles: true }));
}, [id, v]);

/** Runs an article's action from its Actions menu. */
const entryAction = (page, label) => page.evaluate((l) => {
  const b = [...document.querySelectorAll('#libraryList .article-menu button')].find((x) => x.getAttribute('aria-label') === l);
  if (!b) throw new Error(`no action ${l}`);
  b.click();
}, label);

const openEntry = (page, title) => page.evaluate((t) => {
  const b = [...document.querySelectorAll('#libraryList .article-entry')].find((x) => x.getAttribute('aria-label') === `Open ${t}`);
  if (!b) throw new Error(`no entry ${t}`);
  b.click();
}, title);

const type = async (page, body) => {
  await page.locator('#editor').fill(body);
};

const leaveOpen = (page) => page.evaluate(() => document.getElementById('leaveDialog').open);

test('the list: trash view, title search in any case, newest first with ties kept, entry texts and the open article', async () => {
  const page = await openApp({
    articles: [
      art('a', 'Beta', '2024-05-03T10:00:00.000Z'),
      art('b', '', '2024-05-02T10:00:00.000Z'),
      art('c', 'alpha notes', '2024-05-02T10:00:00.000Z'),
      art('d', 'Gamma', 'soon'),
      art('e', 'Old draft', '2024-05-04T10:00:00.000Z', { trashedAt: '2024-05-04T10:00:00.000Z' }),
    ],
    prefs: { workspace: { activeId: 'a', positions: {} } },
  });
  const shown = await entries(page);
  assert.deepEqual(shown.map((e) => e.name), ['Open Gamma', 'Open Beta', 'Open Untitled', 'Open alpha notes']);
  assert.equal(shown[0].text, 'Gamma · Unknown date');
  assert.match(shown[1].text, /^Beta · (?!Unknown date).+/);
  assert.deepEqual(shown.map((e) => e.current), ['false', 'true', 'false', 'false']);
  assert.ok(shown.every((e) => !e.disabled));
  assert.deepEqual(shown[1].actions, ['Rename Beta', 'Move to trash: Beta']);
  assert.equal(await value(page, 'docTitle'), 'Beta');

  const cases = [
    { search: 'UNTI', trash: false, names: ['Open Untitled'] },
    { search: 'a', trash: false, names: ['Open Gamma', 'Open Beta', 'Open alpha notes'] },
    { search: 'zzz', trash: false, empty: 'No matching articles. Create one to start writing.' },
    { search: '', trash: true, names: ['Open Old draft'] },
    { search: 'beta', trash: true, empty: 'Trash is empty.' },
  ];
  for (const c of cases) {
    await setField(page, 'libraryTrash', c.trash);
    await setField(page, 'librarySearch', c.search);
    const got = await entries(page);
    if (c.empty) assert.deepEqual(got, [{ empty: c.empty }], JSON.stringify(c));
    else assert.deepEqual(got.map((e) => e.name), c.names, JSON.stringify(c));
  }
  await setField(page, 'librarySearch', '');
  const trashed = (await entries(page))[0];
  assert.equal(trashed.disabled, true);
  assert.deepEqual(trashed.actions, ['Restore: Old draft']);
  assert.deepEqual(await log(page, 'saveDoc'), []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('trashing the open article opens the first one left in list order; restore brings it back; nothing is deleted', async () => {
  const page = await openApp({
    articles: [art('x1', 'First', '2024-05-01T00:00:00.000Z'), art('x2', 'Second', '2024-05-02T00:00:00.000Z'),
      art('x3', 'Third', '2024-05-03T00:00:00.000Z')],
  });
  assert.equal(await value(page, 'docTitle'), 'Third', 'the newest article opens without a remembered one');
  await entryAction(page, 'Move to trash: Third');
  await waitText(page, 'libraryStatus', 'Article moved to trash. Restore it from Show trash.');
  const [saved] = await log(page, 'saveDoc');
  assert.equal(saved.doc.id, 'x3');
  assert.equal(typeof saved.doc.trashedAt, 'string');
  assert.equal(saved.doc.updatedAt, saved.doc.trashedAt);
  assert.equal(saved.doc.body, 'Body of x3.');
  assert.equal(await value(page, 'docTitle'), 'First');
  assert.equal(await value(page, 'editor'), 'Body of x1.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'libraryTrash');

  await setField(page, 'libraryTrash', true);
  await entryAction(page, 'Restore: Third');
  await waitText(page, 'libraryStatus', 'Article restored.');
  const restored = (await log(page, 'saveDoc'))[1].doc;
  assert.equal(restored.id, 'x3');
  assert.equal(restored.trashedAt, null);
  await setField(page, 'libraryTrash', false);
  assert.equal((await entries(page)).length, 3);
  assert.equal(await value(page, 'docTitle'), 'First', 'a restore does not change the open article');
  await page.close();

  // With every other article in trash, a fresh empty article takes its place and is not saved.
  const alone = await openApp({
    articles: [art('y1', 'Kept', '2024-05-05T00:00:00.000Z'),
      art('y2', 'Gone', '2024-05-01T00:00:00.000Z', { trashedAt: '2024-05-01T00:00:00.000Z' })],
  });
  await entryAction(alone, 'Move to trash: Kept');
  await waitText(alone, 'libraryStatus', 'Article moved to trash. Restore it from Show trash.');
  assert.equal(await value(alone, 'editor'), '');
  assert.equal(await value(alone, 'docTitle'), '');
  assert.equal((await log(alone, 'saveDoc')).length, 1);
  assert.deepEqual(await entries(alone), [{ empty: 'No matching articles. Create one to start writing.' }]);
  await alone.close();
});

const TWO = [art('p1', 'Open one', '2024-05-02T00:00:00.000Z'), art('p2', 'Other', '2024-05-01T00:00:00.000Z')];

test('leaving an edited article: saved with autosave, asked without it or in a private session', async () => {
  const cases = [
    { name: 'autosave on', prefs: {}, answer: null, saves: 1, opened: 'Other', autosaveSent: [true] },
    { name: 'autosave off, Escape', prefs: { autosave: false }, answer: 'Escape', saves: 0, opened: 'Open one', saveShown: true },
    { name: 'autosave off, Keep working', prefs: { autosave: false }, answer: 'leaveKeep', saves: 0, opened: 'Open one', saveShown: true },
    { name: 'autosave off, Save to library', prefs: { autosave: false }, answer: 'leaveSave', saves: 1, opened: 'Other', saveShown: true, autosaveSent: [true], prefsAfter: false },
    { name: 'autosave off, Discard', prefs: { autosave: false }, answer: 'leaveDiscard', saves: 0, opened: 'Other', saveShown: true },
    { name: 'private session, Discard', prefs: { privateSession: true }, answer: 'leaveDiscard', saves: 0, opened: 'Other', saveShown: false, private: true },
  ];
  for (const c of cases) {
    const page = await openApp({ articles: TWO, prefs: { ...c.prefs, workspace: { activeId: 'p1', positions: {} } } });
    await type(page, 'Edited text');
    await openEntry(page, 'Other');
    if (c.answer) {
      await page.waitForFunction(() => document.getElementById('leaveDialog').open);
      assert.equal(await text(page, 'leaveHeading'), 'Keep this writing?', c.name);
      assert.equal(await text(page, 'leaveMessage'), c.private
        ? 'This private writing has not been saved. Export it from More before discarding if you want a copy.'
        : 'Your latest changes have not been saved. You can keep working, save, or discard this working copy.', c.name);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'leaveKeep', c.name);
      assert.equal(await page.evaluate(() => !document.getElementById('leaveSave').hidden), c.saveShown, c.name);
      if (c.answer === 'Escape') await page.keyboard.press('Escape');
      else await click(page, c.answer);
      await page.waitForFunction(() => !document.getElementById('leaveDialog').open);
    }
    await page.waitForFunction((t) => document.getElementById('docTitle').value === t
      && !document.getElementById('editor').readOnly, c.opened, { timeout: 10000 });
    const saves = await log(page, 'saveDoc');
    assert.equal(saves.length, c.saves, c.name);
    if (c.autosaveSent) {
      assert.deepEqual(saves.map((s) => s.prefs.autosave), c.autosaveSent, c.name);
      assert.equal(saves[0].doc.body, 'Edited text', c.name);
    }
    if (c.prefsAfter !== undefined) {
      // The one-off save carried autosave on; the writer's own setting is written back.
      await page.waitForFunction(() => window.__bridge.log.some((e) => e.op === 'savePrefs'), null, { timeout: 10000 });
      const prefs = await log(page, 'savePrefs');
      assert.equal(prefs.at(-1).prefs.autosave, c.prefsAfter, c.name);
    }
    if (c.opened === 'Open one') assert.equal(await value(page, 'editor'), 'Edited text', c.name);
    assert.deepEqual(page.errors, [], c.name);
    await page.close();
  }
});

test('an article edited while it is being saved on leaving stays open; a second question answers keep at once', async () => {
  const page = await openApp({ articles: TWO, prefs: { workspace: { activeId: 'p1', positions: {} } } });
  await script(page, 'saveDoc', { hold: true });
  await type(page, 'First edit');
  await openEntry(page, 'Other');
  await page.waitForFunction(() => window.__bridge.held.length === 1);
  await page.evaluate(() => {
    const ed = document.getElementById('editor');
    ed.readOnly = false;  // the writer's keystroke during the save
    ed.value = 'Second edit';
    ed.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.evaluate(() => window.__bridge.release());
  await waitText(page, 'copyNote', 'The article changed while saving. Stay here until the latest changes are saved.');
  assert.equal(await value(page, 'docTitle'), 'Open one');
  assert.equal(await value(page, 'editor'), 'Second edit');
  await page.close();

  const off = await openApp({ articles: TWO, prefs: { autosave: false, workspace: { activeId: 'p1', positions: {} } } });
  await type(off, 'Unsaved');
  await click(off, 'libraryBackup');
  await off.waitForFunction(() => document.getElementById('leaveDialog').open);
  await click(off, 'libraryBackup');  // a second backup asks a second question: kept at once
  await off.waitForTimeout(100);
  assert.deepEqual(await log(off, 'saveFile'), []);
  assert.equal(await leaveOpen(off), true, 'the first question is still open');
  await click(off, 'leaveKeep');
  await off.waitForFunction(() => !document.getElementById('leaveDialog').open);
  assert.deepEqual(await log(off, 'saveFile'), []);
  assert.equal(await value(off, 'editor'), 'Unsaved');
  await off.close();
});

test('Discard while the article stays open shows its stored copy again', async () => {
  const page = await openApp({ articles: TWO, prefs: { autosave: false, workspace: { activeId: 'p1', positions: {} } } });
  await type(page, 'Throwaway');
  page.once('dialog', (d) => d.accept('Renamed'));
  await entryAction(page, 'Rename Other');
  await page.waitForFunction(() => document.getElementById('leaveDialog').open);
  await click(page, 'leaveDiscard');
  await page.waitForFunction(() => [...document.querySelectorAll('.article-entry')].some((b) => b.getAttribute('aria-label') === 'Open Renamed'));
  assert.equal(await value(page, 'editor'), 'Body of p1.');
  const saves = await log(page, 'saveDoc');
  assert.deepEqual(saves.map((s) => [s.doc.id, s.doc.title]), [['p2', 'Renamed']]);
  await page.close();
});

const backupFile = (articles, extra = {}) => ({
  name: 'quorlin-library.json', mimeType: 'application/json',
  buffer: Buffer.from(JSON.stringify({ app: 'quorlin-library', version: 1, exportedAt: '2024-06-01T00:00:00.000Z', articles, ...extra })),
});

async function chooseBackup(page, file) {
  await page.setInputFiles('#libraryPick', file);
}

test('backing up writes every article, trash included, and the preferences through the save dialog', async () => {
  const articles = [art('k1', 'Kept', '2024-05-01T00:00:00.000Z', { extraKey: 7 }),
    art('k2', 'Binned', '2024-05-02T00:00:00.000Z', { trashedAt: '2024-05-03T00:00:00.000Z' })];
  const page = await openApp({ articles, prefs: { theme: 'dark' } });
  await click(page, 'libraryBackup');
  await waitText(page, 'libraryStatus', 'Library backup saved, including trash and settings.');
  const [{ name, text: body }] = await log(page, 'saveFile');
  assert.equal(name, 'quorlin-library.json');
  const parsed = JSON.parse(body);
  assert.deepEqual(Object.keys(parsed), ['app', 'version', 'exportedAt', 'articles', 'settings']);
  assert.equal(body, JSON.stringify(parsed, null, 2));
  assert.deepEqual(parsed.articles.map((a) => [a.id, a.trashedAt ?? null, a.extraKey ?? null]),
    [['k1', null, 7], ['k2', '2024-05-03T00:00:00.000Z', null]]);
  assert.equal(parsed.settings.prefs.theme, 'dark');
  for (const [answer, expected] of [[{ value: false }, 'Backup cancelled.'], [{ fail: 'disk full' }, 'Backup failed. Your library is still on this device.']]) {
    await script(page, 'saveFile', answer);
    await click(page, 'libraryBackup');
    await waitText(page, 'libraryStatus', expected);
  }
  await page.close();
});

test('restoring a backup: summary, copy and skip policies, an early stop keeps the backup pending, preferences only once saved', async () => {
  const existing = [art('r1', 'Existing', '2024-05-01T00:00:00.000Z')];
  const long = 'L'.repeat(120);
  const cases = [
    {
      name: 'copy', policy: 'copy', articles: [art('r1', long, '2024-01-01T00:00:00.000Z'), art('n1', 'New one', '2024-01-02T00:00:00.000Z')],
      status: 'Import complete. 2 articles imported; 0 skipped. Current preferences retained.',
      saved: (docs) => {
        assert.notEqual(docs[0].id, 'r1');
        assert.equal(docs[0].title, `${'L'.repeat(104)} (imported copy)`);
        assert.equal(docs[0].title.length, 120);
        assert.equal(docs[1].id, 'n1');
      },
    },
    {
      name: 'skip', policy: 'skip', articles: [art('r1', 'Same id', '2024-01-01T00:00:00.000Z')],
      status: 'All articles skipped. 0 articles imported; 1 skipped. Current preferences retained.', saves: 0,
    },
    {
      name: 'third save fails', policy: 'copy', answers: [{}, {}, { fail: 'disk full' }],
      articles: [art('s1', 'A', 'x'), art('s2', 'B', 'x'), art('s3', 'C', 'x')],
      status: 'Import interrupted: 2 articles imported; 0 skipped. Saving failed. Existing articles were kept. Current preferences retained.',
      pending: true, saves: 3,
    },
    {
      name: 'preferences restored', policy: 'copy', withPrefs: true, articles: [art('t1', 'T', 'x')],
      settings: { prefs: { theme: 'dark', fontSize: 99 } },
      status: 'Import complete. 1 articles imported; 0 skipped. Writing preferences restored.', prefsSaved: 'dark',
    },
    {
      name: 'preferences fail', policy: 'copy', withPrefs: true, articles: [art('t2', 'T', 'x')], prefsAnswers: [{ fail: 'read-only' }],
      settings: { prefs: { theme: 'dark' } },
      status: '1 articles imported; 0 skipped. Preferences could not be saved. Current preferences retained.', pending: true,
    },
  ];
  for (const c of cases) {
    const page = await openApp({ articles: existing, prefs: { theme: 'light' } });
    await chooseBackup(page, backupFile(c.articles, c.settings ? { settings: c.settings } : {}));
    await page.waitForFunction(() => !document.getElementById('restoreChoices').hidden);
    const existingCount = c.articles.filter((a) => a.id === 'r1').length;
    assert.equal(await text(page, 'restoreSummary'), `${c.articles.length} articles, including trash. ${existingCount} existing IDs.`
      + (c.settings ? ' Settings are included; choose whether to restore them.' : ''), c.name);
    if (c.answers) await script(page, 'saveDoc', ...c.answers);
    if (c.prefsAnswers) await script(page, 'savePrefs', ...c.prefsAnswers);
    await page.evaluate(([policy, withPrefs]) => {
      document.getElementById('restoreConflict').value = policy;
      document.getElementById('restoreSettings').checked = withPrefs;
    }, [c.policy, !!c.withPrefs]);
    await click(page, 'restoreConfirm');
    await waitText(page, 'importStatus', c.status);
    assert.equal(await page.evaluate(() => document.getElementById('importStatus').getAttribute('aria-busy')), 'false', c.name);
    const docs = (await log(page, 'saveDoc')).map((e) => e.doc);
    if (c.saves !== undefined) assert.equal(docs.length, c.saves, c.name);
    if (c.saved) c.saved(docs);
    assert.equal(await page.evaluate(() => !document.getElementById('restoreChoices').hidden), !!c.pending, c.name);
    const prefsWrites = await log(page, 'savePrefs');
    if (c.prefsSaved) {
      assert.equal(prefsWrites.at(-1).prefs.theme, c.prefsSaved, c.name);
      assert.equal(prefsWrites.at(-1).prefs.fontSize, 16, `${c.name}: an out-of-range size keeps the current one`);
    }
    if (c.withPrefs && !c.prefsSaved) {
      await page.waitForTimeout(300);
      assert.ok((await log(page, 'savePrefs')).every((e) => e.prefs.theme === 'light'), `${c.name}: the failed preferences were not adopted`);
    }
    assert.equal(await value(page, 'docTitle'), 'Existing', `${c.name}: the open article is unchanged`);
    assert.deepEqual(page.errors, [], c.name);
    await page.close();
  }
});

test('a backup that is not valid is refused with its reason and nothing is written', async () => {
  const page = await openApp({ articles: [art('v1', 'V', 'x')] });
  const cases = [
    [backupFile([art('a', 'A', 'x')], { version: 2 }), 'Not a supported quorlin library backup.'],
    [backupFile([art('a', 'A', 'x'), art('a', 'B', 'x')]), 'Backup contains an invalid or duplicate article. Nothing was imported.'],
  ];
  for (const [file, message] of cases) {
    await chooseBackup(page, file);
    await waitText(page, 'importStatus', message);
    assert.equal(await page.evaluate(() => document.getElementById('restoreChoices').hidden), true);
  }
  await chooseBackup(page, { name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('{not json') });
  await page.waitForFunction(() => document.getElementById('importStatus').textContent.length > 0
    && !/Not a supported/.test(document.getElementById('importStatus').textContent));
  // Cancel drops a pending backup.
  await chooseBackup(page, backupFile([art('a', 'A', 'x')]));
  await page.waitForFunction(() => !document.getElementById('restoreChoices').hidden);
  await click(page, 'restoreCancel');
  assert.equal(await page.evaluate(() => document.getElementById('restoreChoices').hidden), true);
  await click(page, 'restoreConfirm');
  await page.waitForTimeout(100);
  assert.deepEqual(await log(page, 'saveDoc'), []);
  await page.close();
});

test('start-up opens the remembered article, else the newest not in trash, else a fresh one, and reports the load', async () => {
  const trashed = { trashedAt: '2024-05-09T00:00:00.000Z' };
  const cases = [
    { name: 'remembered', activeId: 'm1', title: 'Older' },
    { name: 'remembered one is in trash', activeId: 'm3', title: 'Newer' },
    { name: 'unknown id', activeId: 'nope', title: 'Newer' },
    { name: 'nothing but trash', only: [art('m3', 'Binned', '2024-05-09T00:00:00.000Z', trashed)], title: '', body: '' },
    { name: 'empty library', only: [], title: '', body: '' },
  ];
  for (const c of cases) {
    const articles = c.only ?? [art('m1', 'Older', '2024-05-01T00:00:00.000Z'), art('m2', 'Newer', '2024-05-02T00:00:00.000Z'),
      art('m3', 'Binned', '2024-05-09T00:00:00.000Z', trashed)];
    const page = await openApp({ articles, prefs: { workspace: { activeId: c.activeId ?? '', positions: {} } } });
    assert.equal(await value(page, 'docTitle'), c.title, c.name);
    if (c.body !== undefined) assert.equal(await value(page, 'editor'), c.body, c.name);
    assert.equal(await text(page, 'statusSave'), 'Saved', c.name);
    assert.equal(await text(page, 'saveLocation'), 'Saved in: /lib', c.name);
    assert.equal(await page.evaluate(() => document.getElementById('docTitle').disabled), false, c.name);
    await page.waitForTimeout(900);
    assert.deepEqual(await log(page, 'saveDoc'), [], `${c.name}: nothing is written before the writer types`);
    await page.close();
  }
});

test('start-up reports recovered and unreadable articles and writes each recovered article again once', async () => {
  const page = await openApp({
    articles: [art('q1', 'Open', '2024-05-02T00:00:00.000Z'), art('q2', 'Also recovered', '2024-05-01T00:00:00.000Z')],
    recovered: true, recoveredIds: ['q1', 'q2'], unreadable: ['bad-1', 'bad-2'],
  });
  assert.equal(await text(page, 'statusSave'), 'Recovered from backup');
  await page.waitForFunction(() => window.__bridge.log.filter((e) => e.op === 'saveDoc').length === 2, null, { timeout: 10000 });
  assert.deepEqual((await log(page, 'saveDoc')).map((e) => e.doc.id).sort(), ['q1', 'q2']);
  assert.equal(await text(page, 'copyNote'), 'Some articles could not be read and were left as they are on disk: bad-1, bad-2');
  await page.close();

  const failed = await openApp({ loadFails: 'Configured library is unavailable: gone' });
  assert.equal(await text(failed, 'statusSave'), 'Library unavailable — changes will not be saved');
  assert.equal(await text(failed, 'copyNote'), 'Library could not be loaded. Export any new writing or retry the original location.');
  assert.equal(await failed.evaluate(() => document.getElementById('libraryRecovery').hidden), false);
  await type(failed, 'Still editable');
  assert.equal(await value(failed, 'editor'), 'Still editable');
  assert.equal(await failed.evaluate(() => window.QuorlinWorkspace.prepareClose()), false, 'unsaved writing keeps the window open');
  await failed.waitForTimeout(300);
  assert.deepEqual(await log(failed, 'savePrefs'), [], 'no preferences are written over the stored ones');
  await failed.close();
});

const prepareClose = (page) => page.evaluate(() => window.QuorlinWorkspace.prepareClose());

test('close preparation: saves the article, then the preferences, and answers whether the app may exit', async () => {
  const page = await openApp({ articles: TWO, prefs: { theme: 'dark', workspace: { activeId: 'p1', positions: {} } } });
  await type(page, 'Written before closing');
  assert.equal(await prepareClose(page), true);
  assert.deepEqual((await log(page)).filter((e) => e.op !== 'loadDoc').map((e) => e.op).slice(-2), ['saveDoc', 'savePrefs']);
  const saves = await log(page, 'saveDoc');
  assert.equal(saves.at(-1).doc.body, 'Written before closing');
  assert.equal((await log(page, 'savePrefs')).at(-1).prefs.theme, 'dark');
  await page.close();
});

test('close preparation: the preferences question retries, keeps working or exits without them', async () => {
  const cases = [
    { name: 'retry', answers: ['leaveSave'], fails: 1, result: true, writes: 2 },
    { name: 'keep working', answers: ['leaveKeep'], fails: 1, result: false, writes: 1 },
    { name: 'exit without', answers: ['leaveDiscard'], fails: 1, result: true, writes: 1 },
  ];
  for (const c of cases) {
    const page = await openApp({ articles: TWO });
    await page.waitForTimeout(400);  // the start-up preferences save has been written
    const before = (await log(page, 'savePrefs')).length;
    await script(page, 'savePrefs', ...Array.from({ length: c.fails }, () => ({ fail: 'read-only' })));
    const closing = page.evaluate(() => window.QuorlinWorkspace.prepareClose());
    for (const answer of c.answers) {
      await page.waitForFunction(() => document.getElementById('leaveDialog').open);
      assert.equal(await text(page, 'leaveHeading'), 'Preferences could not be saved', c.name);
      assert.deepEqual(await page.evaluate(() => ['leaveKeep', 'leaveSave', 'leaveDiscard']
        .map((id) => document.getElementById(id).textContent)), ['Keep working', 'Retry saving preferences', 'Exit without saving preferences']);
      assert.equal(await text(page, 'leaveMessage'), 'Your writing is protected separately. Preferences could not be saved. Retry, keep working, or exit without saving preferences.');
      // A second close while the question waits.
      assert.equal(await prepareClose(page), false, c.name);
      assert.equal(await text(page, 'copyNote'), 'Please wait for the current library operation to finish.', c.name);
      await click(page, answer);
    }
    assert.equal(await closing, c.result, c.name);
    assert.equal((await log(page, 'savePrefs')).length - before, c.writes, c.name);
    await page.close();
  }
});

test('close preparation: private session asks keep or discard; the clear confirmation is closed first', async () => {
  const page = await openApp({ articles: TWO, prefs: { privateSession: true } });
  await type(page, 'Private words');
  const closing = page.evaluate(() => window.QuorlinWorkspace.prepareClose());
  await page.waitForFunction(() => document.getElementById('leaveDialog').open);
  assert.equal(await page.evaluate(() => document.getElementById('leaveSave').hidden), true);
  await click(page, 'leaveDiscard');
  assert.equal(await closing, true);
  assert.deepEqual((await log(page)).map((e) => e.op), ['loadDoc'], 'nothing is written in a private session');
  await page.close();

  const clear = await openApp({ articles: TWO });
  await clear.evaluate(() => { document.getElementById('clearConfirmDialog').hidden = false; });
  assert.equal(await prepareClose(clear), false);
  assert.equal(await clear.evaluate(() => document.getElementById('clearConfirmDialog').hidden), true);
  assert.equal(await prepareClose(clear), true);
  await clear.close();
});
