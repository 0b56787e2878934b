import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findPhrases, HEDGES, TODO_PATTERNS, SIMPLER, WORDINESS } from '../../../src/engine/index.js';

const spans = (text, phrases) => findPhrases(text, phrases).map(({ from, to, match }) => [from, to, match]);

test('findPhrases: word bounds, case, spacing', async (t) => {
  const cases = [
    ['case is ignored, the match is as written', 'IN ORDER TO go, In order to stay', ['in order to'],
      [[0, 11, 'IN ORDER TO'], [16, 27, 'In order to']]],
    ['two spaces between words are no match', 'in order  to', ['in order to'], []],
    ['a line break between words is no match', 'in order\nto', ['in order to'], []],
    ['a tab between words is no match', 'in\torder to', ['in order to'], []],
    ['a hedge inside a word is no match', 'maybe', ['may'], []],
    ['letters on either side break the bound', 'mayday dismay may', ['may'], [[14, 17, 'may']]],
    ['digits break the bound too', '2may may2 (may)', ['may'], [[11, 14, 'may']]],
    ['accented letters break the bound', 'émay mayé', ['may'], []],
    ['a letter outside the BMP breaks the bound', '\u{1D400}may may\u{1D400}', ['may'], []],
    ['punctuation and underscores do not', '_may_ "may".', ['may'], [[1, 4, 'may'], [7, 10, 'may']]],
    ['whole words only', 'utilized utilize individuals', ['utilize', 'individual'], [[9, 16, 'utilize']]],
    ['a placeholder in any case', 'todo Tbd TODO', ['TODO', 'TBD'],
      [[0, 4, 'todo'], [9, 13, 'TODO'], [5, 8, 'Tbd']]],
    ['the bracketed marker needs its spaces', '[ ... ] [...]', TODO_PATTERNS, [[0, 7, '[ ... ]']]],
    ['overlapping occurrences are all found', 'xxxx xxx', ['xxx'], [[5, 8, 'xxx']]],
    ['overlapping occurrences of a phrase with itself', 'a a a', ['a a'], [[0, 3, 'a a'], [2, 5, 'a a']]],
    ['phrase order first, then position', 'maybe I think so, maybe', HEDGES,
      [[6, 13, 'I think'], [0, 5, 'maybe'], [18, 23, 'maybe']]],
    ['the same phrase in two lists is found by each', 'In the event that',
      [WORDINESS[3][0], SIMPLER[4][0]], [[0, 17, 'In the event that'], [0, 17, 'In the event that']]],
    ['the Kelvin sign lower-cases to k', 'ma\u212Ae use of', ['make use of'], [[0, 11, 'ma\u212Ae use of']]],
    ['a character that lower-cases longer keeps offsets right', '\u0130 may \u0130 may', ['may'],
      [[2, 5, 'may'], [8, 11, 'may']]],
    ['the Kelvin sign beside a dotted capital I', '\u0130 ma\u212Ae use of \u0130', ['make use of'],
      [[2, 13, 'ma\u212Ae use of']]],
    ['an empty text', '', ['may'], []],
  ];
  for (const [name, text, phrases, expected] of cases) {
    await t.test(name, () => assert.deepEqual(spans(text, phrases), expected));
  }
});
