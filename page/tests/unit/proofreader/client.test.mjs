// The proofreader client against a scripted worker and a manual clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createProofreaderClient, TIMEOUT_MS, CREATION_TIMEOUT_MS, SUPERSEDED, TOO_LONG, WORKER_FAILED, CHECK_FAILED, RESET,
} from '../../../src/proofreader/client.js';
import { FAILURE } from '../../../src/proofreader/protocol.js';

/** A client whose workers and timers are all visible. */
function harness({ failCreate, failPost } = {}) {
  const workers = [];
  const timers = new Map();
  let now = 0;
  let nextTimer = 0;

  class FakeWorker {
    constructor(url, options) {
      if (failCreate) throw new Error(failCreate);
      this.url = url;
      this.options = options;
      this.posted = [];
      this.terminated = false;
      workers.push(this);
    }
    postMessage(message) {
      if (failPost) throw new Error(failPost);
      this.posted.push(structuredClone(message));
    }
    terminate() { this.terminated = true; }
    answer(data) { this.onmessage({ data }); }
    ready() { this.answer({ id: this.lastId(), checker: 'ready' }); }
    lastId() { return this.posted.at(-1).id; }
  }

  const env = {
    Worker: FakeWorker,
    setTimeout(fn, ms) { nextTimer += 1; timers.set(nextTimer, { fn, at: now + ms }); return nextTimer; },
    clearTimeout(id) { timers.delete(id); },
  };
  const advance = (ms) => {
    now += ms;
    for (const [id, t] of [...timers]) {
      if (t.at <= now && timers.has(id)) { timers.delete(id); t.fn(); }
    }
  };
  return { client: createProofreaderClient(env), workers, timers, advance };
}

/** Settles into { ok, value } or { ok: false, message } without throwing. */
const outcome = (promise) => promise.then((value) => ({ ok: true, value }), (err) => ({ ok: false, message: err.message }));
const flush = () => new Promise((r) => setImmediate(r));

test('the first check starts a classic worker from the page\'s worker script and posts at once', async () => {
  const h = harness();
  const request = { text: 'teh', dialect: 'british' };
  const done = outcome(h.client.check(request));
  assert.equal(h.workers.length, 1);
  const [w] = h.workers;
  // Relative: it resolves against the page, under the page's own scheme.
  assert.equal(w.url, 'proofreader-worker.js');
  assert.equal(w.options, undefined, 'a classic worker, not a module');
  assert.deepEqual(w.posted, [{ id: 1, request }]);
  w.answer({ id: 1, ok: true, issues: [{ id: 'n' }], uncheckedParagraphs: 2 });
  const answered = await done;
  assert.deepEqual(answered, { ok: true, value: [{ id: 'n' }] });
  assert.equal(answered.value.uncheckedParagraphs, 2, 'the count of paragraphs the checker could not read');
  assert.equal(h.timers.size, 0, 'the timer is cleared');
});

test('three quick checks: the middle one is superseded, the last runs in the same worker', async () => {
  const h = harness();
  const first = outcome(h.client.check({ text: 'a' }));
  const second = outcome(h.client.check({ text: 'b' }));
  assert.equal(h.workers[0].posted.length, 1, 'the second waits');
  const third = outcome(h.client.check({ text: 'c' }));
  assert.deepEqual(await second, { ok: false, message: SUPERSEDED });
  h.workers[0].answer({ id: 1, ok: true, issues: [] });
  assert.deepEqual(await first, { ok: true, value: [] });
  assert.equal(h.workers.length, 1);
  assert.deepEqual(h.workers[0].posted.map((m) => [m.id, m.request.text]), [[1, 'a'], [3, 'c']]);
  h.workers[0].answer({ id: 3, ok: true, issues: ['c'] });
  assert.deepEqual(await third, { ok: true, value: ['c'] });
});

/**
 * Moves the clock on `shortOf` ms, one short of the first worker's bound, and
 * requires it still running; then one more: every job fails as too long and
 * the worker is ended.
 */
async function timesOutAfter(h, shortOf, jobs) {
  h.advance(shortOf);
  await flush();
  assert.equal(h.workers[0].terminated, false);
  h.advance(1);
  for (const job of jobs) assert.deepEqual(await job, { ok: false, message: TOO_LONG });
  assert.equal(h.workers[0].terminated, true);
}

test('a check that is never answered times out with the job behind it; the next check starts a new worker', async () => {
  const h = harness();
  const first = outcome(h.client.check({ text: 'a' }));
  h.workers[0].ready();
  h.advance(TIMEOUT_MS - 5000);
  // Time spent pending does not count for the waiting job.
  const second = outcome(h.client.check({ text: 'b' }));
  await timesOutAfter(h, 4999, [first, second]);
  const third = outcome(h.client.check({ text: 'c' }));
  assert.equal(h.workers.length, 2);
  assert.equal(h.workers[1].url, 'proofreader-worker.js');
  // A late reply from the old worker, or for the timed-out job, is ignored.
  h.workers[0].answer({ id: 1, ok: true, issues: ['late'] });
  h.workers[1].answer({ id: 1, ok: true, issues: ['late'] });
  h.workers[1].answer({ id: 3, ok: true, issues: ['c'] });
  assert.deepEqual(await third, { ok: true, value: ['c'] });
});

