import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ari, fleschKincaid, colemanLiau, smog, displayGrade, shouldSuppressGrade, sentenceMark, MODES, applyOverrides,
} from '../../../src/engine/index.js';

const near = (a, b, msg) => assert.ok(Math.abs(a - b) < 1e-9, `${msg}: ${a} vs ${b}`);

test('formulas: values', () => {
  near(ari(100, 5, 450), 4.71 * 4.5 + 0.5 * 20 - 21.43, 'ari');
  near(fleschKincaid(100, 5, 150), 0.39 * 20 + 11.8 * 1.5 - 15.59, 'fleschKincaid');
  near(colemanLiau(450, 5), 0.0588 * 450 - 0.296 * 5 - 15.8, 'colemanLiau');
  near(smog(10, 30), 1.043 * Math.sqrt(10) + 3.1291, 'smog');
});

test('formulas: guards', () => {
  // W = 0: no formula gives a score.
  assert.equal(ari(0, 3, 0), null);
  assert.equal(fleschKincaid(0, 3, 0), null);
  assert.equal(colemanLiau(undefined, undefined), null);
  assert.equal(smog(0, 0), null);
  // W > 0 and S = 0.
  assert.equal(ari(10, 0, 40), null);
  assert.equal(fleschKincaid(10, 0, 12), null);
  assert.equal(smog(2, 0), null);
  near(colemanLiau(400, 0), 0.0588 * 400 - 15.8, 'colemanLiau with T = 0');
  // P = 0 with S > 0.
  assert.equal(smog(0, 4), 3.1291);
  // L of 0 is a value, absent is not.
  near(colemanLiau(0, 10), -0.296 * 10 - 15.8, 'colemanLiau with L = 0');
  assert.equal(colemanLiau(null, 10), null);
  // Results that are not finite numbers are null.
  assert.equal(ari(10, 2, Infinity), null);
  assert.equal(fleschKincaid(10, 2, NaN), null);
  assert.equal(colemanLiau(NaN, 1), null);
  assert.equal(smog(-1, 2), null);
});

test('displayGrade: rounding', () => {
  const cases = [
    [8.0, { label: '8', value: 8, raw: 8.0 }],
    [8.0000000005, { label: '8', value: 8, raw: 8.0000000005 }],
    [8.01, { label: '9', value: 9, raw: 8.01 }],
    [-3.2, { label: '1', value: 1, raw: -3.2 }],
    [0, { label: '1', value: 1, raw: 0 }],
    [12.0, { label: '12', value: 12, raw: 12.0 }],
    [12.2, { label: 'College+', value: 13, raw: 12.2 }],
    [14.5, { label: 'College+', value: 15, raw: 14.5 }],
    [null, null], [undefined, null], [NaN, null], [Infinity, null], ['8', null],
  ];
  for (const [raw, expected] of cases) assert.deepEqual(displayGrade(raw), expected, String(raw));
});

test('shouldSuppressGrade: small samples', () => {
  const cases = [[99, 10, true], [500, 4, true], [100, 5, false], [0, 0, true], [1000, 50, false]];
  for (const [w, s, expected] of cases) assert.equal(shouldSuppressGrade(w, s), expected, `${w} words, ${s} sentences`);
});

test('sentenceMark under Clear', () => {
  const clear = MODES.clear;
  const cases = [
    [40, 3, 'red', 'long enough for red whatever its grade'],
    [40, null, 'red', 'red length without a grade'],
    [25, 9, 'yellow', 'yellow length'],
    [14, 16.0, 'red', 'red grade at the minimum length'],
    [13, 20, null, 'too short to be graded'],
    [24, 12.0, 'yellow', 'yellow grade'],
    [24, 11.99, null, 'just under the yellow grade'],
    [30, 16, 'red', 'a red grade beats a yellow length'],
    [20, null, null, 'no grade, short'],
    [0, null, null, 'empty sentence'],
  ];
  for (const [words, grade, expected, name] of cases) assert.equal(sentenceMark(words, grade, clear), expected, name);
});

test('sentenceMark follows a merged profile', () => {
  const merged = applyOverrides('clear', { yellowWords: 10, redWords: 12 });
  assert.equal(sentenceMark(11, null, merged), 'yellow');
  assert.equal(sentenceMark(12, null, merged), 'red');
});
