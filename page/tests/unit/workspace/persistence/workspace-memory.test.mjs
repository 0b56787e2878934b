// The per-article workspace memory: when it is recorded, what a record
// holds, and how an article gets its caret, scroll, reviewer and Read view
// back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeCtx, fakeWindow } from '../fixture.mjs';
import { wireWorkspaceMemory } from '../../../../src/workspace/persistence/workspace-memory.js';

function setup() {
  const win = fakeWindow();
  const t = makeCtx({ window: win });
  Object.assign(t.ctx, wireWorkspaceMemory(t.ctx));
  const seen = { inspector: [], reading: [], views: [] };
  t.ctx.startInspectorAt = (offset) => seen.inspector.push(offset);
  t.ctx.scrollReadingTo = (offset) => seen.reading.push(offset);
  t.ctx.currentNote = () => t.ctx.activeNote ?? null;
  t.ctx.actions.define('view-read', { run: () => { seen.views.push('read'); t.ctx.previewOpen = true; } });
  t.ctx.state.body = 'x'.repeat(50);
  t.els.editor.value = t.ctx.state.body;
  return { ...t, win, seen };
}

const positions = (ctx) => ctx.prefs.workspace.positions;

test('one shared timer records 100 ms after the editor and 150 ms after the window pause', async () => {
  const { ctx, els, clock, win } = setup();
  for (const type of ['select', 'keyup', 'mouseup', 'scroll', 'blur']) {
    els.editor.selectionStart = 3;
    els.editor.dispatch(type);
    await clock.advance(99);
    assert.equal(positions(ctx)['article-one'], undefined, `${type}: not before the pause`);
  }
  await clock.advance(1);
  assert.equal(positions(ctx)['article-one'].start, 3);

  els.editor.selectionStart = 5;
  els.editor.dispatch('keyup');
  win.scroll();
  await clock.advance(100);
  assert.equal(positions(ctx)['article-one'].start, 3, 'the window scroll restarted the same timer at 150 ms');
  await clock.advance(50);
  assert.equal(positions(ctx)['article-one'].start, 5);
  assert.equal(clock.pending(), 1, 'only the preferences save is left waiting');
});

test('nothing is recorded during start-up, a private session, clearing, after a clear or during a restore; a raised epoch drops the timer', async () => {
  for (const flag of ['initializing', 'privateSession', 'clearing', 'localDataCleared', 'importing', 'epoch']) {
    const { ctx, els, clock } = setup();
    els.editor.dispatch('keyup');
    if (flag === 'privateSession') ctx.prefs.privateSession = true;
    else if (flag === 'epoch') ctx.persistenceEpoch += 1;
    else ctx[flag] = true;
    await clock.advance(200);
    if (flag !== 'epoch') ctx.rememberWorkspace();
    assert.deepEqual(positions(ctx), {}, flag);
  }
  // While clearing, the events do not even start the timer.
  const { ctx, els, clock } = setup();
  ctx.clearing = true;
  els.editor.dispatch('keyup');
  ctx.clearing = false;
  await clock.advance(200);
  assert.deepEqual(positions(ctx), {});
});

