// The style notes as the analysis gives them: which notes a text yields, and
// every note's fields and wording.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyze } from '../../../src/engine/index.js';

const notesOf = (text, overrides, extra = {}) => analyze({ text, overrides, textRevision: 1, ...extra }).issues;
const brief = (n) => `${n.ruleId}:${n.exactText}`;
const withRules = (rules) => ({ rules });

test('each rule words its note exactly', async (t) => {
  const cases = [
    ['passive', 'The report was written by the team.', undefined, {
      id: 'passive@11-22', ruleId: 'passive', category: 'passive', severity: 'review', confidence: 'heuristic',
      from: 11, to: 22, exactText: 'was written', explanation: 'Possible passive voice. If the actor matters, name them.',
      alternatives: [], fix: null }],
    ['adverb', 'He ran quickly.', undefined, {
      id: 'adverb@7-14', ruleId: 'adverb', category: 'adverb', severity: 'review', confidence: 'heuristic',
      from: 7, to: 14, exactText: 'quickly', explanation: 'Possible adverb — check whether it adds useful detail.',
      alternatives: [], fix: { replacement: '' } }],
    ['intensifier', 'A very big one.', undefined, {
      id: 'intensifier@2-6', ruleId: 'intensifier', category: 'adverb', severity: 'review', confidence: 'heuristic',
      from: 2, to: 6, exactText: 'very', explanation: 'Intensifier — check whether it adds useful detail.',
      alternatives: [], fix: { replacement: '' } }],
    ['wordiness with a replacement', 'We met In order to talk.', undefined, {
      id: 'wordiness@7-18', ruleId: 'wordiness', category: 'wordiness', severity: 'review', confidence: 'heuristic',
      from: 7, to: 18, exactText: 'In order to', explanation: 'Wordy — consider “to”.',
      alternatives: ['to'], fix: { replacement: 'To' } }],
    ['wordiness without a replacement', 'We are in the process of moving.', undefined, {
      id: 'wordiness@7-24', ruleId: 'wordiness', category: 'wordiness', severity: 'review', confidence: 'heuristic',
      from: 7, to: 24, exactText: 'in the process of', explanation: 'Wordy — consider cutting.',
      alternatives: [], fix: null }],
    ['hedge', 'It will probably rain.', undefined, {
      id: 'hedge@8-16', ruleId: 'hedge', category: 'hedge', severity: 'review', confidence: 'heuristic',
      from: 8, to: 16, exactText: 'probably', explanation: 'Hedge — keep if it expresses real uncertainty.',
      alternatives: [], fix: null }],
    ['filler', 'It should be noted that rain fell.', undefined, {
      id: 'filler@0-23', ruleId: 'filler', category: 'wordiness', severity: 'review', confidence: 'heuristic',
      from: 0, to: 23, exactText: 'It should be noted that', explanation: 'Filler opening — consider cutting.',
      alternatives: [], fix: null }],
    ['simpler', 'Please Utilize this.', undefined, {
      id: 'simpler@7-14', ruleId: 'simpler', category: 'simpler', severity: 'review', confidence: 'heuristic',
      from: 7, to: 14, exactText: 'Utilize',
      explanation: 'Simpler alternative: “use” — keep original if meaning differs.',
      alternatives: ['Use'], fix: { replacement: 'Use' } }],
    ['repeated', 'The the report.', undefined, {
      id: 'repeated@0-7', ruleId: 'repeated', category: 'repeated', severity: 'review', confidence: 'heuristic',
      from: 0, to: 7, exactText: 'The the', explanation: 'Repeated word — possible duplicate.',
      alternatives: ['The'], fix: { replacement: 'The' } }],
    ['repeated, possibly intentional', 'She had had enough.', undefined, {
      id: 'repeated@4-11', ruleId: 'repeated', category: 'repeated', severity: 'review', confidence: 'heuristic',
      from: 4, to: 11, exactText: 'had had',
      explanation: 'Repeated word — “had had” / “that that” can be intentional; review.',
      alternatives: ['had'], fix: { replacement: 'had' } }],
    ['placeholder', 'Finish this TBD.', undefined, {
      id: 'todo@12-15', ruleId: 'todo', category: 'todo', severity: 'review', confidence: 'heuristic',
      from: 12, to: 15, exactText: 'TBD', explanation: 'Placeholder marker — resolve before sharing.',
      alternatives: [], fix: null }],
  ];
  for (const [name, text, overrides, expected] of cases) {
    await t.test(name, () => {
      const found = notesOf(text, overrides).filter((n) => n.ruleId === expected.ruleId);
      assert.equal(found.length, 1, JSON.stringify(found));
      assert.deepEqual(Object.entries(found[0]), Object.entries(expected));
    });
  }
});

