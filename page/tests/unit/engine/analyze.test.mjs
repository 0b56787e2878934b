import test from 'node:test';
import assert from 'node:assert/strict';
import { analyze, readingTime, detectLanguage, allow, filterContext, WARNINGS } from '../../../src/engine/analyzer.js';
import { createWorkerHandler } from '../../../src/engine/worker.js';
import { structureReport } from '../../../src/writer/index.js';

// Forty distinct short words: no rule fires on them, and their sentences stay
// below the grade thresholds, so only length speaks.
const WORDS = ('cat dog sun hat map cup pen box jar fox owl bee ant elk yak cow pig hen ram emu ' +
  'oak elm fig yam pea nut rye oat bun jam tea mug pot pan bag cap van bus car kit').split(' ');
const sentence = (n, from = 0) => `${WORDS.slice(from, from + n).join(' ')}.`;
/** n eligible words in sentences of ten. */
function prose(n) {
  const out = [];
  for (let i = 0; i < n; i += 10) out.push(sentence(Math.min(10, n - i), i % 30));
  return out.join(' ');
}
const ruleIds = (result) => result.issues.map((n) => n.ruleId);

test('an empty request, or none, gives the empty result', () => {
  for (const request of [undefined, null, {}, { text: '' }, { text: null }]) {
    const r = analyze(request);
    assert.deepEqual(Object.keys(r), ['metrics', 'sentences', 'issues', 'excludedRanges', 'headingRanges', 'quoteRanges',
      'paragraphs', 'warnings', 'engineVersion', 'configVersion', 'config', 'textRevision']);
    assert.deepEqual(Object.keys(r.metrics), ['totalWords', 'eligibleWords', 'proseSentences', 'rawAri', 'rawFk', 'rawCl',
      'rawSmog', 'grade', 'gradeSuppressed', 'provisionalGrade', 'readingTime', 'charCount', 'language']);
    const m = r.metrics;
    assert.deepEqual(m.language, { code: 'unknown', englishLikely: true });
    assert.deepEqual([m.totalWords, m.eligibleWords, m.proseSentences, m.charCount], [0, 0, 0, 0]);
    assert.deepEqual([m.rawAri, m.rawFk, m.rawCl, m.rawSmog, m.grade, m.provisionalGrade], [null, null, null, null, null, null]);
    assert.equal(m.gradeSuppressed, true);
    assert.equal(m.readingTime, '<1 min');
    assert.equal(r.paragraphs, 0);
    assert.deepEqual([r.sentences, r.issues, r.excludedRanges, r.headingRanges, r.quoteRanges], [[], [], [], [], []]);
    assert.deepEqual(r.warnings, [{ code: 'small-sample', message: 'Too little text for a steady estimate.' }]);
    assert.equal(r.engineVersion, '0.1.3');
    assert.equal(r.configVersion, 2);
    assert.equal(r.config.id, 'clear');
  }
  assert.deepEqual(analyze({ segmenterFallback: true }).warnings.map((w) => w.code), ['segmenter-fallback', 'small-sample']);
});

test('warning texts', () => {
  assert.deepEqual(WARNINGS, {
    'segmenter-fallback': 'Using fallback sentence segmenter (Intl.Segmenter unavailable).',
    'non-english': 'Non-English input detected — English scores and word rules suppressed.',
    'small-sample': 'Too little text for a steady estimate.',
    'smog-suppressed': 'SMOG suppressed below 30 sentences (conservative product choice).',
  });
});

test('the revision: the request\'s own, 0 included, else the engine counter', () => {
  assert.equal(analyze({ textRevision: 0 }).textRevision, 0);
  assert.equal(analyze({ textRevision: 41 }).textRevision, 41);
  const a = analyze({}).textRevision;
  assert.equal(analyze({ textRevision: null }).textRevision, a + 1);
  // An invalid profile ends the analysis before the counter moves.
  assert.throws(() => analyze({ overrides: { yellowWords: 50 } }));
  assert.equal(analyze({ text: 'x' }).textRevision, a + 2);
  const handle = createWorkerHandler({ analyze, structureReport });
  const reply = handle({ text: 'Hello there.' });
  assert.equal('rev' in reply, false);
  assert.equal(reply.result.textRevision, a + 3);
});

