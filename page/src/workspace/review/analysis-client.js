// The analysis worker's client: the pipeline's way to the engine's worker.
// One request runs there and the newest waits (the request queue); each
// answer's revision is known before the answer is unpacked, so a stale one
// never is (unpacking a result is most of what a pause in typing allocates);
// a request the worker leaves unanswered past the watchdog no longer holds
// the newest one back, and the pipeline is told so it can analyse on the
// page's own thread.
import { createRequestQueue } from '../../proofreader/request-queue.js';

const WATCHDOG_MS = 2000;

/** The page's worker from the engine's source string; null without one. */
export function startBlobWorker(scope = globalThis) {
  if (typeof scope.Worker !== 'function' || typeof scope.Blob !== 'function' || typeof scope.QuorlinWorkerSrc !== 'string'
    || !scope.URL || typeof scope.URL.createObjectURL !== 'function') return null;
  const url = scope.URL.createObjectURL(new scope.Blob([scope.QuorlinWorkerSrc], { type: 'text/javascript' }));
  return new scope.Worker(url);
}

/**
 * @param {object} deps
 * @param {() => any} deps.startWorker  a worker handle (postMessage, onmessage, onerror) or null; may throw
 * @param {{setTimeout: Function}} deps.clock
 * @param {(rev: number) => boolean} deps.wanted  whether a revision's request or answer still matters
 * @param {(data: object) => void} deps.answer  an answer that still matters, unpacked
 * @param {(request: object, rev: number) => void} deps.silent  the watchdog found this request unanswered
 * @param {(rev: number, request?: object) => void} deps.lost  the worker failed or refused a post: the
 *   page's thread analyses revision `rev` (its request, when there was one)
 */
export function createAnalysisClient({ startWorker, clock, wanted, answer, silent, lost }) {
  let worker = null;
  let ok = false;
  // The revision of the request last handed to the worker: only its answer is shown.
  let lastRev = 0;
  // The revisions posted, oldest first, read as each answer arrives.
  let posted = [];
  const queue = createRequestQueue(post);

  try {
    worker = startWorker ? startWorker() : null;
    if (worker) {
      ok = true;
      worker.onmessage = onMessage;
      worker.onerror = onError;
      // An answer that could not be unpacked still was that request's answer.
      worker.onmessageerror = () => { posted.shift(); };
    }
  } catch {
    worker = null;
    ok = false;
  }

  const runningRev = () => (queue.running ? queue.running.rev : 0);

  function onMessage(event) {
    const rev = posted.shift();
    if (rev !== undefined) {
      if (rev === runningRev()) queue.done();
      if (rev !== lastRev || !wanted(rev)) return;
    }
    const d = event && event.data ? event.data : {};
    if (rev === undefined && d.rev === runningRev()) queue.done();
    if (d.rev !== lastRev || !wanted(d.rev)) return;
    answer(d);
  }

  function onError(event) {
    if (event && typeof event.preventDefault === 'function') event.preventDefault();
    ok = false;
    queue.clear();
    posted = [];
    lost(lastRev);
  }

  /** Starts a job in the worker; false when it is no longer wanted. */
  function post(job) {
    if (!ok || !wanted(job.rev)) return false;
    const { request, rev } = job;
    try {
      worker.postMessage(request);
      posted.push(rev);
    } catch {
      ok = false;
      queue.clear();
      lost(rev, request);
    }
    // Counted from the post, so time spent waiting for the worker does not.
    clock.setTimeout(() => {
      // Still silent: the newest request waits no longer, it gets a watchdog of its own.
      if (queue.running === job && ok) queue.done();
      silent(request, rev);
    }, WATCHDOG_MS);
    return true;
  }

  return {
    /** Whether requests go to the worker (else the page's thread analyses). */
    get available() { return ok; },
    /** Hands the request of revision `rev` to the worker. */
    request(request, rev) {
      lastRev = rev;
      queue.submit({ request, rev });
    },
  };
}
