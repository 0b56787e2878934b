// The keys typed while the page starts: what is held, where from, and that
// start-up's take ends the holding.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HELD_MAX, holdKey, holdKeys, takeHeldKeys } from '../../../../src/workspace/core/held-keys.js';

test('one key on the held text', () => {
  const rows = [
    ['a letter', 'ab', { key: 'c' }, 'abc'],
    ['a capital with Shift', '', { key: 'Q', shiftKey: true }, 'Q'],
    ['a space', 'a', { key: ' ' }, 'a '],
    ['an emoji, two units', 'a', { key: '👍' }, 'a👍'],
    ['Return', 'a', { key: 'Enter' }, 'a\n'],
    ['Backspace', 'ab', { key: 'Backspace' }, 'a'],
    ['Backspace over an emoji', 'a👍', { key: 'Backspace' }, 'a'],
    ['Backspace with nothing held', '', { key: 'Backspace' }, ''],
    ['a Ctrl chord', 'a', { key: 's', ctrlKey: true }, null],
    ['an Alt chord', 'a', { key: 'x', altKey: true }, null],
    ['a Meta chord', 'a', { key: 'v', metaKey: true }, null],
    ['Shift alone', 'a', { key: 'Shift' }, null],
    ['F2', 'a', { key: 'F2' }, null],
    ['an arrow', 'a', { key: 'ArrowLeft' }, null],
    ['Tab', 'a', { key: 'Tab' }, null],
    ['a dead key', 'a', { key: 'Dead' }, null],
    ['a letter past the bound', 'x'.repeat(HELD_MAX), { key: 'a' }, 'x'.repeat(HELD_MAX)],
    ['Return past the bound', 'x'.repeat(HELD_MAX), { key: 'Enter' }, 'x'.repeat(HELD_MAX)],
  ];
  for (const [name, held, key, want] of rows) assert.equal(holdKey(held, key), want, name);
});

/** A window whose document has a body, an editor and a find field. */
function page() {
  const win = new EventTarget();
  const body = { id: '' };
  const doc = { body, documentElement: {}, activeElement: body, readyState: 'loading' };
  win.document = doc;
  const focus = (id) => { doc.activeElement = id ? { id } : body; };
  const press = (key, extra = {}) => {
    const event = new Event('keydown', { cancelable: true });
    Object.assign(event, { key, ctrlKey: false, altKey: false, metaKey: false, isComposing: false, ...extra });
    win.dispatchEvent(event);
    return event.defaultPrevented;
  };
  return { win, doc, focus, press };
}

test('keys are held with nothing focused, or in the editor while the document is read; held keys do nothing else', () => {
  const p = page();
  holdKeys(p.win);
  assert.equal(p.press('H'), true, 'held on the body');
  p.focus('editor');
  assert.equal(p.press('i'), true, 'held in the editor while the page loads');
  p.doc.readyState = 'interactive';
  assert.equal(p.press('x'), false, 'the editor once loaded types for itself');
  p.focus('findInput');
  assert.equal(p.press('y'), false, 'a focused field types for itself');
  p.focus(null);
  assert.equal(p.press('s', { ctrlKey: true }), false, 'a chord goes on to the page');
  assert.equal(p.press('a', { isComposing: true }), false, 'a composition is the input method\'s');
  assert.equal(p.press('!'), true);
  assert.equal(takeHeldKeys(p.win), 'Hi!');
  // Taken once: holding has ended.
  assert.equal(p.press('z'), false);
  assert.equal(takeHeldKeys(p.win), '');
});

test('a page without the holder, or one that fails, has nothing held', () => {
  assert.equal(takeHeldKeys({}), '');
  assert.equal(takeHeldKeys(null), '');
  assert.equal(takeHeldKeys({ QuorlinHeldKeys: { take() { throw new Error('gone'); } } }), '');
});