test('reading time from the eligible words and the profile speed', () => {
  const cases = [
    [199, undefined, '<1 min'], [200, undefined, '1 min'], [300, undefined, '2 min'], [500, undefined, '3 min'],
    [0, undefined, '<1 min'], [300, 0, '2 min'], [299, 200, '1 min'], [450, 300, '2 min'], [1000, 400, '3 min'],
  ];
  for (const [words, wpm, expected] of cases) assert.equal(readingTime(words, wpm), expected, `${words} at ${wpm}`);
  for (const [words, expected] of [[199, '<1 min'], [200, '1 min'], [300, '2 min'], [500, '3 min']]) {
    const r = analyze({ text: prose(words) });
    assert.equal(r.metrics.eligibleWords, words);
    assert.equal(r.metrics.readingTime, expected, `${words} words`);
  }
  assert.equal(analyze({ text: prose(300), overrides: { readingWpm: 300 } }).metrics.readingTime, '1 min');
});

const GREEK = 'Η θάλασσα ήταν ήρεμη το πρωί και οι ψαράδες ετοίμαζαν τις βάρκες τους στο λιμάνι.';
const RUSSIAN = 'Утром море было спокойным, и рыбаки готовили свои лодки в старой гавани у маяка.';

test('the language gate', () => {
  const tokens = (text) => text.split(/\s+/).filter(Boolean).map((t) => ({ text: t }));
  const words25 = (accented, extra = '') => {
    const w = Array.from({ length: 25 }, (_, i) => (i < accented ? 'motè' : 'mot'));
    return w.join(' ') + extra;
  };
  const cases = [
    ['blank', ' \n\t ', { code: 'unknown', englishLikely: true }],
    ['Greek', GREEK, { code: 'non-en', englishLikely: false, detail: 'non-Latin script majority' }],
    ['Russian', RUSSIAN, { code: 'non-en', englishLikely: false, detail: 'non-Latin script majority' }],
    ['ASCII in another language', 'Saya suka makan nasi goreng di warung dekat rumah setiap pagi sebelum berangkat kerja ke kantor bersama teman teman lama dari kampung halaman yang selalu datang tepat waktu setiap hari kerja', { code: 'en', englishLikely: true }],
    ['5 accented of 25', words25(5), { code: 'en', englishLikely: true }],
    ['6 accented of 25', words25(6), { code: 'non-en?', englishLikely: false, detail: 'non-English Latin diacritics without English function words' }],
    ['a common word', `${words25(25)} the`, { code: 'en', englishLikely: true }],
    ['× is not a Latin letter', `${words25(0)} ××××××`, { code: 'en', englishLikely: true }],
    ['÷ counts', `${words25(0)} ÷÷÷÷÷÷`, { code: 'non-en?', englishLikely: false, detail: 'non-English Latin diacritics without English function words' }],
    ['fewer than 20 tokens', Array(19).fill('ééé').join(' '), { code: 'en', englishLikely: true }],
  ];
  for (const [name, text, expected] of cases) assert.deepEqual(detectLanguage(text, tokens(text)), expected, name);
  assert.deepEqual(detectLanguage(undefined), { code: 'unknown', englishLikely: true });
  // Code points, not UTF-16 units: 3 Greek of 9 characters is over 0.3, 3 of 15 units would not be.
  assert.deepEqual(detectLanguage('𝐀𝐁𝐂𝐃𝐄𝐅αβγ'), { code: 'non-en', englishLikely: false, detail: 'non-Latin script majority' });
});

test('Greek and Russian are scored but get no marks or notes', () => {
  for (const line of [GREEK, RUSSIAN]) {
    // Long sentences under a paragraph threshold that is met: only document notes remain.
    const text = Array(12).fill(line.replace(/\.$/, ` ${line.replace(/\.$/, '')}.`)).join(' ');
    const r = analyze({ text, overrides: { paragraphWords: 50 } });
    assert.equal(r.metrics.language.code, 'non-en');
    assert.ok(r.metrics.eligibleWords >= 100 && r.metrics.proseSentences >= 5);
    assert.notEqual(r.metrics.grade, null);
    assert.notEqual(r.metrics.rawAri, null);
    assert.ok(r.sentences.every((s) => s.mark === null && s.rawAri !== null));
    assert.deepEqual(ruleIds(r), ['paragraph-long']);
    assert.deepEqual(r.warnings.map((w) => w.code), ['non-english', 'smog-suppressed']);
  }
});

