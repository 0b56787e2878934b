import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  MODES, getMode, validateConfig, applyOverrides, ENGINE_VERSION, CONFIG_VERSION, CONFIG_SCHEMA_VERSION,
} from '../../../src/engine/index.js';

const RULES = {
  passive: true, adverb: true, intensifier: true, wordiness: true, hedge: 'note', filler: true, simpler: true,
  repeated: true, todo: true,
};

test('version constants', () => {
  assert.equal(ENGINE_VERSION, '0.1.3');
  assert.equal(CONFIG_VERSION, 2);
  assert.equal(CONFIG_SCHEMA_VERSION, 2);
});

test('MODES: the two built-in profiles, fields in order', () => {
  const fields = ['id', 'label', 'targetGrade', 'yellowWords', 'redWords', 'yellowGrade', 'redGrade', 'minGradeWords',
    'paragraphWords', 'maxParagraphs', 'characterBudget', 'rules', 'excludeQuotes', 'readingWpm', 'schemaVersion'];
  assert.deepEqual(Object.keys(MODES), ['clear', 'essay']);
  assert.deepEqual(Object.keys(MODES.clear), fields);
  assert.deepEqual(Object.keys(MODES.essay), fields);
  assert.deepEqual(Object.keys(MODES.clear.rules), Object.keys(RULES));
  assert.deepEqual({ ...MODES.clear, rules: { ...MODES.clear.rules } }, {
    id: 'clear', label: 'Clear', targetGrade: 8, yellowWords: 25, redWords: 40, yellowGrade: 12, redGrade: 16,
    minGradeWords: 14, paragraphWords: 120, maxParagraphs: 0, characterBudget: 0, rules: RULES, excludeQuotes: true,
    readingWpm: 200, schemaVersion: 2,
  });
  assert.deepEqual({ ...MODES.essay, rules: { ...MODES.essay.rules } }, {
    id: 'essay', label: 'Essay', targetGrade: 12, yellowWords: 35, redWords: 55, yellowGrade: 14, redGrade: 18,
    minGradeWords: 14, paragraphWords: 180, maxParagraphs: 0, characterBudget: 0, rules: RULES, excludeQuotes: true,
    readingWpm: 200, schemaVersion: 2,
  });
});

test('the built-in profiles cannot be changed by a caller', () => {
  assert.throws(() => { MODES.clear.redWords = 1; }, TypeError);
  assert.throws(() => { getMode('clear').rules.passive = false; }, TypeError);
  const merged = applyOverrides('clear', { rules: { passive: false } });
  merged.rules.adverb = false;
  assert.equal(MODES.clear.rules.adverb, true);
});

test('getMode: current and retired ids', () => {
  const cases = [
    ['clear', MODES.clear], ['essay', MODES.essay], ['essays', MODES.essay], ['social', MODES.clear],
    ['message', MODES.clear], ['email', MODES.clear], ['research', MODES.clear], ['default', MODES.clear],
    ['', MODES.clear], [undefined, MODES.clear], [null, MODES.clear], ['Essay', MODES.clear],
  ];
  for (const [id, expected] of cases) assert.equal(getMode(id), expected, String(id));
});

test('validateConfig: messages in order', () => {
  const ok = { ...MODES.clear };
  const cases = [
    ['the built-in profile', ok, []],
    ['a numeric text', { ...ok, yellowWords: '30' }, ['yellowWords must be finite']],
    ['every unchecked number', { ...ok, yellowWords: NaN, redWords: Infinity, yellowGrade: null, redGrade: undefined, minGradeWords: '14' },
      ['yellowWords must be finite', 'redWords must be finite', 'yellowGrade must be finite', 'redGrade must be finite',
        'minGradeWords must be finite']],
    ['red words below yellow', { ...ok, yellowWords: 50 }, ['redWords must be >= yellowWords']],
    ['equal word limits', { ...ok, yellowWords: 40 }, []],
    ['red grade below yellow', { ...ok, redGrade: 11 }, ['redGrade must be >= yellowGrade']],
    ['reading speed too high', { ...ok, readingWpm: 401 }, ['readingWpm 100–400']],
    ['reading speed too low', { ...ok, readingWpm: 99 }, ['readingWpm 100–400']],
    ['reading speed at the limits', { ...ok, readingWpm: 100 }, []],
    ['reading speed absent', { ...ok, readingWpm: undefined }, []],
    ['reading speed not a number', { ...ok, readingWpm: 'fast' }, ['readingWpm 100–400']],
    ['unchecked fields', { ...ok, targetGrade: 'x', paragraphWords: -1, maxParagraphs: NaN, characterBudget: null }, []],
    ['all at once', { ...ok, yellowWords: 50, yellowGrade: 20, readingWpm: 50 },
      ['redWords must be >= yellowWords', 'redGrade must be >= yellowGrade', 'readingWpm 100–400']],
  ];
  for (const [name, config, expected] of cases) assert.deepEqual(validateConfig(config), expected, name);
});

