import { test } from 'node:test';
import assert from 'node:assert/strict';
import { correctionForIssue } from '../../../src/writer/index.js';

/** A note on the first occurrence of `word` in `text`. */
function noteOn(text, word, replacement, extra = {}) {
  const from = text.indexOf(word);
  return { ruleId: 'adverb', from, to: from + word.length, exactText: word, fix: { replacement, ...extra } };
}

test('a deletion takes one neighbouring blank, the following one first', async (t) => {
  const cases = [
    ['a following space goes with the word', 'a very big', 'very', { from: 2, to: 7, expectedText: 'very ' }],
    ['a following tab goes with the word', 'a\tvery\tbig', 'very', { from: 2, to: 7, expectedText: 'very\t' }],
    ['only one of two following spaces', 'a very  big', 'very', { from: 2, to: 7, expectedText: 'very ' }],
    ['a word at the end of a line goes alone', 'big very\nnext', 'very', { from: 4, to: 8, expectedText: 'very' }],
    ['the last word of the text takes the space before it', 'big very', 'very', { from: 3, to: 8, expectedText: ' very' }],
    ['a word before punctuation takes the space before it', 'big very.', 'very', { from: 3, to: 8, expectedText: ' very' }],
    ['no blank on either side', '(very)', 'very', { from: 1, to: 5, expectedText: 'very' }],
    ['other whitespace is not taken', 'a\u00a0very\u00a0b', 'very', { from: 2, to: 6, expectedText: 'very' }],
  ];
  for (const [name, text, word, expected] of cases) {
    await t.test(name, () => assert.deepEqual(correctionForIssue(text, noteOn(text, word, '')), { ...expected, replacement: '' }));
  }
});

test('consumeAdjacentSpace false deletes exactly the range', () => {
  const text = 'a very big';
  assert.deepEqual(correctionForIssue(text, noteOn(text, 'very', '', { consumeAdjacentSpace: false })),
    { from: 2, to: 6, expectedText: 'very', replacement: '' });
});

test('a replacement keeps the range as it is', () => {
  const text = 'We went in order to see.';
  assert.deepEqual(correctionForIssue(text, noteOn(text, 'in order to', 'to')),
    { from: 8, to: 19, expectedText: 'in order to', replacement: 'to' });
});

test('unusable or pointless notes give null', async (t) => {
  const text = 'a very big';
  const good = noteOn(text, 'very', '');
  const cases = [
    ['no note', undefined],
    ['no fix', { ...good, fix: null }],
    ['a replacement that is not text', { ...good, fix: { replacement: 3 } }],
    ['exactText no longer matches', { ...good, exactText: 'vary' }],
    ['the text moved under the note', { ...good, from: 3, to: 7 }],
    ['an empty range', { ...good, to: good.from, exactText: '' }],
    ['a reversed range', { ...good, from: 6, to: 2 }],
    ['a range past the end', { ...good, from: 8, to: 11, exactText: 'ig' }],
    ['a negative start', { ...good, from: -1 }],
    ['offsets that are not whole numbers', { ...good, from: 2.5 }],
    ['offsets given as text', { ...good, from: '2', to: '6' }],
    ['a replacement equal to the current text', { ...good, fix: { replacement: 'very' } }],
  ];
  for (const [name, note] of cases) {
    await t.test(name, () => assert.equal(correctionForIssue(text, note), null));
  }
});
