import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  tokenize, countLettersDigits, countSyllables, countSimple, countGraphemes, EXCEPTIONS, SILENT_ED_EXCEPTIONS,
} from '../../../src/engine/index.js';

const tok = (text, from, flags = {}) => ({
  text, from, to: from + text.length, excluded: false, isNumeric: false, isEmoji: false, eligible: true, ...flags,
});
const digits = { isNumeric: true, isEmoji: true, eligible: false };

// [name, text, expected tokens]
const tokenCases = [
  ['apostrophe inside a word', "don't", [tok("don't", 0)]],
  ['right single quotation marks', 'rock’n’roll', [tok('rock’n’roll', 0)]],
  ['hyphenated compound', 'well-known', [tok('well-known', 0)]],
  ['hyphen and possessive', "e-mail's", [tok("e-mail's", 0)]],
  ['trailing apostrophe is left out', "dogs'", [tok('dogs', 0)]],
  ['double hyphen splits', 'a--b', [tok('a', 0), tok('b', 3)]],
  ['decimal number', '3.14', [tok('3', 0, digits), tok('14', 2, digits)]],
  ['year', '2024', [tok('2024', 0, digits)]],
  ['letters and digits', 'covid-19', [tok('covid-19', 0)]],
  ['underscore splits', 'snake_case', [tok('snake', 0), tok('case', 6)]],
  ['other dashes split', 'a\u2010b c\u2013d', [tok('a', 0), tok('b', 2), tok('c', 4), tok('d', 6)]],
  ['combining accent ends the token', 'cafe\u0301 ok', [tok('cafe', 0), tok('ok', 6)]],
  ['precomposed letter', 'naïve', [tok('naïve', 0)]],
  ['emoji between words', 'good 👍 day', [tok('good', 0), tok('day', 8)]],
  ['pictographic letter', '\u2139', [tok('\u2139', 0, { isEmoji: true, eligible: false })]],
  ['letter outside the BMP', '\u{1D400}b', [tok('\u{1D400}b', 0)]],
  ['other scripts', 'Привет 世界', [tok('Привет', 0), tok('世界', 7)]],
  ['empty text', '', []],
];

test('tokenize: samples', async (t) => {
  for (const [name, text, expected] of tokenCases) {
    await t.test(name, () => assert.deepEqual(tokenize(text), expected));
  }
});

test('tokenize: a letter outside the BMP is two units and one letter', () => {
  const [t] = tokenize('\u{1D400}');
  assert.equal(t.to - t.from, 2);
  assert.equal(countLettersDigits(t.text), 1);
});

test('tokenize: overlap with an excluded range by one unit excludes the token', () => {
  const text = 'alpha beta gamma';
  // [name, ranges, excluded flags of the three tokens]
  const cases = [
    ['no ranges', [], [false, false, false]],
    ['last unit of the first token', [{ from: 4, to: 5 }], [true, false, false]],
    ['first unit of the second token', [{ from: 6, to: 7 }], [false, true, false]],
    ['the space between touches nothing', [{ from: 5, to: 6 }], [false, false, false]],
    ['one range over two tokens', [{ from: 3, to: 8 }], [true, true, false]],
    ['unsorted ranges', [{ from: 12, to: 13 }, { from: 0, to: 1 }], [true, false, true]],
    ['a long range before a short one', [{ from: 0, to: 16 }, { from: 1, to: 2 }], [true, true, true]],
  ];
  for (const [name, ranges, flags] of cases) {
    const tokens = tokenize(text, ranges);
    assert.deepEqual(tokens.map((t) => t.excluded), flags, name);
    assert.deepEqual(tokens.map((t) => t.eligible), flags.map((f) => !f), name);
  }
});

test('countLettersDigits', () => {
  const cases = [["don't", 4], ['well-known', 9], ['covid-19', 7], ['naïve', 5], ['\u{1D400}\u{1D401}', 2], ['', 0]];
  for (const [text, n] of cases) assert.equal(countLettersDigits(text), n, text);
});

test('countSyllables: the word list', () => {
  const cases = [
    ['the', 1], ['apple', 2], ['make', 1], ['table', 2], ['whale', 1], ['style', 2], ['create', 1], ['jumped', 1],
    ['wanted', 2], ['needed', 2], ['agreed', 2], ['loved', 1], ['played', 1], ['wicked', 2], ['likes', 1],
    ['uses', 2], ['watches', 2], ['boxes', 2], ['sentences', 2], ['goes', 1], ['rhythm', 1], ['go', 1],
    ["dog's", 1], ["people's", 2], ['naïve', 1], ['3rd', 1], ['well-known', 2], ['twenty-one', 3], ['x-ray', 2],
    ['covid-19', 2], ['approximately', 5], ['привет', 0],
    // Further cases of the same rules.
    ['', 0], ['2024', 0], ['The', 1], ['APPLE', 2], ['dog’s', 1], ["dogs'", 1], ['blessed', 2], ['wished', 1],
    ['dishes', 2], ['quizzes', 2], ['crashes', 2], ['e-mail', 2], ['-', 0], ['a-', 1],
  ];
  for (const [word, n] of cases) assert.equal(countSyllables(word), n, word);
  assert.equal(countSyllables(undefined), 0);
});

test('the exception tables', () => {
  assert.equal(Object.keys(EXCEPTIONS).length, 56);
  assert.equal(SILENT_ED_EXCEPTIONS.size, 12);
  for (const [w, n] of Object.entries(EXCEPTIONS)) assert.equal(countSimple(w), n, w);
  // The table holds only its own words: no inherited keys.
  assert.equal(countSimple('constructor'), 3);
});

test('countGraphemes with the platform segmenter', () => {
  const cases = [
    ['', 0], ['abc', 3], ['e\u0301', 1], ['👍🏽', 1], ['🇫🇷', 1], ['a\r\nb', 3], ['\u{1D400}', 1],
    ['👨‍👩‍👧', 1], ['1\uFE0F\u20E3', 1], ['\u0600' + '1', 1], ['x\u0301\u0302 y', 3], ['\uD800a', 2],
  ];
  for (const [text, n] of cases) assert.equal(countGraphemes(text), n, JSON.stringify(text));
});

test('countGraphemes without the platform segmenter counts code points', () => {
  const saved = Intl.Segmenter;
  try {
    Intl.Segmenter = undefined;
    const cases = [['', 0], ['abc', 3], ['e\u0301', 2], ['👍🏽', 2], ['🇫🇷', 2], ['\u{1D400}', 1], ['\uD800a', 2]];
    for (const [text, n] of cases) assert.equal(countGraphemes(text), n, JSON.stringify(text));
  } finally {
    Intl.Segmenter = saved;
  }
  assert.equal(countGraphemes('e\u0301'), 1, 'the segmenter is used again once it is back');
});

test('countGraphemes falls back to code points when the segmenter fails', () => {
  const saved = Intl.Segmenter;
  try {
    Intl.Segmenter = class { segment() { throw new Error('broken'); } };
    assert.equal(countGraphemes('e\u0301x'), 3);
    Intl.Segmenter = class { constructor() { throw new Error('no locale'); } };
    assert.equal(countGraphemes('e\u0301x'), 3);
  } finally {
    Intl.Segmenter = saved;
  }
});
