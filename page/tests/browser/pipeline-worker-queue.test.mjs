// The analysis worker answers in order, so the pipeline keeps one request
// there and only the newest waiting: a slow worker never builds a queue of
// stale analyses that makes the current one late enough for the main thread
// to take it over while the writer types.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useReviewPage } from './review-support.mjs';

const { inPage } = useReviewPage();

const PROSE = 'The the report needs tightening before Friday. We utilize many tools.';

test('requests made while the worker works collapse into the newest, posted when it answers', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, proofreader: null });
    const revs = [];
    for (let i = 0; i < 4; i++) { h.edit(' More.'); h.clock.advance(150); revs.push(h.pipeline.currentRev); }
    const whileBusy = h.worker.posted.map((p) => p.textRevision);
    h.worker.answer(revs[0]); // stale: dropped, and the worker is free again
    const afterFirst = h.worker.posted.map((p) => p.textRevision);
    h.worker.answer(revs[3]);
    h.clock.advance(5000);
    return { revs, whileBusy, afterFirst, shown: h.pipeline.lastAnalysis?.textRevision, mainRuns: h.state.mainThreadRuns,
      posted: h.worker.posted.length, text: h.worker.posted[1].text === h.els.editor.value };
  }, PROSE);
  assert.deepEqual(seen.whileBusy, [seen.revs[0]]);
  assert.deepEqual(seen.afterFirst, [seen.revs[0], seen.revs[3]], 'the middle requests are never posted');
  assert.equal(seen.shown, seen.revs[3]);
  assert.equal(seen.mainRuns, 0);
  assert.equal(seen.posted, 2);
  assert.equal(seen.text, true);
});

test('the watchdog counts from the post: a waiting request gets its own 2,000 ms before the main thread takes it', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, proofreader: null });
    h.api.runAnalysis();
    const stale = h.pipeline.currentRev;
    h.clock.advance(1000);
    h.edit(' More.');
    h.clock.advance(150);
    const newest = h.pipeline.currentRev;
    h.clock.advance(849); // 1,999 ms since the first post
    const before = { posted: h.worker.posted.length, mainRuns: h.state.mainThreadRuns };
    h.clock.advance(1); // the first request is silent: the newest is posted, not analysed here
    const atFirstWatchdog = { posted: h.worker.posted.map((p) => p.textRevision), mainRuns: h.state.mainThreadRuns };
    h.clock.advance(1999);
    const early = h.state.mainThreadRuns;
    h.clock.advance(1);
    const late = { mainRuns: h.state.mainThreadRuns, shown: h.pipeline.lastAnalysis?.textRevision };
    h.worker.answer(stale);
    h.worker.answer(newest); // arrives after the main thread's: changes nothing
    return { stale, newest, before, atFirstWatchdog, early, late, mainAfter: h.state.mainThreadRuns, posted: h.worker.posted.length };
  }, PROSE);
  assert.deepEqual(seen.before, { posted: 1, mainRuns: 0 });
  assert.deepEqual(seen.atFirstWatchdog, { posted: [seen.stale, seen.newest], mainRuns: 0 });
  assert.equal(seen.early, 0);
  assert.deepEqual(seen.late, { mainRuns: 1, shown: seen.newest });
  assert.equal(seen.mainAfter, 1);
  assert.equal(seen.posted, 2);
});

test('a worker error while a request waits analyses the newest on the main thread, once', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, proofreader: null });
    h.api.runAnalysis();
    h.edit(' More.');
    h.clock.advance(150);
    const newest = h.pipeline.currentRev;
    h.worker.error();
    const shown = h.pipeline.lastAnalysis?.textRevision;
    h.clock.advance(5000);
    return { newest, shown, mainRuns: h.state.mainThreadRuns, posted: h.worker.posted.length };
  }, PROSE);
  assert.equal(seen.shown, seen.newest);
  assert.equal(seen.mainRuns, 1);
  assert.equal(seen.posted, 1);
});

test('an answer already stale is never unpacked, and one that could not be unpacked keeps the answers in step', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, proofreader: null });
    let reads = 0;
    const send = (rev) => {
      const req = h.worker.posted.find((p) => p.textRevision === rev);
      const result = QuorlinEngine.analyze(req);
      result.structure = QuorlinEngine.structureReport(req.text, result.config.paragraphWords, !!req.title);
      h.worker.onmessage({ get data() { reads += 1; return { ok: true, rev, result }; } });
    };
    h.api.runAnalysis();
    const first = h.pipeline.currentRev;
    h.edit(' More.');
    h.clock.advance(150);
    const second = h.pipeline.currentRev;
    send(first); // stale: the waiting request is posted, the answer left packed
    const afterStale = { reads, posted: h.worker.posted.map((p) => p.textRevision) };
    send(second);
    const shownSecond = { reads, shown: h.pipeline.lastAnalysis?.textRevision };
    h.edit(' Again.');
    h.clock.advance(150);
    const third = h.pipeline.currentRev;
    h.edit(' And again.');
    h.clock.advance(150);
    const fourth = h.pipeline.currentRev;
    h.worker.onmessageerror(); // the answer to the third is lost on the way
    h.clock.advance(2000); // so the fourth waits for the watchdog to be posted
    send(fourth);
    return { first, second, third, fourth, afterStale, shownSecond, reads, shown: h.pipeline.lastAnalysis?.textRevision,
      posted: h.worker.posted.map((p) => p.textRevision), mainRuns: h.state.mainThreadRuns };
  }, PROSE);
  assert.deepEqual(seen.afterStale, { reads: 0, posted: [seen.first, seen.second] });
  assert.equal(seen.shownSecond.shown, seen.second);
  assert.ok(seen.shownSecond.reads >= 1);
  assert.deepEqual(seen.posted, [seen.first, seen.second, seen.third, seen.fourth]);
  assert.equal(seen.shown, seen.fourth);
  assert.equal(seen.mainRuns, 0);
});