test('sentence notes: one per marked sentence, quotes withheld, not filtered', () => {
  const long = sentence(40);
  const yellow = sentence(25);
  const cases = [
    ['red under Clear', { text: long }, ['sentence-long-red']],
    ['yellow under Clear', { text: yellow }, ['sentence-long-yellow']],
    ['red under Essay is yellow', { text: long, mode: 'essay' }, ['sentence-long-yellow']],
    ['inside a quote', { text: `> ${long}` }, []],
    ['inside a quote, quotes included', { text: `> ${long}`, overrides: { excludeQuotes: false } }, ['sentence-long-red']],
    ['ignored rule id does not silence', { text: long, ignoredRuleIds: ['sentence-long-red'] }, ['sentence-long-red']],
    ['ignored term does not silence', { text: long, ignoredTerms: [long] }, ['sentence-long-red']],
    ['inside code', { text: `~~~\n${long}\n~~~\n` }, []],
  ];
  for (const [name, request, expected] of cases) {
    const r = analyze(request);
    assert.deepEqual(ruleIds(r), expected, name);
  }
  const note = analyze({ text: `Intro here.\n\n${long}` }).issues[0];
  assert.deepEqual(note, {
    id: `sentence-long-red@13-${13 + long.length}`, ruleId: 'sentence-long-red', category: 'sentence', severity: 'review',
    confidence: 'deterministic', from: 13, to: 13 + long.length, exactText: long,
    explanation: 'Long sentence — consider splitting.', alternatives: [], fix: null,
  });
  assert.equal(analyze({ text: yellow }).issues[0].explanation, 'Lengthy sentence — review for clarity.');
});

test('sentence records: words, exclusion, quotes, marks', () => {
  const text = `# A heading line\n\n${sentence(40)}\n\n> ${sentence(30)}\n\n\`\`\`\ncode here\n\`\`\`\n`;
  const r = analyze({ text });
  const view = r.sentences.map(({ text: t, wordCount, excluded, inQuote, mark, rawAri }) =>
    ({ t: t.slice(0, 9), wordCount, excluded, inQuote, mark, ari: rawAri === null ? null : 'n' }));
  assert.deepEqual(view, [
    { t: '# A headi', wordCount: 0, excluded: true, inQuote: false, mark: null, ari: null },
    { t: 'cat dog s', wordCount: 40, excluded: false, inQuote: false, mark: 'red', ari: 'n' },
    { t: '> cat dog', wordCount: 30, excluded: false, inQuote: true, mark: 'yellow', ari: 'n' },
    { t: 'code here', wordCount: 0, excluded: true, inQuote: false, mark: null, ari: null },
  ]);
  // The marked quote sentence gets no note while quotes are excluded.
  assert.deepEqual(r.issues.map((n) => [n.ruleId, n.from]), [['sentence-long-red', 18]]);
  assert.equal(r.metrics.proseSentences, 2);
  assert.equal(r.metrics.totalWords, 40 + 30 + 3 + 2);
  assert.equal(r.metrics.eligibleWords, 70);
  assert.equal(r.sentences[1].rawAri, 4.71 * (120 / 40) + 0.5 * 40 - 21.43);
});

const PASSIVE = 'The report was written by the team.';
test('passive voice inside a block quote', () => {
  const cases = [
    ['plain prose', { text: PASSIVE }, 1],
    ['quote, built-in Clear', { text: `> ${PASSIVE}` }, 0],
    ['quote, built-in Essay', { text: `> ${PASSIVE}`, mode: 'essay' }, 0],
    ['quote, passive strict', { text: `> ${PASSIVE}`, overrides: { rules: { passive: 'strict' } } }, 1],
    ['quote, flat passive strict', { text: `> ${PASSIVE}`, overrides: { passive: 'strict' } }, 1],
    ['quote, quotes included', { text: `> ${PASSIVE}`, overrides: { excludeQuotes: false } }, 1],
    ['crossing out of the quote line', { text: '> The report was\nwritten by the team.', segmenterFallback: true }, 1],
    ['passive off', { text: PASSIVE, overrides: { rules: { passive: false } } }, 0],
    ['passive ignored', { text: PASSIVE, ignoredRuleIds: ['passive'] }, 0],
    ['not silenced by an ignored term', { text: PASSIVE, ignoredTerms: ['was written'] }, 1],
  ];
  for (const [name, request, count] of cases) {
    assert.equal(ruleIds(analyze(request)).filter((id) => id === 'passive').length, count, name);
  }
});

