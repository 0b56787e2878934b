// The store, the one ordered queue and the debounced saves, against a
// scripted bridge, a fake browser storage and a manual clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeCtx, scriptedBridge, settle, edit, fakeStorage } from '../fixture.mjs';
import { isFailedText } from '../../../../src/workspace/core/status.js';

const SAVED_BUT_PREFS = 'Your article was saved, but preferences could not be saved.';
const LIBRARY_FAILED = 'Saving failed — export your article to keep a copy.';

test('a status text is failed when its row says so, whatever its wording', () => {
  const cases = [['Saved', false], ['Saving failed', true], ['Library available', false],
    ['Storage unavailable — export your article', true], ['Saved draft unreadable and no backup worked: download a copy before writing.', true],
    ['Library unavailable — changes will not be saved', true], ['Autosave off', false], ['FAILED to write', false]];
  for (const [text, failed] of cases) assert.equal(isFailedText(text), failed, text);
});

test('the status line marks failures, shows them as the article notice, and "Saved" clears it', async () => {
  const { ctx, els, clock } = makeCtx();
  ctx.setSaveState('Saving failed');
  assert.deepEqual([els.statusSave.textContent, els.statusSave.dataset.failed, els.copyNote.textContent], ['Saving failed', 'true', 'Saving failed']);
  ctx.setSaveState('Editing…');
  assert.equal(els.statusSave.dataset.failed, 'false');
  assert.equal(els.copyNote.textContent, 'Saving failed', 'only "Saved" clears the article notice');
  ctx.setSaveState('Saved');
  assert.equal(els.copyNote.textContent, '');
  // A message written to the line since the notice stays when the notice is cleared.
  ctx.setSaveState('Saving failed');
  ctx.showNotice('Copied.');
  ctx.setSaveState('Saved');
  assert.equal(els.copyNote.textContent, 'Copied.');
  // The cleared failure no longer stands: it does not come back when the confirmation goes.
  await clock.advance(60000);
  assert.equal(els.copyNote.textContent, '');
});

test('edits 500 ms apart give one save, 800 ms after the last edit, with the text of that moment', async () => {
  const s = scriptedBridge({ auto: { saveDoc: () => ({ preferencesSaved: true, preferencesError: null }) } });
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  for (const body of ['a', 'ab', 'abc', 'abcd']) {
    edit(ctx, body);
    await clock.advance(500);
  }
  assert.deepEqual(s.names(), []);
  await clock.advance(299);
  assert.deepEqual(s.names(), []);
  await clock.advance(1);
  assert.deepEqual(s.names(), ['saveDoc']);
  assert.equal(s.calls[0].args[0].doc.body, 'abcd');
  assert.equal(els.statusSave.textContent, 'Saved');
  assert.equal(ctx.dirty, false);
  assert.deepEqual(ctx.articles.map((a) => a.body), ['abcd']);
});

test('steady typing is saved at the latest 3 s after the first unsaved key; the pause after it gives one more write', async () => {
  const sentAt = [];
  let clock;
  const s = scriptedBridge({ auto: { saveDoc: () => { sentAt.push(clock.now()); return { preferencesSaved: true, preferencesError: null }; } } });
  const made = makeCtx({ bridge: s.bridge });
  const { ctx } = made;
  ({ clock } = made);
  const typedAt = [];
  let body = '';
  // A key every 150 ms for 10 s: the 800 ms pause never comes.
  for (let t = 0; t < 10000; t += 150) {
    body += 'x';
    edit(ctx, body);
    typedAt.push([clock.now(), body]);
    await clock.advance(150);
  }
  const start = typedAt[0][0];
  const saves = s.calls.map((c, i) => ({ at: sentAt[i] - start, length: c.args[0].doc.body.length }));
  assert.deepEqual(saves.map((c) => c.at), [3000, 6000, 9000]);
  // Each save holds everything typed before it, so a crash costs at most the bound.
  for (const c of saves) assert.equal(c.length, typedAt.filter(([at]) => at - start < c.at).length);
  await clock.advance(800 - 150);
  assert.equal(s.calls.length, 4, 'one write after the last key');
  assert.equal(s.calls[3].args[0].doc.body, body);
  await clock.advance(5000);
  assert.equal(s.calls.length, 4, 'nothing more once all is saved');
  // After a save the next key starts a new wait: a pause still gives exactly one write.
  edit(ctx, `${body}!`);
  await clock.advance(799);
  assert.equal(s.calls.length, 4);
  await clock.advance(1);
  assert.equal(s.calls.length, 5);
});

