// The markup must carry the settings fields' ranges and the choices of its
// lists; they are the model's, and held to it here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { DIALECTS, PROFILE_FIELDS, THEMES, WPM_RANGE } from '../../../../src/workspace/core/model.js';

const body = readFileSync(new URL('../../../../ui/body.html', import.meta.url), 'utf8');

/** The attributes of the element with this id. */
function attributesOf(id) {
  const tag = body.match(new RegExp(`<[a-z]+\\b[^>]*\\bid="${id}"[^>]*>`));
  assert.ok(tag, `the markup has #${id}`);
  return Object.fromEntries([...tag[0].matchAll(/([a-z-]+)="([^"]*)"/g)].map(([, k, v]) => [k, v]));
}

/** The option values of the select with this id, in order. */
function optionsOf(id) {
  const select = body.match(new RegExp(`<select\\b[^>]*\\bid="${id}"[^>]*>([\\s\\S]*?)</select>`));
  assert.ok(select, `the markup has the select #${id}`);
  return [...select[1].matchAll(/<option\b[^>]*\bvalue="([^"]*)"/g)].map(([, v]) => v);
}

test('each number field takes the range the model gives it', () => {
  const fields = [...Object.entries(PROFILE_FIELDS), ['wpm', WPM_RANGE]];
  for (const [id, { min, max }] of fields) {
    const a = attributesOf(id);
    assert.deepEqual([a.type, Number(a.min), Number(a.max)], ['number', min, max], id);
  }
});

test('the theme and English variety lists offer the model\'s choices, in its order', () => {
  assert.deepEqual(optionsOf('themeSel'), THEMES);
  assert.deepEqual(optionsOf('proofreadingDialect'), DIALECTS);
});
