// The built page in library mode against a scripted desktop bridge, on the
// page's own save queue and timers (driven by a controlled clock): which
// writes each settings change reaches the host with, with autosave on and
// off, and that nothing is written after a complete clear, not even by close
// preparation.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage, installBridge, takeBridgeCalls, standInChecker } from './harness.mjs';

// Nothing here is about proofreading, only what reaches the host: the
// checker's stand-in answers at once with no notes.
const shared = useBrowserPage({}, ({ browser }) => standInChecker(browser.context));

// The recording bridge over a library of one article; a clear completes.
const LIBRARY = {
  articles: [{
    id: 'article-one', title: 'One', modeId: 'clear', body: 'A plain first article.',
    createdAt: '2024-05-01T09:30:00.000Z', updatedAt: '2024-05-01T09:30:00.000Z',
    ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
  }],
};
const CLEARED = { value: { status: 'complete', removed: ['/lib/articles', '/lib/prefs.json'], failed: [] } };

async function open() {
  const page = await shared.browser.context.newPage();
  await page.clock.install();
  await installBridge(page, { library: LIBRARY, answers: { clearAll: CLEARED } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(shared.server.url, { waitUntil: 'load' });
  await page.clock.runFor(2000);
  await page.waitForFunction(() => document.getElementById('saveLocation').textContent === 'Saved in: /lib');
  await page.clock.runFor(2000);
  await takeBridgeCalls(page);
  return { page, errors };
}

/** Runs the page's clock on until the page expression holds. */
async function until(page, expression) {
  for (let i = 0; i < 100; i += 1) {
    if (await page.evaluate(expression)) return;
    await page.clock.runFor(200);
  }
  throw new Error(`never held: ${expression}`);
}
/** The bridge members called since the last take, once the page's timers have run. */
const writes = async (page) => {
  await page.clock.runFor(1500);
  return (await takeBridgeCalls(page)).map((c) => c.name);
};
const set = (page, id, value, event = 'change') => page.evaluate(([i, v, e]) => {
  const el = document.getElementById(i);
  if (el.type === 'checkbox') el.checked = v; else el.value = v;
  el.dispatchEvent(new Event(e, { bubbles: true }));
}, [id, value, event]);
const edit = (page) => page.evaluate(() => {
  const e = document.getElementById('editor');
  e.value += ' More.';
  e.dispatchEvent(new Event('input', { bubbles: true }));
});

test('each settings change reaches the host with the writes it owns, autosave on and off', async () => {
  const { page, errors } = await open();
  // [control, value, event, writes with a clean article]
  const rows = [
    ['themeSel', 'dark', 'change', ['savePrefs']],
    ['fontSize', '18', 'input', ['savePrefs']],
    ['optSpelling', false, 'change', ['savePrefs']],
    ['proofreadingDialect', 'british', 'change', ['savePrefs']],
    ['wpm', '260', 'change', ['savePrefs']],
    ['profileSel', 'essay', 'change', ['saveDoc']],
    ['yellowWords', '30', 'change', ['saveDoc']],
    ['rule-passive', 'strict', 'change', ['saveDoc']],
    ['ignoredTerms', 'alpha,, beta,', 'change', ['saveDoc']],
  ];
  for (const [id, value, event, want] of rows) {
    await set(page, id, value, event);
    assert.deepEqual(await writes(page), want, `${id} ${value}`);
  }
  // The article save carries the preferences as they now stand.
  await set(page, 'yellowWords', '31');
  await page.clock.runFor(1500);
  const [{ args: [{ doc, prefs }] }] = await takeBridgeCalls(page);
  assert.equal(prefs.profiles.essay.yellowWords, 31);
  assert.equal(prefs.theme, 'dark');
  assert.equal(doc.modeId, 'essay');
  assert.deepEqual(doc.ignoredTerms, ['alpha', 'beta']);

  // With unsaved writing, an appearance change saves the article as well.
  await edit(page);
  await set(page, 'themeSel', 'light');
  assert.deepEqual((await writes(page)).sort(), ['saveDoc', 'savePrefs']);

  // Autosave off: the article is not written, the preferences still are,
  // profile changes included.
  await set(page, 'optAutoSave', false);
  assert.deepEqual(await writes(page), ['savePrefs']);
  assert.equal(await page.evaluate(() => document.getElementById('statusSave').textContent), 'Autosave off');
  for (const [id, value] of [['profileSel', 'clear'], ['yellowWords', '28'], ['rule-adverb', 'off']]) {
    await set(page, id, value);
    assert.deepEqual(await writes(page), ['savePrefs'], `${id} with autosave off`);
  }
  await page.evaluate(() => document.getElementById('btnResetMode').click());
  await page.clock.runFor(1500);
  const reset = await takeBridgeCalls(page);
  assert.deepEqual(reset.map((c) => c.name), ['savePrefs']);
  assert.equal(reset[0].args[0].profiles.clear, undefined, 'Reset removes the active entry');
  assert.equal(reset[0].args[0].profiles.essay.yellowWords, 31, 'the other profile keeps its entry');
  assert.deepEqual(errors, []);
  await page.close();
});

test('after a complete clear the location line names where the store now saves; nothing is written, not even by close preparation', async () => {
  // The store names the folder saves now go to; when it cannot, the line names none.
  const cases = [
    { retry: { value: { articles: [], location: '/default/quorlin', recovered: [] } }, line: 'Saved in: /default/quorlin' },
    { retry: { fail: 'Configured library is unavailable: gone' }, line: 'Saved on this device in the selected library folder.' },
  ];
  for (const c of cases) {
    const { page, errors } = await open();
    await page.evaluate((retry) => { window.__bridge.answers.retryLibrary = retry; }, c.retry);
    await edit(page);
    await page.clock.runFor(300); // an 800 ms article save is pending
    await page.evaluate(() => {
      document.getElementById('openPreferences').click();
      document.getElementById('settingsLibrary').click();
      document.getElementById('btnClearData').click();
      document.getElementById('clearConfirm').click();
    });
    await until(page, "document.getElementById('clearStatus').textContent === 'Local data cleared.'");
    const seen = await page.evaluate(() => ({
      editor: document.getElementById('editor').value, status: document.getElementById('statusSave').textContent,
      line: document.getElementById('saveLocation').textContent,
    }));
    assert.deepEqual(seen, { editor: '', status: 'Local data cleared', line: c.line });
    assert.deepEqual((await takeBridgeCalls(page)).map((c) => c.name), ['clearAll', 'retryLibrary'], 'the pending save never ran');
    const mayExit = await page.evaluate(() => window.QuorlinWorkspace.prepareClose());
    await page.clock.runFor(1500);
    assert.equal(mayExit, true);
    assert.deepEqual(await takeBridgeCalls(page), []);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('a partial clear keeps the writing, unsaved, and close preparation does not exit', async () => {
  const { page } = await open();
  await page.evaluate(() => {
    window.__bridge.answers.clearAll = { value: { status: 'partial', removed: ['/lib/prefs.json'], failed: ['/lib/articles: Operation not permitted (os error 1); some children may have been removed'] } };
    document.getElementById('openPreferences').click();
    document.getElementById('settingsLibrary').click();
    document.getElementById('btnClearData').click();
    document.getElementById('clearConfirm').click();
  });
  await until(page, "document.getElementById('clearStatus').textContent.startsWith('Local data was partly cleared.')");
  assert.equal(await page.evaluate(() => document.getElementById('clearStatus').textContent),
    'Local data was partly cleared. 1 removals completed; 1 removals failed. '
    + 'Your writing is unchanged in the editor; export it to keep a copy.');
  assert.equal(await page.evaluate(() => document.getElementById('editor').value), 'A plain first article.');
  // The file that could not be removed cannot be replaced either: closing
  // tries the save, it fails, and the writer is asked.
  await page.evaluate(() => {
    document.getElementById('preferencesDialog').close();
    window.__bridge.answers.saveDoc = { fail: 'Operation not permitted (os error 1)' };
    window.__closing = null;
    window.QuorlinWorkspace.prepareClose().then((v) => { window.__closing = v; });
  });
  await until(page, "document.getElementById('leaveDialog').open");
  await page.evaluate(() => document.getElementById('leaveKeep').click());
  await until(page, 'window.__closing !== null');
  assert.equal(await page.evaluate(() => window.__closing), false);
  assert.equal(await page.evaluate(() => document.getElementById('editor').value), 'A plain first article.');
  await page.close();
});
