// The notice line's lifetime: confirmations go after their reading time, at
// once when another article opens or the change they report is undone;
// failures stay until closed, and a standing storage failure comes back once a
// confirmation over it has gone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createNotices, NOTICE, readingTime } from '../../../../src/workspace/core/notices.js';
import { manualClock } from '../fixture.mjs';

function setup({ hovered = () => false } = {}) {
  const clock = manualClock();
  const doc = { activeElement: null };
  const listeners = {};
  const closeButton = {
    hidden: true,
    addEventListener(type, fn) { (listeners[type] ||= []).push(fn); },
    click() { for (const fn of listeners.click || []) fn(); },
  };
  const box = { ownerDocument: doc, matches: (q) => q === ':hover' && hovered(), contains: (n) => n === closeButton };
  let line = '';
  let standing = null;
  let refocused = 0;
  const spoken = [];
  const notices = createNotices({
    box, line: null, closeButton, clock,
    write: (text) => { line = text; },
    speak: (text) => { spoken.push(text); },
    standing: () => standing,
    refocus: () => { refocused += 1; doc.activeElement = null; },
  });
  return {
    clock, notices, closeButton, doc,
    line: () => line,
    spoken,
    setStanding: (s) => { standing = s; },
    refocused: () => refocused,
  };
}

test('reading time: a few seconds, longer for longer texts, within bounds', () => {
  const applied = 'Applied. Undo with Ctrl+Z if the meaning changed.';
  assert.equal(readingTime('Saved x.md.'), 5000);
  assert.ok(readingTime(applied) >= 5000 && readingTime(applied) <= 6000);
  assert.ok(readingTime('x'.repeat(150)) > readingTime(applied));
  assert.equal(readingTime('x'.repeat(2000)), 15000);
});

test('a confirmation goes after its time; a failure stays until closed, and its close button goes with it', async () => {
  const t = setup();
  t.notices.show('Article copied.');
  assert.equal(t.line(), 'Article copied.');
  assert.equal(t.closeButton.hidden, true);
  await t.clock.advance(readingTime('Article copied.') - 1);
  assert.equal(t.line(), 'Article copied.');
  await t.clock.advance(1);
  assert.equal(t.line(), '');

  t.notices.show('Could not save a.md: disk full', NOTICE.failure);
  assert.equal(t.closeButton.hidden, false);
  await t.clock.advance(10 * 60 * 1000);
  assert.equal(t.line(), 'Could not save a.md: disk full');
  t.closeButton.click();
  assert.equal(t.line(), '');
  assert.equal(t.closeButton.hidden, true);
  assert.equal(t.notices.dismiss(), false, 'nothing left to close');
});

test('another article, or the reported change undone, ends a confirmation at once but not a failure', () => {
  const t = setup();
  let body = 'changed';
  t.notices.show('Applied. Undo with Ctrl+Z if the meaning changed.', NOTICE.done, () => body === 'before');
  t.notices.textChanged();
  assert.notEqual(t.line(), '', 'another edit leaves it');
  body = 'before';
  t.notices.textChanged();
  assert.equal(t.line(), '');

  t.notices.show('Article copied.');
  t.notices.articleChanged();
  assert.equal(t.line(), '');
  t.notices.show('That file is not text.', NOTICE.failure);
  t.notices.articleChanged();
  assert.equal(t.line(), 'That file is not text.');
});

test('the pointer on the toast holds a confirmation; it goes a moment after the pointer leaves', async () => {
  let hovered = true;
  const t = setup({ hovered: () => hovered });
  t.notices.show('Saved a.md.');
  await t.clock.advance(60000);
  assert.equal(t.line(), 'Saved a.md.');
  hovered = false;
  await t.clock.advance(1000);
  assert.equal(t.line(), 'Saved a.md.', 'not at the instant it is let go');
  await t.clock.advance(3000);
  assert.equal(t.line(), '');
});

test('a standing storage failure returns when a confirmation over it ends, unless the writer closed it', async () => {
  const t = setup();
  const failed = { message: 'Saving failed — export your article to keep a copy.' };
  t.setStanding(failed);
  t.notices.show(failed.message, NOTICE.failure);
  t.notices.show('Article copied.');
  await t.clock.advance(readingTime('Article copied.'));
  assert.equal(t.line(), failed.message);
  assert.equal(t.closeButton.hidden, false);

  t.doc.activeElement = t.closeButton;
  t.closeButton.click();
  assert.equal(t.refocused(), 1, 'the focus goes back to the text');
  t.notices.show('Article copied.');
  await t.clock.advance(readingTime('Article copied.'));
  assert.equal(t.line(), '', 'closed, it stays closed');
});

test('a notice shown is spoken once; a standing failure coming back, a quiet one and an empty line are not', async () => {
  const t = setup();
  const failure = 'Saving failed — export your article to keep a copy.';
  t.setStanding({ message: failure });
  t.notices.show(failure, NOTICE.failure);
  t.notices.show('Applied. Undo with Ctrl+Z if the meaning changed.');
  await t.clock.advance(readingTime('Applied. Undo with Ctrl+Z if the meaning changed.'));
  assert.equal(t.line(), failure, 'the standing failure is back on the line');
  t.notices.show(failure, NOTICE.failure, null, false);
  t.notices.show('');
  assert.deepEqual(t.spoken, [failure, 'Applied. Undo with Ctrl+Z if the meaning changed.']);
});
