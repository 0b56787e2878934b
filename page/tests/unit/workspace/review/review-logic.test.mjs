// The review's pure parts: overrides, merging, dismissal keys and pruning,
// the notes on show and the current one, the card's helpers and the score texts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildOverrides, buildRequest } from '../../../../src/workspace/review/analysis-request.js';
import { mergeNotes, checkLabel } from '../../../../src/workspace/review/proofreading.js';
import { truncate, keepableWord, categoryLabel } from '../../../../src/workspace/review/review-card.js';
import { keyNotes, keySet, pruneKeys } from '../../../../src/workspace/review/dismissal-keys.js';
import { chooseActive, emptyText, marker, notesOnShow } from '../../../../src/workspace/review/review-notes.js';
import { TEXT } from '../../../../src/workspace/review/review-text.js';
import { spokenText } from '../../../../src/workspace/core/spoken-text.js';
import { whereWords } from '../../../../src/workspace/review/spoken-note.js';
import { gradeTexts, meterFraction, detailRows, announcement } from '../../../../src/workspace/review/score.js';
import { dismissalKey } from '../../../../src/writer/index.js';

test('buildOverrides: profile entry < article overrides < reading speed < quotes', async (t) => {
  const cases = [
    ['profile entry alone, speed always set', { activeProfile: 'essay', profiles: { essay: { targetGrade: 11 }, clear: { targetGrade: 5 } }, wpm: 250 }, {},
      { targetGrade: 11, readingWpm: 250 }],
    ['article overrides win over the entry at the top level', { profiles: { clear: { passive: 'strict', rules: { adverb: false } } }, wpm: 200 },
      { ruleOverrides: { passive: false, rules: { todo: false } } }, { passive: false, rules: { todo: false }, readingWpm: 200 }],
    ['reading speed wins over a stored readingWpm', { profiles: { clear: { readingWpm: 90 } }, wpm: 300 }, { ruleOverrides: { readingWpm: 80 } },
      { readingWpm: 300 }],
    ['quotes included sets excludeQuotes false last', { profiles: { clear: { excludeQuotes: true } }, wpm: 200, includeQuotes: true }, {},
      { excludeQuotes: false, readingWpm: 200 }],
    ['quotes not included leave the entry alone', { profiles: { clear: { excludeQuotes: true } }, wpm: 200, includeQuotes: false }, {},
      { excludeQuotes: true, readingWpm: 200 }],
  ];
  for (const [name, prefs, article, want] of cases) {
    await t.test(name, () => assert.deepEqual(buildOverrides(prefs, article), want));
  }
  const prefs = { profiles: { clear: { rules: { adverb: false } } }, wpm: 200 };
  buildOverrides(prefs, {}).rules.adverb = true;
  assert.equal(prefs.profiles.clear.rules.adverb, false, 'the stored entry is never changed through the copy');
});

test('the analysis request carries its fields in order, "clear" for an empty profile', () => {
  const req = buildRequest({ text: 'x', title: 't', prefs: { activeProfile: '', wpm: 200 }, article: { personalWords: ['a'] } }, 7);
  assert.deepEqual(Object.keys(req), ['text', 'title', 'mode', 'overrides', 'ignoredTerms', 'personalWords', 'ignoredRuleIds', 'textRevision']);
  assert.equal(req.mode, 'clear');
  assert.deepEqual(req.ignoredTerms, []);
  assert.equal(req.textRevision, 7);
});

const n = (id, from, to, replacement) => ({ id, from, to, fix: replacement === undefined ? null : { replacement } });

