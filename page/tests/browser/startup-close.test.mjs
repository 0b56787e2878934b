// What start-up and closing guard besides the library itself, on the built
// page in chromium: the document shortcuts registered before any control,
// the question the browser asks when the page unloads over unsaved writing,
// and New and Import when the page keeps its one draft in browser storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage, withScriptedPage, bridgeCalls, standInChecker, installBridge, releaseBridge } from './harness.mjs';
import { ARTICLE_LIMIT } from '../../src/workspace/core/model.js';
import { LIMIT_TEXT } from '../../src/workspace/editor/formatting.js';

// Nothing here is about proofreading: the checker's stand-in answers at once
// with no notes, so each page draws its review without starting the real one.
const shared = useBrowserPage({}, ({ browser }) => standInChecker(browser.context));
const DRAFT_KEY = 'quorlin.doc.v1';
const REPLACE = 'Replace the current draft? Unsaved changes will be lost. Choose Cancel, then Download .md to keep a copy.';

// Installed before any page script: a fresh browser storage and every
// keydown as the document left it.
function install(config) {
  localStorage.clear();
  if (config.draft) localStorage.setItem('quorlin.doc.v1', JSON.stringify(config.draft));
  window.__keys = [];
  window.addEventListener('keydown', (e) => window.__keys.push({ key: e.key, prevented: e.defaultPrevented }));
}

// With `library`, the recording bridge over a library of one article.
const ONE_ARTICLE = {
  articles: [{ id: 'a1', title: 'One', body: 'Stored text.', modeId: 'clear', createdAt: '2024-01-01T00:00:00.000Z',
    updatedAt: '2024-01-01T00:00:00.000Z', ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [] }],
};
const withPage = ({ library, ...config }, body) => withScriptedPage(shared, install,
  { ...config, bridge: library ? { library: ONE_ARTICLE } : null }, body);

const stored = (page) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) || 'null'), DRAFT_KEY);
const fields = (page) => page.evaluate(() => ({
  body: document.getElementById('editor').value, title: document.getElementById('docTitle').value,
}));
const lastKey = (page) => page.evaluate(() => window.__keys.at(-1));
const DRAFT = {
  id: 'draft-1', title: 'Kept draft', body: 'Words worth keeping.', modeId: 'clear', createdAt: '2024-01-01T00:00:00.000Z',
  updatedAt: '2024-01-01T00:00:00.000Z', ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
};

