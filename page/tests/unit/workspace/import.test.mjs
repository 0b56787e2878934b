// What "Import article…" takes as a text: a file that decodes to something
// other than text is refused before it reaches the editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { looksBinary, notTextNotice } from '../../../src/workspace/text-import.js';

const decode = (bytes) => new TextDecoder('utf-8').decode(Uint8Array.from(bytes));
const randomBytes = (n, seed = 7) => {
  let x = seed;
  return Array.from({ length: n }, () => { x = (x * 1103515245 + 12345) % 2147483648; return x >> 16 & 255; });
};

test('a decoded file is text unless it holds a NUL or mostly control or replacement characters', () => {
  const cases = [
    ['prose with tabs, CR LF and a page break', 'Title\r\n\tIndented line.\fNext page.\n', false],
    ['an empty file', '', false],
    ['accents, CJK and emoji', 'Café — 中文 — 🙂\n'.repeat(50), false],
    ['one NUL late in a long text', `${'word '.repeat(40000)}\u0000`, true],
    ['UTF-16 text read as UTF-8', decode([0xff, 0xfe, ...[...'Hello there'].flatMap((c) => [c.charCodeAt(0), 0])]), true],
    ['random bytes without any NUL', decode(randomBytes(100000).map((b) => b || 1)), true],
    ['a zip header and deflated data', decode([0x50, 0x4b, 3, 4, 20, 0, 6, 0, ...randomBytes(4000)]), true],
    ['a few stray control characters in prose', `${'A plain sentence here. '.repeat(40)}\u0007\u001b`, false],
    ['a tenth exactly is still text', `${'\u0001'.repeat(10)}${'a'.repeat(90)}`, false],
    ['just over a tenth is not', `${'\ufffd'.repeat(11)}${'a'.repeat(89)}`, true],
    ['binary after a long text start still shows by its NUL', `${'a'.repeat(70000)}${decode(randomBytes(2000))}\u0000`, true],
  ];
  for (const [name, text, binary] of cases) assert.equal(looksBinary(text), binary, name);
});

test('the refusal names the file', () => {
  assert.equal(notTextNotice('report.docx.txt'), 'Could not import report.docx.txt: it is not a text file. Current writing was kept.');
});
