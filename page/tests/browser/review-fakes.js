// Runs in the browser page of the review tests: the real markup and the
// real engine, with the review wired against a scripted worker, a scripted
// proofreader, a manual clock and a small stand-in for the rest of the page.
import { wireAnalysis } from '../../src/workspace/review/analysis.js';
import { createChanges } from '../../src/workspace/core/changes.js';

/** Timers that run only when the test advances the time. */
export function manualClock() {
  let now = 0;
  let seq = 0;
  const timers = new Map();
  return {
    now: () => now,
    setTimeout(fn, ms = 0) { seq += 1; timers.set(seq, { at: now + ms, fn }); return seq; },
    clearTimeout(id) { timers.delete(id); },
    /** Runs every timer due within `ms`, in time order. */
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
        if (!next) break;
        timers.delete(next[0]);
        now = next[1].at;
        next[1].fn();
      }
      now = end;
    },
    pending: () => timers.size,
  };
}

/** A worker whose answers the test gives: posted requests are recorded. */
export function scriptedWorker() {
  const w = {
    posted: [],
    throwOnPost: false,
    onmessage: null,
    onerror: null,
    postMessage(req) {
      if (w.throwOnPost) throw new Error('cannot post');
      w.posted.push(req);
    },
    /** Answers the request of revision `rev` with the real engine's result. */
    answer(rev, patch = (r) => r) {
      const req = w.posted.find((p) => p.textRevision === rev);
      const result = globalThis.QuorlinEngine.analyze(req);
      result.structure = globalThis.QuorlinEngine.structureReport(req.text, result.config.paragraphWords, !!req.title);
      w.onmessage({ data: { ok: true, rev, result: patch(result) } });
    },
    fail(rev, error = 'boom') { w.onmessage({ data: { ok: false, rev, error } }); },
    error() { w.onerror({ preventDefault() {} }); },
  };
  return w;
}

/** A proofreader whose checks the test settles one by one. */
export function scriptedProofreader() {
  const p = {
    requests: [],
    check(request) {
      return new Promise((resolve, reject) => p.requests.push({ request, resolve, reject }));
    },
    last() { return p.requests[p.requests.length - 1]; },
  };
  return p;
}

const flush = () => new Promise((ok) => setTimeout(ok, 0));

// Each set-up starts from fresh markup, so the listeners of an earlier one
// (left on the old elements) cannot act on the new one.
const PRISTINE = document.body.cloneNode(true);

/**
 * Wires the review into the page. Options: text, title, prefs, article,
 * worker (false: none), proofreader (null: none), exec, confirm.
 */
export function setup(options = {}) {
  document.documentElement.replaceChild(PRISTINE.cloneNode(true), document.body);
  const els = {};
  for (const node of document.querySelectorAll('[id]')) els[node.id] = node;
  const clock = manualClock();
  const worker = options.worker === false ? null : scriptedWorker();
  const proofreader = options.proofreader === null ? null : scriptedProofreader();
  const state = {
    article: { id: 'a1', title: options.title ?? '', body: '', ignoredTerms: [], personalWords: [], ignoredRuleIds: [], ruleOverrides: {}, ...(options.article || {}) },
    prefs: { activeProfile: 'clear', profiles: {}, wpm: 200, includeQuotes: false, spelling: true, grammar: true, proofreadingDialect: 'american', ...(options.prefs || {}) },
    dirty: false,
    saves: 0,
    notices: [],
    spoken: [],
    textInputs: 0,
    views: [],
    remembered: 0,
    mainThreadRuns: 0,
    pendingSave: false,
    order: [],
  };
  // The main thread's engine, counted; the scripted worker uses the global one.
  const engine = { ...globalThis.QuorlinEngine, analyze: (req) => { state.mainThreadRuns += 1; state.order.push('analyse'); return globalThis.QuorlinEngine.analyze(req); } };
  // What the analysis feature is given: the elements, the records and flags,
  // and the other features' functions it calls.
  const ctx = {
    els,
    records: {
      get state() { return state.article; },
      get prefs() { return state.prefs; },
      get dirty() { return state.dirty; },
      set dirty(v) { state.dirty = v; },
      transitioning: false,
      closePending: false,
    },
    scheduleSave: () => { state.saves += 1; },
    // A change waiting for its save, when the test says so; what ran first is recorded.
    savePending: () => {
      if (!state.pendingSave) return false;
      state.pendingSave = false;
      state.order.push('save');
      return true;
    },
    showNotice: (text) => { state.notices.push(text); },
    speak: (text) => { state.spoken.push(text); },
    closePreview: () => {},
    setReview: (view) => { state.views.push(view); document.body.dataset.review = view; },
    rememberWorkspace: () => { state.remembered += 1; },
    // The editor tells the change channel of each change of the text.
    onTextInput: () => { ctx.changes.emit('text', { field: 'body' }); state.textInputs += 1; },
    changes: createChanges(),
  };
  els.editor.value = options.text ?? '';
  els.editor.setSelectionRange(0, 0);
  els.docTitle.value = options.title ?? '';
  els.reviewInspector.hidden = false;
  document.body.dataset.review = options.view ?? 'review';
  const api = wireAnalysis(ctx, {
    engine,
    clock,
    proofreader,
    startWorker: () => worker,
    exec: options.exec,
    confirm: options.confirm || (() => true),
    platform: () => options.platform ?? 'Linux x86_64',
    nextFrame: (fn) => fn(),
    defer: (fn) => fn(),
  });
  // The editor's own input handling, as the editor feature does it.
  els.editor.addEventListener('input', () => ctx.onTextInput());
  const h = {
    els, state, ctx, api, clock, worker, proofreader, flush,
    pipeline: api.pipeline,
    inspector: api.inspector,
    /** Types `text` at the end (or replaces the whole text with `replace`). */
    edit(text, replace = false) {
      els.editor.value = replace ? text : els.editor.value + text;
      ctx.onTextInput();
    },
    card() {
      const q = (sel) => els.issues.querySelector(sel)?.textContent ?? null;
      return {
        category: q('.note-category'),
        excerpt: q('.note-excerpt'),
        explanation: q('.note-explanation'),
        muted: q('p.muted'),
        buttons: [...els.issues.querySelectorAll('button')].map((b) => b.textContent),
        position: els.issuePosition.textContent,
        count: els.issueCount.textContent,
        busy: els.issues.getAttribute('aria-busy'),
      };
    },
    button(text) { return [...els.issues.querySelectorAll('button')].find((b) => b.textContent === text); },
    /** Runs an analysis on the main thread path and settles proofreading with `notes`. */
    async analyseNow(notes = []) {
      api.runAnalysis();
      const rev = api.pipeline.currentRev;
      if (worker) worker.answer(rev);
      if (proofreader && proofreader.requests.length && !proofreader.last().settled) {
        const job = proofreader.last();
        job.settled = true;
        job.resolve(typeof notes === 'function' ? notes(job.request) : notes);
      }
      await flush();
    },
  };
  return h;
}

export { LARGE_DOC_NOTICE } from '../../src/workspace/review/pipeline.js';
export { mergeNotes, PROOF_TEXT } from '../../src/workspace/review/proofreading.js';
export { buildOverrides } from '../../src/workspace/review/analysis-request.js';
export { TEXT } from '../../src/workspace/review/review-text.js';
export { listenKept } from '../../src/workspace/core/fresh-name.js';
