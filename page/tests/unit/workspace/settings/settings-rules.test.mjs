// The settings dialog's value rules: thresholds against their ranges and the
// pair in force, reading speed, word lists, the rule select mapping, the
// profile note and the profile in force.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { acceptWpm } from '../../../../src/workspace/settings/settings.js';
import { acceptThreshold } from '../../../../src/workspace/settings/thresholds.js';
import { parseWordList } from '../../../../src/workspace/settings/word-lists.js';
import { ruleChoice, ruleValue } from '../../../../src/workspace/settings/rule-selects.js';
import { customNoteText, activeProfileConfig } from '../../../../src/workspace/settings/profile.js';

const clear = activeProfileConfig({ activeProfile: 'clear', profiles: {} });

test('thresholds: range, pair rule against the values in force, fractions', () => {
  const cases = [
    ['yellowWords', '101', clear, null],
    ['yellowWords', '45', clear, null], // Clear's very long limit is 40
    ['yellowWords', '30', clear, 30],
    ['yellowWords', '40', clear, 40], // equal to its partner is allowed
    ['yellowWords', '22.5', clear, 22.5],
    ['redWords', '7', clear, null],
    ['redWords', '24', clear, null], // below the long limit 25
    ['yellowGrade', '31', clear, null],
    ['yellowGrade', '17', clear, null], // above the very high grade 16
    ['redGrade', '11', clear, null],
    ['targetGrade', '30', clear, 30],
    ['targetGrade', '31', clear, null],
    ['targetGrade', '', clear, null],
    ['targetGrade', 'abc', clear, null],
    ['targetGrade', 'Infinity', clear, null],
    ['minGradeWords', '4', clear, null],
    ['minGradeWords', '100', clear, 100],
    ['yellowWords', '45', { ...clear, redWords: 60 }, 45],
  ];
  for (const [key, text, config, want] of cases) {
    assert.equal(acceptThreshold(key, text, config), want, `${key} ${text}`);
  }
});

test('reading speed is cut to an integer and kept within 100–400', () => {
  const cases = [['250', 250], ['250.9', 250], ['400.7', 400], ['99.9', null], ['401', null],
    ['100', 100], ['', null], ['fast', null], ['-200', null]];
  for (const [text, want] of cases) assert.equal(acceptWpm(text), want, text);
});

test('word lists split at commas, trimmed, empties dropped, limited', () => {
  assert.deepEqual(parseWordList('alpha,, beta,', 200), ['alpha', 'beta']);
  assert.deepEqual(parseWordList('  one ,two  ,  , three', 200), ['one', 'two', 'three']);
  assert.deepEqual(parseWordList('', 200), []);
  const many = Array.from({ length: 350 }, (_, i) => `w${i}`).join(',');
  assert.equal(parseWordList(many, 200).length, 200);
  assert.equal(parseWordList(many, 300).at(-1), 'w299');
});

test('rule selects: what each stored switch shows and what each choice stores', () => {
  const shown = [[false, 'off'], ['off', 'off'], ['strict', 'strict'], [true, 'normal'],
    ['normal', 'normal'], ['note', 'normal'], [undefined, 'normal']];
  for (const [value, want] of shown) assert.equal(ruleChoice(value), want, String(value));
  const stored = [['passive', 'off', false], ['passive', 'normal', 'normal'], ['passive', 'strict', 'strict'],
    ['hedge', 'off', 'off'], ['hedge', 'normal', 'note'], ['hedge', 'note', 'note'], ['hedge', 'strict', 'strict']];
  for (const [rule, choice, want] of stored) assert.equal(ruleValue(rule, choice), want, `${rule} ${choice}`);
});

test('profile note counts the active entry, rules as one, plural only above one', () => {
  const cases = [
    [{ activeProfile: 'clear', profiles: {} }, ''],
    [{ activeProfile: 'clear', profiles: { clear: {} } }, ''],
    [{ activeProfile: 'clear', profiles: { clear: { yellowWords: 30 } } }, 'Customized (1 override).'],
    [{ activeProfile: 'clear', profiles: { clear: { rules: { passive: 'strict', hedge: 'note' } } } }, 'Customized (1 override).'],
    [{ activeProfile: 'clear', profiles: { clear: { yellowWords: 30, rules: {} } } }, 'Customized (2 overrides).'],
    [{ activeProfile: 'essay', profiles: { clear: { yellowWords: 30 } } }, ''],
    [{ activeProfile: 'unknown', profiles: { clear: { yellowWords: 30 } } }, 'Customized (1 override).'],
  ];
  for (const [prefs, want] of cases) assert.equal(customNoteText(prefs), want, JSON.stringify(prefs));
});

test('the profile in force lays the entry and its rules over the built-in profile', () => {
  const config = activeProfileConfig({
    activeProfile: 'essay',
    profiles: { essay: { yellowWords: 30, rules: { passive: 'strict' } }, clear: { yellowWords: 6 } },
  });
  assert.equal(config.yellowWords, 30);
  assert.equal(config.redWords, 55);
  assert.equal(config.rules.passive, 'strict');
  assert.equal(config.rules.hedge, 'note');
  assert.equal(Object.keys(config.rules).length, 9);
});
