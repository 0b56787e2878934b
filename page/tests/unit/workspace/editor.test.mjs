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

// A small stand-in for the layer element: text nodes and mark elements that
// record how the layer is written.
function textNode(data, log) {
  return {
    nodeType: 3,
    data,
    nextSibling: null,
    replaceData(offset, count, insert) {
      log.patches.push([offset, count, insert]);
      this.data = this.data.slice(0, offset) + insert + this.data.slice(offset + count);
    },
    deleteData(offset, count) { this.replaceData(offset, count, ''); },
  };
}

function fakeLayer(text) {
  const log = { fills: 0, patches: [] };
  const layer = {
    nodes: [],
    setNodes(nodes) {
      this.nodes = nodes;
      nodes.forEach((n, i) => { n.nextSibling = nodes[i + 1] ?? null; });
    },
    get firstChild() { return this.nodes[0] ?? null; },
    set textContent(v) {
      log.fills += 1;
      this.setNodes([textNode(v, log)]);
    },
    /** Draws a highlight the way the inspector does. */
    mark(before, marked, after) {
      const inner = textNode(marked, log);
      const span = { nodeType: 1, className: 'active-mark', firstChild: inner, lastChild: inner, nextSibling: null };
      this.setNodes([textNode(before, log), span, textNode(`${after}\u200b`, log)]);
    },
    get text() { return this.nodes.map((n) => (n.nodeType === 3 ? n.data : n.firstChild.data)).join(''); },
    get marked() { return this.nodes.some((n) => n.className === 'active-mark'); },
  };
  layer.setNodes([textNode(text, log)]);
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
  shown = true;
  plain.refresh('hello, world!??');
  assert.equal(layer.text, 'hello, world!??');
  assert.equal(log.fills, 1);
  plain.refresh('hello, world!??');
  assert.equal(log.fills, 1, 'a fresh layer is not drawn again');
});

test('an edit takes the highlight away without rebuilding the layer', async (t) => {
  const cases = [
    ['typing after the mark', ['The ', 'very', ' good end'], 'The very good end!', 0],
    ['typing before the mark', ['The ', 'very', ' good end'], 'XThe very good end', 0],
    ['typing inside the mark', ['The ', 'very', ' good end'], 'The vexry good end', 0],
    ['deleting across the mark', ['The ', 'very', ' good end'], 'The good end', 1],
  ];
  for (const [name, parts, after, fills] of cases) {
    await t.test(name, () => {
      const { layer, log } = fakeLayer('');
      layer.mark(...parts);
      const plain = createPlainLayer(layer, () => true);
      plain.edited(after);
      assert.equal(layer.text, after);
      assert.equal(layer.marked, false);
      assert.equal(log.fills, fills);
    });
  }
});