test('the document shortcuts: F2 and Shift+F2, Ctrl+S in either mode, Ctrl+F in either case, Escape', async () => {
  await withPage({}, async (page) => {
    const clicks = () => page.evaluate(() => window.__clicks.splice(0));
    await page.evaluate(() => {
      window.__clicks = [];
      for (const id of ['nextIssue', 'prevIssue']) document.getElementById(id).addEventListener('click', () => window.__clicks.push(id));
    });
    // The note arrows, which F2 presses, are enabled once the review has notes.
    await page.locator('#editor').fill('One very very short sentence. Another one here.');
    await page.waitForFunction(() => !document.getElementById('nextIssue').disabled
      && document.getElementById('issuePosition').textContent !== '');
    for (const [key, button] of [['F2', 'nextIssue'], ['Shift+F2', 'prevIssue']]) {
      await page.keyboard.press(key);
      assert.deepEqual(await clicks(), [button], key);
      assert.equal((await lastKey(page)).prevented, true, key);
    }

    // Without the desktop bridge, Ctrl+S is the Markdown export.
    await page.focus('#editor');
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 15000 }), page.keyboard.press('Control+s')]);
    assert.match(download.suggestedFilename(), /\.md$/);
    assert.equal((await lastKey(page)).prevented, true);

    // Ctrl+F opens the bar; with the bar open, Ctrl+Shift+F ("F") brings the focus back with the text selected.
    await page.keyboard.press('Control+f');
    assert.equal(await page.evaluate(() => !document.getElementById('findBar').hidden
      && document.activeElement.id === 'findInput'), true);
    await page.keyboard.type('sentence');
    await page.focus('#editor');
    await page.keyboard.press('Control+Shift+F');
    assert.deepEqual(await page.evaluate(() => {
      const f = document.getElementById('findInput');
      return [document.activeElement.id, f.selectionStart, f.selectionEnd];
    }), ['findInput', 0, 'sentence'.length]);
    assert.equal((await lastKey(page)).prevented, true);

    // Escape: the find bar first, and only it; then the first open disclosure in document order.
    await page.evaluate(() => {
      document.getElementById('moreMenu').open = true;
      document.querySelector('#libraryPanel details').open = true;
    });
    await page.focus('#editor');
    await page.keyboard.press('Escape');
    const state = () => page.evaluate(() => ({
      find: !document.getElementById('findBar').hidden,
      more: document.getElementById('moreMenu').open,
      library: document.querySelector('#libraryPanel details').open,
      focus: document.activeElement.closest('details')?.id || document.activeElement.id,
    }));
    // The editor is handed the focus over a drawn frame (so that a screen
    // reader says it): its landing is waited for, not assumed at once.
    await page.waitForFunction(() => document.activeElement === document.getElementById('editor'), { timeout: 30000 })
      .catch(() => {});
    assert.deepEqual(await state(), { find: false, more: true, library: true, focus: 'editor' });
    await page.keyboard.press('Escape');
    assert.deepEqual(await state(), { find: false, more: false, library: true, focus: 'moreMenu' });
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'SUMMARY');
    assert.equal((await lastKey(page)).prevented, true);
    await page.keyboard.press('Escape');
    assert.deepEqual((await state()).library, false);
  });

  // With the desktop bridge the native menu owns Ctrl+S: the page leaves the key alone.
  await withPage({ library: true }, async (page) => {
    await page.focus('#editor');
    let downloaded = false;
    page.on('download', () => { downloaded = true; });
    await page.keyboard.press('Control+s');
    assert.deepEqual(await lastKey(page), { key: 's', prevented: false });
    await page.keyboard.press('Control+S');
    assert.deepEqual(await lastKey(page), { key: 'S', prevented: false });
    await page.evaluate(() => new Promise((ok) => setTimeout(ok, 300)));
    assert.equal(downloaded, false);
    assert.deepEqual(await bridgeCalls(page, 'saveFile'), []);
  });
});

/** A keystroke and the unload request in one turn, before the 800 ms save: whether the browser is asked to confirm. */
const unloadAfter = (page, text) => page.evaluate((t) => {
  const ed = document.getElementById('editor');
  if (t !== null) {
    ed.value = t;
    ed.dispatchEvent(new Event('input', { bubbles: true }));
  }
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}, text);

test('leaving the page over unsaved writing: saved first, the browser asked only while it is still unsaved', async () => {
  const cases = [
    { name: 'a draft, saved at once', config: {}, text: 'Typed.', asks: false, draft: 'Typed.' },
    { name: 'a draft the storage refuses', config: {}, refuse: true, text: 'Typed.', asks: true, draft: null },
    { name: 'nothing unsaved', config: {}, text: null, asks: false, draft: null },
    { name: 'a private session', config: {}, private: true, text: 'Typed.', asks: false, draft: null },
    { name: 'a library article, saved later', config: { library: true }, text: 'Typed.', asks: true, saves: ['Typed.'] },
    { name: 'a library article, nothing unsaved', config: { library: true }, text: null, asks: false, saves: [] },
  ];
  for (const c of cases) {
    await withPage({ ...c.config, clock: true }, async (page) => {
      if (c.private) {
        await page.evaluate(() => {
          const box = document.getElementById('optPrivate');
          box.checked = true;
          box.dispatchEvent(new Event('change', { bubbles: true }));
        });
      }
      if (c.refuse) {
        await page.evaluate(() => { Storage.prototype.setItem = () => { throw new Error('QuotaExceededError'); }; });
      }
      assert.equal(await unloadAfter(page, c.text), c.asks, c.name);
      const saved = async (when) => {
        if (c.saves) {
          await page.waitForFunction((n) => window.__bridge.of('saveDoc').length >= n, c.saves.length);
          assert.deepEqual((await bridgeCalls(page, 'saveDoc')).map((e) => e.args[0].doc.body), c.saves, `${c.name}, ${when}`);
        } else {
          assert.equal((await stored(page))?.body ?? null, c.draft, `${c.name}, ${when}`);
          // A second write of the same draft would have rotated it into the first backup slot.
          assert.equal(await page.evaluate(() => localStorage.getItem('quorlin.backup.v1a')), null, `${c.name}, ${when}`);
        }
      };
      await saved('at unload');
      // The keystroke's timed save comes due: the save made at unload stood for it.
      await page.clock.runFor(1000);
      await page.waitForFunction(() => document.getElementById('statusSave').textContent !== 'Saving…');
      await saved('once the timed save was due');
    });
  }
});

