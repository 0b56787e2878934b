// The style-rule table drives the analyzer: every row runs under the built-in
// profiles, and its own switch and its own ignored rule id silence it alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyze, STYLE_RULES } from '../../../src/engine/index.js';

// One sentence or phrase for each rule, none of them overlapping another
// rule's match, so that silencing one rule leaves the others' notes as they are.
const TEXT = 'It should be noted that the the report was written quickly. '
  + 'We will utilize it in order to go very far. Maybe. TODO';

const notes = (request) => analyze({ text: TEXT, ...request }).issues.map((n) => `${n.ruleId}:${n.exactText}`);
const all = notes({});
const without = (ids) => all.filter((n) => !ids.includes(n.slice(0, n.indexOf(':'))));

test('every rule of the table gives notes under both built-in profiles', () => {
  const ids = STYLE_RULES.map((r) => r.id);
  assert.deepEqual(ids, ['passive', 'adverb', 'intensifier', 'wordiness', 'hedge', 'filler', 'simpler', 'repeated', 'todo']);
  for (const mode of ['clear', 'essay']) {
    const seen = new Set(notes({ mode }).map((n) => n.slice(0, n.indexOf(':'))));
    for (const id of ids) assert.ok(seen.has(id), `${mode}: no ${id} note in ${JSON.stringify(all)}`);
  }
});

test('a rule\'s switch and its ignored rule id silence that rule alone', async (t) => {
  // Ignoring "adverb" silences intensifiers too.
  const silencedBy = { adverb: ['adverb', 'intensifier'] };
  for (const { id } of STYLE_RULES) {
    await t.test(id, () => {
      assert.deepEqual(notes({ overrides: { rules: { [id]: false } } }), without([id]), 'switch off');
      assert.deepEqual(notes({ ignoredRuleIds: [id] }), without(silencedBy[id] ?? [id]), 'ignored');
    });
  }
});
