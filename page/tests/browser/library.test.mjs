// The library workspace, start-up and close preparation on the built page in
// chromium, with a scripted desktop bridge in place of the host: every write
// the page makes is logged, and each answer can be scripted to fail or wait.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage, withScriptedPage, bridgeCalls, scriptBridge, releaseBridge, standInChecker } from './harness.mjs';

// Nothing here is about proofreading: the checker's stand-in answers at once
// with no notes, so each page draws its review without starting the real one.
const shared = useBrowserPage({}, ({ browser }) => standInChecker(browser.context));

const art = (id, title, updatedAt, extra = {}) => ({
  id, title, body: `Body of ${id}.`, modeId: 'clear', createdAt: '2024-01-01T00:00:00.000Z', updatedAt,
  ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [], ...extra,
});

// Installed before any page script, beside the recording bridge: one
// start-up step made to fail, and every text the save status line shows.
function installPage(config) {
  // One start-up step made to fail: the control only that step writes throws.
  const breaks = {
    'apply preferences': () => Object.defineProperty(document.getElementById('optQuotes'), 'checked', {
      get: () => false, set: () => { throw new Error('broken control'); },
    }),
    'profile controls': () => { document.getElementById('ruleToggles').replaceChildren = () => { throw new Error('broken panel'); }; },
    'article fields': () => Object.defineProperty(document.getElementById('personalWords'), 'value', {
      get: () => '', set: () => { throw new Error('broken field'); },
    }),
  };
  if (config.breakStep) document.addEventListener('DOMContentLoaded', breaks[config.breakStep]);
  // Every text the save status line shows, from the first one on.
  window.__statuses = [];
  document.addEventListener('DOMContentLoaded', () => {
    const line = document.getElementById('statusSave');
    window.__statuses.push(line.textContent);
    new MutationObserver(() => window.__statuses.push(line.textContent))
      .observe(line, { childList: true, characterData: true, subtree: true });
  });
}

/**
 * Opens the page over a scripted library (its articles, prefs, or loadFails,
 * and a breakStep), runs `body` with it and closes it.
 */
const withApp = ({ breakStep, loadFails, ...library }, body) => withScriptedPage(shared, installPage,
  { breakStep, bridge: { library, loadFails } }, body);

/** What each save of the article carried: { doc, prefs }. */
const saves = async (page) => (await bridgeCalls(page, 'saveDoc')).map((c) => c.args[0]);
/** The preferences each preferences write carried. */
const prefsWrites = async (page) => (await bridgeCalls(page, 'savePrefs')).map((c) => c.args[0]);
const text = (page, id) => page.evaluate((i) => document.getElementById(i).textContent, id);
const value = (page, id) => page.evaluate((i) => document.getElementById(i).value, id);
const click = (page, id) => page.evaluate((i) => { document.getElementById(i).click(); }, id);
const waitText = (page, id, expected) => page.waitForFunction(([i, t]) => document.getElementById(i).textContent === t,
  [id, expected], { timeout: 15000 });
const waitFor = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 15000 });
const saveCount = (page) => page.evaluate(() => window.__bridge.of('saveDoc').length);