test('a key that comes once the page\'s thread was held past the bound starts the save itself, before any timer', async () => {
  const s = scriptedBridge({ auto: { saveDoc: () => ({ preferencesSaved: true, preferencesError: null }) } });
  const { ctx, clock } = makeCtx({ bridge: s.bridge });
  let body = '';
  for (let t = 0; t < 2700; t += 150) {
    body += 'x';
    edit(ctx, body);
    await clock.advance(150);
  }
  assert.deepEqual(s.names(), [], 'nothing due before the bound');
  // A long task holds the thread across the bound; the next key is the first thing the page does after it.
  clock.hold(1500);
  edit(ctx, `${body}y`);
  await settle();
  assert.deepEqual(s.names(), ['saveDoc']);
  assert.equal(s.calls[0].args[0].doc.body, `${body}y`);
  // The overdue timer was the same save: it writes nothing more.
  await clock.advance(5000);
  assert.equal(s.calls.length, 1);
});

test('savePending starts a waiting save now, and only one that would write', async () => {
  const cases = [
    { name: 'a change waits', prep: (ctx) => edit(ctx, 'abc'), started: true, writes: 1 },
    { name: 'nothing waits', prep: () => {}, started: false, writes: 0 },
    { name: 'autosave off', prep: (ctx) => { ctx.prefs.autosave = false; edit(ctx, 'abc'); }, started: false, writes: 0 },
    { name: 'private session', prep: (ctx) => { ctx.prefs.privateSession = true; edit(ctx, 'abc'); }, started: false, writes: 0 },
    { name: 'epoch raised', prep: (ctx) => { edit(ctx, 'abc'); ctx.persistenceEpoch += 1; }, started: false, writes: 0 },
  ];
  for (const c of cases) {
    const s = scriptedBridge({ auto: { saveDoc: () => ({ preferencesSaved: true, preferencesError: null }) } });
    const { ctx, clock } = makeCtx({ bridge: s.bridge });
    c.prep(ctx);
    await clock.advance(100);
    assert.equal(ctx.savePending(), c.started, c.name);
    await settle();
    assert.equal(s.calls.filter((x) => x.name === 'saveDoc').length, c.writes, c.name);
    // The timer it replaced writes nothing more.
    await clock.advance(5000);
    assert.equal(s.calls.filter((x) => x.name === 'saveDoc').length, c.writes, `${c.name}, later`);
  }
});

test('with autosave off steady typing keeps "Editing…"; only the pause says "Autosave off"', async () => {
  const s = scriptedBridge({ auto: { saveDoc: () => ({ preferencesSaved: true, preferencesError: null }) } });
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  ctx.prefs.autosave = false;
  let body = '';
  for (let t = 0; t < 5000; t += 150) {
    body += 'x';
    edit(ctx, body);
    await clock.advance(150);
    assert.equal(els.statusSave.textContent, 'Editing…', `at ${t} ms`);
  }
  await clock.advance(800);
  assert.equal(els.statusSave.textContent, 'Autosave off');
  assert.deepEqual(s.names(), []);
});

test('writes reach the bridge one at a time in queue order; the article is copied when queued, the preferences when the step starts', async () => {
  const s = scriptedBridge();
  const { ctx, clock } = makeCtx({ bridge: s.bridge });
  const first = ctx.queueNativePreferences(ctx.prefs);
  ctx.state.body = 'first';
  ctx.dirty = true;
  const saving = ctx.store.save();
  ctx.state.body = 'changed while queued';
  ctx.prefs.fontSize = 22;
  await settle();
  assert.deepEqual(s.names(), ['savePrefs'], 'the article step waits for the one before it');
  s.calls[0].resolve(null);
  await first;
  await settle();
  assert.deepEqual(s.names(), ['savePrefs', 'saveDoc']);
  assert.equal(s.calls[1].args[0].doc.body, 'first');
  assert.equal(s.calls[1].args[0].prefs.fontSize, 22, 'preferences as they are when the step starts');
  ctx.schedulePrefs();
  await clock.advance(200);
  ctx.prefs.fontSize = 23;
  assert.deepEqual(s.names(), ['savePrefs', 'saveDoc'], 'the preferences step waits for the article step');
  s.calls[1].resolve({ preferencesSaved: true, preferencesError: null });
  await settle();
  assert.deepEqual(s.names(), ['savePrefs', 'saveDoc', 'savePrefs']);
  assert.equal(s.calls[2].args[0].fontSize, 23);
  assert.equal(await saving, true);
  assert.equal(ctx.dirty, true, 'the article changed after its snapshot');
  assert.equal(ctx.articles[0].body, 'first', 'the list holds the saved copy');
});

