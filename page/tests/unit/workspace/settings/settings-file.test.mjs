// The settings file's format and acceptance, the imported word lists, the
// browser-storage clearing and the counted clear report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildSettingsFile, parseSettingsFile, importedIgnoredTerms, importedPersonalWords,
} from '../../../../src/workspace/settings/settings-file.js';
import { clearBrowserStorage, incompleteReportText, STORAGE_KEYS } from '../../../../src/workspace/persistence/clearing.js';
import { droppedWordsText } from '../../../../src/workspace/core/model.js';

test('the settings file carries its keys in order, indented by two spaces', () => {
  const text = buildSettingsFile({ theme: 'dark' }, { ruleOverrides: { todo: false }, ignoredTerms: ['a'], personalWords: ['b'] });
  const parsed = JSON.parse(text);
  assert.deepEqual(Object.keys(parsed), ['app', 'version', 'prefs', 'ruleOverrides', 'ignoredTerms', 'personalWords']);
  assert.equal(parsed.app, 'quorlin');
  assert.equal(parsed.version, 2);
  assert.match(text, /^\{\n {2}"app": "quorlin",\n {2}"version": 2,/);
});

test('a file is accepted only as an object with app "quorlin" and object prefs', () => {
  const cases = [
    ['{"app":"quorlin","version":1,"prefs":{}}', true],
    ['{"app":"quorlin","prefs":{"theme":"dark"}}', true],
    ['{"app":"quorlin-library","prefs":{}}', false],
    ['{"app":"quorlin"}', false],
    ['{"app":"quorlin","prefs":null}', false],
    ['{"app":"quorlin","prefs":"dark"}', false],
    ['{"app":"quorlin","prefs":1}', false],
    ['{"app":"quorlin","prefs":[]}', false],
    ['["quorlin"]', false],
    ['not json', false],
    ['', false],
  ];
  for (const [text, accepted] of cases) assert.equal(parseSettingsFile(text) !== null, accepted, text);
});

test('imported words: ignored terms trimmed and limited to 200, voice words as they stand up to 300', () => {
  assert.deepEqual(importedIgnoredTerms(['  alpha ', '', '   ', 3, null, 'beta']), ['alpha', 'beta']);
  assert.deepEqual(importedPersonalWords([' alpha ', '', 3, 'beta']), [' alpha ', '', 'beta']);
  const many = Array.from({ length: 400 }, (_, i) => ` w${i} `);
  assert.equal(importedIgnoredTerms(many).length, 200);
  assert.equal(importedIgnoredTerms(many)[199], 'w199');
  assert.equal(importedPersonalWords(many).length, 300);
  assert.deepEqual(importedIgnoredTerms('alpha'), []);
});

test('imported words longer than 100 characters are dropped and counted, and take no place in the list', () => {
  const long = 'x'.repeat(101);
  const tally = { dropped: 0 };
  // 100 characters once trimmed is kept; 101 is not, even with blanks around a shorter core.
  assert.deepEqual(importedIgnoredTerms([` ${'y'.repeat(100)} `, long, 'alpha', ` ${long} `], tally), ['y'.repeat(100), 'alpha']);
  assert.equal(tally.dropped, 2);
  assert.deepEqual(importedPersonalWords(['x'.repeat(5000000), 'beta', ` ${'z'.repeat(98)} `], tally), ['beta', ` ${'z'.repeat(98)} `]);
  assert.equal(tally.dropped, 3);
  const crowded = [...Array.from({ length: 10 }, () => long), ...Array.from({ length: 300 }, (_, i) => `w${i}`)];
  assert.equal(importedIgnoredTerms(crowded).length, 200);
  assert.equal(importedPersonalWords(crowded).at(-1), 'w299');
  assert.deepEqual([0, 1, 2].map(droppedWordsText), ['', 'Left out 1 word-list entry longer than 100 characters.',
    'Left out 2 word-list entries longer than 100 characters.']);
});

function fakeStorage(values, { unreadable = [], unremovable = {} } = {}) {
  const data = new Map(Object.entries(values));
  return {
    data,
    getItem(key) {
      if (unreadable.includes(key)) throw new Error('denied');
      return data.has(key) ? data.get(key) : null;
    },
    removeItem(key) {
      if (key in unremovable) throw unremovable[key];
      data.delete(key);
    },
  };
}

test('browser storage clearing reports removed, absent, failed and unknown keys', () => {
  const storage = fakeStorage({ 'quorlin.doc.v1': '{}', 'quorlin.prefs.v1': '{}', 'quorlin.backup.v1a': 'x', other: 'kept' });
  const report = clearBrowserStorage(storage);
  assert.equal(report.status, 'complete');
  assert.deepEqual(report.removed, ['quorlin.doc.v1', 'quorlin.prefs.v1', 'quorlin.backup.v1a']);
  assert.deepEqual(report.absent, ['quorlin.backup.v1b', 'quorlin.backup.v1c', 'quorlin.backup.v1']);
  assert.deepEqual([...storage.data.keys()], ['other']);

  const partial = clearBrowserStorage(fakeStorage(
    { 'quorlin.doc.v1': '{}', 'quorlin.prefs.v1': '{}', 'quorlin.backup.v1b': 'y' },
    { unreadable: ['quorlin.backup.v1a'], unremovable: { 'quorlin.prefs.v1': new Error('quota'), 'quorlin.backup.v1b': {} } },
  ));
  assert.equal(partial.status, 'partial');
  assert.deepEqual(partial.unknown, ['quorlin.backup.v1a']);
  assert.deepEqual(partial.failed, [
    'quorlin.prefs.v1: quota',
    'quorlin.backup.v1a: contents could not be checked; removal not attempted',
    'quorlin.backup.v1b: removal failed',
  ]);

  const failed = clearBrowserStorage(fakeStorage({}, { unreadable: STORAGE_KEYS }));
  assert.equal(failed.status, 'failed');
  assert.equal(failed.unknown.length, 6);
});

test('the report text of a clear that did not complete, counts plural even for one', () => {
  const tail = 'Your writing is unchanged in the editor; export it to keep a copy.';
  const cases = [
    [{ status: 'complete', removed: ['a'], failed: [] }, null],
    [undefined, null],
    [{ removed: [], failed: ['x'] }, null], // no status: treated as complete
    [{ status: 'failed', removed: [], failed: ['x', 'y'] },
      `Local data could not be cleared. 0 removals completed; 2 removals failed. ${tail}`],
    [{ status: 'partial', removed: [], failed: ['x'] },
      `Local data was partly cleared. 0 removals completed; 1 removals failed. ${tail}`],
    [{ status: 'failed', removed: ['a'], failed: ['x'] },
      `Local data was partly cleared. 1 removals completed; 1 removals failed. ${tail}`],
    [{ status: 'partial', removed: ['a', 'b'], failed: ['k: contents could not be checked'], unknown: ['k'] },
      'Local data was partly cleared. 2 removals completed; 1 removals failed. '
      + `1 storage locations could not be checked; no removal was attempted there. ${tail}`],
  ];
  for (const [report, want] of cases) assert.equal(incompleteReportText(report), want, JSON.stringify(report));
});
