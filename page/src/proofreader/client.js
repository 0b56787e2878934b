// The proofreader client: the page's only way to the proofreader worker. At
// most one request runs in the worker and at most one waits (the request
// queue); requests made while a check runs collapse into the newest one, so
// proofreading keeps up with typing.
import { FAILURE, TOO_LONG, failure } from './protocol.js';
import { createRequestQueue } from './request-queue.js';

export { TOO_LONG };

export const TIMEOUT_MS = 20000;
/** The bound on starting a worker and creating its checker, which on a slow
 *  or busy machine can take far longer than a check. */
export const CREATION_TIMEOUT_MS = 120000;
export const SUPERSEDED = 'Superseded proofreading request.';
export const WORKER_FAILED = 'The offline proofreading worker could not run.';
export const CHECK_FAILED = 'Offline proofreading failed.';
export const RESET = 'Proofreading reset.';

/** The notes as the worker sent them, carrying (as `uncheckedParagraphs`)
 *  how many paragraphs the checker could not read. */
function withUnchecked(issues, count) {
  if (Array.isArray(issues)) {
    const value = Number.isInteger(count) && count > 0 ? count : 0;
    Object.defineProperty(issues, 'uncheckedParagraphs', { value, enumerable: false });
  }
  return issues;
}

/** The worker's script, a resource of the page beside index.html. */
export const WORKER_SCRIPT = 'proofreader-worker.js';

/**
 * A client over `env`: { script → the worker script's address, Worker,
 * setTimeout, clearTimeout }. Missing members come from the page's globals,
 * read when first needed.
 */
export function createProofreaderClient(env = {}) {
  const use = (name) => (name in env ? env[name] : globalThis[name]);
  // Relative, so it resolves against the page under the page's own scheme.
  const script = env.script || WORKER_SCRIPT;

  let worker = null;
  // Whether the current worker has reported a checker ready; until then its
  // job is bounded by the creation limit rather than the check limit.
  let checkerReady = false;
  const queue = createRequestQueue(post);
  let nextId = 0;

  function fail(error) {
    const current = worker;
    worker = null;
    if (current) {
      try { current.terminate(); } catch { /* already gone */ }
    }
    for (const job of queue.clear()) {
      if (job.timer !== null) use('clearTimeout')(job.timer);
      job.reject(error);
    }
  }

  function startWorker() {
    checkerReady = false;
    const instance = new (use('Worker'))(script);
    // Handlers stay bound to this instance: nothing from a discarded worker
    // may settle a job of its successor.
    instance.onmessage = (event) => { if (worker === instance) reply(event.data); };
    instance.onerror = () => { if (worker === instance) fail(failure(FAILURE.workerFailed, WORKER_FAILED)); };
    worker = instance;
  }

  function post(job) {
    try {
      if (!worker) startWorker();
      // The time-out counts from the post, so time spent waiting does not.
      arm(job);
      worker.postMessage({ id: job.id, request: job.request });
    } catch (err) {
      fail(err);
    }
  }

  /** (Re)arms the active job's timer: the check limit once the checker is
   *  ready, the creation limit while the worker starts or makes one. */
  function arm(job) {
    if (job.timer !== null) use('clearTimeout')(job.timer);
    job.timer = use('setTimeout')(() => { if (queue.running === job) fail(failure(FAILURE.tooLong, TOO_LONG)); },
      checkerReady ? TIMEOUT_MS : CREATION_TIMEOUT_MS);
  }

  function reply(data) {
    // The checker made ahead of any check: the running job, posted while it
    // was being made, now has the check limit.
    if (data && data.warm === true) {
      checkerReady = data.checker === 'ready';
      if (queue.running) arm(queue.running);
      return;
    }
    const job = queue.running;
    if (!job || !data || data.id !== job.id) return;
    // Word of the checker's creation: the job's limit follows it.
    if (data.checker === 'creating' || data.checker === 'ready') {
      checkerReady = data.checker === 'ready';
      arm(job);
      return;
    }
    if (job.timer !== null) use('clearTimeout')(job.timer);
    if (data.ok === true) job.resolve(withUnchecked(data.issues, data.uncheckedParagraphs));
    else job.reject(failure(FAILURE.checkFailed, typeof data.error === 'string' && data.error !== '' ? data.error : CHECK_FAILED));
    queue.done();
  }

  /** Proofreads one request; resolves with its notes. */
  function check(request) {
    return new Promise((resolve, reject) => {
      nextId += 1;
      const superseded = queue.submit({ id: nextId, request, resolve, reject, timer: null });
      if (superseded) superseded.reject(failure(FAILURE.superseded, SUPERSEDED));
    });
  }

  /**
   * Starts the worker and has it make its checker before the first check is
   * asked for, which then finds it ready or under way. Once per worker.
   */
  function warm() {
    if (worker) return;
    try {
      startWorker();
      worker.postMessage({ warm: true });
    } catch (err) {
      fail(err);
    }
  }

  /** Abandons all outstanding work and the worker. */
  function reset() {
    fail(failure(FAILURE.reset, RESET));
  }

  return { check, reset, warm };
}

export default createProofreaderClient();
