import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatEdit, formatKey, TYPED_LINES_LIMIT, tooManyLinesToType } from '../../../../src/workspace/editor/formatting.js';

// Rows: kind, text with the selection marked by [ and ], expected text.
function apply(kind, marked) {
  const start = marked.indexOf('[');
  const end = marked.indexOf(']') - 1;
  const text = marked.replace('[', '').replace(']', '');
  const e = formatEdit(text, start, end, kind);
  return text.slice(0, e.from) + e.replacement + text.slice(e.to);
}

test('formatEdit', async (t) => {
  const cases = [
    ['bold', 'say []now', 'say **text**now'],
    ['bold', 'say [this] now', 'say **this** now'],
    ['italic', 'a [word] b', 'a *word* b'],
    ['italic', '[]', '*text*'],
    ['list', '[one\ntwo\nthree]', '- one\n- two\n- three'],
    ['list', 'intro\nfi[rst\nsec]ond\nafter', 'intro\n- first\n- second\nafter'],
    ['list', '[a\n\nb]', '- a\n- \n- b'],
    ['list', '[a\n]b', '- a\n- b'],
    ['list', 'x\n[]', 'x\n- '],
    ['heading', 'Title li[]ne', '## Title line'],
    ['heading', '## [Twice]', '## ## Twice'],
    ['heading', 'a\nb[c\n\nd]e', 'a\n## bc\n## \n## de'],
  ];
  for (const [kind, marked, expected] of cases) {
    await t.test(`${kind} ${JSON.stringify(marked)}`, () => assert.equal(apply(kind, marked), expected));
  }
});

test('formatKey: Ctrl or Cmd with B or I, Shift allowed, never Alt', () => {
  const rows = [
    [{ ctrlKey: true, key: 'b' }, 'bold'],
    [{ metaKey: true, key: 'I' }, 'italic'],
    [{ ctrlKey: true, shiftKey: true, key: 'B' }, 'bold'],
    [{ ctrlKey: true, altKey: true, key: 'b' }, null],
    [{ key: 'b' }, null],
    [{ ctrlKey: true, key: 'u' }, null],
  ];
  for (const [event, expected] of rows) assert.equal(formatKey(event), expected, JSON.stringify(event));
});

test('a text of more lines than the limit is not inserted as typed', () => {
  const rows = [
    ['', false],
    ['one line', false],
    ['\n'.repeat(TYPED_LINES_LIMIT), false],
    [`a${'\nline'.repeat(TYPED_LINES_LIMIT)}`, false],
    ['\n'.repeat(TYPED_LINES_LIMIT + 1), true],
    [`${'x'.repeat(5000)}${'\r\n'.repeat(TYPED_LINES_LIMIT + 1)}`, true],
  ];
  for (const [text, many] of rows) assert.equal(tooManyLinesToType(text), many, JSON.stringify(text.slice(0, 20)));
});
