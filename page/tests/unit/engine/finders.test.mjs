import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tokenize, scanDocument, findPassive, findAdverbs, findRepeated } from '../../../src/engine/index.js';

const tokensOf = (text) => tokenize(text, scanDocument(text).excludedRanges);
const slices = (text, found) => found.map((c) => text.slice(c.from, c.to));
/** Each sample is one sentence: its eligible tokens in order. */
const passives = (text) => slices(text, findPassive(text, [{ tokens: tokensOf(text).filter((t) => t.eligible) }]));

test('findPassive', async (t) => {
  const cases = [
    ['The report was written by the team.', ['was written']],
    ['She has written the report.', []],
    ['She is tired.', []],
    ['It is running.', []],
    ['The file has been sent.', ['has been sent', 'been sent']],
    ['It will be approved.', ['will be approved', 'be approved']],
    ['It was not yet approved.', []],
    ['It was not already approved', ['was not already approved']],
    ['It was indeed late.', ['was indeed']],
    ['It was; written later', []],
    ['The report was, really, written by hand', ['was, really, written']],
    ['It was, as planned, approved', []],
    ['It wasn’t written by me.', []],
    ["It wasn't written by me.", ["wasn't written"]],
    ['It WAS Written.', ['WAS Written']],
    ['It got finished.', ['got finished']],
    ['It was red.', []],
    ['It was fed.', []],
    ['It was been being be sent.', ['was been being be sent', 'been being be sent', 'being be sent', 'be sent']],
    ['It was not always often usually sent.', []],
    ['It was not always often sent.', ['was not always often sent']],
    ['It has not been sent.', ['been sent']],
    ['It had been very quietly used.', []],
    ['It was!', []],
    ['Was it done? It was.', []],
    ['It is `code` approved.', ['is `code` approved']],
  ];
  for (const [text, expected] of cases) {
    await t.test(text, () => assert.deepEqual(passives(text), expected));
  }
});

test('findPassive keeps each sentence to itself', () => {
  const text = 'It was. Written notes help.';
  const tokens = tokensOf(text);
  const sentences = [{ tokens: tokens.slice(0, 2) }, { tokens: tokens.slice(2) }];
  assert.deepEqual(findPassive(text, sentences), []);
  assert.deepEqual(findPassive(text, [tokens]), [], 'the full stop between stops it as well');
});

const profile = (intensifier, adverb = true) => ({ rules: { adverb, intensifier } });
const adverbs = (text, p) => findAdverbs(tokensOf(text), p).map((c) => `${c.kind}:${c.word}`);

test('findAdverbs under the intensifier and adverb switches', async (t) => {
  const text = 'Extremely quickly, very highly rather just well fast hard.';
  const cases = [
    ['intensifier true', profile(true), ['intensifier:Extremely', 'adverb:quickly', 'intensifier:very',
      'intensifier:highly', 'intensifier:rather']],
    ['intensifier "normal"', profile('normal'), ['intensifier:Extremely', 'adverb:quickly', 'intensifier:very',
      'intensifier:highly', 'intensifier:rather']],
    ['intensifier "strict"', profile('strict'), ['intensifier:Extremely', 'adverb:quickly', 'intensifier:very',
      'intensifier:highly', 'intensifier:rather']],
    ['intensifier "selected"', profile('selected'), ['intensifier:Extremely', 'adverb:quickly', 'intensifier:very',
      'adverb:highly']],
    ['intensifier off, adverbs on', profile(false), ['adverb:quickly']],
    ['intensifier off, adverbs off', profile(false, false), []],
    ['intensifier on, adverbs off', profile(true, false), ['intensifier:Extremely', 'intensifier:very',
      'intensifier:highly', 'intensifier:rather']],
    ['"selected", adverbs off', profile('selected', false), ['intensifier:Extremely', 'intensifier:very']],
    ['an unknown intensifier value counts as off', profile('loud'), ['adverb:quickly']],
    ['no rules at all', {}, []],
  ];
  for (const [name, p, expected] of cases) {
    await t.test(name, () => assert.deepEqual(adverbs(text, p), expected));
  }
});

test('findAdverbs: -ly words and their exceptions', async (t) => {
  const cases = [
    ['only early Italy family', []],
    ['holy ugly', []],
    ['oily', []],
    ['badly', ['adverb:badly']],
    ['Happily', ['adverb:Happily']],
    ['naïvely', ['adverb:naïvely']],
    ['`quickly` quickly', ['adverb:quickly']],
    ['friendly-ly', ['adverb:friendly-ly']],
  ];
  for (const [text, expected] of cases) {
    await t.test(text, () => assert.deepEqual(adverbs(text, profile(true)), expected));
  }
  const [c] = findAdverbs(tokensOf('go Quickly'), profile(true));
  assert.deepEqual(c, { from: 3, to: 10, kind: 'adverb', word: 'Quickly' });
});

const repeats = (text) => findRepeated(tokensOf(text), text).map((c) => [text.slice(c.from, c.to), c.word]);

test('findRepeated', async (t) => {
  const cases = [
    ['The the report', [['The the', 'the']]],
    ['the, the report', []],
    ['the\n\nthe report', []],
    ['the\n \t\nthe report', []],
    ['the\r\n\r\nthe', []],
    ['the\nthe report', [['the\nthe', 'the']]],
    ['the \t the', [['the \t the', 'the']]],
    ['had had', [['had had', 'had']]],
    ['that that that', [['that that', 'that'], ['that that', 'that']]],
    ['the `x` the', []],
    ['the `the` the', []],
    ['go 2 2 go', []],
    ['the_the', []],
    ['Über über', [['Über über', 'über']]],
  ];
  for (const [text, expected] of cases) {
    await t.test(JSON.stringify(text), () => assert.deepEqual(repeats(text), expected));
  }
  const text = 'that that that';
  assert.deepEqual(findRepeated(tokensOf(text), text).map(({ from, to }) => [from, to]), [[0, 9], [5, 14]]);
});