test('a record holds the selection, scrolls, reviewer, the shown note and the Read view anchor; a known id keeps its place', () => {
  const { ctx, els, win } = setup();
  ctx.prefs.workspace = { activeId: '', positions: { 'article-one': { start: 1 }, 'article-two': { start: 2 } } };
  Object.assign(els.editor, { selectionStart: 4, selectionEnd: 9, scrollTop: 120 });
  win.scrollY = 30;
  els.reviewerSel.value = 'structure';
  ctx.activeNote = { from: 17, to: 20 };
  ctx.rememberWorkspace();
  assert.deepEqual(Object.keys(positions(ctx)), ['article-one', 'article-two']);
  assert.deepEqual(positions(ctx)['article-one'], {
    start: 4, end: 9, scroll: 120, page: 30, anchor: 4, reviewFrom: 17, reading: false, reviewer: 'structure',
  });
  assert.equal(ctx.prefs.workspace.activeId, 'article-one');
  assert.equal(els.preferencesStatus.textContent, 'Saving settings…', 'a preferences save is scheduled');

  // With the Read view open the anchor is the first block still in sight.
  const block = (from, bottom) => ({ dataset: { from: String(from) }, getBoundingClientRect: () => ({ bottom }) });
  els.readingPreview.querySelectorAll = () => [block(0, 40), block(12, 88), block(33, 89), block(40, 400)];
  ctx.previewOpen = true;
  ctx.activeNote = null;
  ctx.state.id = 'article-new';
  ctx.rememberWorkspace();
  assert.deepEqual(Object.keys(positions(ctx)), ['article-one', 'article-two', 'article-new'], 'a new id goes last');
  assert.deepEqual(positions(ctx)['article-new'], {
    start: 4, end: 9, scroll: 120, page: 30, anchor: 33, reviewFrom: 4, reading: true, reviewer: 'structure',
  });
  els.readingPreview.querySelectorAll = () => [block(0, 10)];
  assert.equal(ctx.readingAnchor(), 4, 'no block in sight: the selection start');
});

test('restoring puts back the selection (capped), scrolls, reviewer, the inspector start and the page offset', () => {
  const cases = [
    { rec: { start: 5, end: 9, scroll: 40, page: 70, reviewer: 'structure', reviewFrom: 8 }, sel: [5, 9], inspector: 8, reviewer: 'structure' },
    // A shortened text puts the caret at its end.
    { rec: { start: 80, end: 90 }, sel: [50, 50], inspector: 50, reviewer: 'clarity' },
    { rec: { start: 7, end: 0, reviewFrom: 0 }, sel: [7, 7], inspector: 7, reviewer: 'clarity' },
  ];
  for (const c of cases) {
    const { ctx, els, win, seen } = setup();
    ctx.prefs.workspace = { activeId: 'other', positions: { 'article-one': c.rec } };
    ctx.restoreWorkspace();
    const label = JSON.stringify(c.rec);
    assert.deepEqual([els.editor.selectionStart, els.editor.selectionEnd], c.sel, label);
    assert.equal(els.editor.scrollTop, c.rec.scroll ?? 0, label);
    assert.equal(els.reviewerSel.value, c.reviewer, label);
    assert.deepEqual(seen.inspector, [c.inspector], label);
    assert.deepEqual(win.scrolledTo, [c.rec.page ?? 0], label);
    assert.deepEqual(seen.views, [], label);
    assert.equal(ctx.prefs.workspace.activeId, 'article-one', label);
    assert.equal(els.preferencesStatus.textContent, '', `${label}: restoring schedules no save`);
  }
});

test('restoring without a record starts at the top; a record of an open Read view reopens it at its anchor', () => {
  const fresh = setup();
  Object.assign(fresh.els.editor, { selectionStart: 9, selectionEnd: 12, scrollTop: 300 });
  fresh.els.reviewerSel.value = 'structure';
  fresh.ctx.restoreWorkspace();
  assert.deepEqual([fresh.els.editor.selectionStart, fresh.els.editor.selectionEnd, fresh.els.editor.scrollTop], [0, 0, 0]);
  assert.equal(fresh.els.reviewerSel.value, 'clarity');
  assert.deepEqual(fresh.seen.inspector, [null]);

  for (const [anchor, want] of [[20, 20], [500, 50]]) {
    const { ctx, els, seen } = setup();
    ctx.prefs.workspace = { activeId: '', positions: { 'article-one': { start: 2, end: 4, reading: true, anchor } } };
    ctx.restoreWorkspace();
    assert.deepEqual([els.editor.selectionStart, els.editor.selectionEnd], [want, want]);
    assert.deepEqual(seen.views, ['read']);
    assert.deepEqual(seen.reading, [want]);
  }
});