test('ignored terms and the writer\'s own words silence whole matched texts', () => {
  const text = 'We met in order to plan. It is very late.';
  const wordiness = (request) => ruleIds(analyze({ text, ...request })).filter((id) => id === 'wordiness').length;
  const cases = [
    [{}, 1], [{ ignoredTerms: ['in order to'] }, 0], [{ ignoredTerms: ['In Order To'] }, 0],
    [{ ignoredTerms: ['order'] }, 1], [{ personalWords: ['in order to'] }, 0], [{ personalWords: ['order'] }, 1],
    [{ ignoredRuleIds: ['wordiness'] }, 0], [{ ignoredRuleIds: ['Wordiness'] }, 1],
  ];
  for (const [request, count] of cases) assert.equal(wordiness(request), count, JSON.stringify(request));
  assert.deepEqual(ruleIds(analyze({ text, ignoredTerms: ['VERY'] })), ['wordiness']);
});

test('ignoring "adverb" silences intensifiers too; "intensifier" only those', () => {
  const text = 'She ran quickly and it was very late.';
  const cases = [
    [[], ['adverb', 'intensifier']],
    [['adverb'], []],
    [['intensifier'], ['adverb']],
  ];
  for (const [ignoredRuleIds, expected] of cases) {
    assert.deepEqual(ruleIds(analyze({ text, ignoredRuleIds })), expected, ignoredRuleIds.join());
  }
});

test('style passes run in their order behind their switches; English only', () => {
  const text = 'It is important to note that we will utilize the the tools in order to finish. ' +
    'Maybe it was approved. TODO check this.';
  const r = analyze({ text });
  assert.deepEqual(r.issues.map((n) => `${n.ruleId}:${n.exactText}`), [
    'filler:It is important to note that', 'simpler:utilize', 'repeated:the the', 'wordiness:in order to',
    'hedge:Maybe', 'passive:was approved', 'todo:TODO',
  ]);
  const off = analyze({ text, overrides: { rules: { filler: false, simpler: false, repeated: 'normal', hedge: 'off', todo: false } } });
  assert.deepEqual(off.issues.map((n) => `${n.ruleId}:${n.exactText}`), [
    'wordiness:It is important to note that', 'repeated:the the', 'wordiness:in order to', 'passive:was approved',
  ]);
  assert.deepEqual(ruleIds(analyze({ text, ignoredRuleIds: ['todo'] })).includes('todo'), false);
  // Placeholders are reported even where prose notes are withheld.
  assert.deepEqual(ruleIds(analyze({ text: '# TODO heading\n\n> Maybe TODO later.\n' })), ['todo', 'todo']);
});

