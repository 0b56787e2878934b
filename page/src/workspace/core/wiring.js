// How the interface controller is put together: what the page has (the
// elements, the records, the clock, the bridge, the save queue, the action
// table and the change channel), and the wiring of the features in order,
// each given only the parts and the other features' functions it names.
import { createState } from './state.js';
import { createSaveQueue } from './save-queue.js';
import { createActions } from './actions.js';
import { createChanges } from './changes.js';

/**
 * What the page has before any feature is wired.
 * @param {{ els: Record<string, HTMLElement>, window?: Window, document?: Document,
 *   storage?: Storage, clock?: { setTimeout: Function, clearTimeout: Function, now: () => number },
 *   getBridge?: () => any, randomUUID?: () => string }} env
 */
export function createParts(env) {
  const clock = env.clock ?? {
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (t) => clearTimeout(t),
    now: () => Date.now(),
  };
  const getBridge = env.getBridge ?? (() => env.window?.__QUORLIN_DESKTOP__ ?? null);
  const parts = {
    els: env.els,
    window: env.window ?? null,
    document: env.document ?? null,
    storage: env.storage ?? null,
    clock,
    randomUUID: env.randomUUID,
    queue: createSaveQueue(),
    actions: createActions(),
    changes: createChanges(),
    records: createState({ now: clock.now, id: env.randomUUID ? () => `article-${env.randomUUID()}` : undefined }),
  };
  // Looked up at every use: the desktop adapter loads after this script.
  Object.defineProperty(parts, 'bridge', { get: getBridge, enumerable: true });
  return parts;
}

/**
 * Wires each feature in turn. A feature is given the parts it names (the
 * page's own, or an object an earlier feature answered, such as the store)
 * and the functions of others it calls: as they are when the other was
 * wired earlier, or late, looked up at each call, when it is wired later.
 * What a feature answers must be what its row says it offers, name for name,
 * so the table shows who offers each function. Then every function a
 * feature calls must have been answered by one; a missing one fails
 * start-up with its name instead of a call that quietly does nothing.
 * @param {object} parts  what createParts answers
 * @param {Array<{ job: string, feature: string, wire: (given: object) => object | void,
 *   uses: string[], offers: string[], calls: string[] }>} features
 *   each feature's job, its name, its wiring, the parts it uses, what it offers and the functions of others it calls
 * @returns {Record<string, unknown>} everything the features answered, by name
 */
export function wireFeatures(parts, features) {
  const offered = {};
  for (const { feature, wire, uses, offers, calls } of features) {
    const given = {};
    for (const name of uses) {
      const from = name in parts ? parts : name in offered ? offered : null;
      if (!from) throw new Error(`${feature} uses ${name}, which nothing before it has`);
      const { get, value } = Object.getOwnPropertyDescriptor(from, name);
      Object.defineProperty(given, name, get ? { get, enumerable: true } : { value, enumerable: true });
    }
    for (const name of calls) {
      given[name] = name in offered ? offered[name] : (...args) => offered[name](...args);
    }
    const answered = wire(Object.freeze(given)) ?? {};
    for (const [name, value] of Object.entries(answered)) {
      if (name in offered) throw new Error(`${name} is answered twice, the second time by ${feature}`);
      if (!offers.includes(name)) throw new Error(`${feature} offers ${name}, which its row does not declare`);
      offered[name] = value;
    }
    const unanswered = offers.filter((name) => !(name in answered));
    if (unanswered.length) throw new Error(`${feature} declares ${unanswered.join(', ')}, which it does not offer`);
  }
  const missing = [];
  for (const { feature, calls } of features) {
    for (const name of calls) {
      if (typeof offered[name] !== 'function') missing.push(`${feature} needs ${name}`);
    }
  }
  if (missing.length) throw new Error(`Missing collaborators: ${missing.join('; ')}`);
  return offered;
}
