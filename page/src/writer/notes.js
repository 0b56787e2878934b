// The review note: the one record in which every finding travels from the
// analysis engine, the structure report and the proofreader to the review.
// The three producers fill it in three shapes, each with its own fields in
// its own order; every note of the page is built here so that the shapes sit
// side by side. Range and exact text are taken together: an edit is applied
// only while the text there is still the same.

/** "ruleId@from-to": the id of an engine or proofreading note. */
const noteId = (ruleId, from, to) => `${ruleId}@${from}-${to}`;

/** The analysed text from `from` to `to`. */
const textAt = (text, from, to) => String(text ?? '').slice(from, to);

/**
 * An engine note (style rules, sentence and document notes): fills the
 * defaults, the id and the exact text.
 * @param {{ruleId: string, category: string, severity?: string, confidence?: string, from: number, to: number,
 *   text: string, explanation: string, alternatives?: string[], fix?: {replacement: string}|null}} fields
 */
export function makeIssue({
  ruleId, category, severity, confidence, from, to, text, explanation, alternatives, fix,
}) {
  return {
    id: noteId(ruleId, from, to),
    ruleId,
    category,
    severity: severity ?? 'review',
    confidence: confidence ?? 'heuristic',
    from,
    to,
    exactText: textAt(text, from, to),
    explanation,
    alternatives: alternatives ?? [],
    fix: fix ?? null,
  };
}

/**
 * @typedef {object} StructureNote
 * @property {number} from
 * @property {number} to
 * @property {string} exactText
 * @property {'structure'} category
 * @property {'heading-gap'|'long-paragraph'|'opening-prompt'} ruleId
 * @property {'info'} severity
 * @property {string} explanation
 * @property {boolean} prompt
 * @property {{replacement: string}} [fix]  heading gaps only
 */

/**
 * A structure note: no id, confidence or alternatives; always `prompt`
 * (true only for the self-review prompt); a `fix` only when one is given.
 * @param {{ruleId: string, from: number, to: number, text: string, explanation: string,
 *   prompt?: boolean, fix?: {replacement: string}}} fields
 * @returns {StructureNote}
 */
export function structureNote({ ruleId, from, to, text, explanation, prompt, fix }) {
  const note = {
    from,
    to,
    exactText: textAt(text, from, to),
    category: 'structure',
    ruleId,
    severity: 'info',
    explanation,
    prompt: prompt === true,
  };
  if (fix) note.fix = fix;
  return note;
}

/**
 * A proofreading note: no alternatives; names its checker in `source`; its
 * fix offers every suggestion and deletes exactly its range.
 * @param {{ruleId: string, category: string, from: number, to: number, text: string, explanation: string,
 *   source: string, replacements: string[]}} fields `replacements` in order, the first the one applied
 */
export function proofreadingNote({ ruleId, category, from, to, text, explanation, source, replacements }) {
  return {
    id: noteId(ruleId, from, to),
    ruleId,
    category,
    severity: 'review',
    confidence: 'heuristic',
    from,
    to,
    exactText: textAt(text, from, to),
    explanation,
    source,
    fix: replacements.length === 0 ? null
      : { replacement: replacements[0], replacements, consumeAdjacentSpace: false },
  };
}

/** "limit" 0, "review" 1, anything else 2. */
export function severityRank(severity) {
  if (severity === 'limit') return 0;
  if (severity === 'review') return 1;
  return 2;
}

/**
 * Drops repeated (ruleId, from, to) notes, the first kept, and puts the rest
 * in review order: by start, then severity. The sort is stable, so notes that
 * tie keep the order in which the passes produced them.
 * @template {{ruleId: string, from: number, to: number, severity: string}} N
 * @param {N[]} notes
 * @returns {N[]}
 */
export function dedupeSort(notes) {
  const seen = new Set();
  const kept = [];
  for (const note of notes) {
    const key = `${note.ruleId}\u0000${note.from}\u0000${note.to}`;
    if (seen.has(key)) continue;
    seen.add(key);
    kept.push(note);
  }
  return kept.sort((a, b) => a.from - b.from || severityRank(a.severity) - severityRank(b.severity));
}