test('merge drops an engine note only for the same range and the same replacement, then sorts stably', async (t) => {
  const cases = [
    ['same range, same replacement: only the proofreading note', [n('e', 0, 7, 'the')], [n('p', 0, 7, 'the')], ['p']],
    ['same range, other replacement: both', [n('e', 0, 7, 'the')], [n('p', 0, 7, 'The')], ['e', 'p']],
    ['same range, engine without a fix: both', [n('e', 0, 7)], [n('p', 0, 7, 'the')], ['e', 'p']],
    ['same range, proofreading note without a fix: both', [n('e', 0, 7, 'the')], [n('p', 0, 7)], ['e', 'p']],
    ['one range, two proofreading notes, the second with the same replacement: both of them only',
      [n('e', 0, 7, 'a')], [n('p1', 0, 7, 'b'), n('p2', 0, 7, 'a')], ['p1', 'p2']],
    ['same replacement, other range: both', [n('e', 0, 7, 'x')], [n('p', 0, 8, 'x')], ['e', 'p']],
    ['sorted by from, then to; equal ranges keep their order', [n('e1', 9, 12), n('e2', 2, 5), n('e3', 2, 4)], [n('p1', 2, 5), n('p2', 0, 1)],
      ['p2', 'e3', 'e2', 'p1', 'e1']],
  ];
  for (const [name, engine, proof, want] of cases) {
    await t.test(name, () => assert.deepEqual(mergeNotes(engine, proof).map((x) => x.id), want));
  }
});

test('check labels follow the two switches', () => {
  assert.deepEqual([checkLabel(true, true), checkLabel(true, false), checkLabel(false, true), checkLabel(false, false)],
    ['Spelling and grammar', 'Spelling', 'Grammar', null]);
});

test('the current note: the same rule and passage nearest the last one, else the first ending at or after it, else the first', async (t) => {
  const n = (ruleId, exactText, from, to) => ({ ruleId, exactText, from, to, category: 'wordiness' });
  const notes = [n('adverb', 'very', 2, 6), n('hedge', 'maybe', 10, 15), n('adverb', 'very', 20, 24), n('adverb', 'very', 40, 44)];
  const cases = [
    ['nearest of the same rule and passage, the caret aside', n('adverb', 'very', 30, 34), 0, 2],
    ['a tie keeps the earlier note', n('adverb', 'very', 11, 15), 0, 0],
    ['the same rule with another passage is not the same note', n('adverb', 'really', 41, 47), 0, 3],
    ['a place lands on the first note ending at or after it', marker(12), 0, 1],
    ['a place past every note falls back to the first', marker(90), 0, 0],
    ['without a note the caret is the place', null, 16, 2],
  ];
  for (const [name, active, caret, want] of cases) {
    await t.test(name, () => assert.equal(chooseActive(notes, active, caret), want));
  }
  assert.equal(chooseActive([], marker(3), 0), -1, 'no notes, no current one');
});

test('the notes on show and what the card says without one', async (t) => {
  const note = (id, category, extra = {}) => ({ ruleId: id, exactText: id, from: 0, to: 1, category, fullKey: `k:${id}|0`, baseKey: `k:${id}`, ...extra });
  const list = [note('a', 'adverb'), note('b', 'hedge'), note('p', 'paragraph', { prompt: true }), note('d', 'adverb')];
  const ids = (notes) => notes.map((x) => x.ruleId).join('');
  const cases = [
    // group, category, stored keys, notes on show, the card's text when none is current
    ['remaining', 'all', ['k:d'], 'ab', null],
    ['remaining', 'hedge', [], 'b', null],
    ['remaining', 'todo', [], '', 'filtered'],
    ['prompts', 'all', [], 'p', null],
    ['prompts', 'all', ['k:p|0'], '', 'noPrompts'],
    ['dismissed', 'all', ['k:d|0'], 'd', null],
    ['dismissed', 'all', [], '', 'noDismissed'],
  ];
  for (const [group, category, stored, want, empty] of cases) {
    await t.test(`${group}, ${category}, dismissed ${stored.join(' ') || 'none'}`, () => {
      const shown = notesOnShow(list, stored, group, category);
      assert.equal(ids(shown.notes), want);
      if (empty) assert.equal(emptyText(shown, group, category), TEXT[empty]);
    });
  }
  const only = (notes, stored) => emptyText(notesOnShow(notes, stored, 'remaining', 'all'), 'remaining', 'all');
  assert.equal(only([note('a', 'adverb')], ['k:a']), TEXT.noRemaining, 'every finding dismissed');
  assert.equal(only([note('p', 'paragraph', { prompt: true })], ['k:p']), TEXT.none, 'only a prompt dismissed');
  assert.equal(only([], []), TEXT.none, 'no findings at all');
});

