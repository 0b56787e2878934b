// A call that waits for a pause: each new push moves the time it is due,
// and one timer serves them all. Typing pushes at every key; clearing and
// arming a timer per key would cost each key a timer, where here the timer
// armed first is kept and, when it fires early, waits on for what is left.

/**
 * @param {{ setTimeout: Function, clearTimeout: Function, now: () => number }} clock
 * @param {() => void} fn  called once the latest due time has come
 */
export function createDeadline(clock, fn) {
  let timer = null;
  // When the timer armed fires, and when the call is due (at or after it).
  let firesAt = 0;
  let dueAt = 0;

  function arm(delay) {
    firesAt = clock.now() + delay;
    timer = clock.setTimeout(fire, delay);
  }

  function fire() {
    timer = null;
    const left = dueAt - clock.now();
    if (left > 0) {
      arm(left);
      return;
    }
    fn();
  }

  function cancel() {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
  }

  return {
    /** The call is due `delay` ms from now, sooner or later than it was. */
    push(delay) {
      dueAt = clock.now() + delay;
      // A timer that fires by then is kept; a sooner due time needs its own.
      if (timer !== null && firesAt <= dueAt) return;
      cancel();
      arm(delay);
    },
    cancel,
    get pending() { return timer !== null; },
  };
}
