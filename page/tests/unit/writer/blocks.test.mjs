import { test } from 'node:test';
import assert from 'node:assert/strict';
import { articleBlocks } from '../../../src/writer/index.js';

const p = (text, from, to) => ({ type: 'paragraph', text, from, to });
const h = (text, from, to, level) => ({ type: 'heading', text, from, to, level });

const cases = [
  ['empty text', '', []],
  ['only blank lines', '\n  \n\t\n', []],
  ['unclosed front matter hides everything', '---\ntitle: A\n\nBody text\n', []],
  ['closed front matter is passed over', '---\na: 1\n---\nBody\n', [p('Body', 13, 17)]],
  ['front matter closes only on bare dashes', '---\na: 1\n...\n--- \nBody', []],
  ['a later dash line is no front matter', 'Para\n\n---\nx', [p('Para', 0, 4), p('---\nx', 6, 11)]],
  ['setext level one covers both lines', 'Title\n=====', [h('Title', 0, 11, 1)]],
  ['setext level two', 'Title\n---\nText', [h('Title', 0, 9, 2), p('Text', 10, 14)]],
  ['setext keeps the line untrimmed', ' Title \n==', [h(' Title ', 0, 10, 1)]],
  ['underline under two lines joins the paragraph', 'a\nb\n===', [p('a\nb\n===', 0, 7)]],
  ['underline after a blank line is a paragraph', 'a\n\n===', [p('a', 0, 1), p('===', 3, 6)]],
  ['hash and two spaces is an empty heading', '#  ', [h('', 0, 3, 1)]],
  ['hash and one space is a paragraph', '# ', [p('# ', 0, 2)]],
  ['ATX closing sequence is dropped', '## Title ##  ', [h('Title', 0, 13, 2)]],
  ['hash glued to the text stays', '# Title#', [h('Title#', 0, 8, 1)]],
  ['ATX text is trimmed', '   ###\tSpaced out \t', [h('Spaced out', 0, 19, 3)]],
  ['seven hashes make no heading', '####### x', [p('####### x', 0, 9)]],
  ['hash glued to a word makes no heading', '#Title', [p('#Title', 0, 6)]],
  ['four spaces before a hash is code', '    # x', [{ type: 'code', text: '# x', from: 0, to: 7 }]],
  ['ordered items, one block each', '1. one\n2) two\n10. ten', [
    { type: 'ordered', text: 'one', from: 0, to: 6, number: 1 },
    { type: 'ordered', text: 'two', from: 7, to: 13, number: 2 },
    { type: 'ordered', text: 'ten', from: 14, to: 21, number: 10 },
  ]],
  ['leading zeros are ignored', '007. bond', [{ type: 'ordered', text: 'bond', from: 0, to: 9, number: 7 }]],
  ['two asterisks and a word is a paragraph', '**bold** word', [p('**bold** word', 0, 13)]],
  ['bulleted items and a following paragraph line', '- a\n+  b\n* c\n  more', [
    { type: 'list', text: 'a', from: 0, to: 3 },
    { type: 'list', text: 'b', from: 4, to: 8 },
    { type: 'list', text: 'c', from: 9, to: 12 },
    p('  more', 13, 19),
  ]],
  ['a list marker after four spaces is still a list item', '      - deep', [{ type: 'list', text: 'deep', from: 0, to: 12 }]],
  ['quote lines merge; a second marker stays', '> a\n>b\n>> c', [{ type: 'quote', text: 'a\nb\n> c', from: 0, to: 11 }]],
  ['a quote line below a paragraph starts a new block', 'para\n  > q', [p('para', 0, 4), { type: 'quote', text: 'q', from: 5, to: 10 }]],
  ['a paragraph followed by indented code', 'para\n    code\n\tmore', [
    p('para', 0, 4), { type: 'code', text: 'code\nmore', from: 5, to: 19 },
  ]],
  ['paragraph lines keep their blanks', '  a  \nb\t', [p('  a  \nb\t', 0, 8)]],
  ['fenced code keeps its blank lines, not its fences', '```js\nlet a;\n\n```\nafter', [
    { type: 'code', text: 'let a;\n\n', from: 0, to: 17 }, p('after', 18, 23),
  ]],
  ['an unclosed fence runs to the end', '~~~\ncode\n# not\nmore', [
    { type: 'code', text: 'code\n# not\nmore\n', from: 0, to: 19 },
  ]],
  ['a shorter run does not close', '````\na\n```\nb', [{ type: 'code', text: 'a\n```\nb\n', from: 0, to: 12 }]],
  ['the other fence character does not close', '```\na\n~~~\n```', [{ type: 'code', text: 'a\n~~~\n', from: 0, to: 13 }]],
  ['text after the closing run does not close', '```\na\n``` x\n  ````  ', [
    { type: 'code', text: 'a\n``` x\n', from: 0, to: 20 },
  ]],
  ['a fence opens whatever follows its run', 'x\n``` a ``` b\nc\n```', [
    p('x', 0, 1), { type: 'code', text: 'c\n', from: 2, to: 19 },
  ]],
  ['blank lines keep paragraphs apart', 'a\n\nb\n \t\nc', [p('a', 0, 1), p('b', 3, 4), p('c', 8, 9)]],
];

test('articleBlocks reads each line shape into its block', async (t) => {
  for (const [name, text, expected] of cases) {
    await t.test(name, () => assert.deepEqual(articleBlocks(text), expected));
  }
});

test('CRLF endings give the same kinds and texts, with the "\\r" inside each range', () => {
  const lf = '---\na: 1\n---\nTitle\n=====\n\nSome text\nmore\n\n> quote\n- item\n3. three\n```\ncode\n```\n## Head ##\n';
  const crlf = lf.replace(/\n/g, '\r\n');
  const a = articleBlocks(lf);
  const b = articleBlocks(crlf);
  assert.equal(b.length, a.length);
  assert.deepEqual(b.map(({ type, text, level, number }) => ({ type, text, level, number })),
    a.map(({ type, text, level, number }) => ({ type, text, level, number })));
  for (const block of b) {
    assert.equal(crlf[block.to], '\n', `block ${block.type} ends at its line feed`);
    assert.equal(crlf[block.to - 1], '\r');
  }
  assert.deepEqual(b[0], h('Title', 16, 29, 1));
});

test('block fields come in their documented order', () => {
  const [heading, ordered] = articleBlocks('# A\n1. b');
  assert.deepEqual(Object.keys(heading), ['type', 'text', 'from', 'to', 'level']);
  assert.deepEqual(Object.keys(ordered), ['type', 'text', 'from', 'to', 'number']);
  const [setext] = articleBlocks('A\n-');
  assert.deepEqual(Object.keys(setext), ['type', 'text', 'from', 'to', 'level']);
});
