// Start-up adopts the loaded state in isolated steps: whichever one step
// fails, every other step still runs, the page becomes editable, the load is
// reported and the failure notice shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStartup } from '../../../../src/workspace/lifecycle/startup.js';
import { ARTICLE_LIMIT, defaultPrefs } from '../../../../src/workspace/core/model.js';
import { CHANGE, createChanges } from '../../../../src/workspace/core/changes.js';

const FAILURE = 'Some preferences or controls could not be initialized. Keyboard shortcuts remain available.';

function field() {
  return { value: '', disabled: true, hidden: false, textContent: '' };
}

/** What start-up is given, its cross-feature functions recording their calls; `breaks` names the one that throws. */
function fakeContext(breaks) {
  const calls = [];
  const els = {};
  for (const id of ['editor', 'docTitle', 'btnNew', 'btnOpen', 'libraryPanel', 'portableLibrary', 'outlinePanel', 'saveLocation',
    'ignoredTerms', 'personalWords', 'copyNote', 'srStatus']) els[id] = field();
  if (breaks === 'article fields') {
    Object.defineProperty(els.editor, 'value', { get: () => '', set: () => { throw new Error('editor'); } });
  }
  const fn = (name, step = name) => (...args) => {
    calls.push(name);
    if (breaks === step) throw new Error(`${name} failed`);
    return args[0];
  };
  const records = {
    prefs: defaultPrefs(),
    state: { id: 'fresh', title: '', body: '' },
    articles: [],
    dirty: false,
    initializing: true,
    libraryReady: false,
    loadFailed: false,
    storedPrefsAdopted: false,
    overlongIds: [],
  };
  const ctx = {
    els,
    bridge: { library: true },
    records,
    changes: createChanges(),
    cleanArticle: (a) => ({ ...a }),
    freshDoc: () => ({ id: 'fresh', title: '', body: '' }),
    migrateLegacyRuleOverrides: fn('migrateLegacyRuleOverrides', 'article'),
    applyPrefs: fn('applyPrefs', 'apply preferences'),
    setReview: fn('setReview', 'view'),
    renderProfileControls: fn('renderProfileControls', 'profile controls'),
    updateCustomNote: fn('updateCustomNote', 'profile note'),
    updateSampleVisibility: fn('updateSampleVisibility', 'sample'),
    renderLibrary: fn('renderLibrary', 'library list'),
    restoreWorkspace: fn('restoreWorkspace', 'workspace'),
    focusWriting: fn('focusWriting', 'focus'),
    typeHeldKeys: fn('typeHeldKeys', 'held keys'),
    syncScroll: fn('syncScroll', 'highlight layer'),
    runAnalysis: fn('runAnalysis', 'analysis'),
    schedulePrefs: fn('schedulePrefs'),
    scheduleSave: fn('scheduleSave'),
    setSaveState: (t) => { calls.push(`status:${t}`); },
    showNotice: (t) => { els.copyNote.textContent = t; },
    showStorageNotice: fn('showStorageNotice'),
    saveLibraryArticle: fn('saveLibraryArticle'),
  };
  // The settings apply the adopted preferences when told so.
  ctx.changes.on(CHANGE.prefs, ctx.applyPrefs);
  // What follows the article shown listens to its change, as each feature does.
  ctx.changes.on(CHANGE.article, ctx.renderProfileControls, 'profile controls');
  ctx.changes.on(CHANGE.article, ctx.updateCustomNote, 'profile note');
  ctx.changes.on(CHANGE.article, ctx.updateSampleVisibility, 'sample');
  ctx.changes.on(CHANGE.article, ctx.renderLibrary, 'library list');
  // The records read by name, as the checks below read them.
  for (const name of Object.keys(records)) Object.defineProperty(ctx, name, { get: () => records[name] });
  return { ctx, calls };
}

const STEPS = ['preferences', 'article', 'apply preferences', 'editor font', 'view', 'article fields',
  'profile controls', 'profile note', 'sample', 'library list', 'workspace', 'held keys', 'focus', 'highlight layer', 'analysis'];
const CALLS = ['applyPrefs', 'setReview', 'renderProfileControls', 'updateCustomNote', 'updateSampleVisibility',
  'renderLibrary', 'restoreWorkspace', 'focusWriting', 'typeHeldKeys', 'syncScroll', 'runAnalysis', 'schedulePrefs'];

function loaded(breaks) {
  const prefs = { theme: 'dark', workspace: { activeId: 'a2', positions: {} } };
  if (breaks === 'preferences') Object.defineProperty(prefs, 'fontSize', { enumerable: true, get() { throw new Error('prefs'); } });
  return {
    doc: null, prefs, location: '/lib', recovered: false,
    articles: [{ id: 'a1', title: 'One', body: 'first', updatedAt: '2024-01-01' },
      { id: 'a2', title: 'Two', body: 'second', updatedAt: '2024-01-02' }],
  };
}

test('any one adoption step that fails leaves the others working and shows the notice', (t) => {
  t.mock.method(console, 'error', () => {});
  for (const breaks of [null, ...STEPS]) {
    globalThis.document = {
      body: breaks === 'editor font' ? { get dataset() { throw new Error('font'); } } : { dataset: {} },
    };
    const { ctx, calls } = fakeContext(breaks);
    const failures = createStartup(ctx).initWith(loaded(breaks));
    const label = breaks ?? 'no failure';
    assert.deepEqual(failures, breaks ? [breaks] : [], label);
    assert.equal(ctx.els.copyNote.textContent, breaks ? FAILURE : '', label);
    for (const name of CALLS) assert.ok(calls.includes(name), `${label}: ${name} still ran`);
    assert.ok(calls.includes('status:Saved'), `${label}: the load is reported`);
    assert.equal(ctx.els.editor.disabled, false, label);
    assert.equal(ctx.els.docTitle.disabled, false, label);
    assert.equal(ctx.initializing, false, label);
    assert.equal(ctx.libraryReady, true, label);
    assert.equal(ctx.prefs.theme, breaks === 'preferences' ? 'system' : 'dark', `${label}: preferences`);
    assert.equal(ctx.state.id, 'a2', `${label}: the remembered article is open`);
    if (breaks !== 'article fields') assert.equal(ctx.els.editor.value, 'second', label);
    if (breaks !== 'editor font') assert.equal(globalThis.document.body.dataset.font, 'serif', label);
  }
  delete globalThis.document;
});

