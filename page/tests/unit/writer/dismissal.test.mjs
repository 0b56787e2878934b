import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dismissalKey } from '../../../src/writer/index.js';

const note = (text, word, extra = {}) => {
  const from = text.indexOf(word);
  return { ruleId: 'adverb', category: 'adverb', from, to: from + word.length, exactText: word,
    explanation: 'Possible adverb — check whether it adds useful detail.', ...extra };
};

test('the key is the rule, the paragraph, the exact text and the explanation', () => {
  const text = 'First part.\n\nIt ran quickly home.\n\nLast part.';
  assert.equal(dismissalKey(note(text, 'quickly'), text),
    JSON.stringify(['adverb', 'It ran quickly home.', 'quickly', 'Possible adverb — check whether it adds useful detail.']));
});

test('the paragraph is bounded by blank lines on either side of the range', async (t) => {
  const cases = [
    ['a single paragraph is the whole text', 'one two\nthree', 'two', 'one two\nthree'],
    ['a note at the start of a later paragraph', 'a\n\nword b\n\nc', 'word', 'word b'],
    ['a note at the very start', 'word b\n\nc', 'word', 'word b'],
    ['a note that spans a blank line takes both paragraphs', 'x a\n\nb y\n\nz', 'a\n\nb', 'x a\n\nb y'],
  ];
  for (const [name, text, word, paragraph] of cases) {
    await t.test(name, () => assert.equal(JSON.parse(dismissalKey(note(text, word), text))[1], paragraph));
  }
});

test('editing another paragraph leaves a key unchanged; editing its own retires it', () => {
  const text = 'Intro here.\n\nIt ran quickly home.\n\nOutro.';
  const key = dismissalKey(note(text, 'quickly'), text);
  const earlier = 'Intro here, now much longer.\n\nIt ran quickly home.\n\nOutro!';
  assert.equal(dismissalKey(note(earlier, 'quickly'), earlier), key);
  const inside = 'Intro here.\n\nIt ran quickly back home.\n\nOutro.';
  assert.notEqual(dismissalKey(note(inside, 'quickly'), inside), key);
  assert.notEqual(dismissalKey(note(text, 'quickly', { explanation: 'Other wording.' }), text), key);
});

test('missing parts of a note', async (t) => {
  const text = 'First para.\n\nSecond.';
  const cases = [
    ['an empty rule id falls back to the category', { ruleId: '', category: 'structure', from: 0, to: 0, exactText: '', explanation: 'e' },
      ['structure', 'First para.', '', 'e']],
    ['a missing rule id falls back to the category', { category: 'spelling', from: 13, to: 19, exactText: 'Second', explanation: 'e' },
      ['spelling', 'Second.', 'Second', 'e']],
    ['missing elements are null', { from: 0, to: 0 }, [null, 'First para.', null, null]],
  ];
  for (const [name, n, expected] of cases) {
    await t.test(name, () => assert.deepEqual(JSON.parse(dismissalKey(n, text)), expected));
  }
});
