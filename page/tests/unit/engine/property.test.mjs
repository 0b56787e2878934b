// Random and adversarial strings through the whole text layer: nothing
// throws, every range is sound, the same input gives the same output, the
// fast grapheme count equals the platform segmenter's, and long inputs of
// every shape stay fast (a quadratic pass takes minutes on them, not ms).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  scanDocument, tokenize, countSyllables, countLettersDigits, countGraphemes, segmentSentences, segmentWithIntl,
  fallbackSegment, protectSpans, WORD_RE,
} from '../../../src/engine/index.js';
import { prng } from '../../support/prng.mjs';


const FRAGMENTS = [
  'word', 'The', 'us.', 'etc.', 'vs.', 'U.K.', 'e.g.', 'Dr.', 'B.', '3.14', '2024', 'don\'t', 'rock’n’roll', 'well-known',
  '.', '?', '!', '...', '"', '’', '“', '(', ')', '[', ']', '<', '>', '`', '```', '~~~', '~~~~', '#', '# ', '> ', '---',
  '===', '-', '_', '@', '*', 'a@b.com', 'www.', 'https://', 'http://x.org/a.', 'foo.com', 'x.io', '[a](b)', '<b>', '</b>',
  '![x](y)', '[^1]: n', '[a]: /x', '<https://a.b>', 'a.b@c.de', 'x-y.io', '1.5', '12.34.56', 'A.COM', 'in', 'com',
  'foo.community', '+', 'v2', '_', '。', '\u0964', '؟', 'ﾞ', '\u0e33',
  ' ', ' ', ' ', '\t', '\n', '\n', '\n\n', '\r\n', '\r', '\u00a0', '\u2028', '\u3000', '\ufeff',
  'é', 'e\u0301', 'naïve', 'Привет', '世界', 'עברית', 'مرحبا', 'हिन्दी', '😀', '👍🏽', '🇫🇷', '🇫', '👨‍👩‍👧', '\u{1D400}',
  '\u2139', '\uD800', '\uDC00', '\u0000', '\u0085', '\u200d', '\ufe0f', '\u0600', '\u20e3', 'ﬁ', 'İ', 'ß',
];

function randomText(rand, maxPieces) {
  const n = Math.floor(rand() * maxPieces);
  let s = '';
  for (let i = 0; i < n; i++) s += FRAGMENTS[Math.floor(rand() * FRAGMENTS.length)];
  return s;
}

/** Long inputs of the shapes that tempt a scanner into rescanning. */
function adversarial() {
  const N = 100000;
  const fill = (unit) => unit.repeat(Math.ceil(N / unit.length)).slice(0, N);
  return [
    fill('`'), fill('`a'), fill('``\n'), fill('#'), fill('# a\n'), fill('>'), fill('['), fill('[a'), fill('[](\n'),
    fill('[a]('), fill('<'), fill('<a'), fill('<http://'), fill('---\n'), fill('~~~x\n'), fill('```\n`\n'),
    fill('https://'), fill('http'), fill('www.'), fill('x.com'), fill('a-'), fill('a'), fill('1.'), fill('1'), fill('a@'), fill('a.'),
    fill('us. '), fill('.'), fill('\n'), fill('\r\n'), fill(' '), fill('e\u0301'), fill('😀'), fill('\uD800'),
    fill('a.b.c '), fill('Mr. '), fill('x.com.'), fill('a b. '), fill('1。 '), fill('1\u0964 '), fill('ﾞ. 1 '),
    fill('The quick brown fox jumps over the lazy dog. '),
  ];
}

function assertRanges(list, text, what, { ordered = true, gaps = false } = {}) {
  let prevTo = -1;
  for (const r of list) {
    assert.ok(Number.isInteger(r.from) && Number.isInteger(r.to), `${what}: integer offsets`);
    assert.ok(r.from >= 0 && r.from < r.to && r.to <= text.length, `${what}: [${r.from}, ${r.to}) within ${text.length}`);
    if (ordered) {
      assert.ok(gaps ? r.from > prevTo : r.from >= prevTo, `${what}: in order and apart at ${r.from}`);
      prevTo = r.to;
    }
  }
}