test('an edit during a save keeps "Editing…" and dirty; the save the edit scheduled follows', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  edit(ctx, 'one');
  await clock.advance(800);
  assert.equal(els.statusSave.textContent, 'Saving…');
  edit(ctx, 'one two');
  s.calls[0].resolve({ preferencesSaved: true, preferencesError: null });
  await settle();
  assert.deepEqual([els.statusSave.textContent, ctx.dirty], ['Editing…', true]);
  assert.equal(ctx.articles[0].body, 'one');
  await clock.advance(800);
  assert.equal(s.calls[1].args[0].doc.body, 'one two');
  s.calls[1].resolve({ preferencesSaved: true, preferencesError: null });
  await settle();
  assert.deepEqual([els.statusSave.textContent, ctx.dirty], ['Saved', false]);
  assert.equal(ctx.articles.length, 1);
});

test('a save of another article after a switch does not mark the new one saved', async () => {
  const s = scriptedBridge();
  const { ctx, els } = makeCtx({ bridge: s.bridge });
  ctx.dirty = true;
  const saving = ctx.store.save();
  await settle();
  ctx.state = { ...ctx.state, id: 'article-two' };
  ctx.setSaveState('Editing…');
  s.calls[0].resolve({ preferencesSaved: true });
  assert.equal(await saving, true);
  assert.deepEqual([els.statusSave.textContent, ctx.dirty], ['Editing…', true]);
});

test('a failed save shows the banner with 350 characters of details; the queue goes on; a later success clears it', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  edit(ctx, 'text');
  await clock.advance(800);
  ctx.schedulePrefs();
  await clock.advance(200);
  s.calls[0].reject('x'.repeat(1000));
  await settle();
  assert.equal(els.statusSave.textContent, LIBRARY_FAILED);
  assert.equal(els.statusSave.dataset.failed, 'true');
  assert.equal(els.copyNote.textContent, LIBRARY_FAILED);
  assert.equal(els.libraryRecovery.hidden, false);
  assert.equal(els.libraryRecoveryMessage.textContent,
    `Library unavailable. Your writing is still here. Export a copy, or retry the original library location. Details: ${'x'.repeat(350)}`);
  assert.equal(ctx.loadFailed, false, 'a failed save does not block writes');
  assert.equal(ctx.dirty, true);
  assert.deepEqual(s.names(), ['saveDoc', 'savePrefs'], 'the preferences step still runs');
  assert.deepEqual(s.spoken, [LIBRARY_FAILED], 'the failure is spoken once, though both the status and the notice show it');
  s.calls[1].resolve(null);
  await settle();
  assert.equal(els.preferencesStatus.textContent, 'Settings saved on this device.');

  // An Error's message is the details; markup stays text.
  edit(ctx, 'text 2');
  await clock.advance(800);
  s.calls[2].reject(new Error('<b>disk</b> full'));
  await settle();
  assert.match(els.libraryRecoveryMessage.textContent, / Details: <b>disk<\/b> full$/);
  assert.deepEqual(s.spoken, [LIBRARY_FAILED], 'the same failure again is no news');

  edit(ctx, 'text 3');
  await clock.advance(800);
  s.calls[3].resolve({ preferencesSaved: true, preferencesError: null });
  await settle();
  assert.deepEqual([els.statusSave.textContent, els.libraryRecovery.hidden, els.copyNote.textContent, ctx.dirty], ['Saved', true, '', false]);
});

test('a report without preferences shows the preferences notice until a report with them', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  const round = async (body, report) => {
    edit(ctx, body);
    await clock.advance(800);
    s.calls.at(-1).resolve(report);
    await settle();
  };
  await round('a', { preferencesSaved: false, preferencesError: 'Is a directory (os error 21)' });
  assert.deepEqual([els.statusSave.textContent, els.copyNote.textContent], ['Saved', SAVED_BUT_PREFS]);
  await round('b', { preferencesSaved: true, preferencesError: null });
  assert.equal(els.copyNote.textContent, '');
  await round('c', { preferencesSaved: false, preferencesError: 'x' });
  ctx.showNotice('Copied article.');
  await round('d', { preferencesSaved: true, preferencesError: null });
  assert.equal(els.copyNote.textContent, 'Copied article.', 'a message written since then stays');
});

