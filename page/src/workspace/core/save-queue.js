// The one ordered queue through which every native write passes. A step
// starts only after the previous one has settled, and a failed step never
// stops the chain.

export function createSaveQueue() {
  let tail = Promise.resolve();
  return {
    /**
     * Appends a step. Answers the step's own outcome (which may reject);
     * the queue goes on after it either way.
     * @template T
     * @param {() => T | Promise<T>} step
     * @returns {Promise<T>}
     */
    enqueue(step) {
      const run = tail.then(() => step());
      tail = run.then(() => {}, () => {});
      return run;
    },
    /** Settles when everything queued so far has settled. */
    drain() {
      return tail;
    },
  };
}
