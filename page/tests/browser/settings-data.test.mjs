// Moving and removing the writer's data in chromium: settings export and
// import through the real controls, and clearing local data with its
// confirmation inside the settings dialog and its counted report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useSettingsFixture, takeLog } from './settings-fixture.mjs';

const fixture = useSettingsFixture();

const pick = (page, content, name = 'quorlin-settings.json') =>
  page.setInputFiles('#settingsPick', { name, mimeType: 'application/json', buffer: Buffer.from(content) });
const notices = (page) => page.evaluate(() => window.__w.notices.splice(0));
const waitNotice = (page) => page.waitForFunction(() => window.__w.notices.length > 0);

test('settings import: accepted file in order, refused files change nothing', async () => {
  const { page, errors } = await fixture.open();
  await page.evaluate(() => {
    Object.assign(window.__w.doc, { ignoredTerms: ['old'], personalWords: ['mine'] });
    window.__w.dirty = true;
  });
  const before = await page.evaluate(() => JSON.stringify([window.__w.prefs, window.__w.doc]));
  const refused = [
    JSON.stringify({ app: 'quorlin-library', version: 2, prefs: { theme: 'dark' } }),
    JSON.stringify({ app: 'quorlin', version: 2, prefs: 'dark' }),
    JSON.stringify({ app: 'quorlin', version: 2 }),
    '{"app": "quorlin", "prefs": {',
  ];
  for (const content of refused) {
    await pick(page, content);
    await waitNotice(page);
    assert.deepEqual(await notices(page), ['That file is not a quorlin settings file — nothing changed.'], content);
  }
  assert.equal(await page.evaluate(() => JSON.stringify([window.__w.prefs, window.__w.doc])), before);
  assert.deepEqual(await takeLog(page), []);

  const terms = ['  alpha ', '', 7, 'beta', ...Array.from({ length: 250 }, (_, i) => `t${i}`)];
  const words = [' kept as is ', ...Array.from({ length: 350 }, (_, i) => `v${i}`)];
  await pick(page, JSON.stringify({
    app: 'quorlin', version: 1,
    prefs: { theme: 'dark', lineHeight: 2, review: 'review', activeProfile: 'essay', profiles: { essay: { yellowWords: 30 } } },
    ruleOverrides: { todo: false }, ignoredTerms: terms, personalWords: words,
  }));
  await waitNotice(page);
  assert.deepEqual(await notices(page), ['Settings imported.']);
  assert.deepEqual(await takeLog(page), ['overrides', 'migrate', 'applyPrefs', 'profileControls', 'view:review', 'load',
    'dirty', 'analysis', 'save']);
  const seen = await page.evaluate(() => ({
    doc: window.__w.doc, dirty: window.__w.dirty, theme: document.body.dataset.theme,
    lh: document.documentElement.style.getPropertyValue('--ed-lh'), spacing: document.getElementById('lineHeight').selectedIndex,
    profile: document.getElementById('profileSel').value, yellow: document.getElementById('yellowWords').value,
    field: document.getElementById('ignoredTerms').value, pickValue: document.getElementById('settingsPick').value,
  }));
  assert.equal(seen.doc.ignoredTerms.length, 200);
  assert.deepEqual(seen.doc.ignoredTerms.slice(0, 3), ['alpha', 'beta', 't0']);
  assert.equal(seen.doc.personalWords.length, 300);
  assert.equal(seen.doc.personalWords[0], ' kept as is ');
  assert.deepEqual(seen.doc.ruleOverrides, { todo: false });
  assert.equal(seen.doc.body, 'Body');
  assert.equal(seen.dirty, true, 'the article stays unsaved until its save succeeds');
  assert.equal(seen.theme, 'dark');
  assert.equal(seen.lh, '2');
  assert.equal(seen.spacing, -1);
  assert.equal(seen.profile, 'essay');
  assert.equal(seen.yellow, '30');
  assert.match(seen.field, /^alpha, beta, t0/);
  assert.equal(seen.pickValue, '', 'the chooser is reset');

  // A file without word lists leaves the article's lists as they are.
  await pick(page, JSON.stringify({ app: 'quorlin', prefs: {} }));
  await waitNotice(page);
  await notices(page);
  const lists = await page.evaluate(() => [window.__w.doc.ignoredTerms.length, window.__w.doc.personalWords.length]);
  assert.deepEqual(lists, [200, 300]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('settings import is dropped while busy or once the epoch moved', async () => {
  const { page } = await fixture.open();
  await page.evaluate(() => { window.__w.busy = true; });
  await pick(page, JSON.stringify({ app: 'quorlin', prefs: { theme: 'dark' } }));
  await page.evaluate(() => { window.__w.busy = false; });
  // A read that completes after the epoch moved is dropped too.
  await page.evaluate(() => {
    const original = File.prototype.text;
    File.prototype.text = function () { window.__w.epoch += 1; return original.call(this); };
  });
  await pick(page, JSON.stringify({ app: 'quorlin', prefs: { theme: 'dark' } }), 'again.json');
  await page.evaluate(() => new Promise((ok) => setTimeout(ok, 50)));
  assert.deepEqual(await notices(page), []);
  assert.equal(await page.evaluate(() => window.__w.prefs.theme), 'system');
  // An unreadable file says so.
  await page.evaluate(() => { File.prototype.text = () => Promise.reject(new Error('gone')); });
  await pick(page, '{}', 'broken.json');
  await waitNotice(page);
  assert.deepEqual(await notices(page), ['Could not read that file — nothing changed.']);
  await page.close();
});

test('settings export: a download in the browser, the save dialog on the desktop', async () => {
  const { page } = await fixture.open();
  await page.evaluate(() => { window.__w.doc.ignoredTerms = ['x']; });
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate(() => document.getElementById('btnExportSettings').click()),
  ]);
  assert.equal(download.suggestedFilename(), 'quorlin-settings.json');
  const text = await (await download.createReadStream()).toArray().then((c) => Buffer.concat(c).toString('utf8'));
  assert.deepEqual(Object.keys(JSON.parse(text)), ['app', 'version', 'prefs', 'ruleOverrides', 'ignoredTerms', 'personalWords']);
  assert.deepEqual(JSON.parse(text).ignoredTerms, ['x']);
  assert.deepEqual(await notices(page),
    ['Downloaded quorlin-settings.json. Move it to your other device yourself and Import there.']);

  const outcomes = [
    ['true', 'Saved quorlin-settings.json. Move it to your other device yourself and Import there.'],
    // The writer typed another name in the save dialog: the host answers it.
    ['"phone.json"', 'Saved phone.json. Move it to your other device yourself and Import there.'],
    ['false', 'Settings were not exported.'],
    ['"reject"', 'Settings could not be exported: disk full'],
  ];
  for (const [answer, want] of outcomes) {
    await page.evaluate((a) => {
      window.__w.bridge = {
        saveFile: (name, text) => {
          window.__w.saved = [name, JSON.parse(text).app];
          return a === 'reject' ? Promise.reject('disk full') : Promise.resolve(a);
        },
      };
    }, JSON.parse(answer));
    await page.evaluate(() => document.getElementById('btnExportSettings').click());
    await waitNotice(page);
    assert.deepEqual(await notices(page), [want], answer);
    assert.deepEqual(await page.evaluate(() => window.__w.saved), ['quorlin-settings.json', 'quorlin']);
  }
  await page.close();
});

const openClear = async (page) => {
  await page.evaluate(() => {
    window.settings.showSettings('Library');
    window.panels.openPanel('preferencesDialog', 'btnClearData');
  });
  await page.click('#btnClearData');
};

test('the clear confirmation lives inside the settings: labels switched, Cancel focused, Escape closes only it', async () => {
  const { page } = await fixture.open();
  await openClear(page);
  const state = () => page.evaluate(() => {
    const d = document.getElementById('preferencesDialog');
    return {
      open: d.open, controls: document.getElementById('settingsControls').hidden,
      confirm: document.getElementById('clearConfirmDialog').hidden,
      label: d.getAttribute('aria-labelledby'), described: d.getAttribute('aria-describedby'), focus: document.activeElement.id,
    };
  });
  assert.deepEqual(await state(), { open: true, controls: true, confirm: false, label: 'clearConfirmHeading',
    described: 'clearConfirmMessage', focus: 'clearCancel' });
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(), { open: true, controls: false, confirm: true, label: 'preferencesHeading',
    described: 'preferencesIntro', focus: 'btnClearData' });
  // Cancel does the same; a second Escape then closes the settings.
  await page.click('#btnClearData');
  await page.click('#clearCancel');
  assert.equal((await state()).confirm, true);
  await page.keyboard.press('Escape');
  assert.equal((await state()).open, false);
  // Busy: the confirmation does not open.
  await page.evaluate(() => { window.__w.busy = true; });
  await openClear(page);
  assert.equal((await state()).confirm, true);
  assert.deepEqual(await takeLog(page), []);
  await page.close();
});