test('every save-failure notice says what failed: the article, the preferences or both, in either order', async () => {
  const PREFS_ONLY = 'Preferences could not be saved. Your article is kept separately.';
  const BOTH = 'Your article and your preferences could not be saved — export your article to keep a copy.';
  const PREFS_STATUS = 'Settings could not be saved. Try changing a setting again. Your article is kept separately.';
  const PREFS_STATUS_BOTH = 'Settings could not be saved. Try changing a setting again. Your article could not be saved either: export it to keep a copy.';
  const REMOVED = 'Configured library is unavailable: No such file or directory (os error 2)';
  const rows = [
    { name: 'the article alone', steps: ['article fails'], notice: LIBRARY_FAILED },
    { name: 'the preferences alone', steps: ['prefs fail'], notice: PREFS_ONLY, prefsStatus: PREFS_STATUS },
    // The library folder removed while the writer types: both fail.
    { name: 'the article, then the preferences', steps: ['article fails', 'prefs fail', 'article fails'], notice: BOTH,
      prefsStatus: PREFS_STATUS_BOTH, spoken: [LIBRARY_FAILED, BOTH] },
    { name: 'the preferences, then the article', steps: ['prefs fail', 'article fails'], notice: BOTH, prefsStatus: PREFS_STATUS,
      spoken: [PREFS_ONLY, BOTH] },
    { name: 'both, then the preferences saved', steps: ['article fails', 'prefs fail', 'prefs saved'], notice: LIBRARY_FAILED },
    { name: 'both, then the article saved but not the preferences', steps: ['prefs fail', 'article fails', 'article saved, prefs not'],
      notice: SAVED_BUT_PREFS },
    { name: 'both, then both saved', steps: ['article fails', 'prefs fail', 'article saved'], notice: '' },
  ];
  for (const row of rows) {
    const s = scriptedBridge();
    const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
    let n = 0;
    const article = async (answer) => {
      edit(ctx, `text ${n += 1}`);
      await clock.advance(800);
      answer(s.calls.at(-1));
      await settle();
    };
    const prefs = async (answer) => {
      ctx.schedulePrefs();
      await clock.advance(200);
      answer(s.calls.at(-1));
      await settle();
    };
    const steps = {
      'article fails': () => article((c) => c.reject(REMOVED)),
      'article saved': () => article((c) => c.resolve({ preferencesSaved: true, preferencesError: null })),
      'article saved, prefs not': () => article((c) => c.resolve({ preferencesSaved: false, preferencesError: 'x' })),
      'prefs fail': () => prefs((c) => c.reject(REMOVED)),
      'prefs saved': () => prefs((c) => c.resolve(null)),
    };
    for (const step of row.steps) await steps[step]();
    assert.equal(els.copyNote.textContent, row.notice, row.name);
    if (row.prefsStatus) assert.equal(els.preferencesStatus.textContent, row.prefsStatus, row.name);
    if (row.spoken) assert.deepEqual(s.spoken, row.spoken, `${row.name}: each change of what fails is told once`);
  }
});

test('two preferences changes 100 ms apart write once; only the latest revision reports', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  ctx.schedulePrefs();
  await clock.advance(100);
  ctx.schedulePrefs();
  await clock.advance(200);
  assert.deepEqual(s.names(), ['savePrefs']);
  assert.equal(els.preferencesStatus.textContent, 'Saving settings…');

  // A slower earlier save that fails after a later one was scheduled reports nothing.
  ctx.schedulePrefs();
  await clock.advance(200);
  s.calls[0].reject(new Error('slow failure'));
  await settle();
  assert.equal(els.preferencesStatus.textContent, 'Saving settings…');
  assert.equal(els.preferencesStatus.dataset.failed, 'false');
  assert.deepEqual(s.names(), ['savePrefs', 'savePrefs']);
  s.calls[1].resolve(null);
  await settle();
  assert.equal(els.preferencesStatus.textContent, 'Settings saved on this device.');

  ctx.schedulePrefs();
  await clock.advance(200);
  s.calls[2].reject(new Error('no'));
  await settle();
  assert.equal(els.preferencesStatus.textContent, 'Settings could not be saved. Try changing a setting again. Your article is kept separately.');
  assert.equal(els.preferencesStatus.dataset.failed, 'true');
  assert.equal(els.copyNote.textContent, 'Preferences could not be saved. Your article is kept separately.');
});