test('applyOverrides: failures', () => {
  const cases = [
    [{ yellowWords: 50 }, 'Invalid config: redWords must be >= yellowWords'],
    [{ readingWpm: 450 }, 'Invalid config: readingWpm 100–400'],
    [{ yellowWords: '30' }, 'Invalid config: yellowWords must be finite'],
    [{ yellowWords: 50, readingWpm: 50 }, 'Invalid config: redWords must be >= yellowWords; readingWpm 100–400'],
    [{ redGrade: null }, 'Invalid config: redGrade must be finite'],
  ];
  for (const [overrides, message] of cases) {
    assert.throws(() => applyOverrides('clear', overrides), (err) => err instanceof Error && err.message === message);
  }
  assert.equal(applyOverrides('clear', { readingWpm: 400 }).readingWpm, 400);
});

test('applyOverrides: merging and customized', () => {
  const cases = [
    ['no overrides', 'clear', undefined, {}, false],
    ['null overrides', 'essay', null, {}, false],
    ['nested rule wins over a flat one', 'clear', { passive: false, rules: { passive: true } }, {}, false],
    ['flat rule override', 'clear', { passive: 'strict' }, { rules: { ...MODES.clear.rules, passive: 'strict' } }, true],
    ['nested rule override', 'clear', { rules: { hedge: 'off' } }, { rules: { ...MODES.clear.rules, hedge: 'off' } }, true],
    ['unknown rule counts as a change', 'clear', { rules: { extra: true } }, { rules: { ...MODES.clear.rules, extra: true } }, true],
    ['values equal to the built-in ones', 'clear', { yellowWords: 25, readingWpm: 300, excludeQuotes: false },
      { readingWpm: 300, excludeQuotes: false }, false],
    ['a changed threshold', 'essay', { redWords: 60 }, { redWords: 60 }, true],
    ['a changed target grade', 'clear', { targetGrade: 9 }, { targetGrade: 9 }, true],
    ['missing values are skipped', 'clear', { redWords: undefined }, {}, false],
    ['a numeric text is not equal to the number', 'clear', { paragraphWords: '120' }, { paragraphWords: '120' }, true],
    ['null is a value', 'clear', { characterBudget: null }, { characterBudget: null }, true],
  ];
  for (const [name, id, overrides, changed, customized] of cases) {
    const base = getMode(id);
    const expected = { ...base, rules: { ...base.rules }, ...changed, customized };
    assert.deepEqual(applyOverrides(id, overrides), expected, name);
  }
});

test('applyOverrides: the id of the result', () => {
  assert.deepEqual(applyOverrides('social'), { ...MODES.clear, rules: { ...MODES.clear.rules }, customized: false });
  assert.equal(applyOverrides('essay').id, 'essay');
  assert.equal(applyOverrides('unknown').id, 'clear');
  // The retired id resolves to Essay's values, and the result says so.
  const retired = applyOverrides('essays');
  assert.equal(retired.id, 'essay');
  assert.equal(retired.redWords, MODES.essay.redWords);
});

test('applyOverrides keeps keys from parsed JSON as plain fields', () => {
  const merged = applyOverrides('clear', JSON.parse('{"__proto__": {"polluted": true}, "rules": {"__proto__": {"x": 1}}}'));
  assert.equal(Object.getPrototypeOf(merged), Object.prototype);
  assert.equal(({}).polluted, undefined);
  assert.equal(merged.rules.x, undefined);
});
