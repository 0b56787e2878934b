// How the library, leave, backup, start-up and close modules reach the shared
// context: one place that knows the names of the other features' functions,
// the queue and the bridge, so those modules read as the steps they perform.
import { setLiveText } from './dom.js';

export const clone = (value) => JSON.parse(JSON.stringify(value));
export const now = (ctx) => (ctx.clock && typeof ctx.clock.now === 'function' ? ctx.clock.now() : Date.now());
export const nowIso = (ctx) => new Date(now(ctx)).toISOString();

/** A new article under the active profile. */
export const newDoc = (ctx) => ctx.freshDoc();
export const isTrashed = (article) => article != null && article.trashedAt != null;

/** The desktop bridge, looked up at every use. */
export function bridgeOf(ctx) {
  const b = typeof ctx.bridge === 'function' ? ctx.bridge() : ctx.bridge;
  return b || null;
}


/** Calls a cross-feature function of the context; a missing one does nothing. */
export function call(ctx, name, ...args) {
  const fn = ctx[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
}

/** Appends a step to the ordered save queue; answers the step's own outcome. */
export function enqueue(ctx, step) {
  return ctx.queue.enqueue(step);
}

/** Waits for everything queued so far. */
export function drainQueue(ctx) {
  return Promise.resolve(ctx.queue.drain()).catch(() => {});
}

export function cancelArticleSave(ctx) {
  call(ctx, 'cancelSave');
}

export function cancelPrefsSave(ctx) {
  call(ctx, 'cancelPrefs');
}


export function notice(ctx, text) {
  if (typeof ctx.showNotice === 'function') ctx.showNotice(text);
  else setLiveText(ctx.els.copyNote, text);
}

export function announce(ctx, text) {
  if (typeof ctx.announceStatus === 'function') ctx.announceStatus(text);
  else setLiveText(ctx.els.srStatus, text);
}

/**
 * Hands the focus to a control, first opening each closed disclosure around
 * it (a control inside a closed one is not rendered, so focus() would do
 * nothing); answers true only when the focus really landed there.
 */
export function focusControl(el, options) {
  if (!el || typeof el.focus !== 'function' || !el.isConnected) return false;
  for (let box = el.parentElement && el.parentElement.closest('details'); box;
    box = box.parentElement && box.parentElement.closest('details')) {
    // A disclosure's own summary shows while it is closed.
    if (!box.open && box.querySelector(':scope > summary') !== el) box.open = true;
  }
  el.focus(options);
  return el.ownerDocument.activeElement === el;
}

/** Replaces a shared record's content, keeping the object every module holds. */
export function replaceRecord(target, source) {
  for (const key of Object.keys(target)) delete target[key];
  Object.assign(target, source);
  return target;
}

/** Replaces the in-memory library list's content. */
export function replaceList(target, items) {
  target.splice(0, target.length, ...items);
  return target;
}
