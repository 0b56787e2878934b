import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scanDocument, mergeRanges } from '../../../src/engine/index.js';

// Samples use ⏎ for a line feed and ⇥ for a tab.
const t = (s) => s.replace(/⏎/g, '\n').replace(/⇥/g, '\t');
const r = (from, to, kind) => ({ from, to, kind });
const h = (from, to) => r(from, to, 'heading');
const q = (from, to) => r(from, to, 'quote');

// [name, text, excludedRanges, headingRanges, quoteRanges]
const cases = [
  ['empty text', '', [], [], []],
  ['front matter', '---⏎title: A⏎---⏎Body', [r(0, 17, 'frontmatter')], [], []],
  ['front matter with CRLF', '---\r\na: 1\r\n---\r\nBody', [r(0, 16, 'frontmatter')], [], []],
  ['front matter closed by dots and trailing blanks', '---⏎a⏎... ⇥⏎b', [r(0, 12, 'frontmatter')], [], []],
  ['front matter closed by the last line', '---⏎a⏎---', [r(0, 9, 'frontmatter')], [], []],
  ['a space after the opening dashes', '--- ⏎x⏎---⏎', [r(0, 5, 'heading-underline'), r(7, 11, 'heading-underline')], [], []],
  ['closing directly under the opening does not close', '---⏎---⏎', [r(0, 8, 'heading-underline')], [], []],
  ['unclosed front matter', '---⏎title: A⏎Body', [r(0, 4, 'heading-underline')], [], []],
  ['fenced code', '~~~js⏎let a = 1;⏎~~~⏎Next', [r(0, 20, 'fenced-code')], [], []],
  ['backtick fence', '```⏎x⏎```', [r(0, 9, 'fenced-code')], [], []],
  ['no line between the fences', '~~~⏎~~~', [], [], []],
  ['shorter closing run when no equal one exists', '~~~~⏎code⏎~~~⏎more', [r(0, 13, 'fenced-code')], [], []],
  ['equal closing run preferred', '~~~~⏎a⏎~~~⏎b⏎~~~~', [r(0, 17, 'fenced-code')], [], []],
  ['closing line with trailing blanks', '~~~⏎a⏎~~~ ⇥⏎b', [r(0, 11, 'fenced-code')], [], []],
  ['mixed fence characters do not close', '~~~⏎a⏎```⏎', [], [], []],
  ['indented fence', '  ~~~⏎a⏎~~~⏎', [], [], []],
  ['fence that never closes', '~~~⏎a⏎b', [], [], []],
  ['opening line without a line feed', '~~~', [], [], []],
  ['the closing line feed may precede the next opening', '~~~⏎a⏎~~~⏎~~~⏎b⏎~~~',
    [r(0, 9, 'fenced-code'), r(10, 19, 'fenced-code')], [], []],
  ['code span', 'Set `x` here', [r(4, 7, 'inline-code')], [], []],
  ['double backticks give the inner pair', '``x``', [r(1, 4, 'inline-code')], [], []],
  ['code span does not cross a line', 'a `b⏎c` d', [], [], []],
  ['ATX heading', '# Title⏎Text', [h(0, 8)], [h(0, 8)], []],
  ['no space after the hash', '#Title', [], [], []],
  ['seven hashes', '####### x', [], [], []],
  ['four spaces of indent', '    # x', [], [], []],
  ['tab indent', '⇥# x', [h(0, 4)], [h(0, 4)], []],
  ['hash and blanks only', '#  ', [], [], []],
  ['setext underline', 'Title⏎=====⏎', [r(6, 12, 'heading-underline')], [], []],
  ['a lone dash is an underline', '-', [r(0, 1, 'heading-underline')], [], []],
  ['spaced dashes are not', '- - -', [], [], []],
  ['mixed underline characters are not', '=-', [], [], []],
  ['block quote', '> quoted', [], [], [q(0, 8)]],
  ['indented quote', '   > a⏎b', [], [], [q(0, 7)]],
  ['reference definition', '[a]: /x', [r(0, 7, 'ref-def')], [], []],
  ['footnote definition', '[^1]: note', [r(0, 10, 'ref-def')], [], []],
  ['reference label without a target', '[a]:', [], [], []],
  ['html tags', 'a <b>bold</b> c', [r(2, 5, 'html-tag'), r(9, 13, 'html-tag')], [], []],
  ['comparison reads as one tag', 'if a < b and c > d', [r(5, 16, 'html-tag')], [], []],
  ['empty angle brackets', 'a <> b', [], [], []],
  ['link destination', '[label](dest)', [r(8, 12, 'link-destination')], [], []],
  ['image destination', '![alt](pic)', [r(7, 10, 'link-destination')], [], []],
  ['empty destination', '[a]()', [], [], []],
  ['destination ends at the first parenthesis', '[a](b "t") c)', [r(4, 9, 'link-destination')], [], []],
  ['link inside a code span is skipped', '`[a](b)`', [r(0, 8, 'inline-code')], [], []],
  ['bare URL keeps a trailing full stop', 'Go to https://x.org/a. Then', [r(6, 22, 'url')], [], []],
  ['bare URL ends before a parenthesis', '(see www.x.org) ok', [r(5, 14, 'url')], [], []],
  ['URL glued to a word is none', 'xhttp://a.b', [], [], []],
  ['upper-case scheme is none', 'HTTP://a.b', [], [], []],
  ['URL in a link destination is not recorded apart', '[a](https://x.org)', [r(4, 17, 'link-destination')], [], []],
  ['autolink on an ordinary line is one tag', 'a <https://x.org> b', [r(2, 17, 'html-tag')], [], []],
  ['autolink on a quote line merges its three parts', '> a <https://x.org> b',
    [r(4, 19, 'html-tag')], [], [q(0, 21)]],
  ['two headings merge, heading ranges stay apart', '# A⏎# B⏎', [h(0, 8)], [h(0, 4), h(4, 8)], []],
  ['heading touching front matter', '---⏎t: 1⏎---⏎# H⏎', [r(0, 17, 'frontmatter')], [h(13, 17)], []],
  ['heading holding a code span', '# Use `x`⏎', [h(0, 10)], [h(0, 10)], []],
  ['code span right after a heading line', '# A⏎`x` b', [h(0, 7)], [h(0, 4)], []],
  ['heading and quote inside fenced code', '~~~⏎# not⏎> q⏎~~~', [r(0, 17, 'fenced-code')], [], [q(10, 14)]],
  ['lines inside front matter are not recorded again', '---⏎# x⏎[a]: b⏎<i>⏎---⏎',
    [r(0, 23, 'frontmatter')], [], []],
  ['CRLF heading keeps its carriage return inside', '# A\r\nb', [h(0, 5)], [h(0, 5)], []],
  ['astral characters count two units', '😀 `x`', [r(3, 6, 'inline-code')], [], []],
];

test('scanDocument: samples', async (t2) => {
  for (const [name, text, excluded, headings, quotes] of cases) {
    await t2.test(name, () => {
      assert.deepEqual(scanDocument(t(text)), { excludedRanges: excluded, headingRanges: headings, quoteRanges: quotes });
    });
  }
});

test('scanDocument: a missing text scans as empty', () => {
  assert.deepEqual(scanDocument(undefined), { excludedRanges: [], headingRanges: [], quoteRanges: [] });
});

test('scanDocument keeps no state between calls', () => {
  const text = t('# A⏎`b` [c](d) https://e.f <g>⏎');
  assert.deepEqual(scanDocument(text), scanDocument(text));
});

test('mergeRanges joins overlapping and touching ranges and keeps the first kind', () => {
  const input = [r(0, 3, 'a'), r(2, 5, 'b'), r(5, 6, 'c'), r(8, 9, 'd'), r(8, 12, 'e'), r(9, 10, 'f')];
  assert.deepEqual(mergeRanges(input), [r(0, 6, 'a'), r(8, 12, 'd')]);
  assert.deepEqual(input[0], r(0, 3, 'a'), 'the input records are not changed');
  assert.deepEqual(mergeRanges([]), []);
});