test('a raised epoch voids the pending article and preferences timers and a late outcome', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  edit(ctx, 'pending');
  ctx.schedulePrefs();
  ctx.persistenceEpoch += 1;
  await clock.advance(1000);
  assert.deepEqual(s.names(), [], 'neither timer runs');

  ctx.schedulePrefs();
  await clock.advance(200);
  ctx.persistenceEpoch += 1;
  s.calls[0].resolve(null);
  await settle();
  assert.equal(els.preferencesStatus.textContent, 'Saving settings…', 'the old epoch reports nothing');

  // A step already queued still runs before whatever raised the epoch goes on.
  ctx.dirty = true;
  const saving = ctx.store.save();
  ctx.persistenceEpoch += 1;
  await settle();
  assert.deepEqual(s.names(), ['savePrefs', 'saveDoc']);
  s.calls[1].resolve({ preferencesSaved: true });
  assert.equal(await saving, true);
});

test('while clearing, nothing is scheduled and a due save answers false silently', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  edit(ctx, 'one');
  ctx.clearing = true;
  await clock.advance(800);
  ctx.scheduleSave();
  ctx.schedulePrefs();
  assert.equal(await ctx.store.save(), false);
  await clock.advance(1000);
  assert.deepEqual(s.names(), []);
  assert.equal(els.statusSave.textContent, 'Editing…');
});

test('autosave off: the due save says so and writes nothing; preferences are still saved', async () => {
  const s = scriptedBridge({ auto: { savePrefs: () => null } });
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  ctx.prefs.autosave = false;
  edit(ctx, 'typed');
  await clock.advance(800);
  assert.equal(els.statusSave.textContent, 'Autosave off');
  assert.equal(ctx.dirty, true);
  ctx.prefs.theme = 'dark';
  ctx.schedulePrefs();
  await clock.advance(200);
  assert.deepEqual(s.names(), ['savePrefs']);
  assert.equal(s.calls[0].args[0].theme, 'dark');
  assert.equal(els.preferencesStatus.textContent, 'Settings saved on this device.');
});

test('private session: no article and no preferences write, in either mode', async () => {
  for (const mode of ['library', 'single-draft']) {
    const s = scriptedBridge({ auto: { savePrefs: () => null, saveDoc: () => ({ preferencesSaved: true }) } });
    const { ctx, clock, els, storage } = makeCtx({ bridge: mode === 'library' ? s.bridge : null });
    ctx.prefs.privateSession = true;
    edit(ctx, 'secret');
    await clock.advance(800);
    assert.equal(els.statusSave.textContent, 'Private session — not saved', mode);
    ctx.schedulePrefs();
    assert.equal(els.preferencesStatus.textContent, 'Private session: changes are temporary and are not saved.', mode);
    await clock.advance(500);
    assert.deepEqual([s.names(), storage.writes], [[], []], mode);
  }
  // Switched on after a preferences save was queued: the step writes nothing.
  const s = scriptedBridge();
  const { ctx, clock } = makeCtx({ bridge: s.bridge });
  ctx.dirty = true;
  ctx.store.save();
  ctx.schedulePrefs();
  await clock.advance(200);
  ctx.prefs.privateSession = true;
  s.calls[0].resolve({ preferencesSaved: true });
  await settle();
  assert.deepEqual(s.names(), ['saveDoc']);
});

test('blocked library: saves answer unavailable, nothing writes preferences on any path', async () => {
  const s = scriptedBridge({ auto: { savePrefs: () => null } });
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  ctx.setLibraryUnavailable(true);
  assert.equal(ctx.loadFailed, true);
  assert.equal(els.libraryRecovery.hidden, false);
  assert.equal(els.portableLibrary.hidden, true);
  edit(ctx, 'words');
  await clock.advance(800);
  assert.equal(els.statusSave.textContent, 'Storage unavailable — export your article');
  assert.equal(els.statusSave.dataset.failed, 'true');
  ctx.schedulePrefs();
  assert.equal(els.preferencesStatus.textContent, 'Settings cannot be saved while the library is unavailable.');
  assert.equal(els.preferencesStatus.dataset.failed, 'true');
  await assert.rejects(ctx.queueNativePreferences(ctx.prefs));
  await clock.advance(500);
  assert.deepEqual(s.names(), []);

  // Not yet listed is unavailable too.
  const other = makeCtx({ bridge: s.bridge, ready: false });
  other.ctx.dirty = true;
  assert.equal(await other.ctx.store.save(), false);
  assert.equal(other.els.statusSave.textContent, 'Storage unavailable — export your article');
});

