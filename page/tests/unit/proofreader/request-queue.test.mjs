// One running, one waiting: what both workers' clients rely on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequestQueue } from '../../../src/proofreader/request-queue.js';

test('one job runs, only the newest waits, and it starts when the running one is over', () => {
  const started = [];
  const queue = createRequestQueue((job) => { started.push(job); });
  assert.equal(queue.submit('a'), null);
  assert.equal(queue.submit('b'), null);
  assert.equal(queue.submit('c'), 'b', 'the newer request answers the one it replaced');
  assert.deepEqual(started, ['a']);
  queue.done();
  assert.deepEqual(started, ['a', 'c']);
  assert.equal(queue.running, 'c');
  queue.done();
  assert.equal(queue.running, null);
});

test('a start that refuses its job, or clears the queue, leaves nothing running', () => {
  const refusing = createRequestQueue((job) => job !== 'stale');
  refusing.submit('a');
  refusing.submit('stale');
  refusing.done();
  assert.equal(refusing.running, null);
  assert.equal(refusing.submit('next'), null, 'a new job runs at once');
  assert.equal(refusing.running, 'next');

  let queue = null;
  queue = createRequestQueue(() => { queue.clear(); });
  queue.submit('a');
  assert.equal(queue.running, null);
});

test('clearing answers the running job and the waiting one, running first', () => {
  const queue = createRequestQueue(() => {});
  queue.submit('a');
  queue.submit('b');
  assert.deepEqual(queue.clear(), ['a', 'b']);
  assert.equal(queue.running, null);
  assert.deepEqual(queue.clear(), []);
});