test('New and Import with one draft in browser storage: asked only over text, nothing replaced on Cancel, saved at once', async () => {
  const cases = [
    { name: 'New over text, cancelled', action: 'new', draft: DRAFT, answer: false, asked: true, kept: true },
    { name: 'New over text, accepted', action: 'new', draft: DRAFT, answer: true, asked: true, body: '', title: '' },
    { name: 'New over an empty editor', action: 'new', asked: false, body: '', title: '' },
    { name: 'Import over text, cancelled', action: 'import', draft: DRAFT, answer: false, asked: true, kept: true },
    {
      name: 'Import over text, accepted', action: 'import', draft: DRAFT, answer: true, asked: true,
      body: '# Notes\nLine one\nLine two', title: 'notes',
    },
    { name: 'Import over an empty editor', action: 'import', asked: false, body: '# Notes\nLine one\nLine two', title: 'notes' },
  ];
  for (const c of cases) {
    await withPage({ draft: c.draft }, async (page) => {
      const questions = [];
      page.on('dialog', (d) => {
        questions.push([d.type(), d.message()]);
        if (c.answer) d.accept(); else d.dismiss();
      });
      const before = await stored(page);
      if (c.action === 'new') {
        await page.evaluate(() => document.getElementById('btnNew').click());
      } else {
        await page.setInputFiles('#filePick', {
          name: 'notes.MD', mimeType: 'text/plain', buffer: Buffer.from('# Notes\r\nLine one\rLine two'),
        });
      }
      assert.deepEqual(questions, c.asked ? [['confirm', REPLACE]] : [], c.name);
      if (c.kept) {
        await page.evaluate(() => new Promise((ok) => setTimeout(ok, 300)));
        assert.deepEqual(await fields(page), { body: DRAFT.body, title: DRAFT.title }, c.name);
        assert.deepEqual(await stored(page), before, `${c.name}: the stored draft is untouched`);
        assert.equal(await page.evaluate(() => document.getElementById('filePick').value), '', `${c.name}: the chooser is reset`);
        return;
      }
      await page.waitForFunction((t) => document.getElementById('docTitle').value === t
        && document.getElementById('statusSave').textContent === 'Saved', c.title, { timeout: 15000 });
      assert.deepEqual(await fields(page), { body: c.body, title: c.title }, c.name);
      const draft = await stored(page);
      assert.deepEqual([draft.body, draft.title], [c.body, c.title], `${c.name}: saved at once`);
      if (before) assert.notEqual(draft.id, before.id, `${c.name}: a fresh article`);
      assert.equal(await page.evaluate(() => document.body.dataset.review), 'write', c.name);
    });
  }
});

