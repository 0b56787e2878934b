// One running, one waiting: the request queue of both workers' clients. A
// worker answers its requests in order, so requests posted while it works
// would queue behind one another; instead one runs there and only the newest
// waits, so the answers keep up with typing.

/**
 * @param {(job: object) => boolean | void} start  starts a job in the worker;
 *   false when the job is no longer wanted and was not started
 */
export function createRequestQueue(start) {
  let running = null;
  let waiting = null;

  function run(job) {
    running = job;
    // A start may clear the queue (its worker failed) or refuse a stale job.
    if (start(job) === false && running === job) running = null;
  }

  return {
    get running() { return running; },
    /** Runs `job` now when nothing runs; else it waits in place of the one
     *  that waited, which it answers (or null). */
    submit(job) {
      if (!running) {
        run(job);
        return null;
      }
      const replaced = waiting;
      waiting = job;
      return replaced;
    },
    /** The running job is over (answered, failed or given up on); the waiting one starts. */
    done() {
      running = null;
      const next = waiting;
      waiting = null;
      if (next) run(next);
    },
    /** Drops both jobs and answers them, running first. */
    clear() {
      const jobs = [running, waiting].filter(Boolean);
      running = null;
      waiting = null;
      return jobs;
    },
  };
}