const WS = '\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';

/** The protected spans written as plain patterns: slow on long runs, exact. */
function referenceSpans(text) {
  const spans = [];
  const scan = (re) => { for (const m of text.matchAll(re)) spans.push([m.index, m.index + m[0].length]); };
  scan(new RegExp(`(?<![A-Za-z0-9_])(?:https?://|www\\.)[^${WS}]+`, 'g'));
  scan(/(?<![A-Za-z0-9_])[0-9]+\.[0-9]+(?![A-Za-z0-9_])/g);
  scan(/[A-Za-z0-9_.+-]+@[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)+/g);
  const before = spans.slice();
  for (const m of text.matchAll(/\b[A-Za-z0-9_-]+\.(?:com|org|net|edu|gov|io|app|ai|in|uk|de|fr)\b/gi)) {
    if (!before.some(([a, b]) => a <= m.index && m.index < b)) spans.push([m.index, m.index + m[0].length]);
  }
  return spans;
}

function assertSpans(spans, text) {
  for (const [start, end] of spans) {
    assert.ok(start >= 0 && start < end && end <= text.length, `span [${start}, ${end})`);
  }
}

const graphemeSegmenter = new Intl.Segmenter('en', { granularity: 'grapheme' });
const referenceGraphemes = (s) => {
  let n = 0;
  // eslint-disable-next-line no-unused-vars
  for (const _ of graphemeSegmenter.segment(s)) n++;
  return n;
};

/** Runs every function of the text layer on one text and checks the results. */
function check(text, { deterministic = true, reference = true } = {}) {
  const scan = scanDocument(text);
  assertRanges(scan.excludedRanges, text, 'excludedRanges', { gaps: true });
  assertRanges(scan.headingRanges, text, 'headingRanges');
  assertRanges(scan.quoteRanges, text, 'quoteRanges');

  const tokens = tokenize(text, scan.excludedRanges);
  assertRanges(tokens, text, 'tokens');
  if (reference) {
    const matches = [...text.matchAll(new RegExp(WORD_RE.source, 'gu'))];
    assert.deepEqual(tokens.map((t) => [t.from, t.text]), matches.map((m) => [m.index, m[0]]), 'tokens are the word matches');
  }
  for (const t of tokens) {
    assert.equal(t.text, text.slice(t.from, t.to));
    const n = countSyllables(t.text);
    assert.ok(Number.isInteger(n) && n >= 0, `syllables of ${JSON.stringify(t.text)}`);
    assert.ok(countLettersDigits(t.text) >= 1);
  }

  const results = [segmentSentences(text), segmentSentences(text, { forceFallback: true })];
  for (const result of results) {
    assertRanges(result.sentences, text, 'sentences');
    for (const s of result.sentences) assert.equal(s.text, text.slice(s.from, s.to));
  }
  if (reference) {
    assertRanges(segmentWithIntl(text), text, 'platform pieces');
    assertRanges(fallbackSegment(text), text, 'fallback pieces');
    const spans = protectSpans(text);
    assertSpans(spans, text);
    assert.deepEqual(spans, referenceSpans(text), `spans of ${JSON.stringify(text.slice(0, 80))}`);
  }

  const count = countGraphemes(text);
  if (reference) assert.equal(count, referenceGraphemes(text), `graphemes of ${JSON.stringify(text.slice(0, 80))}`);

  if (deterministic) {
    assert.deepEqual(scanDocument(text), scan);
    assert.deepEqual(tokenize(text, scan.excludedRanges), tokens);
    assert.deepEqual(segmentSentences(text), results[0]);
    assert.deepEqual(segmentSentences(text, { forceFallback: true }), results[1]);
    assert.equal(countGraphemes(text), count);
  }
}