test('clearing: complete, partial and failed reports, a rejection, and the order of its steps', async () => {
  const { page, errors } = await fixture.open();
  const tail = 'Your writing is unchanged in the editor; export it to keep a copy.';
  const rows = [
    [{ status: 'complete', removed: ['a', 'b'], failed: [] }, 'Local data cleared.', 'cleared'],
    [null, 'Local data cleared.', 'cleared'],
    [{ status: 'partial', removed: ['a'], failed: ['b: Operation not permitted (os error 1)'] },
      `Local data was partly cleared. 1 removals completed; 1 removals failed. ${tail}`, 'dirty'],
    [{ status: 'failed', removed: [], failed: ['x', 'y'] },
      `Local data could not be cleared. 0 removals completed; 2 removals failed. ${tail}`, 'dirty'],
    ['reject', 'Local data could not be completely cleared. Your writing is unchanged in the editor; some files may have '
      + 'been removed. Export your article to keep a copy.', 'dirty'],
  ];
  for (const [report, text, outcome] of rows) {
    await page.evaluate((r) => {
      let release;
      window.__w.queue = new Promise((ok) => { release = ok; });
      window.__release = release;
      window.__w.clearStore = () => (r === 'reject' ? Promise.reject('Configured library is unavailable') : Promise.resolve(r));
    }, report);
    await openClear(page);
    await page.click('#clearConfirm');
    // While the queue drains: busy, the running text, and nothing cleared yet.
    const running = await page.evaluate(() => ({
      text: document.getElementById('clearStatus').textContent,
      busy: document.getElementById('clearStatus').getAttribute('aria-busy'),
      focus: document.activeElement.id, confirm: document.getElementById('clearConfirmDialog').hidden,
    }));
    assert.deepEqual(running, { text: 'Clearing local data…', busy: 'true', focus: 'clearStatus', confirm: true });
    assert.deepEqual(await takeLog(page), ['begin', 'busy:true', 'drain']);
    await page.evaluate(() => window.__release());
    await page.waitForFunction(() => document.getElementById('clearStatus').getAttribute('aria-busy') === null);
    assert.equal(await page.evaluate(() => document.getElementById('clearStatus').textContent), text, JSON.stringify(report));
    // A complete clear asks where saves now go before it ends.
    const after = outcome === 'cleared' ? ['relocate', 'cleared'] : [outcome];
    assert.deepEqual(await takeLog(page), ['clear', ...after, 'end', 'busy:false'], JSON.stringify(report));
    // Closing the settings empties the status line.
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('clearStatus').textContent), '');
  }
  // A click on the confirm button without an open confirmation does nothing.
  await page.evaluate(() => document.getElementById('clearConfirm').click());
  assert.deepEqual(await takeLog(page), []);
  assert.deepEqual(errors, []);
  await page.close();
});
