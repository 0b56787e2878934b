// The analysis pipeline: every state of the text gets a revision; a pause in
// typing starts one analysis in the worker (through its client,
// analysis-client.js) or on the main thread when the worker cannot be used,
// proofreading runs once per revision, the two sets of notes are merged, and
// only answers for the current revision are shown.
// Timers, the worker, the engine and the proofreader are injected, so tests
// drive every path with a manual clock and scripted answers.
import { FAILURE, TOO_LONG } from '../proofreader/protocol.js';
import { createAnalysisClient } from './analysis-client.js';

export const DEBOUNCE_MS = 150;
export const ANNOUNCE_MS = 800;
export const LARGE_DOC_UNITS = 100000;

export const LARGE_DOC_NOTICE = 'Large document: analysis may lag behind typing. Typing itself stays responsive; Copy and Download always work.';
export const PROOF_TEXT = Object.freeze({
  unavailable: 'Spelling and grammar are unavailable in this build.',
  off: 'Spelling and grammar checks are off.',
  paused: 'English spelling and grammar checks are paused for this text.',
  pending: 'Review will update after this edit.',
  failed: 'Offline spelling and grammar could not run. Edit the article to retry, or turn these checks off in Settings.',
  tooLong: TOO_LONG,
});

/** The check label for the two switches, or null when both are off. */
export function checkLabel(spelling, grammar) {
  if (spelling && grammar) return 'Spelling and grammar';
  if (spelling) return 'Spelling';
  if (grammar) return 'Grammar';
  return null;
}

/** The status line after a check that answered: `unchecked` paragraphs
 *  the checker could not read. */
export function checkedText(label, unchecked = 0) {
  if (!(unchecked > 0)) return `${label} checked offline.`;
  const which = unchecked === 1 ? 'one paragraph' : `${unchecked} paragraphs`;
  return `${label} checked offline, except ${which} the checker could not read.`;
}

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const list = (v) => (Array.isArray(v) ? v.slice() : []);

/**
 * The profile overrides for the analysis, lowest precedence first: the active
 * profile's stored entry, the article's legacy rule switches, the reading
 * speed, and the block-quote switch.
 */
export function buildOverrides(prefs = {}, article = {}) {
  const id = prefs.activeProfile || 'clear';
  const entry = isRecord(prefs.profiles) && isRecord(prefs.profiles[id]) ? prefs.profiles[id] : {};
  const out = JSON.parse(JSON.stringify(entry));
  if (isRecord(article.ruleOverrides)) Object.assign(out, JSON.parse(JSON.stringify(article.ruleOverrides)));
  out.readingWpm = prefs.wpm;
  if (prefs.includeQuotes) out.excludeQuotes = false;
  return out;
}

/** The analysis request for the current text, fields in the engine's order. */
export function buildRequest({ text, title, prefs = {}, article = {} }, revision) {
  return {
    text,
    title,
    mode: prefs.activeProfile || 'clear',
    overrides: buildOverrides(prefs, article),
    ignoredTerms: list(article.ignoredTerms),
    personalWords: list(article.personalWords),
    ignoredRuleIds: list(article.ignoredRuleIds),
    textRevision: revision,
  };
}

/** The proofreading request for the current text. */
export function buildProofRequest({ text, prefs = {}, article = {} }) {
  return {
    text,
    dialect: prefs.proofreadingDialect,
    spelling: prefs.spelling !== false,
    grammar: prefs.grammar !== false,
    personalWords: list(article.personalWords),
    ignoredTerms: list(article.ignoredTerms),
    ignoredRuleIds: list(article.ignoredRuleIds),
    includeQuotes: Boolean(prefs.includeQuotes),
  };
}

/**
 * Engine notes and proofreading notes as one list: an engine note gives way
 * only to a proofreading note over the same range proposing the same edit;
 * the result is sorted stably by `from`, then `to`.
 */
