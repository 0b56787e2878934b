import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  segmentSentences, segmentWithIntl, fallbackSegment, protectSpans, shouldMerge, ABBREVS,
} from '../../../src/engine/index.js';

const t = (s) => s.replace(/⏎/g, '\n');
const ranges = (result) => result.sentences.map((s) => [s.from, s.to]);

// [text, sentences on the preferred path, sentences on the fallback path]
const both = (x) => [x, x];
const cases = [
  ['', ...both([])],
  ['. . .', ...both([])],
  ['See Fig. 3 here. Then stop.', ...both([[0, 16], [17, 27]])],
  ['It costs 3.5 dollars. Fine.', ...both([[0, 21], [22, 27]])],
  ['He told us. Then he left.', ...both([[0, 25]])],
  ['Bring pens, paper, etc. Then go.', ...both([[0, 23], [24, 32]])],
  ['Pens, paper, etc. and ink.', ...both([[0, 26]])],
  ['We chose plan B. Then we left.', [[0, 16], [17, 30]], [[0, 30]]],
  ['She has an M.S. She works.', ...both([[0, 26]])],
  ['He moved to the U.K. The weather', [[0, 20], [21, 32]], [[0, 32]]],
  ['Wait... what?', [[0, 13]], [[0, 7], [8, 13]]],
  ['Really?! Yes.', [[0, 8], [9, 13]], [[0, 7], [9, 13]]],
  ['Is it approx? Yes.', [[0, 13], [14, 18]], [[0, 18]]],
  ['Title⏎Body text.', [[0, 5], [6, 16]], [[0, 16]]],
  ['One⏎⏎Two', ...both([[0, 3], [5, 8]])],
  ['Hello⏎', [[0, 5]], [[0, 6]]],
  ['He helped us⏎⏎Next one.', ...both([[0, 23]])],
  ['Visit www.example.com. Then go.', ...both([[0, 31]])],
  ['See https://x.org/a. Then go.', ...both([[0, 29]])],
  ['Mail a@b.com. Then go.', ...both([[0, 13], [14, 22]])],
  ['He said "Stop." Then left.', ...both([[0, 15], [16, 26]])],
  ['A cat. (Then) a dog.', ...both([[0, 6], [7, 20]])],
  ['Dogs vs. Cats won.', ...both([[0, 8], [9, 18]])],
  ['It was vs. them.', ...both([[0, 16]])],
  ['Emoji 😀. Next.', ...both([[0, 9], [10, 15]])],
];

test('segmentSentences: samples on the platform path', async (tt) => {
  for (const [text, preferred] of cases) {
    await tt.test(text || '(empty)', () => {
      const result = segmentSentences(t(text));
      assert.deepEqual(ranges(result), preferred);
      assert.equal(result.usedFallback, false);
    });
  }
});

test('segmentSentences: samples on the fallback path', async (tt) => {
  for (const [text, , fallback] of cases) {
    await tt.test(text || '(empty)', () => {
      const result = segmentSentences(t(text), { forceFallback: true });
      assert.deepEqual(ranges(result), fallback);
      assert.equal(result.usedFallback, true);
    });
  }
});

test('sentence records carry their text cut from the unchanged input', () => {
  const text = 'One.\r\nTwo  three!  ';
  for (const opts of [{}, { forceFallback: true }]) {
    for (const s of segmentSentences(text, opts).sentences) assert.equal(s.text, text.slice(s.from, s.to));
  }
});

test('without a platform segmenter the fallback is used and reported', () => {
  const saved = Intl.Segmenter;
  try {
    Intl.Segmenter = undefined;
    const result = segmentSentences('We chose plan B. Then we left.');
    assert.equal(result.usedFallback, true);
    assert.deepEqual(ranges(result), [[0, 30]]);
  } finally {
    Intl.Segmenter = saved;
  }
});

test('a failing platform segmenter gives the fallback pieces without the warning', () => {
  const saved = Intl.Segmenter;
  try {
    Intl.Segmenter = class { segment() { throw new Error('broken'); } };
    const result = segmentSentences('We chose plan B. Then we left.');
    assert.deepEqual(ranges(result), [[0, 30]]);
    assert.equal(result.usedFallback, false);
  } finally {
    Intl.Segmenter = saved;
  }
});

test('segmentWithIntl trims trailing whitespace and drops empty pieces', () => {
  assert.deepEqual(segmentWithIntl('One.  Two.\n\n'), [
    { from: 0, to: 4, text: 'One.' }, { from: 6, to: 10, text: 'Two.' },
  ]);
});

test('fallbackSegment keeps the trailing whitespace of the last piece', () => {
  assert.deepEqual(fallbackSegment('One. Two  '), [
    { from: 0, to: 4, text: 'One.' }, { from: 5, to: 10, text: 'Two  ' },
  ]);
});

test('protectSpans: URLs, decimals, e-mail addresses, then domains', () => {
  const text = 'see https://a.b/c. 3.14 and x.y@ex-a.co.uk. go foo.COM bar.org';
  assert.deepEqual(protectSpans(text), [[4, 18], [19, 23], [28, 42], [47, 54], [55, 62]]);
  const cases = [
    ['decimal glued to a word', 'v3.14 and 3.14x', []],
    ['domain inside an address is not added again', 'a@site.com', [[0, 10]]],
    ['domain needs a boundary after its ending', 'x.community', []],
    ['hyphen starts after a word character', 'a-b.io', [[0, 6]]],
    ['address without a full stop in its domain', 'a@b', []],
    ['URL glued to a word is none; its domain still counts', 'xwww.a.com', [[5, 10]]],
  ];
  for (const [name, input, expected] of cases) assert.deepEqual(protectSpans(input), expected, name);
});

test('shouldMerge on records', () => {
  const text = 'He told us. Then he left.';
  const p = { from: 0, to: 11, text: text.slice(0, 11) };
  const q = { from: 12, to: 25, text: text.slice(12) };
  assert.equal(shouldMerge(p, q, []), true);
  const url = 'Go www.a.com. Next.';
  const p2 = { from: 0, to: 13, text: url.slice(0, 13) };
  const q2 = { from: 14, to: 19, text: url.slice(14) };
  assert.equal(shouldMerge(p2, q2, protectSpans(url)), true);
  assert.equal(shouldMerge(p2, q2, []), false);
  const etc = { from: 0, to: 4, text: 'etc.' };
  assert.equal(shouldMerge(etc, { from: 5, to: 9, text: '"Go.' }, []), false);
  assert.equal(shouldMerge(etc, { from: 5, to: 9, text: '"go.' }, []), true);
});

test('ABBREVS', () => {
  assert.equal(ABBREVS.size, 21);
});
