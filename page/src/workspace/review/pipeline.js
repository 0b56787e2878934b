// The analysis pipeline: every state of the text gets a revision; a pause in
// typing starts one analysis in the worker (through its client,
// analysis-client.js) or on the main thread when the worker cannot be used,
// the engine's answer is proofread (proofreading.js), and only answers for
// the current revision are shown, then announced after a pause.
// Timers, the worker, the engine and the proofreader are injected, so tests
// drive every path with a manual clock and scripted answers.
import { createAnalysisClient } from './analysis-client.js';
import { createDeadline } from '../core/deadline.js';
import { buildRequest } from './analysis-request.js';
import { createProofreading, PROOF_TEXT } from './proofreading.js';

const DEBOUNCE_MS = 150;
const ANNOUNCE_MS = 800;
const LARGE_DOC_UNITS = 100000;

export const LARGE_DOC_NOTICE = 'Large document: analysis may lag behind typing. Typing itself stays responsive; Copy and Download always work.';

/**
 * The revisions: the number of the text's current state, the one whose
 * analysis failed, and the one whose engine answer last arrived.
 */
function createRevisions() {
  let now = 0;
  let failedRev = -1;
  // The watchdog asks for the last answered revision, so a slow
  // proofreading pass never starts a second analysis.
  let answeredRev = -1;
  const failed = (rev) => failedRev === rev;
  return {
    get now() { return now; },
    next() { now += 1; return now; },
    failed,
    /** True while `rev` is the text's state and its analysis has not failed. */
    current: (rev) => rev === now && !failed(rev),
    /** Records the failure of the current revision; false for an older one. */
    fail(rev) {
      if (rev !== now) return false;
      failedRev = rev;
      return true;
    },
    answered: (rev) => answeredRev >= rev,
    answer(rev) { answeredRev = rev; },
  };
}

/** The pause in typing that starts an analysis; none starts while a composition is open. */
function createTypingPause({ clock, run }) {
  let composing = false;
  const pause = createDeadline(clock, run);

  function schedule() {
    if (composing) return;
    pause.push(DEBOUNCE_MS);
  }

  return {
    schedule,
    compositionStart() {
      composing = true;
      pause.cancel();
    },
    compositionEnd() {
      composing = false;
      schedule();
    },
    get composing() { return composing; },
  };
}

/** The result on screen: drawing it, and announcing it once the screen has rested. */
function createShownResult({ clock, view, current }) {
  let shown = null;
  let announceTimer = null;

  function cancelAnnouncement() {
    if (announceTimer !== null) clock.clearTimeout(announceTimer);
    announceTimer = null;
  }

  function announceAfterPause(r) {
    cancelAnnouncement();
    announceTimer = clock.setTimeout(() => {
      announceTimer = null;
      if (shown === r && current(r.textRevision)) view.announce(r);
    }, ANNOUNCE_MS);
  }

  return {
    get result() { return shown; },
    render(r) {
      if (!current(r.textRevision)) return;
      shown = r;
      view.render(r);
      announceAfterPause(r);
    },
    announceAgain() {
      if (shown && current(shown.textRevision)) announceAfterPause(shown);
    },
    drop() { shown = null; },
    fail() {
      shown = null;
      cancelAnnouncement();
      view.fail();
    },
    /** True while `r` is the result on screen and still belongs to the text. */
    isCurrent: (r) => !!r && r === shown && current(r.textRevision),
  };
}

/** One analysis on the page's own thread, with the structure report the worker adds to its answer. */
function analyzeOnPage(engine, req) {
  const result = engine.analyze(req);
  const text = req.text == null ? '' : String(req.text);
  result.structure = engine.structureReport(text, result.config.paragraphWords, req.title != null && String(req.title) !== '');
  return result;
}

/**
 * @param {object} deps
 * @param {{analyze: Function, structureReport: Function}} deps.engine
 * @param {{check: Function}|null} deps.proofreader  the proofreader client, or null when missing
 * @param {() => any} deps.startWorker  a worker handle (postMessage, onmessage, onerror) or null; may throw
 * @param {{setTimeout: Function, clearTimeout: Function, now: () => number}} deps.clock
 * @param {() => {text: string, title: string, prefs: object, article: object}} deps.read  the current state
 * @param {object} deps.view  screen hooks: invalidate(), proofStatus(text, settled), docNotice(text|''),
 *   render(result), fail(), announce(result)
 * @param {() => object} [deps.prefs]  the preferences in force, without reading the text
 * @param {() => boolean} [deps.savePending]  starts the article save a change waits for; true when one started
 */
