// The style rules as one table: a row per rule, in the order the analyzer
// runs them, which is also the order of the profile's rule switches. A new
// rule is a new row (its word list and finder live in rules.js).
//
// A row:
//   id        the rule id of its notes and the name of its profile switch
//   category  the group the review files its notes under
//   switch    `default`, the switch's value in the built-in profiles, and
//             `on`, the values that turn the rule on
//   find      (input) => candidates {from, to, match?}; `match` is the text
//             as written, which ignored terms and the writer's own words
//             silence when they equal it (rules without one are never
//             silenced that way). `input` holds text, tokens, prose
//             sentences, config, `accepted(id)` (another rule's candidates
//             after the note filter) and `once(key, make)` (work two rows
//             share, done once per analysis)
//   explain   (candidate) => the note's explanation
//   fix       (candidate) => the note's fix, or null
//   alternatives  (candidate) => suggested wordings; none when absent
//   filtered  false when the notes bypass the note filter (only the rule's
//             switch and its ignored rule id silence it)
//   alsoIgnoredBy  another rule id whose ignoring silences this rule too
import {
  findPhrases, inRanges, findPassive, findAdverbs, findRepeated, preserveCase,
  WORDINESS, HEDGES, FILLER_OPENINGS, SIMPLER, TODO_PATTERNS,
} from './rules.js';

const ON = Object.freeze([true, 'normal', 'strict']);

/**
 * A [phrase, value] table prepared once: its phrases in table order for one
 * phrase search, and each lower-cased phrase's value.
 */
function phraseTable(entries) {
  return { phrases: entries.map(([phrase]) => phrase), values: new Map(entries.map(([p, v]) => [p.toLowerCase(), v])) };
}

const WORDY = phraseTable(WORDINESS);
const SIMPLER_WORDS = phraseTable(SIMPLER);

/**
 * The occurrences of a table's phrases, phrase by phrase in table order, each
 * with its phrase's value and that value as the match is cased. One search
 * over the whole list finds them in the same order as one search per phrase,
 * without a pass over the text for every phrase; a match lower-cases to its
 * phrase, which names its value.
 */
function phrasesWithValues(text, table) {
  const found = findPhrases(text, table.phrases);
  for (let i = 0; i < found.length; i++) {
    const { from, to, match } = found[i];
    const value = table.values.get(match.toLowerCase());
    found[i] = { from, to, match, value, cased: value ? preserveCase(match, value) : value };
  }
  return found;
}

/**
 * One pass finds adverbs and intensifiers together; it splits them by kind
 * once, and each row takes its own.
 */
function adverbsOfKind(input, kind) {
  return input.once('adverbs', () => {
    const byKind = { adverb: [], intensifier: [] };
    for (const c of findAdverbs(input.tokens, input.config)) byKind[c.kind].push({ from: c.from, to: c.to, match: c.word });
    return byKind;
  })[kind];
}

/** Each repeated pair with its first token as written. */
function repeatedPairs(input) {
  const { tokens, text } = input;
  const found = [];
  // Candidates come in document order, so one forward walk finds each pair's first token.
  let k = 0;
  for (const c of findRepeated(tokens, text)) {
    while (k < tokens.length - 1 && tokens[k].from < c.from) k++;
    found.push({ from: c.from, to: c.to, word: c.word, first: tokens[k].text });
  }
  return found;
}

const row = (fields) => Object.freeze({
  ...fields, switch: Object.freeze({ ...fields.switch, on: Object.freeze(fields.switch.on) }),
});

export const STYLE_RULES = Object.freeze([
  row({
    id: 'passive',
    category: 'passive',
    switch: { default: true, on: ON },
    find: (input) => findPassive(input.text, input.prose),
    explain: () => 'Possible passive voice. If the actor matters, name them.',
    // The actor is unknown, so no rewrite is offered.
    fix: () => null,
  }),
  row({
    id: 'adverb',
    category: 'adverb',
    switch: { default: true, on: ON },
    find: (input) => adverbsOfKind(input, 'adverb'),
    explain: () => 'Possible adverb — check whether it adds useful detail.',
    fix: () => ({ replacement: '' }),
  }),
  row({
    id: 'intensifier',
    category: 'adverb',
    switch: { default: true, on: [...ON, 'selected'] },
    find: (input) => adverbsOfKind(input, 'intensifier'),
    explain: () => 'Intensifier — check whether it adds useful detail.',
    fix: () => ({ replacement: '' }),
    alsoIgnoredBy: 'adverb',
  }),
  row({
    id: 'wordiness',
    category: 'wordiness',
    switch: { default: true, on: ON },
    // An accepted filler opening is the more precise note: wordiness gives way to it.
    find: (input) => {
      const fillers = input.accepted('filler');
      const found = phrasesWithValues(input.text, WORDY);
      return fillers.length === 0 ? found : found.filter((m) => !inRanges(fillers, m));
    },
    explain: (c) => (c.value ? `Wordy — consider “${c.value}”.` : 'Wordy — consider cutting.'),
    alternatives: (c) => (c.value ? [c.value] : undefined),
    fix: (c) => (c.value ? { replacement: c.cased } : null),
  }),
  row({
    id: 'hedge',
    category: 'hedge',
    switch: { default: 'note', on: ['note', 'strict'] },
    find: (input) => findPhrases(input.text, HEDGES),
    explain: () => 'Hedge — keep if it expresses real uncertainty.',
    fix: () => null,
  }),
  row({
    id: 'filler',
    category: 'wordiness',
    switch: { default: true, on: ON },
    find: (input) => findPhrases(input.text, FILLER_OPENINGS),
    explain: () => 'Filler opening — consider cutting.',
    fix: () => null,
  }),
  row({
    id: 'simpler',
    category: 'simpler',
    switch: { default: true, on: ON },
    find: (input) => phrasesWithValues(input.text, SIMPLER_WORDS),
    explain: (c) => `Simpler alternative: “${c.value}” — keep original if meaning differs.`,
    alternatives: (c) => [c.cased],
    fix: (c) => ({ replacement: c.cased }),
  }),
  row({
    id: 'repeated',
    category: 'repeated',
    switch: { default: true, on: ON },
    find: repeatedPairs,
    explain: (c) => (c.word === 'had' || c.word === 'that'
      ? 'Repeated word — “had had” / “that that” can be intentional; review.'
      : 'Repeated word — possible duplicate.'),
    alternatives: (c) => [c.first],
    fix: (c) => ({ replacement: c.first }),
  }),
  row({
    id: 'todo',
    category: 'todo',
    switch: { default: true, on: ON },
    find: (input) => findPhrases(input.text, TODO_PATTERNS),
    explain: () => 'Placeholder marker — resolve before sharing.',
    fix: () => null,
    // Placeholder markers are reported everywhere: inside code, headings and quotes too.
    filtered: false,
  }),
]);

/** The rule switches of a built-in profile, in table order. */
export function ruleDefaults() {
  return Object.fromEntries(STYLE_RULES.map((rule) => [rule.id, rule.switch.default]));
}

/** True when a profile's switch value turns the rule on. */
export function ruleOn(rule, value) {
  return rule.switch.on.includes(value);
}
