// The analysis pipeline: every state of the text gets a revision; a pause in
// typing starts one analysis in the worker (through its client,
// analysis-client.js) or on the main thread when the worker cannot be used,
// the engine's answer is proofread (proofreading.js), and only answers for
// the current revision are shown, then announced after a pause.
// Timers, the worker, the engine and the proofreader are injected, so tests
// drive every path with a manual clock and scripted answers.
import { createAnalysisClient } from './analysis-client.js';
import { buildRequest } from './analysis-request.js';
import { createProofreading, PROOF_TEXT } from './proofreading.js';

const DEBOUNCE_MS = 150;
const ANNOUNCE_MS = 800;
const LARGE_DOC_UNITS = 100000;

export const LARGE_DOC_NOTICE = 'Large document: analysis may lag behind typing. Typing itself stays responsive; Copy and Download always work.';

/**
 * @param {object} deps
 * @param {{analyze: Function, structureReport: Function}} deps.engine
 * @param {{check: Function}|null} deps.proofreader  the proofreader client, or null when missing
 * @param {() => any} deps.startWorker  a worker handle (postMessage, onmessage, onerror) or null; may throw
 * @param {{setTimeout: Function, clearTimeout: Function}} deps.clock
 * @param {() => {text: string, title: string, prefs: object, article: object}} deps.read  the current state
 * @param {object} deps.view  screen hooks: invalidate(), proofStatus(text, settled), docNotice(text|''),
 *   render(result), fail(), announce(result)
 */
export function createPipeline({ engine, proofreader, startWorker, clock, read, view }) {
  const s = {
    currentRev: 0,
    analysisFailureRev: -1,
    lastAnalysis: null,
    // The revision whose engine answer last arrived: the watchdog asks this,
    // so a slow proofreading pass never starts a second analysis.
    engineAnswerRev: -1,
    composing: false,
    debounceTimer: null,
    announceTimer: null,
  };

  const failed = (rev) => s.analysisFailureRev === rev;
  const current = (rev) => rev === s.currentRev && !failed(rev);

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
      if (rev !== s.currentRev || failed(rev) || s.engineAnswerRev >= rev) return;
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

  function runAnalysis() {
    s.currentRev += 1;
    const rev = s.currentRev;
    updateLargeDocNotice();
    const request = buildRequest(read(), rev);
    if (worker.available) worker.request(request, rev);
    else analyzeMainThread(request, rev);
  }

  function analyzeMainThread(request, revision) {
    const rev = revision === undefined ? s.currentRev : revision;
    if (!current(rev)) return;
    const req = request || buildRequest(read(), rev);
    try {
      const result = engine.analyze(req);
      const text = req.text == null ? '' : String(req.text);
      result.structure = engine.structureReport(text, result.config.paragraphWords, req.title != null && String(req.title) !== '');
      if (rev !== s.currentRev) return;
      receiveAnalysis(result);
    } catch {
      failAnalysis(rev);
    }
  }

  function receiveAnalysis(r) {
    if (!r || !current(r.textRevision)) return;
    const rev = r.textRevision;
    if (s.engineAnswerRev >= rev) return; // a second answer for this revision (the watchdog's or the worker's)
    s.engineAnswerRev = rev;
    proofread(r, read());
  }

  function guardedRender(r) {
    try {
      renderAnalysis(r);
    } catch {
      failAnalysis(r.textRevision);
    }
  }

  function announceAfterPause(r) {
    if (s.announceTimer !== null) clock.clearTimeout(s.announceTimer);
    s.announceTimer = clock.setTimeout(() => {
      s.announceTimer = null;
      if (s.lastAnalysis === r && current(r.textRevision)) view.announce(r);
    }, ANNOUNCE_MS);
  }

  function renderAnalysis(r) {
    if (!current(r.textRevision)) return;
    s.lastAnalysis = r;
    view.render(r);
    announceAfterPause(r);
  }

  /** The result on screen is announced again, after the same pause (the Review view was entered). */
  function announceResult() {
    const r = s.lastAnalysis;
    if (r && current(r.textRevision)) announceAfterPause(r);
  }

  function failAnalysis(rev) {
    if (rev !== s.currentRev) return;
    s.analysisFailureRev = rev;
    s.lastAnalysis = null;
    if (s.announceTimer !== null) clock.clearTimeout(s.announceTimer);
    s.announceTimer = null;
    view.fail();
  }

  function invalidateAnalysis() {
    s.currentRev += 1;
    s.lastAnalysis = null;
    const prefs = read().prefs || {};
    view.invalidate(prefs.spelling !== false || prefs.grammar !== false ? PROOF_TEXT.pending : PROOF_TEXT.off);
  }

  /** Drops the result on screen and makes every answer in flight stale. */
  function forgetResult() {
    s.currentRev += 1;
    s.lastAnalysis = null;
  }

  function cancelDebounce() {
    if (s.debounceTimer !== null) clock.clearTimeout(s.debounceTimer);
    s.debounceTimer = null;
  }

  function scheduleAnalysis() {
    if (s.composing) return;
    cancelDebounce();
    s.debounceTimer = clock.setTimeout(() => {
      s.debounceTimer = null;
      runAnalysis();
    }, DEBOUNCE_MS);
  }

  function compositionStart() {
    s.composing = true;
    cancelDebounce();
  }

  function compositionEnd() {
    s.composing = false;
    scheduleAnalysis();
  }

  /** True while `r` is the result on screen and still belongs to the text. */
  function isCurrent(r) {
    return !!r && r === s.lastAnalysis && current(r.textRevision);
  }

  return {
    state: s,
    runAnalysis,
    scheduleAnalysis,
    invalidateAnalysis,
    forgetResult,
    analyzeMainThread,
    receiveAnalysis,
    renderAnalysis,
    announceResult,
    failAnalysis,
    updateLargeDocNotice,
    compositionStart,
    compositionEnd,
    isCurrent,
    get lastAnalysis() { return s.lastAnalysis; },
    get currentRev() { return s.currentRev; },
    get composing() { return s.composing; },
  };
}