test('queueNativePreferences: copied when called, rejects on failure, the queue goes on', async () => {
  const s = scriptedBridge();
  const { ctx } = makeCtx({ bridge: s.bridge });
  const value = { theme: 'light' };
  const first = ctx.queueNativePreferences(value);
  value.theme = 'dark';
  const second = ctx.queueNativePreferences(value);
  await settle();
  assert.deepEqual(s.calls.map((c) => c.args[0].theme), ['light']);
  s.calls[0].reject('Permission denied (os error 13)');
  await assert.rejects(first, (e) => e === 'Permission denied (os error 13)');
  await settle();
  assert.deepEqual(s.calls.map((c) => c.args[0].theme), ['light', 'dark']);
  s.calls[1].resolve(null);
  assert.equal(await second, null);
});

const listing = (articles, location = '/home/w/Library') => ({ articles, location, recovered: [] });

test('retry after a blocked start-up reads the stored preferences first and saves the unsaved article', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge, ready: false });
  ctx.setLibraryUnavailable(true);
  edit(ctx, 'kept writing');
  await clock.advance(800);
  els.retryLibrary.focus();
  els.editor.selectionStart = 4;
  els.editor.selectionEnd = 7;

  // A retry that fails again.
  els.retryLibrary.click();
  assert.equal(els.retryLibrary.disabled, true);
  await settle();
  s.calls[0].reject('Configured library is unavailable: No such file or directory (os error 2)');
  await settle();
  assert.equal(els.libraryRecoveryMessage.textContent,
    'Library is still unavailable. Your writing is unchanged. Export a copy, or retry the original library location.'
    + ' Details: Configured library is unavailable: No such file or directory (os error 2)');
  assert.deepEqual([ctx.loadFailed, els.retryLibrary.disabled], [true, false]);

  els.retryLibrary.click();
  await settle();
  s.calls[1].resolve(listing([{ id: 'a-1', title: 'x'.repeat(130), body: 'b', personalWords: [1, 'w'] }]));
  await settle();
  assert.equal(s.calls[2].name, 'loadDoc', 'the stored preferences are read before anything writes them');
  s.calls[2].resolve({ doc: null, prefs: { fontSize: 20, theme: 'purple', workspace: { activeId: 'a-1' } }, articles: [] });
  await settle();
  assert.equal(ctx.prefs.fontSize, 20);
  assert.equal(ctx.prefs.theme, 'system');
  assert.equal(ctx.articles[0].title, 'x'.repeat(130), 'a stored title over the limit is kept');
  assert.deepEqual(ctx.articles[0].personalWords, ['w']);
  assert.deepEqual([ctx.loadFailed, ctx.libraryReady, els.libraryRecovery.hidden], [false, true, true]);
  assert.equal(els.saveLocation.textContent, 'Saved in: /home/w/Library');
  assert.equal(els.statusSave.textContent, 'Library available — changes not yet saved');
  assert.equal(els.srStatus.textContent, 'Library available. Your current writing is unchanged.');
  assert.equal(ctx.state.body, 'kept writing', 'the writing in memory is never replaced');
  assert.equal(els.retryLibrary.disabled, false);
  assert.equal(ctx.document.activeElement, els.editor, 'the focus goes back to the editor');
  assert.deepEqual([els.editor.selectionStart, els.editor.selectionEnd], [4, 7]);

  await clock.advance(200);
  assert.equal(s.calls[3].name, 'savePrefs');
  assert.equal(s.calls[3].args[0].fontSize, 20, 'the stored preferences, not the defaults');
  s.calls[3].resolve(null);
  await clock.advance(600);
  assert.equal(s.calls[4].name, 'saveDoc');
  assert.equal(s.calls[4].args[0].doc.body, 'kept writing');
});

test('retry after a failed save: nothing unsaved gives "Library available"; a raised epoch stops it', async () => {
  const s = scriptedBridge();
  const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
  ctx.setLibraryUnavailable(false);
  assert.equal(ctx.loadFailed, false);
  els.retryLibrary.click();
  await settle();
  s.calls[0].resolve(listing([]));
  await settle();
  assert.deepEqual(s.names(), ['retryLibrary'], 'preferences adopted at start-up are not read again');
  assert.equal(els.statusSave.textContent, 'Library available');

  ctx.articles = [{ id: 'keep', body: '' }];
  els.retryLibrary.click();
  await settle();
  ctx.persistenceEpoch += 1;
  s.calls[1].resolve(listing([{ id: 'other', body: '' }]));
  await settle();
  assert.deepEqual(ctx.articles.map((a) => a.id), ['keep']);
  assert.equal(els.retryLibrary.disabled, false);

  // The retry waits for the queue as it stands.
  ctx.dirty = true;
  ctx.store.save();
  els.retryLibrary.click();
  await settle();
  assert.deepEqual(s.names().slice(2), ['saveDoc']);
  s.calls[2].resolve({ preferencesSaved: true });
  await settle();
  assert.deepEqual(s.names().slice(2), ['saveDoc', 'retryLibrary']);
  // While an operation runs the button is ignored.
  s.calls[3].resolve(listing([]));
  await settle();
  ctx.transitioning = true;
  els.retryLibrary.click();
  await clock.advance(1000);
  assert.equal(s.names().filter((n) => n === 'retryLibrary').length, 3);
});