test('the time-out of a job counts from its own post', async () => {
  const h = harness();
  const first = outcome(h.client.check({ text: 'a' }));
  h.workers[0].ready();
  h.advance(15000);
  const second = outcome(h.client.check({ text: 'b' }));
  h.workers[0].answer({ id: 1, ok: true, issues: [] });
  await first;
  h.advance(TIMEOUT_MS - 1);
  await flush();
  h.workers[0].answer({ id: 2, ok: true, issues: ['b'] });
  assert.deepEqual(await second, { ok: true, value: ['b'] });
});

test('a failure reply fails only its own job; the waiting job runs in the same worker', async () => {
  const cases = [
    { reply: { ok: false, error: 'Checker exploded.' }, message: 'Checker exploded.' },
    { reply: { ok: false }, message: CHECK_FAILED },
    { reply: { ok: false, error: '' }, message: CHECK_FAILED },
    { reply: { issues: [] }, message: CHECK_FAILED },
  ];
  for (const { reply, message } of cases) {
    const h = harness();
    const first = outcome(h.client.check({ text: 'a' }));
    const second = outcome(h.client.check({ text: 'b' }));
    h.workers[0].answer({ id: 1, ...reply });
    assert.deepEqual(await first, { ok: false, message }, JSON.stringify(reply));
    assert.equal(h.workers[0].terminated, false);
    assert.equal(h.workers[0].lastId(), 2);
    h.workers[0].answer({ id: 2, ok: true, issues: [] });
    assert.deepEqual(await second, { ok: true, value: [] });
  }
});

test('replies for another id, or with nothing active, are ignored', async () => {
  const h = harness();
  const first = outcome(h.client.check({ text: 'a' }));
  const w = h.workers[0];
  w.answer({ id: 7, ok: true, issues: ['wrong'] });
  w.answer(null);
  w.answer({ id: '1', ok: true, issues: ['wrong'] });
  w.answer({ id: 1, ok: true, issues: ['right'] });
  w.answer({ id: 1, ok: true, issues: ['again'] });
  assert.deepEqual(await first, { ok: true, value: ['right'] });
});

test('an error event fails the active and the waiting job and discards the worker', async () => {
  const h = harness();
  const first = outcome(h.client.check({ text: 'a' }));
  const second = outcome(h.client.check({ text: 'b' }));
  const old = h.workers[0];
  old.onerror(new Event('error'));
  assert.deepEqual(await first, { ok: false, message: WORKER_FAILED });
  assert.deepEqual(await second, { ok: false, message: WORKER_FAILED });
  assert.equal(old.terminated, true);
  // The discarded worker's handlers can no longer touch its successor's jobs.
  const third = outcome(h.client.check({ text: 'c' }));
  old.onerror(new Event('error'));
  old.answer({ id: 3, ok: true, issues: ['stale'] });
  h.workers[1].answer({ id: 3, ok: true, issues: ['fresh'] });
  assert.deepEqual(await third, { ok: true, value: ['fresh'] });
});

test('a failed start fails with its own message and leaves no worker behind', async () => {
  for (const option of [{ failCreate: 'Workers are disabled.' }, { failPost: 'Could not clone.' }]) {
    const h = harness(option);
    const first = outcome(h.client.check({ text: 'a' }));
    const message = option.failCreate || option.failPost;
    assert.deepEqual(await first, { ok: false, message });
    assert.equal(h.timers.size, 0);
    if (option.failPost) assert.equal(h.workers[0].terminated, true);
  }
});

test('reset', async () => {
  const h = harness();
  h.client.reset();
  assert.equal(h.workers.length, 0, 'nothing outstanding: nothing to fail');

  const first = outcome(h.client.check({ text: 'a' }));
  h.workers[0].answer({ id: 1, ok: true, issues: [] });
  await first;
  assert.equal(h.client.reset(), undefined);
  assert.equal(h.workers[0].terminated, true, 'an idle worker is discarded');

  const second = outcome(h.client.check({ text: 'b' }));
  const third = outcome(h.client.check({ text: 'c' }));
  h.client.reset();
  assert.deepEqual(await second, { ok: false, message: RESET });
  assert.deepEqual(await third, { ok: false, message: RESET });
  assert.equal(h.timers.size, 0);
  h.workers[1].answer({ id: 2, ok: true, issues: [] });

  // Ids keep counting across resets and restarts.
  const fourth = outcome(h.client.check({ text: 'd' }));
  assert.equal(h.workers.length, 3);
  assert.deepEqual(h.workers[2].posted.map((m) => m.id), [4]);
  h.workers[2].answer({ id: 4, ok: true, issues: [] });
  await fourth;
  h.advance(TIMEOUT_MS);
  const fifth = outcome(h.client.check({ text: 'e' }));
  assert.equal(h.workers[2].lastId(), 5);
  h.workers[2].ready();
  h.advance(TIMEOUT_MS);
  assert.deepEqual(await fifth, { ok: false, message: TOO_LONG });
  outcome(h.client.check({ text: 'f' }));
  assert.equal(h.workers[3].lastId(), 6);
});

