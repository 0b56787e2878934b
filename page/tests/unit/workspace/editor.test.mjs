import { test } from 'node:test';
import assert from 'node:assert/strict';
import { textDiff, createPlainLayer } from '../../../src/workspace/editor.js';

test('textDiff finds the one changed stretch', async (t) => {
  const cases = [
    ['typing at the end', 'abc', 'abcd', { start: 3, removed: 0, inserted: 'd' }],
    ['typing in the middle', 'abcd', 'abXcd', { start: 2, removed: 0, inserted: 'X' }],
    ['deleting', 'abcd', 'acd', { start: 1, removed: 1, inserted: '' }],
    ['replacing a selection', 'one two three', 'one 2 three', { start: 4, removed: 3, inserted: '2' }],
    ['a repeated letter', 'aa', 'aaa', { start: 2, removed: 0, inserted: 'a' }],
    ['no change', 'same', 'same', { start: 4, removed: 0, inserted: '' }],
    ['from empty', '', 'new', { start: 0, removed: 0, inserted: 'new' }],
    ['to empty', 'old', '', { start: 0, removed: 3, inserted: '' }],
  ];
  for (const [name, before, after, expected] of cases) {
    await t.test(name, () => {
      const d = textDiff(before, after);
      assert.deepEqual(d, expected);
      assert.equal(before.slice(0, d.start) + d.inserted + before.slice(d.start + d.removed), after);
    });
  }
});

/** A layer element with one text node, counting how it is written. */
function fakeLayer(text) {
  const log = { fills: 0, patches: [] };
  const layer = {
    nodes: [],
    get firstChild() { return this.nodes[0] ?? null; },
    get lastChild() { return this.nodes[this.nodes.length - 1] ?? null; },
    set textContent(v) {
      log.fills += 1;
      const node = {
        nodeType: 3,
        data: v,
        replaceData(offset, count, data) {
          log.patches.push([offset, count, data]);
          this.data = this.data.slice(0, offset) + data + this.data.slice(offset + count);
        },
      };
      this.nodes = [node];
    },
    get text() { return this.nodes.map((n) => n.data).join(''); },
  };
  layer.textContent = text;
  log.fills = 0;
  return { layer, log };
}

test('the plain layer is patched where it changed, never rebuilt per keystroke', () => {
  let shown = true;
  const { layer, log } = fakeLayer('hello world');
  const plain = createPlainLayer(layer, () => shown);
  plain.edited('hello, world');
  plain.edited('hello, world!');
  assert.equal(layer.text, 'hello, world!');
  assert.equal(log.fills, 0);
  assert.deepEqual(log.patches, [[5, 0, ','], [12, 0, '!']]);

  // Hidden: nothing is written until the layer shows again.
  shown = false;
  plain.edited('hello, world!?');
  plain.edited('hello, world!??');
  assert.equal(log.fills, 0);
  assert.equal(log.patches.length, 2);
  assert.equal(plain.isStale(), true);
  shown = true;
  plain.refresh('hello, world!??');
  assert.equal(layer.text, 'hello, world!??');
  assert.equal(log.fills, 1);
  plain.refresh('hello, world!??');
  assert.equal(log.fills, 1, 'a fresh layer is not drawn again');

  // A highlighted layer (more than one node) is drawn plain once, then patched.
  layer.nodes = [{ nodeType: 3, data: 'a' }, { nodeType: 1 }, { nodeType: 3, data: 'c' }];
  plain.edited('abcd');
  assert.equal(layer.text, 'abcd');
  plain.edited('abcde');
  assert.equal(log.fills, 2);
  assert.deepEqual(log.patches.at(-1), [4, 0, 'e']);
});