// Single-draft mode.
const doc = (body) => JSON.stringify({ id: 'd', body });
const DRAFT = 'quorlin.doc.v1';
const SLOTS = ['quorlin.backup.v1a', 'quorlin.backup.v1b', 'quorlin.backup.v1c'];

test('single draft: the draft is written first, then slots highest first; unreadable texts never enter a slot', async () => {
  const cases = [
    {
      name: 'a readable draft and three readable backups',
      before: { [DRAFT]: doc('d0'), [SLOTS[0]]: doc('s1'), [SLOTS[1]]: doc('s2'), [SLOTS[2]]: doc('s3') },
      after: { [DRAFT]: 'new', [SLOTS[0]]: 'd0', [SLOTS[1]]: 's1', [SLOTS[2]]: 's2' },
      writes: [DRAFT, SLOTS[2], SLOTS[1], SLOTS[0]],
    },
    {
      name: 'an unreadable draft and a readable slot 1',
      before: { [DRAFT]: '{broken', [SLOTS[0]]: doc('s1') },
      after: { [DRAFT]: 'new', [SLOTS[0]]: 's1' },
      writes: [DRAFT, SLOTS[0]],
    },
    {
      name: 'nothing stored yet',
      before: {},
      after: { [DRAFT]: 'new' },
      writes: [DRAFT],
    },
    {
      name: 'a draft without a string body and a readable slot 2',
      before: { [DRAFT]: JSON.stringify({ body: 5 }), [SLOTS[1]]: doc('s2'), [SLOTS[2]]: doc('s3') },
      after: { [DRAFT]: 'new', [SLOTS[0]]: 's2', [SLOTS[1]]: 's3', [SLOTS[2]]: 's3' },
      writes: [DRAFT, SLOTS[1], SLOTS[0]],
    },
  ];
  for (const c of cases) {
    const storage = fakeStorage(c.before);
    const { ctx, els } = makeCtx({ storage });
    ctx.state.body = 'new';
    ctx.dirty = true;
    assert.equal(await ctx.store.save(), true, c.name);
    const bodies = {};
    for (const key of [DRAFT, ...SLOTS]) if (storage.map.has(key)) bodies[key] = JSON.parse(storage.map.get(key)).body;
    assert.deepEqual(bodies, c.after, c.name);
    assert.deepEqual(storage.writes.filter((k) => k !== 'quorlin.prefs.v1'), c.writes, c.name);
    assert.deepEqual([els.statusSave.textContent, els.statusSave.dataset.failed, ctx.dirty], ['Saved', 'false', false], c.name);
    assert.equal(storage.writes.at(-1), 'quorlin.prefs.v1', c.name);
  }
});

test('single draft: storage full on the draft fails and rotates nothing; on a slot or the preferences it still saves', async () => {
  const before = { [DRAFT]: doc('old'), [SLOTS[0]]: doc('s1') };
  const full = fakeStorage(before);
  full.failWrites.add(DRAFT);
  const a = makeCtx({ storage: full });
  a.ctx.dirty = true;
  assert.equal(await a.ctx.store.save(), false);
  assert.deepEqual([a.els.statusSave.textContent, a.els.statusSave.dataset.failed, a.ctx.dirty, a.els.copyNote.textContent],
    ['Saving failed', 'true', true, 'Saving failed']);
  assert.deepEqual(full.writes, []);

  const slotFull = fakeStorage(before);
  slotFull.failWrites.add(SLOTS[0]);
  const b = makeCtx({ storage: slotFull });
  b.ctx.dirty = true;
  assert.equal(await b.ctx.store.save(), true);
  assert.equal(b.els.statusSave.textContent, 'Saved');

  const prefsFull = fakeStorage();
  prefsFull.failWrites.add('quorlin.prefs.v1');
  const c = makeCtx({ storage: prefsFull });
  assert.equal(await c.ctx.store.save(), true);
  assert.equal(c.els.copyNote.textContent, SAVED_BUT_PREFS);

  const blocked = fakeStorage(before);
  blocked.failReads = true;
  const d = makeCtx({ storage: blocked });
  assert.equal(await d.ctx.store.save(), false);
  assert.equal(d.els.statusSave.textContent, 'Saving failed');
});