test('random strings: no throw, sound ranges, same output twice, exact grapheme count', () => {
  const rand = prng(0x5eed);
  for (let i = 0; i < 400; i++) check(randomText(rand, i < 300 ? 40 : 400));
});

test('random strings of single characters from mixed planes', () => {
  const rand = prng(42);
  for (let i = 0; i < 200; i++) {
    let s = '';
    const len = Math.floor(rand() * 60);
    for (let k = 0; k < len; k++) {
      const pick = rand();
      const cp = pick < 0.5 ? 0x20 + Math.floor(rand() * 0x60)
        : pick < 0.8 ? Math.floor(rand() * 0x3000)
          : pick < 0.9 ? 0xd800 + Math.floor(rand() * 0x800)
            : 0x1f000 + Math.floor(rand() * 0x1000);
      s += cp > 0xffff ? String.fromCodePoint(cp) : String.fromCharCode(cp);
    }
    check(s);
  }
});

// The bound is on the processor time this process spent, not the clock: a
// quadratic pass over 100,000 units costs minutes of it, while a busy machine
// that takes the processor away stretches only the clock.
test('adversarial long inputs stay within a time bound', () => {
  for (const text of adversarial()) {
    const started = process.cpuUsage();
    check(text, { deterministic: false, reference: false });
    const spent = process.cpuUsage(started);
    const ms = (spent.user + spent.system) / 1000;
    assert.ok(ms < 5000, `${JSON.stringify(text.slice(0, 12))}… took ${ms.toFixed(0)} ms of processor time`);
  }
});

test('the fast grapheme count equals the segmenter on long mixed text', () => {
  const rand = prng(7);
  let text = '';
  while (text.length < 30000) text += FRAGMENTS[Math.floor(rand() * FRAGMENTS.length)];
  assert.equal(countGraphemes(text), referenceGraphemes(text));
});

test('long stretches without plain characters: the windowed grapheme count is exact', () => {
  const pieces = ['😀', '👍🏽', '🇫', '🇫🇷', '👨‍👩‍👧', '\u0301', 'é', 'Привет', 'हिन्दी', '\uD800', '\u200d', '\u0600', 'ก่', '한국'];
  const rand = prng(11);
  for (let round = 0; round < 6; round++) {
    let text = '';
    while (text.length < 3000 + round * 2000) text += pieces[Math.floor(rand() * pieces.length)];
    assert.equal(countGraphemes(text), referenceGraphemes(text), `round ${round}`);
  }
});

test('long lines: the windowed platform pieces equal the segmenter over the whole text', () => {
  const sentenceSegmenter = new Intl.Segmenter('en', { granularity: 'sentence' });
  const reference = (text) => {
    const out = [];
    for (const { index, segment } of sentenceSegmenter.segment(text)) {
      let to = index + segment.length;
      while (to > index && /\s/.test(text[to - 1])) to--;
      if (to > index) out.push({ from: index, to, text: text.slice(index, to) });
    }
    return out;
  };
  const inline = FRAGMENTS.filter((f) => !/[\n\r\u2028\u0085]/.test(f));
  const rand = prng(23);
  for (let round = 0; round < 8; round++) {
    const pool = round % 2 ? inline : FRAGMENTS;
    let text = '';
    while (text.length < 6000 + round * 1500) text += pool[Math.floor(rand() * pool.length)];
    assert.deepEqual(segmentWithIntl(text), reference(text), `round ${round}`);
  }
  // A full stop and spaces wait for the next letter: a lower-case one far
  // behind a stretch without letters keeps the sentence going, so no window
  // may end its decision early.
  for (const sparse of [
    `Go on x. ${'1 2 3, '.repeat(2000)}then more. Next.`,
    `${'1 2 3, '.repeat(700)}end. ${'4 5 6; '.repeat(2000)}Then more. x. ${'7 8, '.repeat(900)}and on`,
  ]) assert.deepEqual(segmentWithIntl(sparse), reference(sparse));
});
