import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exportArticle } from '../../../src/writer/index.js';

test('exportArticle with and without the headline', async (t) => {
  const md = { headline: true, markdown: true };
  const plain = { headline: true, markdown: false };
  const cases = [
    ['Markdown headline', 'My title', 'Body.', md, '# My title\n\nBody.'],
    ['plain headline', 'My title', 'Body.', plain, 'My title\n\nBody.'],
    ['defaults are headline and Markdown', 'My title', 'Body.', undefined, '# My title\n\nBody.'],
    ['headline off', 'My title', 'Body.', { headline: false }, 'Body.'],
    ['headline off for plain text', 'My title', 'Body.', { headline: false, markdown: false }, 'Body.'],
    ['an empty title', '', 'Body.', md, 'Body.'],
    ['a missing title', undefined, 'Body.', md, 'Body.'],
    ['a title of line breaks and blanks', ' \r\n \n\t', 'Body.', md, 'Body.'],
    ['an inner line break gives one line', ' Two\r\n\nlines ', 'Body.', md, '# Two lines\n\nBody.'],
    ['a body that opens with the same heading', 'My title', '# My title\n\nBody.', md, '# My title\n\nBody.'],
    ['same heading, plain text', 'My title', '# My title\n\nBody.', plain, '# My title\n\nBody.'],
    ['a setext level-one heading counts', 'My title', 'My title\n===\nBody.', md, 'My title\n===\nBody.'],
    ['front matter before the same heading', 'My title', '---\na: 1\n---\n# My title\nBody', md, '---\na: 1\n---\n# My title\nBody'],
    ['the headline goes before front matter', 'T', '---\na: 1\n---\nBody', md, '# T\n\n---\na: 1\n---\nBody'],
    ['a level-two heading is not the headline', 'My title', '## My title\nBody', md, '# My title\n\n## My title\nBody'],
    ['the heading must equal the title exactly', 'My title', '# my title\nBody', md, '# My title\n\n# my title\nBody'],
    ['an empty body', 'T', '', plain, 'T\n\n'],
  ];
  for (const [name, title, body, options, expected] of cases) {
    await t.test(name, () => assert.equal(exportArticle(title, body, options), expected));
  }
});
