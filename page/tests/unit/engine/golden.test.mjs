// Complete analysis results of three realistic articles, checked in as JSON.
// A difference names the first field that moved.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyze } from '../../../src/engine/analyzer.js';
import { GOLDEN, requestFor } from './golden/articles.mjs';

function compare(actual, expected, path) {
  if (Array.isArray(expected)) {
    assert.ok(Array.isArray(actual), `${path} is not a list`);
    const n = Math.min(actual.length, expected.length);
    for (let i = 0; i < n; i++) compare(actual[i], expected[i], `${path}[${i}]`);
    assert.equal(actual.length, expected.length, `${path} length`);
  } else if (expected !== null && typeof expected === 'object') {
    assert.ok(actual !== null && typeof actual === 'object', `${path} is not a record`);
    assert.deepEqual(Object.keys(actual), Object.keys(expected), `${path} fields`);
    for (const key of Object.keys(expected)) compare(actual[key], expected[key], `${path}.${key}`);
  } else {
    assert.equal(actual, expected, path);
  }
}

for (const g of GOLDEN) {
  test(`golden analysis: ${g.name}`, () => {
    const words = g.text.match(/\S+/g).length;
    assert.ok(words >= 800 && words <= 2000, `${g.name} has ${words} words`);
    const expected = JSON.parse(readFileSync(g.resultPath, 'utf8'));
    // JSON round trip: the result must be plain data, as the worker posts it.
    const actual = JSON.parse(JSON.stringify(analyze(requestFor(g))));
    compare(actual, expected, g.name);
  });
}
