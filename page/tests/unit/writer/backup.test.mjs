import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateLibraryBackup } from '../../../src/writer/index.js';

const UNSUPPORTED = 'Not a supported quorlin library backup.';
const INVALID = 'Backup contains an invalid or duplicate article. Nothing was imported.';

const article = (over = {}) => ({
  id: 'article-1', title: 'T', body: 'B', createdAt: '2026-01-01T00:00:00.000Z', updatedAt: '2026-01-02T00:00:00.000Z',
  trashedAt: null, ...over,
});
// Arrays `levels` deep, built from text: a value far deeper than the stack goes.
const nested = (levels) => JSON.parse(`${'['.repeat(levels)}${']'.repeat(levels)}`);
const backup = (articles, over = {}) => ({ app: 'quorlin-library', version: 1, exportedAt: 'x', articles, settings: {}, ...over });

test('accepted backups return their own articles array', async (t) => {
  const cases = [
    ['an empty articles array', backup([])],
    ['a trashedAt of null', backup([article()])],
    ['a trashedAt that is absent', backup([article({ trashedAt: undefined })])],
    ['a trashedAt that is text', backup([article({ trashedAt: '2026-03-01T00:00:00.000Z' })])],
    ['an id of 100 characters from the allowed set', backup([article({ id: 'A-z0'.repeat(25) })])],
    ['unchecked fields may be anything', backup([article({ title: 'x'.repeat(500), createdAt: 'not a date', extra: [1] })], { settings: 7 })],
    ['two articles with different ids', backup([article(), article({ id: 'legacy-draft' })])],
    ['an article nested 510 levels deep, itself the first', backup([article({ extra: nested(509) })])],
  ];
  for (const [name, value] of cases) {
    await t.test(name, () => assert.equal(validateLibraryBackup(value), value.articles));
  }
});

test('refused backups fail with their message', async (t) => {
  const cases = [
    ['not an object', null, UNSUPPORTED],
    ['an array', [], UNSUPPORTED],
    ['a text', 'quorlin-library', UNSUPPORTED],
    ['another app', backup([], { app: 'quorlin' }), UNSUPPORTED],
    ['a version given as text', backup([], { version: '1' }), UNSUPPORTED],
    ['version 2', backup([], { version: 2 }), UNSUPPORTED],
    ['articles that are not an array', backup({}), UNSUPPORTED],
    ['articles missing', backup(undefined), UNSUPPORTED],
    ['an article id with an underscore', backup([article({ id: 'article_1' })]), INVALID],
    ['an article id of 101 characters', backup([article({ id: 'a'.repeat(101) })]), INVALID],
    ['an empty article id', backup([article({ id: '' })]), INVALID],
    ['an id that is a number', backup([article({ id: 7 })]), INVALID],
    ['two articles with one id', backup([article(), article()]), INVALID],
    ['a trashedAt that is a number', backup([article({ trashedAt: 5 })]), INVALID],
    ['a body that is missing', backup([article({ body: undefined })]), INVALID],
    ['a title that is not text', backup([article({ title: null })]), INVALID],
    ['a createdAt that is not text', backup([article({ createdAt: 0 })]), INVALID],
    ['an updatedAt that is missing', backup([article({ updatedAt: undefined })]), INVALID],
    ['an article that is not an object', backup([article(), 'article-2']), INVALID],
    ['an article that is null', backup([null]), INVALID],
    ['an article nested 511 levels deep', backup([article(), article({ id: 'deep', extra: { list: nested(509) } })]), INVALID],
    ['an article nested 100,000 levels deep', backup([article({ extra: nested(100000) })]), INVALID],
  ];
  for (const [name, value, message] of cases) {
    await t.test(name, () => assert.throws(() => validateLibraryBackup(value), { message }));
  }
});
