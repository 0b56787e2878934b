import { test } from 'node:test';
import assert from 'node:assert/strict';
import { findMatches, foldCase, cleanQuery, countText, FIND_CAP } from '../../../../src/workspace/editor/find.js';

test('findMatches', async (t) => {
  const cases = [
    ['non-overlapping', 'aaaa', 'aa', [0, 2]],
    ['case-insensitive both ways', 'The the THE tHe', 'tHE', [0, 4, 8, 12]],
    ['no match', 'abc', 'zzz', []],
    ['empty query', 'abc', '', []],
    ['query longer than the text', 'ab', 'abc', []],
    // Lower-casing "İ" gives two code units; the offsets stay the text's own.
    ['a dotted capital I keeps later offsets', 'İstanbul is big', 'is', [0, 9]],
    ['the query may hold the dotted capital', 'İi İ', 'İ', [0, 1, 3]],
    ['sharp s', 'Straße STRASSE straße', 'straße', [0, 15]],
    ['capital sharp s', 'STRAẞE', 'straße', [0]],
    ['astral letters', '𐐀x 𐐨x', '𐐨x', [0, 4]],
    ['line breaks count as characters', 'a\nb a\nb', 'a\nb', [0, 4]],
  ];
  for (const [name, text, query, expected] of cases) {
    await t.test(name, () => assert.deepEqual(findMatches(text, query), expected));
  }
  await t.test('folding keeps every length', () => {
    for (const s of ['İ', 'ẞ', 'ΣΑΣ', 'Ǆ', 'ﬀ', 'İİxİ']) assert.equal(foldCase(s).length, s.length, s);
  });
});

test('the cap of 1,000 matches and the count text', () => {
  const text = 'e'.repeat(5000);
  const matches = findMatches(text, 'e');
  assert.equal(matches.length, FIND_CAP);
  assert.equal(matches[999], 999);
  assert.equal(countText('e', matches, 0), '1 of 1000+');
  assert.equal(countText('e', matches, 999), '1000 of 1000+');
  assert.equal(countText('e', findMatches('e'.repeat(999), 'e'), 998), '999 of 999');
  assert.equal(countText('the', [4, 9], -1), '0 of 2');
  assert.equal(countText('the', [], -1), 'No matches');
  assert.equal(countText('', [], -1), '');
});

test('cleanQuery strips runs of line breaks', () => {
  assert.equal(cleanQuery('one\r\ntwo\n\nthree\rfour'), 'onetwothreefour');
  assert.equal(cleanQuery('plain'), 'plain');
});
