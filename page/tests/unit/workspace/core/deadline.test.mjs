// The pause timer: one call once the last push's time has come, with one
// timer held however many pushes came meanwhile.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDeadline } from '../../../../src/workspace/core/deadline.js';
import { manualClock } from '../fixture.mjs';

/** A manual clock that counts the timers armed and cleared. */
function countingClock() {
  const clock = manualClock();
  const counts = { armed: 0, cleared: 0 };
  return {
    clock: {
      ...clock,
      setTimeout(fn, ms) { counts.armed += 1; return clock.setTimeout(fn, ms); },
      clearTimeout(id) { counts.cleared += 1; clock.clearTimeout(id); },
    },
    counts,
  };
}

test('steady pushes call once, a full pause after the last, with one timer at a time', async () => {
  const { clock, counts } = countingClock();
  const calls = [];
  const start = clock.now();
  const pause = createDeadline(clock, () => calls.push(clock.now() - start));
  // Forty keys 30 ms apart, each putting the call 150 ms off.
  for (let i = 0; i < 40; i++) {
    pause.push(150);
    await clock.advance(30);
  }
  assert.deepEqual(calls, [], 'nothing is called while the pushes come sooner than the pause');
  assert.equal(counts.cleared, 0, 'no timer is cleared by a later push');
  // Armed once per pause's length (1.2 s / 150 ms), not once per push.
  assert.ok(counts.armed <= 10, `armed ${counts.armed} times for 40 pushes`);
  assert.equal(clock.pending(), 1);
  await clock.advance(1000);
  assert.deepEqual(calls, [39 * 30 + 150], 'called exactly the pause after the last push');
  assert.equal(pause.pending, false);
  assert.equal(clock.pending(), 0);
});

test('a sooner due time than the timer armed is kept, and cancel drops the call', async () => {
  const { clock } = countingClock();
  const calls = [];
  const start = clock.now();
  const pause = createDeadline(clock, () => calls.push(clock.now() - start));
  pause.push(800);
  await clock.advance(100);
  pause.push(50);
  await clock.advance(100);
  assert.deepEqual(calls, [150], 'the shorter wait is not held to the earlier, longer one');
  await clock.advance(1000);
  assert.deepEqual(calls, [150], 'the earlier timer left nothing behind');

  pause.push(100);
  await clock.advance(50);
  pause.cancel();
  assert.equal(pause.pending, false);
  await clock.advance(1000);
  assert.deepEqual(calls, [150]);

  // Usable again after a cancel and after a call.
  pause.push(100);
  await clock.advance(100);
  assert.equal(calls.length, 2);
});
