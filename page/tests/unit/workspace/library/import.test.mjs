// What "Import article…" takes as a text: a file that decodes to something
// other than text is refused before it reaches the editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decodeText, encodingNotice, looksBinary, notTextNotice, tooLongNotice } from '../../../../src/workspace/library/text-import.js';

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

test('bytes become text as UTF-8, UTF-16 by its mark, else Windows-1252; binary stays refused', () => {
  const french = 'Déjà vu à l\'été : « œuvre », 5 €.\n';
  const cp1252 = (text) => [...text].map((c) => ({ 'œ': 0x9c, '€': 0x80, '«': 0xab, '»': 0xbb }[c] ?? c.charCodeAt(0)));
  const utf16le = (text) => [0xff, 0xfe, ...[...text].flatMap((c) => [c.charCodeAt(0) & 255, c.charCodeAt(0) >> 8])];
  const utf16be = (text) => [0xfe, 0xff, ...[...text].flatMap((c) => [c.charCodeAt(0) >> 8, c.charCodeAt(0) & 255])];
  const utf8 = (text) => [...new TextEncoder().encode(text)];
  const cases = [
    ['UTF-8 with accents', utf8(french), { text: french, encoding: 'utf-8' }],
    ['UTF-8 with its byte order mark', [0xef, 0xbb, 0xbf, ...utf8('Hi')], { text: 'Hi', encoding: 'utf-8' }],
    ['plain ASCII', utf8('plain'), { text: 'plain', encoding: 'utf-8' }],
    ['a short Windows-1252 text', cp1252(french), { text: french, encoding: 'windows-1252' }],
    ['a long Windows-1252 text', cp1252(french.repeat(5000)), { text: french.repeat(5000), encoding: 'windows-1252' }],
    ['UTF-16 LE by its mark', utf16le(french), { text: french, encoding: 'utf-16le' }],
    ['UTF-16 BE by its mark', utf16be(french), { text: french, encoding: 'utf-16be' }],
    ['random bytes', randomBytes(100000), null],
    ['random bytes without a NUL', randomBytes(100000).map((b) => b || 1), null],
    ['a zip header and deflated data', [0x50, 0x4b, 3, 4, 20, 0, 6, 0, ...randomBytes(4000)], null],
    ['UTF-16 without its mark', utf16le('Hello there').slice(2), null],
  ];
  for (const [name, bytes, expected] of cases) assert.deepEqual(decodeText(Uint8Array.from(bytes)), expected, name);
});

test('the notices name the file, its encoding, or its size beside the limit', () => {
  assert.equal(encodingNotice('lettre.txt', 'windows-1252'), 'Imported lettre.txt as Western (Windows-1252) text.');
  assert.equal(encodingNotice('notes.txt', 'utf-16le'), 'Imported notes.txt as Unicode (UTF-16) text.');
  assert.equal(tooLongNotice('big.txt', 52428800), 'Could not import big.txt: it is 52.5 MB, and an article can hold at most 250 KB. Current writing was kept.');
  assert.equal(tooLongNotice('mid.txt', 999001), 'Could not import mid.txt: it is 1000 KB, and an article can hold at most 250 KB. Current writing was kept.');
  // Just over the limit never reads as the limit.
  assert.equal(tooLongNotice('edge.md', 250001), 'Could not import edge.md: it is 251 KB, and an article can hold at most 250 KB. Current writing was kept.');
});