export function createPipeline({
  engine, proofreader, startWorker, clock, read, view, savePending = () => false, prefs = () => read().prefs,
}) {
  const revisions = createRevisions();
  const { current } = revisions;
  const screen = createShownResult({ clock, view, current });
  const pause = createTypingPause({ clock, run: runAnalysis });
  const renderAnalysis = screen.render;

  const proofread = createProofreading({
    proofreader,
    current,
    status: (text, settled) => view.proofStatus(text, settled),
    render: (r) => renderAnalysis(r),
    renderAnswered: (r) => guardedRender(r),
  });

  const worker = createAnalysisClient({
    startWorker,
    clock,
    wanted: current,
    answer(d) {
      if (d.ok === false) { failAnalysis(d.rev); return; }
      try {
        receiveAnalysis(d.result);
      } catch {
        failAnalysis(d.rev);
      }
    },
    silent(request, rev) {
      if (rev !== revisions.now || revisions.failed(rev) || revisions.answered(rev)) return;
      // A long text keeps a working worker busy past the wait, and the page's
      // thread would take as long again, holding the window for seconds: the
      // worker's answer is awaited instead.
      if (String(request.text ?? '').length > LARGE_DOC_UNITS) return;
      analyzeMainThread(request, rev);
    },
    lost: (rev, request) => analyzeMainThread(request, rev),
  });

  function updateLargeDocNotice() {
    const { text } = read();
    view.docNotice(text.length > LARGE_DOC_UNITS ? LARGE_DOC_NOTICE : '');
  }

  // The proofreader's worker and checker take seconds to start: the first
  // analysis sets them going, after the task that asked for it (start-up's,
  // whose first key must not wait for them), so the first check finds them
  // ready or under way.
  let warmed = false;
  function warmProofreader() {
    warmed = true;
    const prefs = read().prefs || {};
    if (!proofreader || typeof proofreader.warm !== 'function' || (prefs.spelling === false && prefs.grammar === false)) return;
    clock.setTimeout(() => proofreader.warm(), 0);
  }

  function runAnalysis() {
    if (!warmed) warmProofreader();
    const rev = revisions.next();
    updateLargeDocNotice();
    const request = buildRequest(read(), rev);
    if (worker.available) worker.request(request, rev);
    else analyzeMainThread(request, rev);
  }

  function analyzeMainThread(request, revision) {
    const rev = revision === undefined ? revisions.now : revision;
    if (!current(rev)) return;
    // Analysing here holds the page's thread until it ends, and with it the
    // timer of a save that is due meanwhile: a change waiting for its save is
    // handed to the host first, and the analysis follows in the next task.
    if (savePending()) {
      clock.setTimeout(() => analyzeMainThread(request, rev), 0);
      return;
    }
    const req = request || buildRequest(read(), rev);
    try {
      const result = analyzeOnPage(engine, req);
      if (rev !== revisions.now) return;
      receiveAnalysis(result);
    } catch {
      failAnalysis(rev);
    }
  }

  function receiveAnalysis(r) {
    if (!r || !current(r.textRevision)) return;
    const rev = r.textRevision;
    if (revisions.answered(rev)) return; // a second answer for this revision (the watchdog's or the worker's)
    revisions.answer(rev);
    proofread(r, read());
  }

  function guardedRender(r) {
    try {
      renderAnalysis(r);
    } catch {
      failAnalysis(r.textRevision);
    }
  }

  function failAnalysis(rev) {
    if (revisions.fail(rev)) screen.fail();
  }

  function invalidateAnalysis() {
    revisions.next();
    screen.drop();
    // The preferences alone: reading the whole text again at every key would copy it.
    const p = prefs() || {};
    view.invalidate(p.spelling !== false || p.grammar !== false ? PROOF_TEXT.pending : PROOF_TEXT.off);
  }

  /** Drops the result on screen and makes every answer in flight stale. */
  function forgetResult() {
    revisions.next();
    screen.drop();
  }

  return {
    runAnalysis,
    scheduleAnalysis: pause.schedule,
    invalidateAnalysis,
    forgetResult,
    analyzeMainThread,
    receiveAnalysis,
    renderAnalysis,
    /** The result on screen is announced again, after the same pause (the Review view was entered). */
    announceResult: screen.announceAgain,
    failAnalysis,
    updateLargeDocNotice,
    compositionStart: pause.compositionStart,
    compositionEnd: pause.compositionEnd,
    isCurrent: screen.isCurrent,
    get lastAnalysis() { return screen.result; },
    get currentRev() { return revisions.now; },
    get composing() { return pause.composing; },
  };
}