test('truncate collapses white space and cuts to n − 1 characters and an ellipsis', () => {
  assert.equal(truncate('a \n\t b', 10), 'a b');
  assert.equal(truncate('abcdef', 6), 'abcdef');
  assert.equal(truncate('abcdefg', 6), 'abcde…');
});

test('Keep this word is offered only for letter-only spelling notes', async (t) => {
  const cases = [['teh', true], ['don’t', true], ["rock'n'roll", true], ['Ünïcode', true], ["o''clock", false], ["'tis", false],
    ['e-mail', false], ['abc1', false], ['two words', false], ['', false]];
  for (const [word, want] of cases) {
    await t.test(JSON.stringify(word), () => assert.equal(keepableWord({ category: 'spelling', exactText: word }), want));
  }
  assert.equal(keepableWord({ category: 'grammar', exactText: 'teh' }), false);
});

test('category labels, with prompts and unknown categories', () => {
  assert.equal(categoryLabel({ category: 'simpler' }), 'Simpler word');
  assert.equal(categoryLabel({ category: 'structure' }), 'Structure');
  assert.equal(categoryLabel({ category: 'structure', prompt: true }), 'Self-review prompt');
});

test('identical notes get full keys ending |0 and |1 after the reviewer prefix and the base key', () => {
  const text = 'It was very very good.';
  const note = () => ({ ruleId: 'intensifier', category: 'adverb', from: 7, to: 11, exactText: 'very', explanation: 'x' });
  const notes = [note(), note(), { ...note(), exactText: 'good' }];
  const keys = keyNotes(notes, 'clarity:', text, dismissalKey);
  const base = `clarity:${dismissalKey(notes[0], text)}`;
  assert.equal(notes[0].baseKey, base);
  assert.deepEqual([notes[0].fullKey, notes[1].fullKey], [`${base}|0`, `${base}|1`]);
  assert.ok(notes[2].fullKey.endsWith('|0'));
  const given = [base, `${base}|0`, `${base}|1`, notes[2].baseKey, notes[2].fullKey];
  assert.deepEqual(given.map((k) => keys.has(k)), [true, true, true, true, true]);
  const never = [`${base}|2`, `${base}|01`, `${base}|-1`, `${base}|`, `${notes[2].baseKey}|1`, base.slice(0, -1), 'clarity:', undefined];
  assert.deepEqual(never.map((k) => keys.has(k)), never.map(() => false));
});

test('notes in equal paragraphs at two places share a base key and count on; both reviewers gather in one answer', () => {
  const text = 'It was very good.\n\nOther.\n\nIt was very good.';
  const very = (from) => ({ ruleId: 'intensifier', from, to: from + 4, exactText: 'very', explanation: 'x' });
  const notes = [very(7), very(34)];
  const structure = [{ ruleId: 'long', from: 0, to: 0, exactText: '', explanation: 'y' }];
  const keys = keyNotes(notes, 'clarity:', text, dismissalKey);
  keyNotes(structure, 'structure:', text, dismissalKey, keys);
  const base = `clarity:${dismissalKey(notes[0], text)}`;
  assert.deepEqual(notes.map((n) => [n.baseKey, n.fullKey]), [[base, `${base}|0`], [base, `${base}|1`]]);
  assert.equal(structure[0].fullKey, `structure:${dismissalKey(structure[0], text)}|0`);
  assert.deepEqual([base, `${base}|1`, structure[0].fullKey, `${base}|2`, `structure:${dismissalKey(notes[0], text)}`].map((k) => keys.has(k)),
    [true, true, true, false, false]);
  const stored = keySet([`${base}|1`, 'other', 7]);
  assert.deepEqual([`${base}|1`, 'other', base, `${base}|0`, 7].map((k) => stored.has(k)), [true, true, false, false, false]);
});

