// Fakes for the workspace's persistence tests: page elements with just the
// members the modules touch, a manual clock, a scripted desktop bridge and a
// browser storage that can be made to fail.
import { ELEMENT_IDS } from '../../../src/workspace/core/dom.js';
import { createParts, wireFeatures } from '../../../src/workspace/core/wiring.js';
import { FEATURES } from '../../../src/workspace/core/features.js';
import { fakeDesktopBridge } from '../../support/desktop-bridge.mjs';

function fakeElement(id) {
  const listeners = {};
  return {
    id, textContent: '', value: '', hidden: false, disabled: false, open: false, dataset: {},
    selectionStart: 0, selectionEnd: 0, selectionDirection: 'none', scrollTop: 0,
    addEventListener(type, fn) { (listeners[type] ||= []).push(fn); },
    dispatch(type) { for (const fn of listeners[type] || []) fn({ type }); },
    click() { if (!this.disabled) this.dispatch('click'); },
    focus() { fakeDocument.activeElement = this; },
    setSelectionRange(a, b) { this.selectionStart = a; this.selectionEnd = b; },
    querySelectorAll: () => [],
    matches: () => false,
    contains(node) { return node === this; },
    replaceChildren(...nodes) { this.textContent = nodes.map((n) => (typeof n === 'string' ? n : n.textContent)).join(''); },
    ownerDocument: fakeDocument,
  };
}
const fakeDocument = { activeElement: null, createElement: (tag) => ({ tagName: tag.toUpperCase(), textContent: '' }) };

export function fakeEls() {
  return Object.fromEntries(ELEMENT_IDS.map((id) => [id, fakeElement(id)]));
}

/** Timers that run only when the test advances the clock. */
export function manualClock(start = Date.UTC(2024, 4, 1)) {
  let now = start;
  let next = 1;
  const timers = new Map();
  return {
    now: () => now,
    setTimeout(fn, ms) { const id = next++; timers.set(id, { at: now + ms, fn }); return id; },
    clearTimeout(id) { timers.delete(id); },
    pending: () => timers.size,
    /** Time passes while the page's thread is held: no timer runs meanwhile. */
    hold(ms) { now += ms; },
    /** Moves time on, running each due timer at its own time, in order. */
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at || a[0] - b[0])[0];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}

/** Lets every pending promise callback run. */
export async function settle() {
  for (let i = 0; i < 5; i += 1) await new Promise((ok) => setImmediate(ok));
}

/**
 * A desktop bridge whose answers the test gives. Each call is recorded as
 * { name, args, resolve, reject }; with `auto`, those members answer at once.
 */
export function scriptedBridge({ auto = null } = {}) {
  return fakeDesktopBridge({ pending: true, answers: auto || {} });
}

/** Browser storage over a Map; `failWrites` holds keys whose writes throw. */
export function fakeStorage(entries = {}) {
  const map = new Map(Object.entries(entries));
  const failWrites = new Set();
  const writes = [];
  return {
    map, failWrites, writes,
    failReads: false,
    getItem(k) { if (this.failReads) throw new Error('blocked'); return map.has(k) ? map.get(k) : null; },
    setItem(k, v) {
      if (failWrites.has(k) || failWrites.has('*')) throw new Error('QuotaExceededError');
      writes.push(k);
      map.set(k, String(v));
    },
    removeItem(k) { map.delete(k); },
  };
}

/**
 * The model, status, store and availability wired as index.js wires them,
 * past start-up, in library or single-draft mode; with `startup`, start-up
 * too, to be run on what the store loaded. `ctx` is the test's one
 * view of them: the page's parts, the records and flags by name, and every
 * function answered; setting a name that is not a record replaces that
 * function for every feature that reaches it late.
 */
export function makeCtx({ bridge = null, storage = fakeStorage(), clock = manualClock(), ready = true, window = null, startup = false } = {}) {
  const els = fakeEls();
  let uuid = 0;
  const parts = createParts({
    els, storage, clock, getBridge: () => bridge, document: fakeDocument, window,
    randomUUID: () => `00000000-0000-4000-8000-${String(++uuid).padStart(12, '0')}`,
  });
  const { records } = parts;
  const wired = ['model', 'status', 'store', 'availability', ...(startup ? ['start-up'] : [])];
  // What start-up calls of the features not wired here.
  const startupStandIns = startup ? {
    focusWriting: () => {}, typeHeldKeys: () => {}, restoreWorkspace: () => {}, runAnalysis: () => {}, setReview: () => {}, closePreview: () => {},
    saveLibraryArticle: async () => true,
  } : {};
  const offered = wireFeatures(parts, [
    ...FEATURES.filter(({ feature }) => wired.includes(feature)),
    // Stand-ins for the features these call that are not wired here.
    {
      job: 'test', feature: 'stand-ins', wire: () => ({
        renderLibrary: () => {},
        setReviewer: (name) => { els.reviewerSel.value = name === 'structure' ? 'structure' : 'clarity'; },
        startInspectorAt: () => {},
        currentNote: () => null,
        syncScroll: () => {},
        scrollReadingTo: () => {},
        ...startupStandIns,
      }),
      uses: [],
      offers: ['renderLibrary', 'setReviewer', 'startInspectorAt', 'currentNote', 'syncScroll', 'scrollReadingTo',
        ...Object.keys(startupStandIns)],
      calls: [],
    },
  ]);
  const ctx = new Proxy({}, {
    get: (_, name) => (name in parts ? parts[name] : name in records ? records[name] : offered[name]),
    set(_, name, value) {
      if (name in records) records[name] = value;
      else offered[name] = value;
      return true;
    },
    has: (_, name) => name in parts || name in records || name in offered,
  });
  records.state.id = 'article-one';
  records.initializing = false;
  records.libraryReady = ready;
  records.storedPrefsAdopted = ready;
  return { ctx, els, clock, storage };
}

/** A window with a vertical scroll offset and its scroll listeners. */
export function fakeWindow() {
  const listeners = [];
  return {
    scrollY: 0,
    scrolledTo: [],
    addEventListener(type, fn) { if (type === 'scroll') listeners.push(fn); },
    scroll() { for (const fn of listeners) fn(); },
    scrollTo(x, y) { this.scrolledTo.push(y); this.scrollY = y; },
  };
}

/** Types into the current article as the editor would. */
export function edit(ctx, body) {
  ctx.state.body = body;
  ctx.dirty = true;
  ctx.setSaveState('Editing…');
  ctx.scheduleSave();
}