test('which notes a text yields', async (t) => {
  const on = (...ids) => (n) => ids.includes(n.ruleId);
  const cases = [
    // Passive voice.
    ['The report was written by the team.', undefined, on('passive'), ['passive:was written']],
    ['She has written the report. She is tired. It is running.', undefined, on('passive'), []],
    ['The file has been sent.', undefined, on('passive'), ['passive:has been sent', 'passive:been sent']],
    ['It will be approved.', undefined, on('passive'), ['passive:will be approved', 'passive:be approved']],
    ['It was not yet approved.', undefined, on('passive'), []],
    ['It was not already approved', undefined, on('passive'), ['passive:was not already approved']],
    ['It was indeed late.', undefined, on('passive'), ['passive:was indeed']],
    ['It was; written later', undefined, on('passive'), []],
    ['The report was, really, written by hand', undefined, on('passive'), ['passive:was, really, written']],
    ['It was, as planned, approved', undefined, on('passive'), []],
    ['It wasn’t written by me.', undefined, on('passive'), []],
    // Adverbs and intensifiers under the switches.
    ['It was extremely quick.', withRules({ intensifier: true }), on('adverb', 'intensifier'), ['intensifier:extremely']],
    ['It was extremely quick.', withRules({ intensifier: 'normal' }), on('adverb', 'intensifier'), ['intensifier:extremely']],
    ['It was extremely quick.', withRules({ intensifier: 'strict' }), on('adverb', 'intensifier'), ['intensifier:extremely']],
    ['It was extremely quickly done.', withRules({ intensifier: false }), on('adverb', 'intensifier'), ['adverb:quickly']],
    ['It was highly very good.', withRules({ intensifier: 'selected' }), on('adverb', 'intensifier'),
      ['adverb:highly', 'intensifier:very']],
    ['Only early Italy family, holy.', undefined, on('adverb', 'intensifier'), []],
    ['Just well, fast and hard.', undefined, on('adverb', 'intensifier'), []],
    // Wordiness, fillers, hedges and simpler words.
    ['IN ORDER TO win.', undefined, on('wordiness'), ['wordiness:IN ORDER TO']],
    ['It is important to note that we won.', undefined, on('wordiness', 'filler'),
      ['filler:It is important to note that']],
    ['It is important to note that we won.', withRules({ filler: false }), on('wordiness', 'filler'),
      ['wordiness:It is important to note that']],
    ['As a matter of fact, no.', undefined, on('wordiness', 'filler'), ['filler:As a matter of fact']],
    ['Maybe so.', undefined, on('hedge'), ['hedge:Maybe']],
    ['Maybe so.', withRules({ hedge: 'off' }), on('hedge'), []],
    ['Maybe so.', withRules({ hedge: 'strict' }), on('hedge'), ['hedge:Maybe']],
    ['We may go; dismay.', undefined, on('hedge'), ['hedge:may']],
    ['In the event that it rains.', undefined, on('wordiness', 'simpler'),
      ['wordiness:In the event that', 'simpler:In the event that']],
    ['We go in order  to win, in order\nto win, in order\r\nto win.', undefined, on('wordiness'), []],
    ['We utilized individuals.', undefined, on('simpler'), []],
    // Repeated words.
    ['The the report.', undefined, on('repeated'), ['repeated:The the']],
    ['Take the, the report.', undefined, on('repeated'), []],
    ['Take the\n\nthe report.', undefined, on('repeated'), []],
    ['Take the\n  \nthe report.', undefined, on('repeated'), []],
    ['Take the\nthe report.', undefined, on('repeated'), ['repeated:the\nthe']],
    ['It is that that that.', undefined, on('repeated'), ['repeated:that that', 'repeated:that that']],
    // Placeholder markers, everywhere.
    ['```\nTODO here\n```\n', undefined, on('todo'), ['todo:TODO']],
    ['# TODO heading\n', undefined, on('todo'), ['todo:TODO']],
    ['> quoted todo\n', undefined, on('todo'), ['todo:todo']],
    ['See [link](http://x/TODO) and `FIXME`.', undefined, on('todo'), ['todo:TODO', 'todo:FIXME']],
    ['---\ntitle: TODO\n---\nBody.', undefined, on('todo'), ['todo:TODO']],
    ['[ref]: http://x/FIXME\nSee <b data-x="TBD">it</b> at https://x.org/xxx.', undefined, on('todo'),
      ['todo:FIXME', 'todo:TBD', 'todo:xxx']],
    ['Title TODO\n===\n\n    indented todo', undefined, on('todo'), ['todo:TODO', 'todo:todo']],
    ['Fill [ ... ] and [...] in.', undefined, on('todo'), ['todo:[ ... ]']],
    ['A TODO note.', undefined, on('todo'), ['todo:TODO'], { ignoredTerms: ['TODO'], personalWords: ['todo'] }],
    ['A TODO note.', withRules({ todo: false }), on('todo'), []],
    ['A TODO note.', undefined, on('todo'), [], { ignoredRuleIds: ['todo'] }],
    // What the note filter is given.
    ['A Very big one.', undefined, on('intensifier'), [], { ignoredTerms: ['very'] }],
    ['It was written.', undefined, on('passive'), ['passive:was written'], { ignoredTerms: ['was written'] }],
    ['The the report.', undefined, on('repeated'), ['repeated:The the'], { personalWords: ['the the'] }],
    ['We met in order to talk.', undefined, on('wordiness'), [], { personalWords: ['In Order To'] }],
  ];
  for (const [text, overrides, pick, expected, extra] of cases) {
    const name = `${JSON.stringify(text)}${overrides ? ` ${JSON.stringify(overrides)}` : ''}${extra ? ` ${JSON.stringify(extra)}` : ''}`;
    await t.test(name, () => assert.deepEqual(notesOf(text, overrides, extra).filter(pick).map(brief), expected));
  }
});

test('wordiness fixes keep the case of the first letter', async (t) => {
  const cases = [['IN ORDER TO', 'To'], ['In order to', 'To'], ['in order to', 'to'], ['A Large number of', 'Many']];
  for (const [phrase, replacement] of cases) {
    await t.test(phrase, () => {
      const [note] = notesOf(`${phrase} win.`).filter((n) => n.ruleId === 'wordiness');
      assert.deepEqual(note.fix, { replacement });
      assert.deepEqual(note.alternatives, [replacement.toLowerCase()]);
    });
  }
});

test('notes come in review order: start, then severity', () => {
  const text = 'Maybe we go.\n\nMaybe the second paragraph runs on.';
  const issues = notesOf(text, { characterBudget: 5, paragraphWords: 1, maxParagraphs: 0 });
  assert.deepEqual(issues.map((n) => `${n.ruleId}@${n.from}-${n.to}`),
    ['character-budget@0-0', 'hedge@0-5', 'paragraph-long@0-0', 'hedge@14-19']);
});
