// Proofreading an analysed revision: whether it runs (a proofreader in the
// build, a check switched on, a text likely English), asking the
// proofreader's client once per revision, merging its notes into the
// engine's, and the proofreading status line. A failure leaves the engine's
// review standing and says so on that line alone.
import { FAILURE, TOO_LONG } from '../../proofreader/protocol.js';
import { buildProofRequest } from './analysis-request.js';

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
function checkedText(label, unchecked = 0) {
  if (!(unchecked > 0)) return `${label} checked offline.`;
  const which = unchecked === 1 ? 'one paragraph' : `${unchecked} paragraphs`;
  return `${label} checked offline, except ${which} the checker could not read.`;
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
 * @param {object} d
 * @param {{check: Function}|null} d.proofreader  the proofreader client, or null when missing
 * @param {(rev: number) => boolean} d.current  rev is the current revision and has not failed
 * @param {(text: string, settled?: boolean) => void} d.status  shows the proofreading status line
 *   (settled false: a step on the way, not worth a screen reader's words)
 * @param {(r: object) => void} d.render  draws a result at once (its caller catches a failure)
 * @param {(r: object) => void} d.renderAnswered  draws a result when the proofreader answered (fails the revision itself)
 * @returns {(r: object, state: object) => void}  proofreads the engine's result `r` for the state read with it
 */
export function createProofreading({ proofreader, current, status, render, renderAnswered }) {
  let requestRev = -1;
  return function proofread(r, state) {
    const rev = r.textRevision;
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
      status(skip);
      render(r);
      return;
    }
    if (requestRev === rev) return;
    requestRev = rev;
    const label = checkLabel(spelling, grammar);
    status(`Checking ${label.toLowerCase()} offline…`, false);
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
      status(checkedText(label, notes ? notes.uncheckedParagraphs : 0));
      renderAnswered(r);
    }, (err) => {
      if (!current(rev)) return;
      // The engine's review still stands; only the proofreading line says
      // what went wrong, and the spelling and grammar dismissals are kept.
      const tooLong = !!err && err.code === FAILURE.tooLong;
      r.proofread = { spelling: false, grammar: false };
      status(tooLong ? PROOF_TEXT.tooLong : PROOF_TEXT.failed);
      renderAnswered(r);
    });
  };
}
