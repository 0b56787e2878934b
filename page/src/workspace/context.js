// The context every feature module receives: the elements, the records and
// flags (state.js), the store and queue, the action table, the clock, and the
// functions the features offer one another. Nothing starts as a default: the
// feature that owns a function puts it there when it is wired, and index.js
// checks that every function a feature calls was put there by someone.
import { createState } from './state.js';
import { createSaveQueue } from './save-queue.js';
import { createActions } from './actions.js';
import { createChanges } from './changes.js';

/**
 * Wires each feature in turn, then checks that each collaborator a feature
 * calls is there: a missing one fails start-up with its name instead of a
 * call that quietly does nothing.
 * @param {object} ctx
 * @param {Array<[string, (ctx: object) => unknown, string[]]>} features
 *   each feature's name, its wiring, and the functions of others it calls
 */
export function wireFeatures(ctx, features) {
  for (const [, wire] of features) wire(ctx);
  const missing = [];
  for (const [feature, , names] of features) {
    for (const name of names) {
      if (typeof ctx[name] !== 'function') missing.push(`${feature} needs ${name}`);
    }
  }
  if (missing.length) throw new Error(`Missing collaborators: ${missing.join('; ')}`);
}

/**
 * @param {{ els: Record<string, HTMLElement>, window?: Window, document?: Document,
 *   storage?: Storage, clock?: { setTimeout: Function, clearTimeout: Function, now: () => number },
 *   getBridge?: () => any, randomUUID?: () => string }} env
 */
export function createContext(env) {
  const clock = env.clock ?? {
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (t) => clearTimeout(t),
    now: () => Date.now(),
  };
  const getBridge = env.getBridge ?? (() => env.window?.__QUORLIN_DESKTOP__ ?? null);
  const ctx = {
    els: env.els,
    window: env.window ?? null,
    document: env.document ?? null,
    storage: env.storage ?? null,
    clock,
    randomUUID: env.randomUUID,
    queue: createSaveQueue(),
    actions: createActions(),
    changes: createChanges(),
    // The store's feature puts it here.
    store: null,
    ...createState({ now: clock.now, id: env.randomUUID ? () => `article-${env.randomUUID()}` : undefined }),
  };
  // Looked up at every use: the desktop adapter loads after this script.
  Object.defineProperty(ctx, 'bridge', { get: getBridge, enumerable: true });
  return ctx;
}
