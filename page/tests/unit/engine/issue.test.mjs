import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeIssue, dedupeSort, severityRank, preserveCase, inRanges } from '../../../src/engine/index.js';

test('makeIssue fills the defaults, the id and the exact text, fields in order', () => {
  const text = 'The report was written by the team.';
  const note = makeIssue({ ruleId: 'passive', category: 'passive', from: 11, to: 22, text,
    explanation: 'Possible passive voice. If the actor matters, name them.' });
  assert.deepEqual(Object.entries(note), [
    ['id', 'passive@11-22'], ['ruleId', 'passive'], ['category', 'passive'], ['severity', 'review'],
    ['confidence', 'heuristic'], ['from', 11], ['to', 22], ['exactText', 'was written'],
    ['explanation', 'Possible passive voice. If the actor matters, name them.'], ['alternatives', []], ['fix', null],
  ]);
});

test('makeIssue keeps given severity, confidence, alternatives and fix', () => {
  const note = makeIssue({ ruleId: 'character-budget', category: 'length', severity: 'limit', confidence: 'deterministic',
    from: 0, to: 0, text: 'abc', explanation: 'e', alternatives: ['x'], fix: { replacement: '' } });
  assert.equal(note.id, 'character-budget@0-0');
  assert.equal(note.exactText, '');
  assert.deepEqual([note.severity, note.confidence, note.alternatives, note.fix],
    ['limit', 'deterministic', ['x'], { replacement: '' }]);
  const a = makeIssue({ ruleId: 'r', category: 'c', from: 0, to: 1, text: 'a', explanation: 'e' });
  const b = makeIssue({ ruleId: 'r', category: 'c', from: 0, to: 1, text: 'a', explanation: 'e' });
  assert.notEqual(a.alternatives, b.alternatives, 'each note gets its own list');
});

test('severityRank', () => {
  assert.deepEqual(['limit', 'review', 'info', 'other', undefined].map(severityRank), [0, 1, 2, 2, 2]);
});

const n = (ruleId, from, to, severity = 'review', tag = '') => ({ ruleId, from, to, severity, tag });

test('dedupeSort drops repeats, sorts by start then severity, and is stable', async (t) => {
  const cases = [
    ['two notes of one rule on one range become one, the first kept',
      [n('adverb', 3, 5, 'review', 'first'), n('adverb', 3, 5, 'review', 'second')], ['adverb@3-5:first']],
    ['the same range under two rules keeps both, in pass order',
      [n('wordiness', 4, 21), n('simpler', 4, 21)], ['wordiness@4-21:', 'simpler@4-21:']],
    ['limit before review before info at one start',
      [n('paragraph-long', 0, 0, 'info'), n('passive', 0, 9, 'review'), n('character-budget', 0, 0, 'limit')],
      ['character-budget@0-0:', 'passive@0-9:', 'paragraph-long@0-0:']],
    ['start wins over severity',
      [n('a', 9, 10, 'limit'), n('b', 2, 3, 'info')], ['b@2-3:', 'a@9-10:']],
    ['equal start and severity keep their order, whatever their ends',
      [n('x', 5, 9, 'review', '1'), n('y', 5, 6, 'review', '2'), n('z', 5, 7, 'review', '3')],
      ['x@5-9:1', 'y@5-6:2', 'z@5-7:3']],
    ['same rule and start but another end is no duplicate',
      [n('passive', 4, 17), n('passive', 4, 9)], ['passive@4-17:', 'passive@4-9:']],
    ['an empty list', [], []],
  ];
  for (const [name, notes, expected] of cases) {
    await t.test(name, () => {
      assert.deepEqual(dedupeSort(notes).map((x) => `${x.ruleId}@${x.from}-${x.to}:${x.tag}`), expected);
    });
  }
});

test('preserveCase', async (t) => {
  const cases = [
    ['IN ORDER TO', 'to', 'To'],
    ['In order to', 'to', 'To'],
    ['in order to', 'to', 'to'],
    ['Utilize', 'use', 'Use'],
    ['Énorme', 'énorme', 'Énorme'],
    ['', 'to', 'to'],
    ['In', '', ''],
    ['[ ... ]', 'x', 'X'],
    ['𝐀bc', 'to', 'To'],
    ['Ab', 'ébc', 'Ébc'],
  ];
  for (const [matched, replacement, expected] of cases) {
    await t.test(`${JSON.stringify(matched)} → ${JSON.stringify(replacement)}`,
      () => assert.equal(preserveCase(matched, replacement), expected));
  }
});

test('inRanges: overlap, not a shared boundary', async (t) => {
  const ranges = [{ from: 5, to: 10 }, { from: 20, to: 30 }];
  const cases = [
    [{ from: 0, to: 5 }, false], [{ from: 10, to: 20 }, false], [{ from: 4, to: 6 }, true], [{ from: 9, to: 21 }, true],
    [{ from: 6, to: 7 }, true], [{ from: 0, to: 40 }, true], [{ from: 30, to: 31 }, false],
  ];
  for (const [range, expected] of cases) {
    await t.test(`${range.from}-${range.to}`, () => assert.equal(inRanges(ranges, range), expected));
  }
  assert.equal(inRanges([], { from: 0, to: 1 }), false);
});