/** The list as drawn: each entry's name, text, state and its menu's actions. */
const entries = (page) => page.evaluate(() => [...document.querySelectorAll('#libraryList > li')].map((li) => {
  const open = li.querySelector('.article-entry');
  if (!open) return { empty: li.textContent };
  // The name ends with the entry's date in words; the tests read its title part apart.
  const label = open.getAttribute('aria-label');
  const head = `Open ${open.querySelector('strong').textContent}, `;
  return {
    name: label.startsWith(head) ? head.slice(0, -2) : label,
    date: label.slice(head.length),
    lines: [...open.children].map((c) => c.textContent),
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
  const b = [...document.querySelectorAll('#libraryList .article-entry')].find((x) => x.getAttribute('aria-label').startsWith(`Open ${t}, `));
  if (!b) throw new Error(`no entry ${t}`);
  b.click();
}, title);

const type = async (page, body) => {
  await page.locator('#editor').fill(body);
};

const leaveOpen = (page) => page.evaluate(() => document.getElementById('leaveDialog').open);

const TWO = [art('p1', 'Open one', '2024-05-02T00:00:00.000Z'), art('p2', 'Other', '2024-05-01T00:00:00.000Z')];
const OPEN_P1 = { workspace: { activeId: 'p1', positions: {} } };
const UNSAVED = 'Your latest changes have not been saved. You can keep working, save, or discard this working copy.';
const PRIVATE = 'This private writing has not been saved. Export it from More before discarding if you want a copy.';
const questionOpen = (page) => waitFor(page, () => document.getElementById('leaveDialog').open);
const questionClosed = (page) => waitFor(page, () => !document.getElementById('leaveDialog').open);
const opened = (page, title) => waitFor(page, (t) => document.getElementById('docTitle').value === t
  && !document.getElementById('editor').readOnly, title);

/** Shows the articles dialog with its options, as the writer sees it. */
const showDialog = (page) => page.evaluate(() => {
  const d = document.getElementById('workspaceDialog');
  d.hidden = false;
  if (!d.open) d.showModal();
  document.querySelector('#libraryPanel details').open = true;
});

test('the list: trash view, title search in any case, newest first with ties kept, entry texts and the open article', async () => {
  await withApp({
    articles: [
      art('a', 'Beta', '2024-05-03T10:00:00.000Z'),
      art('b', '', '2024-05-02T10:00:00.000Z'),
      art('c', 'alpha notes', '2024-05-02T10:00:00.000Z'),
      art('d', 'Gamma', 'soon'),
      art('e', 'Old draft', '2024-05-04T10:00:00.000Z', { trashedAt: '2024-05-04T10:00:00.000Z' }),
    ],
    prefs: { workspace: { activeId: 'a', positions: {} } },
  }, async (page) => {
    const shown = await entries(page);
    assert.deepEqual(shown.map((e) => e.name), ['Open Gamma', 'Open Beta', 'Open Untitled', 'Open alpha notes']);
    assert.deepEqual(shown[0].lines, ['Gamma', 'Unknown date']);
    assert.equal(shown[0].date, 'Unknown date');
    assert.equal(shown[1].lines[0], 'Beta');
    // The local date and time, the month by name; the name says the same
    // words and figures with no colon between them.
    assert.match(shown[1].lines[1], /^May \d{1,2}, 2024\D+\d{1,2}:00\b/);
    assert.equal(shown[1].date, shown[1].lines[1].replace(':', ' '));
    assert.deepEqual(shown.map((e) => e.current), ['false', 'true', 'false', 'false']);
    assert.ok(shown.every((e) => !e.disabled));
    assert.deepEqual(shown[1].actions, ['Rename Beta', 'Move to trash, Beta']);
    assert.equal(await value(page, 'docTitle'), 'Beta');

    const cases = [
      { search: 'UNTI', trash: false, names: ['Open Untitled'] },
      { search: 'a', trash: false, names: ['Open Gamma', 'Open Beta', 'Open alpha notes'] },
      { search: 'zzz', trash: false, empty: 'No matching articles. Create one to start writing.' },
      { search: '', trash: true, names: ['Open Old draft'] },
      { search: 'beta', trash: true, empty: 'No matching articles in the trash.' },
      { search: 'zzz', trash: true, empty: 'No matching articles in the trash.' },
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
    assert.deepEqual(trashed.actions, ['Restore Old draft']);
    assert.deepEqual(await saves(page), []);
  });
});

test('a long list: the first entries at once, the rest in steps, newest first; a search or a close while it draws', async () => {
  const at = (i) => new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString();
  const many = Array.from({ length: 500 }, (_, i) => art(`m${String(i).padStart(3, '0')}`, i % 50 === 7 ? `Needle ${i}` : `Entry ${i}`, at(i)));
  await withApp({ articles: many, prefs: { workspace: { activeId: 'm000', positions: {} } } }, async (page) => {
    const count = () => page.evaluate(() => document.querySelectorAll('#libraryList > li').length);
    // Timers run in the order they are due: by the end of this pause every step of a drawing has come.
    const settle = () => page.evaluate(() => new Promise((ok) => { setTimeout(ok, 400); }));
    const first = await page.evaluate(() => {
      document.getElementById('openArticles').click();
      return document.querySelectorAll('#libraryList > li').length;
    });
    assert.ok(first >= 20 && first < 500, `${first} entries drawn at once`);
    await waitFor(page, () => document.querySelectorAll('#libraryList > li').length === 500);
    const names = (await entries(page)).map((e) => e.name);
    assert.deepEqual(names, many.map((a) => `Open ${a.title}`).reverse());
    assert.equal(new Set(names).size, 500);

    // A search typed while the whole list is still being drawn: only its matches, however long one waits.
    await page.evaluate(() => {
      const s = document.getElementById('librarySearch');
      s.value = 'x';
      s.dispatchEvent(new Event('input', { bubbles: true }));
      s.value = '';
      s.dispatchEvent(new Event('input', { bubbles: true }));
      s.value = 'needle';
      s.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await settle();
    assert.deepEqual((await entries(page)).map((e) => e.name), many.filter((a) => a.title.startsWith('Needle')).map((a) => `Open ${a.title}`).reverse());

    // Closed while drawing and shown again: the whole list, with the open article marked.
    await page.evaluate(() => {
      const s = document.getElementById('librarySearch');
      s.value = '';
      s.dispatchEvent(new Event('input', { bubbles: true }));
      document.getElementById('workspaceDialog').close();
    });
    await settle();
    await click(page, 'openArticles');
    await waitFor(page, () => document.querySelectorAll('#libraryList > li').length === 500);
    const shown = await entries(page);
    assert.deepEqual(shown.filter((e) => e.current === 'true').map((e) => e.name), ['Open Entry 0']);
    assert.equal(await count(), 500);
  });
});

test('trashing the open article opens the first one left in list order; restore brings it back; nothing is deleted', async () => {
  await withApp({
    articles: [art('x1', 'First', '2024-05-01T00:00:00.000Z'), art('x2', 'Second', '2024-05-02T00:00:00.000Z'),
      art('x3', 'Third', '2024-05-03T00:00:00.000Z')],
  }, async (page) => {
    assert.equal(await value(page, 'docTitle'), 'Third', 'the newest article opens without a remembered one');
    await showDialog(page);
    await entryAction(page, 'Move to trash, Third');
    await waitText(page, 'libraryStatus', 'Article moved to trash. Restore it from Show trash.');
    const [saved] = await saves(page);
    assert.equal(saved.doc.id, 'x3');
    assert.equal(typeof saved.doc.trashedAt, 'string');
    assert.equal(saved.doc.updatedAt, saved.doc.trashedAt);
    assert.equal(saved.doc.body, 'Body of x3.');
    assert.equal(await value(page, 'docTitle'), 'First');
    assert.equal(await value(page, 'editor'), 'Body of x1.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'libraryTrash');

    await setField(page, 'libraryTrash', true);
    await entryAction(page, 'Restore Third');
    await waitText(page, 'libraryStatus', 'Article restored.');
    const restored = (await saves(page))[1].doc;
    assert.equal(restored.id, 'x3');
    assert.equal(restored.trashedAt, null);
    await setField(page, 'libraryTrash', false);
    assert.equal((await entries(page)).length, 3);
    assert.equal(await value(page, 'docTitle'), 'First', 'a restore does not change the open article');
  });

  // With the options closed, "Show trash" is opened to take the focus, and keeps it past the next drawing.
  const focusAfterDrawing = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => {
    const details = document.getElementById('libraryTrash').closest('details');
    ok({ focus: document.activeElement.id || document.activeElement.tagName, optionsOpen: details.open });
  }))));
  await withApp({ articles: TWO, prefs: OPEN_P1 }, async (page) => {
    await showDialog(page);
    await page.evaluate(() => { document.querySelector('#libraryPanel details').open = false; });
    for (const [action, status] of [['Move to trash, Open one', 'Article moved to trash. Restore it from Show trash.'],
      ['Restore Open one', 'Article restored.']]) {
      await entryAction(page, action);
      await waitText(page, 'libraryStatus', status);
      assert.deepEqual(await focusAfterDrawing(page), { focus: 'libraryTrash', optionsOpen: true }, action);
      await page.evaluate(() => { document.querySelector('#libraryPanel details').open = false; });
      if (action.startsWith('Move')) await setField(page, 'libraryTrash', true);
    }
  });

  // With every other article in trash, a fresh empty article takes its place and is not saved.
  await withApp({
    articles: [art('y1', 'Kept', '2024-05-05T00:00:00.000Z'),
      art('y2', 'Gone', '2024-05-01T00:00:00.000Z', { trashedAt: '2024-05-01T00:00:00.000Z' })],
  }, async (page) => {
    await entryAction(page, 'Move to trash, Kept');
    await waitText(page, 'libraryStatus', 'Article moved to trash. Restore it from Show trash.');
    assert.equal(await value(page, 'editor'), '');
    assert.equal(await value(page, 'docTitle'), '');
    assert.equal(await saveCount(page), 1);
    assert.deepEqual(await entries(page), [{ empty: 'All your articles are in the trash. Create one to start writing.' }]);
  });
});

test('leaving with autosave off asks: keep, a second question kept at once, discard while staying, save once, discard', async () => {
  await withApp({ articles: TWO, prefs: { autosave: false, ...OPEN_P1 } }, async (page) => {
    await type(page, 'Edited text');
    // Escape and "Keep working" both keep the article and its text.
    for (const answer of ['Escape', 'leaveKeep']) {
      await openEntry(page, 'Other');
      await questionOpen(page);
      assert.equal(await text(page, 'leaveHeading'), 'Keep this writing?');
      assert.equal(await text(page, 'leaveMessage'), UNSAVED);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'leaveKeep');
      assert.equal(await page.evaluate(() => document.getElementById('leaveSave').hidden), false);
      if (answer === 'Escape') await page.keyboard.press('Escape');
      else await click(page, answer);
      await questionClosed(page);
      await opened(page, 'Open one');
      assert.equal(await value(page, 'editor'), 'Edited text', answer);
    }

    // The backup does not mark the workspace busy: a second one asks a second question, answered "keep" at once.
    await click(page, 'libraryBackup');
    await questionOpen(page);
    await click(page, 'libraryBackup');
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => document.getElementById('leaveDialog').open), true, 'the first question stays');
    await click(page, 'leaveKeep');
    await questionClosed(page);
    await page.waitForTimeout(100);
    assert.deepEqual(await bridgeCalls(page, 'saveFile'), []);

    // Discarding while the article stays open (renaming another one) shows its stored copy again.
    page.once('dialog', (d) => d.accept('Renamed'));
    await entryAction(page, 'Rename Other');
    await questionOpen(page);
    await click(page, 'leaveDiscard');
    await waitFor(page, () => [...document.querySelectorAll('.article-entry')].some((b) => b.getAttribute('aria-label').startsWith('Open Renamed, ')));
    assert.equal(await value(page, 'editor'), 'Body of p1.');
    assert.deepEqual((await saves(page)).map((s) => [s.doc.id, s.doc.title]), [['p2', 'Renamed']]);

    // "Save to library": one save with autosave on for it alone, then the writer's setting is written back.
    await type(page, 'Saved once');
    await openEntry(page, 'Renamed');
    await questionOpen(page);
    await click(page, 'leaveSave');
    await opened(page, 'Renamed');
    const written = await saves(page);
    assert.equal(written.length, 2);
    assert.equal(written[1].doc.body, 'Saved once');
    assert.equal(written[1].prefs.autosave, true);
    await waitFor(page, () => window.__bridge.of('savePrefs').length > 0);
    assert.equal((await prefsWrites(page)).at(-1).autosave, false);

    // "Discard unsaved changes" leaves without saving.
    await type(page, 'Thrown away');
    await openEntry(page, 'Open one');
    await questionOpen(page);
    await click(page, 'leaveDiscard');
    await opened(page, 'Open one');
    assert.equal(await value(page, 'editor'), 'Saved once');
    assert.equal(await saveCount(page), 2);
  });
});

