// The word count a loaded article shows before its analysis comes back is
// the analysis's own total: one table, each text counted both ways and
// against the count a reader would give.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyze, countWords } from '../../../src/engine/index.js';
import { benchText } from '../../../../bench/engine-text.mjs';

// [name, text, words]
const cases = [
  ['empty', '', 0],
  ['blank lines only', '\n\n  \n', 0],
  ['plain sentence', 'The cat sat on the mat.', 6],
  ['numbers are not words', 'In 2024 it rose 3.5 percent, to 1,200.', 5],
  ['apostrophes and hyphens keep a word whole', "Don't re-enter the well-known rock’n’roll hall.", 6],
  ['emoji alone is no word', 'good 👍 day 🎉', 2],
  ['a pictographic letter is a word', 'see \u2139 here', 3],
  ['a word after non-ASCII punctuation', '«Bonjour» — “hello”…', 2],
  ['other scripts', 'Привет 世界 and ελληνικά', 4],
  ['a combining accent splits the token', 'cafe\u0301 ok', 2],
  ['letters outside the BMP', '\u{1D400}b c', 2],
  ['front matter and code are still counted', '---\ntitle: Draft one\n---\n\n```js\nconst x = 1;\n```\n\nBody text here.', 9],
  ['headings, lists, links and a bare URL', '# Title\n\n- one item\n- [a link](https://example.com/path)\n\nSee https://x.org now.', 14],
  ['digits inside a word', 'covid-19 and mp3 files', 4],
];

test('countWords gives the analysis total for each case of the table', () => {
  for (const [name, text, words] of cases) {
    assert.equal(countWords(text), words, `${name}: countWords`);
    assert.equal(analyze({ text }).metrics.totalWords, words, `${name}: the analysis`);
  }
});

test('countWords agrees with the analysis on a long generated article', () => {
  const text = benchText(10000);
  assert.equal(countWords(text), analyze({ text }).metrics.totalWords);
});