export function mergeNotes(engineNotes, proofNotes) {
  // The proposed edits by range, so a long article's thousands of notes on
  // both sides are matched in one pass each, not each against each.
  const edits = new Map();
  for (const p of proofNotes) {
    if (!p.fix) continue;
    const range = `${p.from}:${p.to}`;
    if (!edits.has(range)) edits.set(range, []);
    edits.get(range).push(p.fix.replacement);
  }
  const replaced = (e) => !!e.fix && (edits.get(`${e.from}:${e.to}`) || []).some((r) => r === e.fix.replacement);
  const kept = engineNotes.filter((e) => !replaced(e));
  // Array.prototype.sort is stable, so equal ranges keep their order.
  return kept.concat(proofNotes).sort((a, b) => a.from - b.from || a.to - b.to);
}

/**
 * @param {object} deps
 * @param {{analyze: Function, structureReport: Function}} deps.engine
 * @param {{check: Function}|null} deps.proofreader  the proofreader client, or null when missing
 * @param {() => any} deps.startWorker  a worker handle (postMessage, onmessage, onerror) or null; may throw
 * @param {{setTimeout: Function, clearTimeout: Function}} deps.clock
 * @param {() => {text: string, title: string, prefs: object, article: object}} deps.read  the current state
 * @param {object} deps.view  screen hooks: invalidate(), proofStatus(text), docNotice(text|''),
 *   render(result), fail(), announce(result)
 */
export function createPipeline({ engine, proofreader, startWorker, clock, read, view }) {
  const s = {
    currentRev: 0,
    analysisFailureRev: -1,
    lastAnalysis: null,
    proofreadingRequestRev: -1,
    // The revision whose engine answer last arrived: the watchdog asks this,
    // so a slow proofreading pass never starts a second analysis.
    engineAnswerRev: -1,
    composing: false,
    debounceTimer: null,
    announceTimer: null,
  };

  const failed = (rev) => s.analysisFailureRev === rev;
  const current = (rev) => rev === s.currentRev && !failed(rev);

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
    const state = read();
    const prefs = state.prefs || {};
    const spelling = prefs.spelling !== false;
    const grammar = prefs.grammar !== false;
    const englishLikely = !(r.metrics && r.metrics.language && r.metrics.language.englishLikely === false);
    let skip = null;
    if (!proofreader) skip = PROOF_TEXT.unavailable;
    else if (!spelling && !grammar) skip = PROOF_TEXT.off;
    else if (!englishLikely) skip = PROOF_TEXT.paused;
    if (skip) {
      r.proofread = { spelling: false, grammar: false };
      view.proofStatus(skip);
      renderAnalysis(r);
      return;
    }
    if (s.proofreadingRequestRev === rev) return;
    s.proofreadingRequestRev = rev;
    const label = checkLabel(spelling, grammar);
    view.proofStatus(`Checking ${label.toLowerCase()} offline…`);
    let asked;
    try {
      asked = Promise.resolve(proofreader.check(buildProofRequest(state)));
    } catch (err) {
      asked = Promise.reject(err);
    }
    asked.then((notes) => {
      if (!current(rev)) return;
      r.issues = mergeNotes(Array.isArray(r.issues) ? r.issues : [], Array.isArray(notes) ? notes : []);
      r.proofread = { spelling, grammar };
      view.proofStatus(checkedText(label, notes ? notes.uncheckedParagraphs : 0));
      guardedRender(r);
    }, (err) => {
      if (!current(rev)) return;
      // The engine's review still stands; only the proofreading line says
      // what went wrong, and the spelling and grammar dismissals are kept.
      const tooLong = !!err && err.code === FAILURE.tooLong;
      r.proofread = { spelling: false, grammar: false };
      view.proofStatus(tooLong ? PROOF_TEXT.tooLong : PROOF_TEXT.failed);
      guardedRender(r);
    });
  }

  function guardedRender(r) {
    try {
      renderAnalysis(r);
    } catch {
      failAnalysis(r.textRevision);
    }
  }

  function renderAnalysis(r) {
    if (!current(r.textRevision)) return;
    s.lastAnalysis = r;
    view.render(r);
    if (s.announceTimer !== null) clock.clearTimeout(s.announceTimer);
    s.announceTimer = clock.setTimeout(() => {
      s.announceTimer = null;
      if (s.lastAnalysis === r && current(r.textRevision)) view.announce(r);
    }, ANNOUNCE_MS);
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
