import { test } from 'node:test';
import assert from 'node:assert/strict';
import { correctionForIssue } from '../../../src/writer/index.js';
import { analyze } from '../../../src/engine/index.js';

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

/** The text after applying `c`. */
const applied = (text, c) => text.slice(0, c.from) + c.replacement + text.slice(c.to);

test('a deletion leaves well-formed punctuation and a capital at a sentence start', async (t) => {
  // [name, text, the deleted word, the text after applying]
  const cases = [
    ['the word takes its comma, and the next word its capital', 'below you. Basically, you know.', 'Basically', 'below you. You know.'],
    ['between two commas it takes the second', 'somewhere, slowly, while', 'slowly', 'somewhere, while'],
    ['inside a sentence nothing else changes', 'It was really good.', 'really', 'It was good.'],
    ['at the start of the text', 'Basically, this works.', 'Basically', 'This works.'],
    ['a capital without a comma', 'It went. Really well done.', 'Really', 'It went. Well done.'],
    ['before a closing quote it takes the comma before it', 'She said “go, quickly” and left.', 'quickly', 'She said “go” and left.'],
    ['before a closing quote without a comma', 'She said “go quickly” and left.', 'quickly', 'She said “go” and left.'],
    ['after a heading marker', '## Basically, the plan', 'Basically', '## The plan'],
    ['after a quote marker and an opening quote', '> “Basically, we won.”', 'Basically', '> “We won.”'],
    ['at the end of a clause it takes the comma before it', 'It was good, really. Then', 'really', 'It was good. Then'],
    ['at the end of a line', 'It was good, really\nThen', 'really', 'It was good\nThen'],
    ['a whole sentence goes with its full stop', 'It works. Really. Then more.', 'Really', 'It works. Then more.'],
    ['a lower-case word starts no capital', 'the end. basically, you', 'basically', 'the end. you'],
  ];
  for (const [name, text, word, expected] of cases) {
    await t.test(name, () => {
      const c = correctionForIssue(text, noteOn(text, word, ''));
      assert.equal(applied(text, c), expected);
      assert.equal(c.expectedText, text.slice(c.from, c.to));
    });
  }
});

test('the preview of a capitalising deletion shows the whole edit', () => {
  const text = 'below you. Basically, you know.';
  assert.deepEqual(correctionForIssue(text, noteOn(text, 'Basically', '')),
    { from: 11, to: 25, expectedText: 'Basically, you', replacement: 'You' });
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

test('applying a removal at a sentence start keeps two sentences: no long-sentence note follows', () => {
  // Each sentence is short; run together by a stray "., " they made one long one.
  const text = 'The river ran cold and fast under the old stone bridge below you. Basically, you can hear it from the road on a quiet night in June.';
  const before = analyze({ text }).issues;
  assert.deepEqual(before.filter((n) => n.category === 'sentence'), []);
  const c = correctionForIssue(text, before.find((n) => n.exactText === 'Basically'));
  const after = analyze({ text: applied(text, c) }).issues;
  assert.deepEqual(after.filter((n) => n.category === 'sentence').map((n) => n.exactText), []);
  assert.equal(applied(text, c), text.replace('Basically, you', 'You'));
});