test('paragraph, paragraph-count and budget notes', () => {
  const para = (n) => prose(n);
  const cases = [
    ['two long paragraphs under Clear', { text: `${para(130)}\n\n${para(130)}` },
      [['paragraph-long', '2 paragraphs over 120 words — advice, not an error.']]],
    ['two long paragraphs under Essay', { text: `${para(130)}\n\n${para(130)}`, mode: 'essay' }, []],
    ['one long paragraph', { text: `${para(130)}\n \t\n${para(20)}` },
      [['paragraph-long', '1 paragraph over 120 words — advice, not an error.']]],
    ['threshold 0 is off', { text: para(130), overrides: { paragraphWords: 0 } }, []],
    ['paragraph count', { text: 'One.\n\nTwo.\n\nThree.', overrides: { maxParagraphs: 2 } },
      [['message-paragraphs', 'Document has 3 paragraphs — consider shortening.']]],
    ['paragraph count at the limit', { text: 'One.\n\nTwo.', overrides: { maxParagraphs: 2 } }, []],
    ['budget', { text: 'Café 👍🏽 here.', overrides: { characterBudget: 10 } },
      [['character-budget', 'Over character budget (12 / 10).']]],
    ['budget met exactly', { text: 'Café 👍🏽 here.', overrides: { characterBudget: 12 } }, []],
  ];
  for (const [name, request, expected] of cases) {
    const docNotes = analyze(request).issues.filter((n) => n.from === 0 && n.to === 0);
    assert.deepEqual(docNotes.map((n) => [n.ruleId, n.explanation]), expected, name);
  }
  const all = analyze({ text: `${para(130)}\n\n${para(130)}\n\nx`, overrides: { maxParagraphs: 1, characterBudget: 5 } });
  assert.deepEqual(all.issues.filter((n) => n.to === 0).map((n) => [n.ruleId, n.category, n.severity, n.confidence]), [
    ['character-budget', 'length', 'limit', 'deterministic'],
    ['paragraph-long', 'paragraph', 'info', 'deterministic'],
    ['message-paragraphs', 'paragraph', 'info', 'deterministic'],
  ]);
  assert.equal(all.paragraphs, 3);
  // Every blank-line chunk counts, code, headings and word-less chunks included.
  const pieces = [
    ['# H\n\n```\ncode\n```\n\nText.\n\n\n', 3], ['---\n\n*\n \t\n', 2], [' \n\n \n', 0],
    ['One\r\n\r\nTwo', 2], ['One\nstill one\n\u00a0\nTwo', 2],
  ];
  for (const [text, n] of pieces) assert.equal(analyze({ text }).paragraphs, n, JSON.stringify(text));
  // Words here are runs of letters and numbers: an apostrophe or hyphen splits them.
  const split = analyze({ text: "don't well-known 3.5", overrides: { paragraphWords: 5 } });
  assert.deepEqual(ruleIds(split), ['paragraph-long']);
  assert.deepEqual(ruleIds(analyze({ text: "don't well-known 3.5", overrides: { paragraphWords: 6 } })), []);
});

test('an invalid profile fails the analysis; the worker answers it and then the next request', () => {
  assert.throws(() => analyze({ text: 'x', overrides: { yellowWords: 50 } }),
    { message: 'Invalid config: redWords must be >= yellowWords' });
  const handle = createWorkerHandler({ analyze, structureReport });
  const bad = handle({ text: 'Some words here.', overrides: { readingWpm: 450 }, textRevision: 5 });
  assert.deepEqual(bad, { ok: false, rev: 5, error: 'Invalid config: readingWpm 100–400' });
  const good = handle({ text: '## Sub\n\nSome words here.', textRevision: 6, title: '' });
  assert.equal(good.ok, true);
  assert.equal(good.rev, 6);
  assert.deepEqual(good.result.structure, structureReport('## Sub\n\nSome words here.', 120, false));
  assert.equal(good.result.structure.issues[0].ruleId, 'heading-gap');
});

test('the note filter', () => {
  const scan = {
    excludedRanges: [{ from: 10, to: 20, kind: 'inline-code' }],
    quoteRanges: [{ from: 30, to: 40, kind: 'quote' }, { from: 40, to: 50, kind: 'quote' }],
  };
  const config = { excludeQuotes: true, rules: { passive: true, hedge: 'strict', adverb: 'normal' } };
  const ctx = filterContext({ ignoredRuleIds: ['todo'], ignoredTerms: ['Very'], personalWords: ['gonna'] }, scan, config);
  const cases = [
    ['todo', [0, 4], undefined, false], ['adverb', [0, 4], 'VERY', false], ['adverb', [0, 5], 'gonna', false],
    ['adverb', [0, 4], 'very much', true], ['adverb', [5, 10], 'x', true], ['adverb', [20, 25], 'x', true],
    ['adverb', [19, 25], 'x', false], ['passive', [31, 39], undefined, false], ['passive', [30, 40], undefined, false],
    ['passive', [35, 45], undefined, true], ['hedge', [31, 39], 'maybe', true], ['adverb', [41, 45], 'x', false],
    ['adverb', [50, 55], 'x', true],
  ];
  for (const [ruleId, [from, to], exact, expected] of cases) {
    assert.equal(allow(ctx, ruleId, { from, to }, exact), expected, `${ruleId} ${from}-${to} ${exact}`);
  }
  const included = filterContext({}, scan, { ...config, excludeQuotes: false });
  assert.equal(allow(included, 'passive', { from: 31, to: 39 }), true);
});