test('pruning drops keys no note carries, except proofreading keys of a result not proofread for both checks', async (t) => {
  const engineKey = 'clarity:["adverb","p","x","y"]|0';
  const proofKey = 'clarity:["scrivet:SpellCheck","p","teh","y"]|0';
  const structKey = 'structure:["long-paragraph","p","x","y"]';
  const stored = [engineKey, proofKey, structKey];
  const cases = [
    ['both checks ran: every stale key goes', { spelling: true, grammar: true }, new Set(), []],
    ['no proofreading: proofreading keys stay', { spelling: false, grammar: false }, new Set(), [proofKey]],
    ['one check only: proofreading keys stay', { spelling: true, grammar: false }, new Set(), [proofKey]],
    ['keys a note carries stay', { spelling: true, grammar: true }, new Set([engineKey, structKey]), [engineKey, structKey]],
  ];
  for (const [name, proofread, keys, want] of cases) {
    await t.test(name, () => assert.deepEqual(pruneKeys(stored, keys, proofread), want));
  }
});

const result = (metrics, config = { targetGrade: 8 }) => ({ metrics, config, warnings: [] });

test('grade texts in the steady, provisional and none cases', async (t) => {
  const cases = [
    ['steady', { grade: { label: '9', value: 9 }, rawAri: 8.64, eligibleWords: 120, proseSentences: 6 },
      { case: 'steady', main: 'Estimated reading grade: 9', sub: 'Target: grade 8.', status: 'Grade 9', meter: 9,
        spoken: 'Estimated reading grade 9, target grade 8.',
        title: 'U.S. school-grade scale (ARI 8.6). An estimate — not a verdict.' }],
    ['steady College+', { grade: { label: 'College+', value: 14 }, rawAri: 13.2, eligibleWords: 120 },
      { main: 'College+ reading level', status: 'Grade College+', meter: 14, spoken: 'College plus reading level, target grade 8.' }],
    ['provisional', { grade: null, provisionalGrade: { label: '6', value: 6 }, rawAri: 5.3, eligibleWords: 40, proseSentences: 2 },
      { case: 'provisional', main: 'Early estimate: grade 6 (target 8)', status: '~Grade 6', meter: 6,
        spoken: 'Early estimate, grade 6, target grade 8. Steady estimate after 100 or more prose words and 5 or more sentences.',
        sub: 'Early estimate — target grade 8. Steady estimate after 100+ words and 5+ sentences.',
        title: 'Early estimate from ~30 words (ARI 5.3). Steady after 100+ prose words and 5+ sentences.' }],
    ['provisional College+', { grade: null, provisionalGrade: { label: 'College+', value: 15 }, rawAri: 14.5, eligibleWords: 30 },
      { main: 'Early estimate: College+ (target grade 8)', spoken: /^Early estimate, College plus, target grade 8\. / }],
    ['29 prose words: none', { grade: null, provisionalGrade: { label: '6', value: 6 }, rawAri: 5.3, eligibleWords: 29 },
      { case: 'none', main: 'Too little text for a steady estimate', status: '—', meter: null, title: '',
        spoken: 'Too little text for a steady estimate. Keep writing, early estimate from about 30 words. '
          + 'Steady estimate after 100 or more prose words and 5 or more sentences. Target grade 8.',
        sub: 'Keep writing — early estimate from ~30 words, steady after 100+ prose words and 5+ sentences. Target: grade 8.' }],
  ];
  for (const [name, metrics, want] of cases) {
    await t.test(name, () => {
      const got = gradeTexts(result(metrics));
      for (const [k, v] of Object.entries(want)) {
        if (v instanceof RegExp) assert.match(got[k], v, k);
        else assert.equal(got[k], v, k);
      }
      // The description a screen reader says on opening the dialog: words, no marks it would name.
      assert.doesNotMatch(got.spoken, /[~+:()<>—–·]/, 'spoken');
    });
  }
  assert.equal(gradeTexts({ metrics: { grade: { label: '5', value: 5 } }, config: {} }).sub, 'Target: grade 8.', 'target 8 when missing');
});

test('the meter spans grades 1 to 16', () => {
  assert.deepEqual([meterFraction(1), meterFraction(13), meterFraction(16), meterFraction(22), meterFraction(0)], [0, 0.8, 1, 1, 0]);
});

