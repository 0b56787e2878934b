import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inlineTokens, readingLayout } from '../../../../src/workspace/editor/reading.js';

const T = (text) => ({ type: 'text', text });

test('inline forms in their precedence, never nested', async (t) => {
  const cases = [
    ['plain', 'just words', [T('just words')]],
    ['link', 'see [site](somewhere) now', [T('see '), { type: 'link', text: 'site', href: 'somewhere' }, T(' now')]],
    ['image', '![cat](c.png)', [{ type: 'image', text: 'cat', href: 'c.png' }]],
    ['empty destination', '[x]()', [{ type: 'link', text: 'x', href: '' }]],
    ['empty link text is no link', '[](x) and *e*', [T('[](x) and '), { type: 'em', text: 'e' }]],
    ['code', 'a `b*c*` d', [T('a '), { type: 'code', text: 'b*c*' }, T(' d')]],
    ['strong before emphasis at one position', '**bold** *it*', [{ type: 'strong', text: 'bold' }, T(' '), { type: 'em', text: 'it' }]],
    ['the earliest form wins', '*a* [l](d)', [{ type: 'em', text: 'a' }, T(' '), { type: 'link', text: 'l', href: 'd' }]],
    ['a link at one position beats code', '[`x`](d)', [{ type: 'link', text: '`x`', href: 'd' }]],
    ['a form\'s content is not scanned again', '**[a](b)**', [{ type: 'strong', text: '[a](b)' }]],
    ['an unclosed marker stays text', '**open and `tick', [T('**open and `tick')]],
    ['no form spans a line break', '*a\nb* `c\nd`', [T('*a\nb* `c\nd`')]],
    ['strong needs two markers each side', '***x***', [T('*'), { type: 'strong', text: 'x' }, T('*')]],
    ['a consumed form does not hide a later one', '`a` `b` *c*', [
      { type: 'code', text: 'a' }, T(' '), { type: 'code', text: 'b' }, T(' '), { type: 'em', text: 'c' }]],
    ['markup in the text is text', '<img src=x onerror=alert(1)>', [T('<img src=x onerror=alert(1)>')]],
  ];
  for (const [name, text, expected] of cases) {
    await t.test(name, () => assert.deepEqual(inlineTokens(text), expected));
  }
});

test('reading layout: the title, lists and offsets', async (t) => {
  await t.test('a title heading comes first with offset 0', () => {
    const out = readingLayout('Body text', 'My title');
    assert.deepEqual(out.map((e) => [e.tag, e.text, e.from]), [['h1', 'My title', 0], ['p', 'Body text', 0]]);
  });
  await t.test('a first level-1 heading equal to the title is drawn once', () => {
    const out = readingLayout('# My title\n\nBody', 'My title');
    assert.deepEqual(out.map((e) => [e.tag, e.text]), [['h1', 'My title'], ['p', 'Body']]);
  });
  await t.test('a different first heading keeps the title heading', () => {
    const out = readingLayout('# Other\n', 'My title');
    assert.deepEqual(out.map((e) => [e.tag, e.text]), [['h1', 'My title'], ['h1', 'Other']]);
  });
  await t.test('no title, no title heading', () => {
    assert.deepEqual(readingLayout('## Two', '').map((e) => e.tag), ['h2']);
  });
  await t.test('ordered lists start at the first number and carry values only where they jump', () => {
    const [a, , b] = readingLayout('3. c\n4. d\n\npara\n\n1. a\n5. e\n6. f', '');
    assert.equal(a.tag, 'ol');
    assert.equal(a.start, 3);
    assert.deepEqual(a.items.map((i) => i.value), [undefined, undefined]);
    assert.equal(b.start, 1);
    assert.deepEqual(b.items.map((i) => [i.text, i.value]), [['a', undefined], ['e', 5], ['f', undefined]]);
  });
  await t.test('a change of list kind starts a new list; another block closes it', () => {
    const out = readingLayout('- a\n- b\n1. c\n- d\n> q\n- e', '');
    assert.deepEqual(out.map((e) => e.tag), ['ul', 'ol', 'ul', 'blockquote', 'ul']);
    assert.deepEqual(out[0].items.map((i) => [i.text, i.from, i.to]), [['a', 0, 3], ['b', 4, 7]]);
  });
  await t.test('block kinds and their offsets', () => {
    const text = '# H\n\nPara one\nline two\n\n> quoted\n\n```\n*raw*\n```';
    assert.deepEqual(readingLayout(text, '').map((e) => [e.tag, e.text, e.from, e.to, e.inline]), [
      ['h1', 'H', 0, 3, true],
      ['p', 'Para one\nline two', 5, 22, true],
      ['blockquote', 'quoted', 24, 32, true],
      ['pre', '*raw*\n', 34, 47, false],
    ]);
  });
  await t.test('white space only is drawn unchanged', () => {
    assert.deepEqual(readingLayout('  \n\n ', ''), [{ tag: null, text: '  \n\n ' }]);
    assert.deepEqual(readingLayout('', ''), []);
  });
});
