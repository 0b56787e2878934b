import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dismissalKey } from '../../../src/writer/index.js';
import { KEYED_PARAGRAPH_LIMIT, dismissalKeyer } from '../../../src/writer/dismissal.js';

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

test('a paragraph over the limit is keyed by its length and digest; its keys still follow its text', async (t) => {
  const sentence = 'It ran quickly home. ';
  const long = sentence.repeat(Math.ceil((KEYED_PARAGRAPH_LIMIT + 1) / sentence.length));
  const text = `Intro.\n\n${long}\n\nOutro.`;
  const key = dismissalKey(note(text, 'quickly'), text);
  const [, paragraph] = JSON.parse(key);
  assert.deepEqual(Object.keys(paragraph), ['chars', 'digest']);
  assert.equal(paragraph.chars, long.length);
  assert.ok(key.length < 200, `the key holds no paragraph text: ${key.length} characters`);
  await t.test('another paragraph edited: the same key', () => {
    const edited = `Intro, longer now.\n\n${long}\n\nOutro!`;
    assert.equal(dismissalKey(note(edited, 'quickly'), edited), key);
  });
  await t.test('one character of its own paragraph edited: another key', () => {
    const cases = [long.replace('home', 'hone'), `${long}x`, long.slice(1), long.replace('ran', 'nar')];
    for (const p of cases) {
      const edited = `Intro.\n\n${p}\n\nOutro.`;
      assert.notEqual(dismissalKey(note(edited, 'quickly'), edited), key, JSON.stringify(p.slice(0, 40)));
    }
  });
  await t.test('a paragraph at the limit is still held as its text', () => {
    const atLimit = 'a'.repeat(KEYED_PARAGRAPH_LIMIT - 8) + ' quickly';
    assert.equal(JSON.parse(dismissalKey(note(atLimit, 'quickly'), atLimit))[1], atLimit);
  });
});

test('the keyer of a text gives every note the key dismissalKey gives it', () => {
  const long = 'very good words here. '.repeat(60);
  const texts = [
    'First part.\n\nIt ran quickly home.\n\nLast part.',
    'a\n\n\n\nb c\n\n\nd\n\n',
    '\n\nstarts blank\n\nand ends blank\n\n',
    'no breaks at all',
    `${long}\n\n${long}x\n\nshort`,
    '',
  ];
  for (const text of texts) {
    const keyOf = dismissalKeyer(text);
    // Every place, with ranges that span breaks, empty ones and ones outside the text.
    const ranges = [[-3, -1], [0, 0], [text.length, text.length], [text.length + 5, text.length + 9], [0, text.length]];
    for (let from = 0; from <= text.length; from += Math.max(1, text.length >> 6)) {
      ranges.push([from, from], [from, Math.min(text.length, from + 3)], [from, Math.min(text.length, from + 40)]);
    }
    for (const [from, to] of ranges) {
      const n = { ruleId: 'adverb', from, to, exactText: text.slice(from, to), explanation: 'x' };
      assert.equal(keyOf(n), dismissalKey(n, text), `${JSON.stringify(text.slice(0, 30))} at ${from}-${to}`);
    }
  }
});

test('keying thousands of notes in one long paragraph stays small and quick', () => {
  const text = 'The plan was very clearly written. '.repeat(3000);
  const notes = [];
  for (let at = text.indexOf('very'); at !== -1; at = text.indexOf('very', at + 1)) {
    notes.push({ ruleId: 'intensifier', from: at, to: at + 4, exactText: 'very', explanation: 'x' });
  }
  const keyOf = dismissalKeyer(text);
  const t0 = performance.now();
  const total = notes.reduce((sum, n) => sum + keyOf(n).length, 0);
  const ms = performance.now() - t0;
  assert.equal(notes.length, 3000);
  assert.ok(total < notes.length * 200, `${total} characters of keys for ${notes.length} notes`);
  // Finding the paragraph anew for each note took seconds here.
  assert.ok(ms < 1000, `${Math.round(ms)} ms`);
});
