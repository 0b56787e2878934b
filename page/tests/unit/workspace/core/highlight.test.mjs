import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createPlainLayer, drawLayer } from '../../../../src/workspace/core/highlight.js';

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
    dataset: {},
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
      const span = { nodeType: 1, className: 'active-mark', dataset: { from: String(before.length) }, firstChild: inner, lastChild: inner, nextSibling: null };
      this.setNodes([textNode(before, log), span, textNode(`${after}\u200b`, log)]);
    },
    get text() { return this.nodes.map((n) => (n.nodeType === 3 ? n.data : n.firstChild.data)).join(''); },
    get marked() { return this.nodes.some((n) => n.className === 'active-mark'); },
  };
  layer.setNodes([textNode(text, log)]);
  return { layer, log };
}

test('an edit takes the highlight away at once and writes no text until the layer is redrawn', async (t) => {
  const cases = [
    ['typing after the mark', 'The very good end!'],
    ['typing before the mark', 'XThe very good end'],
    ['typing inside the mark', 'The vexry good end'],
    ['deleting across the mark', 'The good end'],
  ];
  for (const [name, after] of cases) {
    await t.test(name, () => {
      const { layer, log } = fakeLayer('');
      layer.mark('The ', 'very', ' good end');
      const plain = createPlainLayer(layer);
      plain.edited();
      plain.edited();
      assert.equal(layer.marked, false, 'no highlight after the edit');
      assert.deepEqual([log.fills, log.patches.length], [0, 0], 'no text written per keystroke');
      plain.refresh(after);
      assert.equal(layer.text, after);
      plain.refresh(after);
      assert.equal(log.fills, 1, 'a fresh layer is not filled again');
    });
  }
});

test('a layer redrawn by the review is not refilled when it shows', () => {
  const { layer, log } = fakeLayer('old');
  const plain = createPlainLayer(layer);
  plain.edited();
  layer.mark('new ', 'text', '');
  plain.drawn();
  plain.refresh('new text');
  assert.equal(log.fills, 0);
  assert.equal(layer.marked, true);
});

test('drawing the layer brings it up to date without anyone telling the plain text', () => {
  const { layer, log } = fakeLayer('old');
  layer.replaceChildren = (...parts) => { layer.textContent = parts.join(''); };
  const editor = { scrollTop: 40, scrollLeft: 0 };
  const plain = createPlainLayer(layer);
  plain.edited();
  drawLayer(layer, editor, 'new text', null);
  plain.refresh('new text');
  assert.deepEqual([log.fills, layer.text, plain.isStale(), layer.scrollTop], [1, 'new text', false, 40]);
});
