// A checker that fails inside a check: the real checker traps on some
// ordinary half-typed texts and can never answer again afterwards, so the
// proofreader drops it, retries the text block by block on fresh checkers,
// and keeps the notes of every block that answers.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { checkedParts, createProofreader, installNetworkGuard, MAX_FAILED_CHECKERS } from '../../../src/proofreader/engine.js';

// Pauses in the middle of a word or a number, where the real checker traps.
const TRAPS = ['We compared both 2', 'She barely b'];

before(() => installNetworkGuard(globalThis));

const MISSPELT = 'I recieved the letter.';
const words = (notes) => notes.map((n) => [n.exactText, n.from, n.to]);

test('after each text that traps the checker, the same proofreader answers a misspelling', { timeout: 900000 }, async () => {
  const p = createProofreader();
  for (const text of TRAPS) {
    await assert.rejects(p.checkEnglish({ text }), (err) => err instanceof Error && err.message !== '', text);
    assert.equal(p.state.checker, null, `${text}: the failed checker is forgotten`);
    const notes = await p.checkEnglish({ text: MISSPELT });
    assert.deepEqual(words(notes), [['recieved', 2, 10]], `after ${JSON.stringify(text)}`);
    assert.equal(notes.uncheckedParagraphs, 0);
  }
});

test('three paragraphs whose middle one traps: the notes of the other two, at their places in the whole text', { timeout: 900000 }, async () => {
  const text = `${MISSPELT}\n\n${TRAPS[1]}\n\nShe have a red car.\n`;
  const notes = await createProofreader().checkEnglish({ text });
  const have = text.indexOf('have');
  assert.deepEqual(words(notes), [['recieved', 2, 10], ['have', have, have + 4]]);
  assert.equal(notes[1].exactText, text.slice(notes[1].from, notes[1].to));
  assert.equal(notes.uncheckedParagraphs, 1);
});

/**
 * A checker that throws on any text containing "TRAP" and reports every
 * "teh"; `log` records the checkers made and dropped and the texts checked.
 */
function trappingChecker(log) {
  const n = log.made.push(log.made.length + 1);
  const item = (fields) => ({ ...fields, free() {} });
  return {
    async setDialect() {},
    async clearWords() {},
    async importWords() {},
    async organizedLints(text) {
      log.checked.push([n, text]);
      if (text.includes('TRAP')) throw new Error('unreachable');
      const lints = [];
      for (let i = text.indexOf('teh'); i >= 0; i = text.indexOf('teh', i + 1)) {
        lints.push(item({
          lint_kind: () => 'Spelling', span: () => item({ start: i, end: i + 3 }), get_problem_text: () => 'teh',
          message: () => 'Check teh.', suggestions: () => [],
        }));
      }
      return { Scripted: lints };
    },
    discard() { log.dropped.push(n); },
  };
}

function scripted() {
  const log = { made: [], dropped: [], checked: [] };
  return { log, p: createProofreader({ createChecker: async () => trappingChecker(log) }) };
}

test('block by block: a fresh checker after each failure, code blocks skipped', async () => {
  const { p, log } = scripted();
  const text = 'teh one\n\nTRAP two\n\n```\nteh code\n```\n\n- teh three\n\nTRAP four teh\n\n# teh five\n';
  const events = [];
  const notes = await p.checkEnglish({ text }, { creating: () => events.push('creating'), ready: () => events.push('ready') });
  assert.deepEqual(notes.map((n) => n.from), [0, text.indexOf('teh three'), text.indexOf('teh five')]);
  // Each new checker is reported, so the client can bound its creation
  // apart, and so is each block checked on a checker already made.
  assert.equal(events.join(' '), 'creating ready creating ready ready creating ready ready creating ready');
  assert.equal(notes.uncheckedParagraphs, 2);
  assert.deepEqual(log.made, [1, 2, 3, 4]);
  assert.deepEqual(log.dropped, [1, 2, 3], 'every checker that failed is dropped');
  // The parts up to the one that failed, then the blocks on fresh checkers.
  const parts = checkedParts(text).map(({ from, to }) => text.slice(from, to));
  const tried = parts.slice(0, parts.findIndex((part) => part.includes('TRAP')) + 1).map((part) => [1, part]);
  assert.deepEqual(log.checked.map(([n, t]) => [n, t]),
    [...tried, [2, 'teh one'], [2, 'TRAP two'], [3, '- teh three'], [3, 'TRAP four teh'], [4, '# teh five']]);
  // The next request goes on with the checker that answered last.
  await p.checkEnglish({ text: 'teh' });
  assert.deepEqual(log.made, [1, 2, 3, 4]);
});

test('the request fails when no block answers, past the bound on failed checkers, or when a new checker cannot be made', async () => {
  const many = Array.from({ length: MAX_FAILED_CHECKERS }, (_, i) => `TRAP ${i}`).join('\n\n');
  const cases = [
    { text: 'TRAP alone', message: 'unreachable', made: 1 },
    { text: 'TRAP a\n\nTRAP b', message: 'unreachable', made: 3 },
    { text: `teh\n\n${many}\n\nteh`, message: 'unreachable', made: MAX_FAILED_CHECKERS + 1 },
    { text: 'teh\n\nTRAP b', message: 'No checker.', made: 1, failCreation: 2 },
  ];
  for (const { text, message, made, failCreation } of cases) {
    const log = { made: [], dropped: [], checked: [] };
    let calls = 0;
    const p = createProofreader({
      createChecker: async () => {
        calls += 1;
        if (calls === failCreation) throw new Error('No checker.');
        return trappingChecker(log);
      },
    });
    await assert.rejects(p.checkEnglish({ text }), { message }, text);
    assert.equal(log.made.length, made, text);
    assert.equal(p.state.checker, null, text);
  }
});
