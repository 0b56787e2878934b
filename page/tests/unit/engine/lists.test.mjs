import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BE_FORMS, GET_FORMS, ADVERB_SKIP, IRREGULAR, ADJECTIVE_EXCLUSIONS, INTENSIFIERS, SELECTED_VAGUE, LY_EXCEPTIONS,
  WORDINESS, HEDGES, FILLER_OPENINGS, SIMPLER, TODO_PATTERNS,
} from '../../../src/engine/index.js';

// The lists are part of the product's behaviour: each is written out here in
// full, in its order, so that any edit to one is a deliberate one.
const expected = {
  BE_FORMS: ['am', 'is', 'are', 'was', 'were', 'be', 'been', 'being', 'has', 'have', 'had', 'will', 'would', 'shall',
    'should', 'may', 'might', 'must', 'can', 'could', "isn't", "aren't", "wasn't", "weren't", "hasn't", "haven't",
    "hadn't", "won't", "wouldn't"],
  GET_FORMS: ['get', 'gets', 'got', 'getting'],
  ADVERB_SKIP: ['not', 'already', 'always', 'never', 'often', 'usually', 'recently', 'just', 'still', 'also', 'even',
    'really', 'very', 'quite'],
  IRREGULAR: ['written', 'sent', 'reviewed', 'approved', 'delayed', 'built', 'broken', 'chosen', 'done', 'drawn',
    'driven', 'eaten', 'fallen', 'forgotten', 'given', 'grown', 'hidden', 'known', 'taken', 'taught', 'thought', 'told',
    'understood', 'paid', 'made', 'found', 'heard', 'held', 'kept', 'left', 'lost', 'meant', 'met', 'sold', 'spent',
    'stood', 'stuck', 'struck', 'sworn', 'swept', 'torn', 'worn', 'collected', 'measured', 'considered', 'used',
    'shown', 'proven', 'established', 'compared', 'based', 'included', 'involved', 'required', 'performed',
    'obtained', 'achieved', 'observed', 'noted', 'reported', 'recorded', 'created', 'tested', 'selected', 'affected',
    'accepted', 'expected'],
  ADJECTIVE_EXCLUSIONS: ['tired', 'married', 'bored', 'interested', 'surprising', 'surprised', 'interesting',
    'excited', 'worried', 'pleased', 'delighted', 'ashamed', 'running'],
  INTENSIFIERS: ['very', 'really', 'extremely', 'quite', 'highly', 'deeply', 'truly', 'utterly', 'totally',
    'completely', 'absolutely', 'simply', 'merely', 'rather'],
  SELECTED_VAGUE: ['very', 'really', 'extremely', 'quite'],
  LY_EXCEPTIONS: ['family', 'friendly', 'lovely', 'lonely', 'lively', 'likely', 'only', 'early', 'ugly', 'holy',
    'silly', 'apply', 'supply', 'reply', 'july', 'italy', 'fully', 'ally', 'bully', 'belly', 'chilly', 'daily', 'dilly',
    'dally', 'folly', 'gully', 'hilly', 'jelly', 'rally', 'tally', 'valley', 'fly', 'sly', 'shy', 'cry', 'dry', 'try'],
  WORDINESS: [['in order to', 'to'], ['due to the fact that', 'because'], ['at this point in time', 'now'],
    ['in the event that', 'if'], ['in spite of the fact that', 'although'], ['it is important to note that', null],
    ['for all intents and purposes', null], ['in the process of', null], ['a large number of', 'many'],
    ['a small number of', 'few'], ['has the ability to', 'can'], ['is able to', 'can'], ['make use of', 'use'],
    ['take into consideration', 'consider'], ['with regard to', 'about'], ['in regards to', 'about'],
    ['as a matter of fact', null], ['by means of', 'by']],
  HEDGES: ['i think', 'maybe', 'probably', 'may', 'appears to', 'seems to', 'suggests', 'might', 'could', 'possibly',
    'perhaps', 'in my opinion'],
  FILLER_OPENINGS: ['it is important to note that', 'it should be noted that', 'as a matter of fact'],
  SIMPLER: [['utilize', 'use'], ['prior to', 'before'], ['commence', 'start'], ['subsequent to', 'after'],
    ['in the event that', 'if'], ['purchase', 'buy'], ['assistance', 'help'], ['demonstrate', 'show'],
    ['facilitate', 'help'], ['individual', 'person'], ['numerous', 'many'], ['sufficient', 'enough'],
    ['terminate', 'end']],
  TODO_PATTERNS: ['TODO', 'FIXME', 'PLACEHOLDER', 'XXX', '[ ... ]', 'TBD'],
};
const actual = {
  BE_FORMS, GET_FORMS, ADVERB_SKIP, IRREGULAR, ADJECTIVE_EXCLUSIONS, INTENSIFIERS, SELECTED_VAGUE, LY_EXCEPTIONS,
  WORDINESS, HEDGES, FILLER_OPENINGS, SIMPLER, TODO_PATTERNS,
};
const sizes = {
  BE_FORMS: 29, GET_FORMS: 4, ADVERB_SKIP: 14, IRREGULAR: 67, ADJECTIVE_EXCLUSIONS: 13, INTENSIFIERS: 14,
  SELECTED_VAGUE: 4, LY_EXCEPTIONS: 37, WORDINESS: 18, HEDGES: 12, FILLER_OPENINGS: 3, SIMPLER: 13, TODO_PATTERNS: 6,
};

test('every word list holds its entries in order', async (t) => {
  for (const name of Object.keys(expected)) {
    await t.test(name, () => {
      assert.deepEqual(actual[name].map((e) => (Array.isArray(e) ? [...e] : e)), expected[name]);
      assert.equal(actual[name].length, sizes[name]);
    });
  }
});

test('the lists cannot be changed by a caller', () => {
  assert.throws(() => { BE_FORMS.push('x'); }, TypeError);
  assert.throws(() => { WORDINESS[0][1] = 'x'; }, TypeError);
});

test('contractions use the straight apostrophe only', () => {
  assert.ok(BE_FORMS.every((w) => !w.includes('\u2019')));
  assert.ok(BE_FORMS.includes("wasn't"));
});