test('a start-up that fails is told in the console and on the notice line, not dropped', async () => {
  const STEP_FAILED = 'Some preferences or controls could not be initialized. Keyboard shortcuts remain available.';
  const cases = [
    // Start-up itself throws: it turns editing off first.
    ['start-up', () => {
      const { set, get } = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'disabled');
      Object.defineProperty(HTMLTextAreaElement.prototype, 'disabled', {
        configurable: true, get,
        set(on) { if (this.id === 'editor') throw new Error('editing cannot be turned off'); set.call(this, on); },
      });
    }, 'editing cannot be turned off'],
    // The wiring throws at its first feature, the page-wide keys, before the notices are wired.
    ['wiring', () => {
      const add = Document.prototype.addEventListener;
      Document.prototype.addEventListener = function (type, ...rest) {
        if (type === 'keydown') throw new Error('no keys for the document');
        return add.call(this, type, ...rest);
      };
    }, 'no keys for the document'],
  ];
  for (const [what, breakIt, cause] of cases) {
    const page = await shared.browser.context.newPage();
    const errors = [];
    const logged = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') logged.push(m.text()); });
    try {
      await page.addInitScript(install, {});
      await page.addInitScript(breakIt);
      await page.goto(shared.server.url, { waitUntil: 'load' });
      await page.waitForFunction((t) => document.getElementById('copyNote').textContent === t, STEP_FAILED, { timeout: 30000 });
      assert.equal(await page.evaluate(() => document.getElementById('noticeBox').hidden), false, what);
      assert.ok(logged.some((t) => t.startsWith('quorlin could not start:') && t.includes(cause)), `${what}: ${JSON.stringify(logged)}`);
      assert.deepEqual(errors, [], `${what}: nothing thrown past the report`);
    } finally {
      await page.close();
    }
  }
});

test('keys typed while the library loads go in at the remembered caret once it opens, and are refused past the limit', async () => {
  const article = (body) => ({ ...ONE_ARTICLE.articles[0], body });
  const rows = [
    // A letter taken back with Backspace, and Return as a line break.
    { name: 'at the caret', body: 'Stored text.', keys: ['H', 'i', 'x', 'Backspace', 'Enter'], want: 'Stored Hi\ntext.', notice: '' },
    { name: 'at the limit', body: 'x'.repeat(ARTICLE_LIMIT), keys: ['H', 'i'], want: 'x'.repeat(ARTICLE_LIMIT), notice: LIMIT_TEXT.typed() },
  ];
  for (const row of rows) {
    const page = await shared.browser.context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    try {
      await installBridge(page, { answers: { loadDoc: { hold: true, value: {
        doc: null, articles: [article(row.body)], location: '/lib', recovered: false, recoveredIds: [], unreadable: [],
        prefs: { workspace: { activeId: 'a1', positions: { a1: { start: 7, end: 7 } } } },
      } } } });
      await page.goto(shared.server.url, { waitUntil: 'load' });
      // Start-up waits on the load with editing off.
      await page.waitForFunction(() => window.__bridge.held.length === 1 && document.getElementById('editor').disabled);
      for (const key of row.keys) await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.getElementById('editor').value), '', `${row.name}: nothing typed yet`);
      await releaseBridge(page);
      await page.waitForFunction(() => !document.getElementById('editor').disabled);
      const seen = await page.evaluate(() => ({
        value: document.getElementById('editor').value,
        caret: document.getElementById('editor').selectionStart,
        notice: document.getElementById('noticeBox').hidden ? '' : document.getElementById('copyNote').textContent,
      }));
      assert.equal(seen.value, row.want, row.name);
      assert.equal(seen.notice, row.notice, row.name);
      if (!row.notice) {
        assert.equal(seen.caret, 'Stored Hi\n'.length, `${row.name}: the caret after what was typed`);
        await page.waitForFunction(() => document.getElementById('statusSave').textContent !== 'Saved');
        assert.match(await page.evaluate(() => document.getElementById('statusSave').textContent), /Editing|Saving/, `${row.name}: an edit to save`);
      }
      // Holding has ended: a key now goes to the editor itself.
      await page.keyboard.press('Z');
      assert.equal((await page.evaluate(() => document.getElementById('editor').value)).includes('Z'), !row.notice, row.name);
      assert.deepEqual(errors, [], row.name);
    } finally {
      await page.close();
    }
  }
});