test('starting the worker and creating its checker count against their own bound, not the check limit', async () => {
  const h = harness();
  const first = outcome(h.client.check({ text: 'a' }));
  const second = outcome(h.client.check({ text: 'b' }));
  const [w] = h.workers;
  // Thirty seconds to parse the script and create the checker.
  w.answer({ id: 1, checker: 'creating' });
  h.advance(30000);
  await flush();
  assert.equal(w.terminated, false, 'no time-out while the checker is being created');
  w.ready();
  h.advance(TIMEOUT_MS - 1);
  w.answer({ id: 1, ok: true, issues: ['a'] });
  assert.deepEqual(await first, { ok: true, value: ['a'] });
  // The checker is ready now: the next job has the check limit from its post.
  assert.equal(w.lastId(), 2);
  h.advance(TIMEOUT_MS);
  assert.deepEqual(await second, { ok: false, message: TOO_LONG });
  assert.equal(h.workers.length, 1, 'the worker was started once');
});

test('a creation that runs past its bound fails the active and the waiting job; a new checker in a running worker gets that bound', async () => {
  const h = harness();
  const first = outcome(h.client.check({ text: 'a' }));
  const second = outcome(h.client.check({ text: 'b' }));
  await timesOutAfter(h, CREATION_TIMEOUT_MS - 1, [first, second]);

  // A worker whose checker was ready makes a new one (the last one failed):
  // the creation bound again, then the check limit from the word "ready".
  const third = outcome(h.client.check({ text: 'c' }));
  const w = h.workers[1];
  w.ready();
  w.answer({ id: 3, ok: true, issues: [] });
  await third;
  const fourth = outcome(h.client.check({ text: 'd' }));
  w.answer({ id: 4, checker: 'creating' });
  h.advance(CREATION_TIMEOUT_MS - 1);
  w.ready();
  h.advance(TIMEOUT_MS - 1);
  await flush();
  assert.equal(w.terminated, false);
  h.advance(1);
  assert.deepEqual(await fourth, { ok: false, message: TOO_LONG });
  // Word about another job changes nothing.
  const fifth = outcome(h.client.check({ text: 'e' }));
  h.workers[2].ready();
  h.workers[2].answer({ id: 4, checker: 'creating' });
  h.advance(TIMEOUT_MS);
  assert.deepEqual(await fifth, { ok: false, message: TOO_LONG });
});

test('each failure carries its code, which is what callers compare', async () => {
  const codeOf = (promise) => promise.then(() => null, (err) => err.code);
  const h = harness();
  const active = codeOf(h.client.check({ text: 'a' }));
  const waiting = codeOf(h.client.check({ text: 'b' }));
  const newest = codeOf(h.client.check({ text: 'c' }));
  assert.equal(await waiting, FAILURE.superseded);
  h.workers[0].answer({ id: h.workers[0].lastId(), ok: false, error: 'the checker broke' });
  assert.equal(await active, FAILURE.checkFailed);
  h.advance(CREATION_TIMEOUT_MS);
  assert.equal(await newest, FAILURE.tooLong);
  const resetJob = codeOf(h.client.check({ text: 'd' }));
  h.client.reset();
  assert.equal(await resetJob, FAILURE.reset);
  const broken = codeOf(h.client.check({ text: 'e' }));
  h.workers.at(-1).onerror(new Event('error'));
  assert.equal(await broken, FAILURE.workerFailed);
});

test('a warm start makes the worker and its checker before any check; the check then runs in it with the check limit once the checker is ready', async () => {
  const h = harness();
  h.client.warm();
  h.client.warm();
  assert.equal(h.workers.length, 1, 'one worker, however often warmed');
  const [w] = h.workers;
  assert.deepEqual(w.posted, [{ warm: true }]);
  assert.equal(h.timers.size, 0, 'nothing is timed before a check is asked for');
  // The check arrives while the checker is still being made: the creation bound.
  const first = outcome(h.client.check({ text: 'a' }));
  assert.deepEqual(w.posted.at(-1), { id: 1, request: { text: 'a' } });
  h.advance(TIMEOUT_MS + 1);
  await flush();
  assert.equal(w.terminated, false);
  w.answer({ warm: true, checker: 'ready' });
  h.advance(TIMEOUT_MS - 1);
  await flush();
  assert.equal(w.terminated, false);
  h.advance(1);
  assert.deepEqual(await first, { ok: false, message: TOO_LONG });
  // A failed warm start leaves the next check to start a worker as before.
  const f = harness({ failCreate: 'no workers here' });
  f.client.warm();
  assert.equal(f.workers.length, 0);
  assert.deepEqual(await outcome(f.client.check({ text: 'b' })), { ok: false, message: 'no workers here' });
});