test('leaving with autosave on saves without asking; an edit made during that save keeps the article open', async () => {
  await withApp({ articles: TWO, prefs: OPEN_P1 }, async (page) => {
    await type(page, 'Autosaved');
    await openEntry(page, 'Other');
    await opened(page, 'Other');
    const [first] = await saves(page);
    assert.equal(first.doc.body, 'Autosaved');
    assert.equal(await page.evaluate(() => document.getElementById('leaveDialog').open), false);

    await scriptBridge(page, 'saveDoc', { hold: true });
    await type(page, 'First edit');
    await openEntry(page, 'Open one');
    await waitFor(page, () => window.__bridge.held.length === 1);
    await page.evaluate(() => {
      const ed = document.getElementById('editor');
      ed.readOnly = false;  // the writer's keystroke while the save is on its way
      ed.value = 'Second edit';
      ed.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await releaseBridge(page);
    await waitText(page, 'copyNote', 'The article changed while saving. Stay here until the latest changes are saved.');
    assert.equal(await value(page, 'docTitle'), 'Other');
    assert.equal(await value(page, 'editor'), 'Second edit');
  });
});

test('a private session: leaving and closing offer only keep or discard, and nothing is written', async () => {
  await withApp({ articles: TWO, prefs: { privateSession: true, ...OPEN_P1 } }, async (page) => {
    await type(page, 'Private words');
    await openEntry(page, 'Other');
    await questionOpen(page);
    assert.equal(await text(page, 'leaveMessage'), PRIVATE);
    assert.equal(await page.evaluate(() => document.getElementById('leaveSave').hidden), true);
    await click(page, 'leaveDiscard');
    await opened(page, 'Other');

    await type(page, 'More private words');
    const closing = page.evaluate(() => window.QuorlinWorkspace.prepareClose());
    await questionOpen(page);
    assert.equal(await page.evaluate(() => document.getElementById('leaveSave').hidden), true);
    await click(page, 'leaveDiscard');
    assert.equal(await closing, true);
    assert.deepEqual((await bridgeCalls(page)).map((e) => e.name), ['loadDoc']);
  });
});

const backupFile = (articles, extra = {}) => ({
  name: 'quorlin-library.json', mimeType: 'application/json',
  buffer: Buffer.from(JSON.stringify({ app: 'quorlin-library', version: 1, exportedAt: '2024-06-01T00:00:00.000Z', articles, ...extra })),
});

test('the library backup: every article with trash and the preferences; its outcomes', async () => {
  const articles = [art('k1', 'Kept', '2024-05-01T00:00:00.000Z', { extraKey: 7 }),
    art('k2', 'Binned', '2024-05-02T00:00:00.000Z', { trashedAt: '2024-05-03T00:00:00.000Z' })];
  await withApp({ articles, prefs: { theme: 'dark' } }, async (page) => {
    await click(page, 'libraryBackup');
    await waitText(page, 'libraryStatus', 'Library backup saved, including trash and settings.');
    const [{ args: [name, body] }] = await bridgeCalls(page, 'saveFile');
    assert.equal(name, 'quorlin-library.json');
    const parsed = JSON.parse(body);
    assert.deepEqual(Object.keys(parsed), ['app', 'version', 'exportedAt', 'articles', 'settings']);
    assert.equal(body, JSON.stringify(parsed, null, 2));
    assert.equal(parsed.app, 'quorlin-library');
    assert.equal(parsed.version, 1);
    assert.deepEqual(parsed.articles.map((a) => [a.id, a.trashedAt ?? null, a.extraKey ?? null]),
      [['k1', null, 7], ['k2', '2024-05-03T00:00:00.000Z', null]]);
    assert.equal(parsed.settings.prefs.theme, 'dark');
    for (const [answer, expected] of [
      // The host answers the written file's name; another than suggested is named.
      [{ value: 'mine.json' }, 'Library backup saved as mine.json, including trash and settings.'],
      [{ value: 'quorlin-library.json' }, 'Library backup saved, including trash and settings.'],
      [{ value: false }, 'Backup cancelled.'], [{ fail: 'disk full' }, 'Backup failed. Your library is still on this device.']]) {
      await scriptBridge(page, 'saveFile', answer);
      await click(page, 'libraryBackup');
      await waitText(page, 'libraryStatus', expected);
    }
  });
});

test('restoring a backup: refusals, copy and skip, an early stop keeps it pending, preferences adopted only once saved', async () => {
  // An article too long to open: left out of the library, its id still taken.
  const held = art('h1', 'Held', '2024-04-01T00:00:00.000Z', { body: 'x'.repeat(250001) });
  await withApp({ articles: [art('r1', 'Existing', '2024-05-01T00:00:00.000Z'), held], prefs: { theme: 'light' } }, async (page) => {
    const refusals = [
      [backupFile([art('a', 'A', 'x')], { version: 2 }), 'Not a supported quorlin library backup.'],
      [backupFile([art('a', 'A', 'x'), art('a', 'B', 'x')]), 'Backup contains an invalid or duplicate article. Nothing was imported.'],
      // An article longer than the page takes from an import is not taken from a backup either.
      [backupFile([art('a', 'A', 'x'), art('b', 'B', 'x', { body: 'word '.repeat(50001) })]),
        'Backup holds an article of 251 KB, and an article can hold at most 250 KB. Nothing was imported.'],
    ];
    for (const [file, message] of refusals) {
      await page.setInputFiles('#libraryPick', file);
      await waitText(page, 'importStatus', message);
      assert.equal(await page.evaluate(() => document.getElementById('restoreChoices').hidden), true);
    }
    await page.setInputFiles('#libraryPick', { name: 'x.json', mimeType: 'application/json', buffer: Buffer.from('{not json') });
    await waitFor(page, () => /JSON/.test(document.getElementById('importStatus').textContent));
    await showDialog(page);
    await page.setInputFiles('#libraryPick', backupFile([art('a', 'A', 'x')]));
    await waitFor(page, () => !document.getElementById('restoreChoices').hidden);
    await page.evaluate(() => { document.querySelector('#libraryPanel details').open = false; });
    await click(page, 'restoreCancel');
    assert.equal(await page.evaluate(() => document.getElementById('restoreChoices').hidden), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'libraryRestore', 'Cancel gives the focus back to Restore backup');
    await page.evaluate(() => document.getElementById('workspaceDialog').close());
    await click(page, 'restoreConfirm');
    await page.waitForTimeout(100);
    assert.equal(await saveCount(page), 0, 'a cancelled backup is not restored');

    const long = 'L'.repeat(120);
    const cases = [
      {
        name: 'copy', policy: 'copy', articles: [art('r1', long, 'x'), art('n1', 'New one', 'x')], existing: 1,
        summary: '2 articles. 1 existing ID.',
        status: 'Import complete. 2 articles imported; 0 skipped. Current preferences retained.',
        check: (docs) => {
          assert.notEqual(docs[0].id, 'r1');
          assert.equal(docs[0].title, `${long} (imported copy)`, 'a title of 120 becomes 136 long, nothing of it cut');
          assert.deepEqual([docs[1].id, docs[1].title], ['n1', 'New one']);
        },
      },
      {
        name: 'extra keys', policy: 'copy', existing: 0, saves: 1, summary: '1 article. 0 existing IDs.',
        articles: [art('e1', 'Extra', 'x', JSON.parse('{"__proto__":{"kept":[1]},"mine":"yes"}'))],
        status: 'Import complete. 1 articles imported; 0 skipped. Current preferences retained.',
        check: ([doc]) => {
          assert.ok(Object.hasOwn(doc, '__proto__'), 'a "__proto__" key reaches the library');
          assert.deepEqual(doc.__proto__, { kept: [1] });
          assert.equal(doc.mine, 'yes');
        },
      },
      {
        name: 'overlong words', policy: 'copy', existing: 0, saves: 1, summary: '1 article. 0 existing IDs.',
        articles: [art('w1', 'Words', 'x', { ignoredTerms: ['kept', 'x'.repeat(101)], personalWords: ['y'.repeat(5000), 'mine'] })],
        status: 'Import complete. 1 articles imported; 0 skipped. Left out 2 word-list entries longer than 100 characters. Current preferences retained.',
        check: ([doc]) => assert.deepEqual([doc.ignoredTerms, doc.personalWords], [['kept'], ['mine']]),
      },
      {
        name: 'the id of an article too long to open', policy: 'copy', articles: [art('h1', 'Backed up', 'x')], existing: 1,
        saves: 1, summary: '1 article. 1 existing ID.',
        status: 'Import complete. 1 articles imported; 0 skipped. Current preferences retained.',
        check: ([doc]) => assert.deepEqual([doc.id === 'h1', doc.title], [false, 'Backed up (imported copy)']),
      },
      {
        name: 'skip', policy: 'skip', articles: [art('r1', 'Same id', 'x')], existing: 1, saves: 0,
        summary: '1 article. 1 existing ID.',
        status: 'All articles skipped. 0 articles imported; 1 skipped. Current preferences retained.',
      },
      {
        name: 'the third save fails', policy: 'copy', answers: [{}, {}, { fail: 'disk full' }],
        articles: [art('s1', 'A', 'x'), art('s2', 'B', 'x', { trashedAt: '2024-05-01T00:00:00.000Z' }), art('s3', 'C', 'x')],
        existing: 0, saves: 3, pending: true, summary: '3 articles, including 1 in the trash. 0 existing IDs.',
        status: 'Import interrupted: 2 articles imported; 0 skipped. Saving failed. Existing articles were kept. Current preferences retained.',
      },
      {
        name: 'preferences fail', policy: 'copy', withPrefs: true, articles: [art('t2', 'T', 'x')], existing: 0,
        summary: '1 article. 0 existing IDs. Settings are included; choose whether to restore them.',
        settings: { prefs: { theme: 'dark' } }, prefsAnswers: [{ fail: 'read-only' }], pending: true,
        status: '1 articles imported; 0 skipped. Preferences could not be saved. Current preferences retained.',
      },
      {
        name: 'preferences restored', policy: 'copy', withPrefs: true, articles: [art('t1', 'T', 'x')], existing: 0,
        summary: '1 article. 0 existing IDs. Settings are included; choose whether to restore them.',
        settings: { prefs: { theme: 'dark', fontSize: 99 } }, prefsSent: 'dark',
        status: 'Import complete. 1 articles imported; 0 skipped. Writing preferences restored.',
      },
      {
        name: 'restored preferences shown at once', policy: 'copy', withPrefs: true, articles: [art('t3', 'T', 'x')], existing: 0,
        summary: '1 article. 0 existing IDs. Settings are included; choose whether to restore them.',
        settings: { prefs: { review: 'review', activeProfile: 'essay' } },
        status: 'Import complete. 1 articles imported; 0 skipped. Writing preferences restored.',
        shown: { view: 'review', profile: 'essay' },
      },
    ];
    for (const c of cases) {
      const before = await saveCount(page);
      await page.setInputFiles('#libraryPick', backupFile(c.articles, c.settings ? { settings: c.settings } : {}));
      await waitFor(page, () => !document.getElementById('restoreChoices').hidden);
      assert.equal(await text(page, 'restoreSummary'), c.summary, c.name);
      if (c.answers) await scriptBridge(page, 'saveDoc', ...c.answers);
      if (c.prefsAnswers) await scriptBridge(page, 'savePrefs', ...c.prefsAnswers);
      await page.evaluate(([policy, withPrefs]) => {
        document.getElementById('restoreConflict').value = policy;
        document.getElementById('restoreSettings').checked = withPrefs;
      }, [c.policy, !!c.withPrefs]);
      await click(page, 'restoreConfirm');
      await waitText(page, 'importStatus', c.status);
      assert.equal(await page.evaluate(() => document.getElementById('importStatus').getAttribute('aria-busy')), 'false', c.name);
      // Read as JSON text: the bridge's own copy keeps every key an article has.
      const docs = JSON.parse(await page.evaluate(() => JSON.stringify(window.__bridge.of('saveDoc'))))
        .slice(before).map((e) => e.args[0].doc);
      if (c.saves !== undefined) assert.equal(docs.length, c.saves, c.name);
      if (c.check) c.check(docs);
      assert.equal(await page.evaluate(() => !document.getElementById('restoreChoices').hidden), !!c.pending, c.name);
      if (c.prefsSent) {
        const sent = (await prefsWrites(page)).at(-1);
        assert.deepEqual([sent.theme, sent.fontSize], [c.prefsSent, 16], `${c.name}: cleaned over the current preferences`);
      }
      if (c.shown) {
        const shown = await page.evaluate(() => ({ view: document.body.dataset.review, profile: document.getElementById('profileSel').value }));
        assert.deepEqual(shown, c.shown, `${c.name}: the view and the profile controls follow them`);
      }
      assert.equal(await value(page, 'docTitle'), 'Existing', `${c.name}: the open article is unchanged`);
      if (c.name === 'preferences fail') {
        // The next article save carries the preferences in memory: still the current ones.
        await type(page, 'After the failed restore');
        await waitFor(page, (n) => window.__bridge.of('saveDoc').length > n, before + docs.length);
        assert.equal((await saves(page)).at(-1).prefs.theme, 'light');
      }
    }

    // A restore under way says how far it came, then its outcome as above.
    await page.setInputFiles('#libraryPick', backupFile([art('g1', 'G', 'x'), art('g2', 'G', 'x'), art('g3', 'G', 'x')]));
    await waitFor(page, () => !document.getElementById('restoreChoices').hidden);
    await scriptBridge(page, 'saveDoc', {}, { hold: true });
    await click(page, 'restoreConfirm');
    await waitText(page, 'importStatus', 'Importing articles… 1 of 3 done.');
    assert.equal(await page.evaluate(() => document.getElementById('importStatus').getAttribute('aria-busy')), 'true');
    await releaseBridge(page);
    await waitText(page, 'importStatus', 'Import complete. 3 articles imported; 0 skipped. Current preferences retained.');
  });
});

test('opening an article puts back its remembered caret and scroll; focusing the editor does not scroll to the caret instead', async () => {
  // The writer scrolled back up to reread while the caret stayed at the end.
  const long = Array.from({ length: 120 }, (_, i) => `Line ${i + 1} of the long article.`).join('\n');
  const articles = [art('p1', 'Open one', '2024-05-02T00:00:00.000Z'), art('p2', 'Long', '2024-05-01T00:00:00.000Z', { body: long })];
  const prefs = { workspace: { activeId: 'p1', positions: { p2: { start: long.length, end: long.length, scroll: 40, page: 0 } } } };
  await withApp({ articles, prefs }, async (page) => {
    await showDialog(page);
    await openEntry(page, 'Long');
    await opened(page, 'Long');
    await waitFor(page, () => document.activeElement === document.getElementById('editor'));
    const at = await page.evaluate(() => { const e = document.getElementById('editor'); return [e.selectionStart, e.selectionEnd, e.scrollTop]; });
    assert.deepEqual(at, [long.length, long.length, 40]);
  });
});

test('start-up opens the remembered article, else the newest not in trash, else a fresh one', async () => {
  const trashed = { trashedAt: '2024-05-09T00:00:00.000Z' };
  const three = [art('m1', 'Older', '2024-05-01T00:00:00.000Z'), art('m2', 'Newer', '2024-05-02T00:00:00.000Z'),
    art('m3', 'Binned', '2024-05-09T00:00:00.000Z', trashed)];
  const cases = [
    { name: 'remembered', articles: three, activeId: 'm1', title: 'Older', body: 'Body of m1.' },
    { name: 'the remembered one is in trash', articles: three, activeId: 'm3', title: 'Newer', body: 'Body of m2.' },
    { name: 'nothing but trash', articles: [art('m3', 'Binned', '2024-05-09T00:00:00.000Z', trashed)], activeId: 'm3', title: '', body: '' },
  ];
  for (const c of cases) {
    await withApp({ articles: c.articles, prefs: { workspace: { activeId: c.activeId, positions: {} } } }, async (page) => {
      assert.equal(await value(page, 'docTitle'), c.title, c.name);
      assert.equal(await value(page, 'editor'), c.body, c.name);
      assert.equal(await text(page, 'statusSave'), 'Saved', c.name);
      assert.equal(await text(page, 'saveLocation'), 'Saved in: /lib', c.name);
      await page.waitForTimeout(900);
      assert.equal(await saveCount(page), 0, `${c.name}: nothing is written before the writer types`);
    });
  }
});

test('a stored title over the limit is kept whole through saves until the writer shortens it', async () => {
  const long = `${'Long title '.repeat(18)}end`;  // 201 characters
  await withApp({ articles: [art('t1', long, '2024-05-01T00:00:00.000Z')], prefs: {} }, async (page) => {
    await opened(page, long);
    await type(page, 'A new body.');
    await waitFor(page, () => window.__bridge.of('saveDoc').length === 1);
    assert.equal((await saves(page))[0].doc.title, long, 'an edit of the body saves the whole title');
    // The field takes no typing past its limit, and shortening is the writer's.
    await page.focus('#docTitle');
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    assert.equal(await value(page, 'docTitle'), long);
    await page.keyboard.press('Backspace');
    await waitFor(page, () => window.__bridge.of('saveDoc').length === 2);
    assert.equal((await saves(page))[1].doc.title, long.slice(0, -1));
  });
});

test('start-up reports recovered and unreadable articles, rewrites each recovered one, and survives a failed load', async () => {
  await withApp({
    articles: [art('q1', 'Open', '2024-05-02T00:00:00.000Z'), art('q2', 'Also recovered', '2024-05-01T00:00:00.000Z')],
    recovered: true, recoveredIds: ['q1', 'q2'], unreadable: ['bad-1', 'bad-2'],
  }, async (page) => {
    assert.ok((await page.evaluate(() => window.__statuses)).includes('Recovered from backup'));
    assert.equal(await text(page, 'copyNote'), 'Some articles could not be read and were left as they are on disk: bad-1, bad-2');
    await waitFor(page, () => window.__bridge.of('saveDoc').length === 2);
    assert.deepEqual((await saves(page)).map((e) => e.doc.id).sort(), ['q1', 'q2']);
  });

  await withApp({ loadFails: 'Configured library is unavailable: gone' }, async (page) => {
    assert.equal(await text(page, 'statusSave'), 'Library unavailable — changes will not be saved');
    assert.equal(await text(page, 'copyNote'), 'Library could not be loaded. Export any new writing or retry the original location.');
    assert.equal(await page.evaluate(() => document.getElementById('libraryRecovery').hidden), false);
    await type(page, 'Still editable');
    assert.equal(await value(page, 'editor'), 'Still editable');
    await click(page, 'libraryNew');
    assert.match(await text(page, 'libraryStatus'), /not available/, 'a refused library action says why');
    // Unsaved writing that cannot be saved: the question; keeping it keeps the window open.
    const closing = page.evaluate(() => window.QuorlinWorkspace.prepareClose());
    await questionOpen(page);
    assert.equal(await page.evaluate(() => document.getElementById('leaveSave').hidden), true);
    await click(page, 'leaveKeep');
    assert.equal(await closing, false);
    await page.waitForTimeout(300);
    assert.deepEqual(await bridgeCalls(page, 'savePrefs'), [], 'no preferences are written over the stored ones');

    // The retry lists the library: an article too long to open stays out of it and is named.
    await scriptBridge(page, 'loadDoc', { value: { prefs: null } });
    await scriptBridge(page, 'retryLibrary', { value: {
      articles: [art('k1', 'Kept', 'x'), art('k2', 'Too long', 'x', { body: 'x'.repeat(250001) })],
      tooLong: [{ id: 'big', size: 5000001 }], recovered: [], location: '/lib',
    } });
    await click(page, 'retryLibrary');
    await waitText(page, 'copyNote', 'Some articles are longer than an article can hold (at most 250 KB) and were not opened; '
      + 'their files were left as they are: “Too long” (251 KB), big.json (5.1 MB).');
    await page.evaluate(() => window.QuorlinWorkspace && document.getElementById('openArticles').click());
    assert.deepEqual((await entries(page)).map((e) => e.name), ['Open Kept']);
  });
});

const prepareClose = (page) => page.evaluate(() => window.QuorlinWorkspace.prepareClose());

test('close preparation: the article then the preferences; the preferences question; a second close; the clear confirmation', async () => {
  await withApp({ articles: TWO, prefs: { theme: 'dark', ...OPEN_P1 } }, async (page) => {
    await type(page, 'Written before closing');
    assert.equal(await prepareClose(page), true);
    const writes = (await bridgeCalls(page)).filter((e) => e.name === 'saveDoc' || e.name === 'savePrefs');
    assert.deepEqual(writes.slice(-2).map((e) => e.name), ['saveDoc', 'savePrefs']);
    assert.equal(writes.at(-2).args[0].doc.body, 'Written before closing');
    assert.equal(writes.at(-1).args[0].theme, 'dark');

    // The editor records the writer's place 100 ms after it loses the focus, which opening the
    // question would do; that record's write would then fall inside a case's count or after it
    // depending on how fast the case runs. The editor loses the focus here instead, and its write
    // is saved before the counts begin.
    // The status line is written only when its text changes, so the wait is on the record's own
    // write being answered, not on the texts passing by: a save still showing "Saving settings…"
    // from the close above would not write that text again.
    const writesBefore = (await prefsWrites(page)).length;
    await page.evaluate(() => {
      const editor = document.getElementById('editor');
      editor.focus();
      editor.blur();
    });
    await waitFor(page, (n) => window.__bridge.of('savePrefs').length > n
      && document.getElementById('preferencesStatus').textContent === 'Settings saved on this device.', writesBefore);

    const cases = [
      { answer: 'leaveSave', result: true, writes: 2 },
      { answer: 'leaveKeep', result: false, writes: 1 },
      { answer: 'leaveDiscard', result: true, writes: 1 },
    ];
    for (const c of cases) {
      const before = (await prefsWrites(page)).length;
      await scriptBridge(page, 'savePrefs', { fail: 'read-only' });
      const closing = page.evaluate(() => window.QuorlinWorkspace.prepareClose());
      await questionOpen(page);
      assert.equal(await text(page, 'leaveHeading'), 'Preferences could not be saved', c.answer);
      assert.deepEqual(await page.evaluate(() => ['leaveKeep', 'leaveSave', 'leaveDiscard']
        .map((id) => document.getElementById(id).textContent)), ['Keep working', 'Retry saving preferences', 'Exit without saving preferences']);
      assert.equal(await text(page, 'leaveMessage'),
        'Your writing is protected separately. Preferences could not be saved. Retry, keep working, or exit without saving preferences.');
      assert.equal(await prepareClose(page), false, 'a second close while the question waits');
      assert.equal(await text(page, 'copyNote'), 'Please wait for the current library operation to finish.');
      await click(page, c.answer);
      assert.equal(await closing, c.result, c.answer);
      assert.equal((await prefsWrites(page)).length - before, c.writes, c.answer);
    }

    await page.evaluate(() => { document.getElementById('clearConfirmDialog').hidden = false; });
    assert.equal(await prepareClose(page), false);
    assert.equal(await page.evaluate(() => document.getElementById('clearConfirmDialog').hidden), true);
    assert.equal(await prepareClose(page), true);
  });
});

/** The writer's keystroke while a save is on its way: the editor's text changes and says so. */
const keystroke = (page, body) => page.evaluate((b) => {
  const ed = document.getElementById('editor');
  ed.value = b;
  ed.dispatchEvent(new Event('input', { bubbles: true }));
}, body);

test('close preparation saves again when the writer types during its saves, a bounded number of times', async () => {
  const cases = [
    {
      name: 'an edit during the article save', hold: ['saveDoc'], result: true, bodies: ['First', 'edit 1'], prefsSaves: 1,
      caret: 'edit 1'.length,
    },
    {
      name: 'an edit during the preferences save', hold: ['savePrefs'], result: true, bodies: ['First', 'edit 1'], prefsSaves: 2,
      caret: 'edit 1'.length,
    },
    {
      name: 'edits during every save', hold: ['saveDoc', 'saveDoc', 'saveDoc'], result: false,
      bodies: ['First', 'edit 1', 'edit 2'], prefsSaves: 0,
    },
    // The writer's "Exit without saving preferences" stands: the article is saved again, nothing is asked twice.
    {
      name: 'an edit while the preferences question waits', hold: [], question: true, result: true,
      bodies: ['First', 'edit 1'], prefsSaves: 1, caret: 'First'.length,
    },
  ];
  for (const c of cases) {
    await withApp({ articles: TWO, prefs: OPEN_P1 }, async (page) => {
      // Start-up's own preferences saves first, so every later write is the close's. The last
      // of them records the place of the restored selection, whose select event comes a task
      // later: on a loaded machine after start-up's own save has gone, as a save of its own.
      await waitFor(page, () => window.__bridge.of('savePrefs').some((c) => c.args[0].workspace?.positions?.p1));
      const since = (await bridgeCalls(page)).length;
      const writes = async (name) => (await bridgeCalls(page)).slice(since).filter((e) => e.name === name).map((e) => e.args[0]);
      for (const op of c.hold) await scriptBridge(page, op, { hold: true });
      if (c.question) await scriptBridge(page, 'savePrefs', { fail: 'read-only' });
      // The last keystroke and the close request in one turn, as when the menu takes Ctrl+Q.
      await page.evaluate(() => {
        const ed = document.getElementById('editor');
        ed.value = 'First';
        ed.dispatchEvent(new Event('input', { bubbles: true }));
        window.__closing = window.QuorlinWorkspace.prepareClose();
      });
      for (let i = 1; i <= c.hold.length; i += 1) {
        await waitFor(page, () => window.__bridge.held.length === 1);
        await keystroke(page, `edit ${i}`);
        await releaseBridge(page);
      }
      if (c.question) {
        await questionOpen(page);
        await keystroke(page, 'edit 1');
        await click(page, 'leaveDiscard');
      }
      assert.equal(await page.evaluate(() => window.__closing), c.result, c.name);
      assert.equal(await leaveOpen(page), false, `${c.name}: no question left open`);
      assert.deepEqual((await writes('saveDoc')).map((e) => e.doc.body), c.bodies, c.name);
      assert.equal((await writes('savePrefs')).length, c.prefsSaves, c.name);
      if (c.result) {
        assert.equal(await text(page, 'copyNote'), '', c.name);
        const { workspace } = (await writes('savePrefs')).at(-1);
        assert.equal(workspace.activeId, 'p1', c.name);
        // Setting the editor's value puts the caret at its end: the place written is the one after the last keystroke.
        assert.equal(workspace.positions.p1.start, c.caret, c.name);
        return;
      }
      // Writing that never settles keeps the window open, and its own save still comes.
      assert.equal(await text(page, 'copyNote'), 'The article changed while saving. Stay here until the latest changes are saved.');
      await waitFor(page, () => window.__bridge.of('saveDoc').some((e) => e.args[0].doc.body === 'edit 3'));
    });
  }
});

test('a start-up step that fails alone: the notice, and the text, the rule panel, the shortcuts and saving still work', async () => {
  for (const step of ['apply preferences', 'profile controls', 'article fields']) {
    await withApp({ articles: TWO, prefs: OPEN_P1, breakStep: step }, async (page) => {
      assert.equal(await text(page, 'copyNote'),
        'Some preferences or controls could not be initialized. Keyboard shortcuts remain available.', step);
      assert.equal(await text(page, 'statusSave'), 'Saved', step);
      assert.equal(await value(page, 'editor'), 'Body of p1.', step);
      assert.equal(await value(page, 'docTitle'), 'Open one', step);
      const rules = await page.evaluate(() => document.querySelectorAll('#ruleToggles select').length);
      if (step === 'profile controls') assert.equal(rules, 0, step);
      else assert.ok(rules > 0, `${step}: the rule panel is drawn`);
      await page.focus('#editor');
      await page.keyboard.press('Control+f');
      assert.equal(await page.evaluate(() => !document.getElementById('findBar').hidden), true, `${step}: Ctrl+F`);
      await type(page, 'Typed after a failed start-up step');
      await waitFor(page, () => window.__bridge.of('saveDoc').some((e) => e.args[0].doc.body === 'Typed after a failed start-up step'));
    });
  }
});

test('a close request while a library operation runs waits for it; once it is done the close goes ahead', async () => {
  await withApp({ articles: TWO, prefs: OPEN_P1 }, async (page) => {
    await scriptBridge(page, 'saveDoc', { hold: true });
    page.once('dialog', (d) => d.accept('Renamed'));
    await entryAction(page, 'Rename Other');
    await waitFor(page, () => window.__bridge.held.length === 1);
    assert.equal(await prepareClose(page), false);
    assert.equal(await text(page, 'copyNote'), 'Please wait for the current library operation to finish.');
    assert.equal(await leaveOpen(page), false, 'no question is asked');
    await releaseBridge(page);
    await waitFor(page, () => [...document.querySelectorAll('.article-entry')].some((b) => b.getAttribute('aria-label').startsWith('Open Renamed, ')));
    await waitFor(page, () => !document.getElementById('editor').readOnly);
    assert.equal(await prepareClose(page), true);
  });
});
