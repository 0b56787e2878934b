// A key for a dismissed note that holds no offsets: it survives edits in
// other paragraphs and moves with its own, while any change inside the
// paragraph or to the note's wording retires it.

/**
 * @param {object} note  a review note
 * @param {string} text  the current text
 * @returns {string}  JSON text of [rule id or category, paragraph, exact text, explanation]
 */
export function dismissalKey(note, text) {
  const src = typeof text === 'string' ? text : String(text ?? '');
  const n = note && typeof note === 'object' ? note : {};
  const from = Number.isInteger(n.from) ? n.from : 0;
  const to = Number.isInteger(n.to) ? n.to : from;

  const before = src.lastIndexOf('\n\n', Math.max(from - 1, 0));
  const start = before === -1 ? 0 : before + 2;
  const after = src.indexOf('\n\n', to);
  const end = after === -1 ? src.length : after;

  const rule = typeof n.ruleId === 'string' && n.ruleId !== '' ? n.ruleId : n.category;
  return JSON.stringify([rule ?? null, src.slice(start, end), n.exactText ?? null, n.explanation ?? null]);
}
