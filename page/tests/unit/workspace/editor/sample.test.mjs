import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SAMPLE, SAMPLE_TITLE, learnFromSample, mergeWords, suggestedYellow } from '../../../../src/workspace/editor/sample.js';

test('the sample article', () => {
  assert.equal(SAMPLE_TITLE, 'Sample');
  const paragraphs = SAMPLE.split('\n\n');
  assert.equal(paragraphs.length, 5);
  assert.equal(paragraphs[0], 'The Editor\u2019s Test');
  assert.equal(paragraphs[4], 'The the report needs tightening before Friday.');
  assert.ok(!SAMPLE.endsWith('\n'));
  assert.ok(!/\n{3}/.test(SAMPLE));
});

test('learnFromSample', async (t) => {
  const cases = [
    ['two sentences of Alpha beta', 'Alpha beta. Alpha beta.', ['alpha', 'beta'], 2],
    ['capitals count as words', 'HELLO WORLD.', [], 2],
    ['count first, then first occurrence', 'zeta zeta gamma gamma gamma zeta delta delta', ['zeta', 'gamma', 'delta'], 8],
    ['common words and short runs are left out', 'that that this this cat cat which which', [], 8],
    ['accented letters end a run', 'cafés cafés', [], 4],
    ['runs split at digits and apostrophes', 'word2word don\u2019t dont', ['word'], 5],
    ['no sentence end still one sentence', '  spaced words  ', [], 2],
    ['punctuation only', '?!...', [], null],
    ['empty', '   ', [], null],
  ];
  for (const [name, text, candidates, average] of cases) {
    await t.test(name, () => {
      const r = learnFromSample(text);
      assert.deepEqual(r.candidates, candidates);
      assert.equal(r.average, average);
    });
  }
  await t.test('at most twelve candidates', () => {
    const words = 'abcd abce abcf abcg abch abci abcj abck abcl abcm abcn abco abcp'.split(' ');
    const text = [...words, ...words].join(' ');
    assert.deepEqual(learnFromSample(text).candidates, words.slice(0, 12));
  });
  await t.test('the average rounds halves up', () => {
    assert.equal(learnFromSample('a b c. d b.').average, 3); // 5 words / 2 sentences
    assert.equal(learnFromSample('a b c d. e. f.').average, 2); // 6 / 3
  });
});

test('applying suggestions', () => {
  assert.deepEqual(mergeWords(['beta', 'x'], ['alpha', 'beta']), ['beta', 'x', 'alpha']);
  assert.equal(mergeWords(Array.from({ length: 299 }, (_, i) => `w${i}`), ['a', 'b']).length, 300);
  assert.equal(suggestedYellow(2, 30), 10);
  assert.equal(suggestedYellow(140, 150), 100);
  assert.equal(suggestedYellow(40, 25), 25);
  assert.equal(suggestedYellow(18, 25), 18);
});