test('single draft load order: draft, first readable slot (recovered), corrupt, fresh', (t) => {
  // Start-up sets the editor's font on the page's body.
  globalThis.document = { body: { dataset: {} } };
  t.after(() => { delete globalThis.document; });
  const prefs = JSON.stringify({ fontSize: 18 });
  const cases = [
    ['readable draft', { [DRAFT]: doc('d'), [SLOTS[0]]: doc('s1') }, { body: 'd', recovered: false }],
    ['draft unreadable, slot 2 readable', { [DRAFT]: 'nope', [SLOTS[0]]: '[]', [SLOTS[1]]: doc('s2') }, { body: 's2', recovered: true }],
    ['nothing readable', { [DRAFT]: 'nope', [SLOTS[2]]: '{"body":1}' }, { body: null, corrupt: true }],
    ['prefs and no draft', { 'quorlin.prefs.v1': prefs }, { body: null }],
  ];
  for (const [name, entries, want] of cases) {
    const { ctx, els } = makeCtx({ storage: fakeStorage(entries), startup: true });
    const loaded = ctx.store.load();
    assert.equal(loaded.doc ? loaded.doc.body : null, want.body, name);
    if ('recovered' in want) assert.equal(loaded.recovered, want.recovered, name);
    assert.equal(loaded.corrupt === true, want.corrupt === true, name);
    if (want.corrupt) {
      // The writer is told on the status line and the notice line.
      assert.deepEqual(ctx.initWith(loaded), [], name);
      const unreadable = 'Saved draft unreadable and no backup worked: download a copy before writing.';
      assert.deepEqual([els.statusSave.textContent, els.statusSave.dataset.failed, els.copyNote.textContent], [unreadable, 'true', unreadable], name);
    }
  }
  const withPrefs = makeCtx({ storage: fakeStorage({ 'quorlin.prefs.v1': prefs }) }).ctx.store.load();
  assert.deepEqual(withPrefs.prefs, { fontSize: 18 });
  assert.equal(makeCtx({ storage: fakeStorage({ 'quorlin.prefs.v1': '{oops' }) }).ctx.store.load().prefs, null);
  const blocked = fakeStorage({ [DRAFT]: doc('d') });
  blocked.failReads = true;
  assert.deepEqual(makeCtx({ storage: blocked }).ctx.store.load(), { doc: null, prefs: null });
});

test('single draft preferences are written at once when the timer fires', async () => {
  const storage = fakeStorage();
  const { ctx, clock, els } = makeCtx({ storage });
  ctx.prefs.wpm = 300;
  ctx.schedulePrefs();
  await clock.advance(199);
  assert.deepEqual(storage.writes, []);
  await clock.advance(1);
  assert.equal(JSON.parse(storage.map.get('quorlin.prefs.v1')).wpm, 300);
  assert.equal(els.preferencesStatus.textContent, 'Settings saved on this device.');
  storage.failWrites.add('*');
  ctx.schedulePrefs();
  await clock.advance(200);
  assert.equal(els.preferencesStatus.dataset.failed, 'true');
});

test('a save marks the article saved only when nothing of it changed meanwhile, its text or any other field', async () => {
  const long = 'A long text. '.repeat(20000);
  const cases = [
    ['nothing', () => {}, ['Saved', false]],
    ['the same text again, built anew', (state) => { state.body = long.split('').join(''); }, ['Saved', false]],
    ['the text', (state) => { state.body = `${long}!`; }, ['Saving…', true]],
    ['the title', (state) => { state.title = 'Renamed'; }, ['Saving…', true]],
    ['a field the store does not know', (state) => { state.extra = { kept: true }; }, ['Saving…', true]],
  ];
  for (const [what, change, want] of cases) {
    const s = scriptedBridge();
    const { ctx, clock, els } = makeCtx({ bridge: s.bridge });
    edit(ctx, long);
    await clock.advance(800);
    change(ctx.state);
    s.calls[0].resolve({ preferencesSaved: true, preferencesError: null });
    await settle();
    assert.deepEqual([els.statusSave.textContent, ctx.dirty], want, what);
  }
});
