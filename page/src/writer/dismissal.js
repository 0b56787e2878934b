// A key for a dismissed note that holds no offsets: it survives edits in
// other paragraphs and moves with its own, while any change inside the
// paragraph or to the note's wording retires it.

/**
 * The longest paragraph a key holds as text. A longer one is held as its
 * length and a digest of its text instead: every note of a paragraph carries
 * the paragraph in two keys, so a text of one long paragraph and thousands of
 * notes (a sentence pasted over and over) would otherwise take gigabytes.
 */
export const KEYED_PARAGRAPH_LIMIT = 1000;

/** A 64-bit digest of `s` (two 32-bit multiplicative hashes), as 16 hex digits. */
export function paragraphDigest(s) {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < s.length; i++) {
    const c = s.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (h1 >>> 0).toString(16).padStart(8, '0') + (h2 >>> 0).toString(16).padStart(8, '0');
}

/** The key's paragraph element, as JSON text. */
function paragraphPart(paragraph) {
  if (paragraph.length <= KEYED_PARAGRAPH_LIMIT) return JSON.stringify(paragraph);
  return JSON.stringify({ chars: paragraph.length, digest: paragraphDigest(paragraph) });
}

function noteParts(note) {
  const n = note && typeof note === 'object' ? note : {};
  const from = Number.isInteger(n.from) ? n.from : 0;
  const to = Number.isInteger(n.to) ? n.to : from;
  const rule = typeof n.ruleId === 'string' && n.ruleId !== '' ? n.ruleId : n.category;
  return { n, from, to, rule };
}

/** The JSON array text, as JSON.stringify writes it, around a paragraph element already written. */
const keyText = ({ n, rule }, paragraph) => `[${JSON.stringify(rule ?? null)},${paragraph},`
  + `${JSON.stringify(n.exactText ?? null)},${JSON.stringify(n.explanation ?? null)}]`;

/**
 * @param {object} note  a review note
 * @param {string} text  the current text
 * @returns {string}  JSON text of [rule id or category, paragraph, exact text, explanation]
 */
export function dismissalKey(note, text) {
  const src = typeof text === 'string' ? text : String(text ?? '');
  const parts = noteParts(note);
  const before = src.lastIndexOf('\n\n', Math.max(parts.from - 1, 0));
  const start = before === -1 ? 0 : before + 2;
  const after = src.indexOf('\n\n', parts.to);
  const end = after === -1 ? src.length : after;
  return keyText(parts, paragraphPart(src.slice(start, end)));
}

/**
 * The keys of many notes of one text: the same keys as dismissalKey, with the
 * text's paragraph breaks found once and each paragraph written once, so
 * keying thousands of notes of one long paragraph costs no more than a few.
 * @param {string} text
 * @returns {(note: object) => string}
 */
export function dismissalKeyer(text) {
  const src = typeof text === 'string' ? text : String(text ?? '');
  // Every place a blank line starts ("\n\n"), overlapping ones too, in order.
  const breaks = [];
  for (let i = src.indexOf('\n\n'); i !== -1; i = src.indexOf('\n\n', i + 1)) breaks.push(i);
  // The last break at or before `k`, or -1; the first at or after `k`, or -1.
  const lastAtOrBefore = (k) => {
    let lo = 0;
    let hi = breaks.length;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (breaks[mid] <= k) lo = mid + 1; else hi = mid; }
    return lo === 0 ? -1 : breaks[lo - 1];
  };
  const firstAtOrAfter = (k) => {
    let lo = 0;
    let hi = breaks.length;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (breaks[mid] < k) lo = mid + 1; else hi = mid; }
    return lo === breaks.length ? -1 : breaks[lo];
  };
  const written = new Map();
  return (note) => {
    const parts = noteParts(note);
    const before = lastAtOrBefore(Math.max(parts.from - 1, 0));
    const start = before === -1 ? 0 : before + 2;
    const after = firstAtOrAfter(parts.to);
    const end = after === -1 ? src.length : after;
    const at = `${start}:${end}`;
    let paragraph = written.get(at);
    if (paragraph === undefined) {
      paragraph = paragraphPart(src.slice(start, end));
      written.set(at, paragraph);
    }
    return keyText(parts, paragraph);
  };
}

// Callers that are handed dismissalKey alone can key a whole result at once.
dismissalKey.forText = dismissalKeyer;