test('details rows: one decimal, "—" for missing, SMOG suppressed below 30 sentences, Notes from warnings', () => {
  const rows = detailRows({ metrics: { rawAri: 7.25, rawFk: null, rawCl: 9, rawSmog: 10.04, eligibleWords: 120, proseSentences: 6, charCount: 700 },
    warnings: [{ message: 'Too little text.' }, { message: 'SMOG suppressed.' }] });
  assert.deepEqual(rows, [['ARI (primary)', '7.3'], ['Flesch-Kincaid', '—'], ['Coleman-Liau', '9.0'], ['SMOG', '10.0 (suppressed <30)'],
    ['Prose words', '120'], ['Sentences', '6'], ['Characters', '700'], ['Notes', 'Too little text. SMOG suppressed.']]);
  const many = detailRows({ metrics: { rawSmog: 11, proseSentences: 30 }, warnings: [] });
  assert.deepEqual(many.find((r) => r[0] === 'SMOG'), ['SMOG', '11.0']);
  assert.equal(many.some((r) => r[0] === 'Notes'), false);
});

test('the spoken summary', async (t) => {
  const cases = [
    [{ grade: { label: 'College+' }, eligibleWords: 150 }, 3, 'College plus, 3 issues, 150 prose words.'],
    [{ grade: { label: '7' }, eligibleWords: 120 }, 1, 'grade 7, 1 issue, 120 prose words.'],
    [{ grade: null, eligibleWords: 4 }, 0, 'no steady grade yet, 0 issues, 4 prose words.'],
    [{ grade: null, eligibleWords: 1 }, 1, 'no steady grade yet, 1 issue, 1 prose word.'],
    [{ grade: null }, 0, 'no steady grade yet, 0 issues, 0 prose words.'],
  ];
  for (const [metrics, count, want] of cases) await t.test(want, () => assert.equal(announcement({ metrics }, count), want));
});

test('spokenText: a screen reader is given an explanation without its Markdown marks', () => {
  const cases = [
    ['inline code', 'Did you mean `the` here?', 'Did you mean the here?'],
    ['a doubled backtick', 'Use ``code`` sparingly.', 'Use code sparingly.'],
    ['a heading mark at the start', '## Method has no words', 'Method has no words'],
    ['a heading mark after a line break', 'Before\n### After', 'Before\nAfter'],
    ['emphasis, strong and single', 'This is **very** and *quite* _odd_.', 'This is very and quite odd.'],
    ['a "#" inside a word stays', 'Write C# or F#.', 'Write C# or F#.'],
    ['underscores inside a word stay', 'Rename snake_case_word.', 'Rename snake_case_word.'],
    ['a lone asterisk stays', 'Five * four.', 'Five * four.'],
    ['plain text unchanged', 'Consider a shorter sentence.', 'Consider a shorter sentence.'],
  ];
  for (const [label, text, want] of cases) assert.equal(spokenText(text), want, label);
});

test('whereWords: notes on the same words are told apart by the words around them, within their sentence', () => {
  const text = 'I saw the cat. Then the dog ran, and the\nbird sang on the roof.';
  const at = (word, nth) => { let i = -1; for (let k = 0; k <= nth; k += 1) i = text.indexOf(word, i + 1); return i; };
  const the = [0, 1, 2, 3].map((k) => ({ exactText: 'the', from: at('the', k), to: at('the', k) + 3 }));
  const cat = { exactText: 'cat', from: at('cat', 0), to: at('cat', 0) + 3 };
  const notes = [...the, cat];
  const cases = [
    ['three words before, none past the full stop', the[0], 'I saw the cat'],
    ['after a full stop, the sentence starts there', the[1], 'Then the dog ran and'],
    ['a line break ends the words after', the[2], 'dog ran and the'],
    ['a line break ends the words before', the[3], 'bird sang on the roof'],
    ['a note on words no other note is on: nothing', cat, ''],
  ];
  for (const [label, note, want] of cases) assert.equal(whereWords(text, note, notes), want, label);
  assert.equal(whereWords(text, { exactText: 'The', from: 0, to: 1 }, [the[0], { exactText: 'THE ', from: 5, to: 8 }]) !== '', true,
    'letter case and spaces do not tell words apart');
});