test('a start after the view was restarted says so, over what else the load reported', () => {
  const RESTARTED = 'The view stopped unexpectedly and was restarted. At most the last 3 seconds of typing before it stopped may be missing.';
  const UNSAVED = 'The view stopped unexpectedly and was restarted. Writing that was not saved before it stopped is missing.';
  const cases = [
    { extra: { viewRestarted: true, prefs: { autosave: false } }, note: UNSAVED, status: 'status:Saved' },
    { extra: { viewRestarted: true, prefs: { privateSession: true } }, note: UNSAVED, status: 'status:Private session — not saved' },
    { extra: { viewRestarted: true }, note: RESTARTED, status: 'status:Saved' },
    { extra: { viewRestarted: true, recovered: true }, note: RESTARTED, status: 'status:Recovered from backup' },
    { extra: { viewRestarted: false }, note: '', status: 'status:Saved' },
    { extra: { viewRestarted: 'yes' }, note: '', status: 'status:Saved' },
  ];
  for (const { extra, note, status } of cases) {
    globalThis.document = { body: { dataset: {} } };
    const { ctx, calls } = fakeContext(null);
    createStartup(ctx).initWith({ ...loaded(null), ...extra });
    const label = JSON.stringify(extra);
    assert.equal(ctx.els.copyNote.textContent, note, label);
    assert.ok(calls.includes(status), label);
    assert.equal(ctx.els.editor.value, 'second', `${label}: the saved article is open`);
  }
  delete globalThis.document;
});

test('a load the store refuses enters the unavailable mode with the store\'s own reason as its details', async () => {
  const cases = [
    ['Library configuration contains an invalid location. Original configuration preserved.',
      'Library configuration contains an invalid location. Original configuration preserved.'],
    [new Error('Configured library is not a directory'), 'Configured library is not a directory'],
    [undefined, ''],
  ];
  for (const [failure, details] of cases) {
    globalThis.document = { body: { dataset: {} } };
    const { ctx, calls } = fakeContext(null);
    const entered = [];
    ctx.store = { load: () => Promise.reject(failure) };
    ctx.setLibraryUnavailable = (block, options) => { entered.push([block, options]); };
    await createStartup(ctx).init();
    const label = String(failure);
    assert.deepEqual(entered, [[true, { details }]], label);
    assert.equal(ctx.loadFailed, true, label);
    assert.ok(calls.includes('status:Library unavailable — changes will not be saved'), label);
    assert.equal(ctx.els.editor.disabled, false, `${label}: the editor stays usable`);
  }
  delete globalThis.document;
});

test('an article too long to open stays out of the editor and the list, named with its size and the limit', () => {
  const cases = [
    {
      name: 'the remembered article too long, and a file the host measured',
      articles: [{ id: 'a2', title: 'Two', body: 'x'.repeat(ARTICLE_LIMIT + 1), updatedAt: '2024-01-03' }],
      tooLong: [{ id: 'big', size: 52428800 }],
      unreadable: ['c.json is not JSON'],
      open: 'a1', ids: ['a1'], held: ['a2', 'big'],
      notice: 'Some articles could not be read and were left as they are on disk: c.json is not JSON. '
        + 'Some articles are longer than an article can hold (at most 250 KB) and were not opened; their files were '
        + 'left as they are: “Two” (251 KB), big.json (52.5 MB).',
    },
    {
      name: 'one untitled article too long',
      articles: [{ id: 'a3', title: '', body: 'y'.repeat(ARTICLE_LIMIT + 5000), updatedAt: '2024-01-03' }],
      open: 'a2', ids: ['a1', 'a2'], held: ['a3'],
      notice: 'An article is longer than an article can hold (at most 250 KB) and was not opened; its file was left '
        + 'as it is: a3.json (255 KB).',
    },
    {
      name: 'an article at the limit opens',
      articles: [{ id: 'a3', title: 'Full', body: 'z'.repeat(ARTICLE_LIMIT), updatedAt: '2024-01-03' }],
      open: 'a2', ids: ['a1', 'a2', 'a3'], held: [], notice: null,
    },
  ];
  for (const c of cases) {
    globalThis.document = { body: { dataset: {} } };
    const { ctx } = fakeContext(null);
    const notices = [];
    ctx.showStorageNotice = (text, kind) => { notices.push([text, kind]); };
    const base = loaded(null);
    const articles = c.name.startsWith('the remembered') ? [base.articles[0], ...c.articles] : [...base.articles, ...c.articles];
    createStartup(ctx).initWith({ ...base, articles, tooLong: c.tooLong, unreadable: c.unreadable });
    assert.equal(ctx.state.id, c.open, c.name);
    assert.deepEqual(ctx.articles.map((a) => a.id), c.ids, c.name);
    assert.deepEqual(ctx.overlongIds, c.held, c.name);
    assert.deepEqual(notices, c.notice ? [[c.notice, 'library']] : [], c.name);
  }
  delete globalThis.document;
});
