// The keys that let a dismissal outlive edits elsewhere: each note's base key
// (its reviewer's prefix and the engine's offset-free dismissal key) and its
// full key (the base and its ordinal among equal notes), pruning the stored
// keys against a fresh result, and what a dismissal or restore leaves stored.
// The per-note key itself is the engine's (writer/dismissal.js).
import { RULE_PREFIX } from '../../proofreader/protocol.js';

export const PREFIX = Object.freeze({ clarity: 'clarity:', structure: 'structure:' });
// Proofreading notes carry rule ids under this prefix; their dismissals are
// kept while a result was not proofread in full.
const PROOF_KEY_START = `${PREFIX.clarity}["${RULE_PREFIX}`;

/** The stored dismissal keys as a set (only strings are keys). */
export function keySet(keys) {
  return new Set(keys.filter((k) => typeof k === 'string'));
}

/**
 * Gives each note of one reviewer's list its base and full dismissal keys.
 * @param {Set<string>} [given]  the answer of an earlier call, to gather the keys of both lists
 * @returns {Set<string>} every key given
 */
export function keyNotes(notes, prefix, text, dismissalKey, given = new Set()) {
  const seen = new Map();
  // The key function's batch form, when it has one, finds the paragraphs once.
  const keyOf = typeof dismissalKey.forText === 'function' ? dismissalKey.forText(text) : (note) => dismissalKey(note, text);
  for (const note of notes) {
    const base = prefix + keyOf(note);
    const ordinal = seen.get(base) ?? 0;
    seen.set(base, ordinal + 1);
    note.baseKey = base;
    note.fullKey = `${base}|${ordinal}`;
    given.add(base);
    given.add(note.fullKey);
  }
  return given;
}

/**
 * The stored keys that survive a result: those of a note it carries, and
 * proofreading keys when the result was not proofread for both checks (the
 * notes they name were not looked for, so their absence proves nothing).
 */
export function pruneKeys(stored, keys, proofread) {
  const checkedAll = !!(proofread && proofread.spelling && proofread.grammar);
  return stored.filter((k) => keys.has(k) || (!checkedAll && k.startsWith(PROOF_KEY_START)));
}

/**
 * The stored keys after dismissing `note` or, `inDismissed`, restoring it;
 * `list` is its reviewer's notes. Restoring one note of a family dismissed
 * by its base key keeps the others dismissed.
 */
export function toggledKeys(stored, note, inDismissed, list) {
  let keys = stored.filter((k) => k !== note.fullKey);
  if (!inDismissed) return [...keys, note.fullKey];
  const hadBase = keys.includes(note.baseKey);
  keys = keys.filter((k) => k !== note.baseKey);
  if (hadBase) {
    for (const other of list) {
      if (other !== note && other.baseKey === note.baseKey && !keys.includes(other.fullKey)) keys.push(other.fullKey);
    }
  }
  return keys;
}

/** The notes of one reviewer's list by group: remaining, self-review prompts, dismissed. */
export function splitByDismissal(all, stored) {
  const keys = keySet(stored);
  const dismissed = (n) => keys.has(n.fullKey) || keys.has(n.baseKey);
  return {
    remaining: all.filter((n) => n.prompt !== true && !dismissed(n)),
    prompts: all.filter((n) => n.prompt === true && !dismissed(n)),
    dismissed: all.filter(dismissed),
  };
}
