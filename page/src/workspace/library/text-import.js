// "Import article…": a chosen text file becomes a new article, stored in the
// library first when there is one, or the single draft in its place (after
// asking) when there is none. A file that is not text changes nothing.
import { ARTICLE_LIMIT, TITLE_LIMIT, sizeText } from '../core/model.js';
import { SAVE_TEXT } from '../core/status.js';
import { isBusy } from '../core/state.js';
import { libraryBridge } from '../persistence/store.js';
import { NOTICE } from '../core/notices.js';

const IMPORT_UNREADABLE = 'Could not read that article. Current writing was kept.';

/** The title a text file gives: its name without a final .txt, .md or .markdown, at most 120 units. */
function importTitle(name) {
  return String(name).replace(/\.(txt|md|markdown)$/i, '').slice(0, TITLE_LIMIT);
}

const toLf = (text) => String(text).replace(/\r\n?/g, '\n');

/** The notice for a chosen file that is not text; it names the file. */
export const notTextNotice = (name) => `Could not import ${name}: it is not a text file. Current writing was kept.`;

/** The notice for a text longer than an article can be: its size and the limit. */
export const tooLongNotice = (name, size) => `Could not import ${name}: it is ${sizeText(size)}, and an article can hold at most `
  + `${sizeText(ARTICLE_LIMIT)}. Current writing was kept.`;

/** What the import says of a text that was not UTF-8, by the encoding it was read in. */
const ENCODING_NAMES = { 'utf-16le': 'Unicode (UTF-16)', 'utf-16be': 'Unicode (UTF-16)', 'windows-1252': 'Western (Windows-1252)' };
export const encodingNotice = (name, encoding) => `Imported ${name} as ${ENCODING_NAMES[encoding]} text.`;

/**
 * A file of more bytes than this holds more characters than an article can
 * (UTF-8 spends at most three bytes on one UTF-16 unit): refused unread.
 */
const READ_LIMIT = 3 * ARTICLE_LIMIT;

const SAMPLE_UNITS = 65536;
// Control characters other than tab, line and page ends (the C1 ones are
// what Windows-1252 makes of its five unused bytes), and the replacement
// character a reader puts for bytes it cannot decode.
const NOT_TEXT = /[\u0001-\u0008\u000b\u000e-\u001f\u007f-\u009f\ufffd]/g;

/**
 * True when decoded file content is not text: it holds a NUL, or more than
 * a tenth of its first 64 Ki units are control or replacement characters
 * (a binary file read as UTF-8). The sample keeps a long text cheap to test.
 */
export function looksBinary(text) {
  const s = String(text);
  if (s.includes('\u0000')) return true;
  const sample = s.slice(0, SAMPLE_UNITS);
  if (sample === '') return false;
  const odd = (sample.match(NOT_TEXT) || []).length;
  return odd * 10 > sample.length;
}

// Windows-1252's letters and signs at 0x80 to 0x9f, where Latin-1 has C1
// controls; its five unused bytes stay the controls. Some readers give
// Latin-1 for the name, so the table is applied whatever the reader gave.
const CP1252_HIGH = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f'
  + '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
const windows1252 = (bytes) => new TextDecoder('windows-1252').decode(bytes)
  .replace(/[\u0080-\u009f]/g, (c) => CP1252_HIGH[c.charCodeAt(0) - 0x80]);

/**
 * A file's bytes as text: { text, encoding }, or null when they are not
 * text. UTF-16 when they start with its byte order mark; UTF-8 when they are
 * valid UTF-8 (a byte order mark dropped); otherwise Windows-1252, the
 * Western text older editors save (its superset of Latin-1 decodes every
 * byte), unless what that gives is not text either.
 * @param {Uint8Array} bytes
 */
export function decodeText(bytes) {
  let encoding = 'utf-8';
  if (bytes[0] === 0xff && bytes[1] === 0xfe) encoding = 'utf-16le';
  else if (bytes[0] === 0xfe && bytes[1] === 0xff) encoding = 'utf-16be';
  let text;
  try {
    text = new TextDecoder(encoding, { fatal: encoding === 'utf-8' }).decode(bytes);
  } catch {
    encoding = 'windows-1252';
    text = windows1252(bytes);
  }
  return looksBinary(text) ? null : { text, encoding };
}

/**
 * Wires the file picker and the "open" action.
 * @param {object} deps  actions, bridge, els, records, store, and the functions of others it calls
 */
export function wireTextImport(deps) {
  const { els, records } = deps;

  async function importFile(file) {
    const picker = els.filePick;
    if (!file) return;
    if (isBusy(records)) { picker.value = ''; return; }
    const epoch = records.persistenceEpoch;
    const inLibrary = libraryBridge(deps) !== null;
    if (!inLibrary && !deps.confirmReplace()) { picker.value = ''; return; }
    // A text far past the limit is not read at all: reading it would hold the window.
    if (file.size > READ_LIMIT) {
      picker.value = '';
      deps.showNotice(tooLongNotice(file.name, file.size), NOTICE.failure);
      return;
    }
    const reading = file.arrayBuffer();
    picker.value = '';
    let bytes;
    try {
      bytes = new Uint8Array(await reading);
    } catch {
      deps.showNotice(IMPORT_UNREADABLE, NOTICE.failure);
      return;
    }
    if (isBusy(records) || epoch !== records.persistenceEpoch) return;
    const decoded = decodeText(bytes);
    if (!decoded) {
      deps.showNotice(notTextNotice(file.name), NOTICE.failure);
      return;
    }
    const body = toLf(decoded.text);
    if (body.length > ARTICLE_LIMIT) {
      deps.showNotice(tooLongNotice(file.name, body.length), NOTICE.failure);
      return;
    }
    // Text that was not UTF-8 says how it was read, so a wrong guess shows.
    const told = () => { if (decoded.encoding !== 'utf-8') deps.showNotice(encodingNotice(file.name, decoded.encoding)); };
    const doc = deps.freshDoc();
    doc.body = body;
    doc.title = importTitle(file.name);
    if (!inLibrary) {
      deps.loadDocIntoUI(doc, { view: 'write' });
      records.dirty = true;
      deps.store.save();
      told();
      return;
    }
    await deps.runExclusive(async () => {
      if (!await deps.leaveArticle()) return null;
      if (!await deps.saveLibraryArticle(doc)) return null;
      deps.loadDocIntoUI(doc, { view: 'write' });
      deps.setSaveState(SAVE_TEXT.saved);
      told();
      return null;
    });
  }

  // The menu item "open" clicks this button, so they share the action.
  deps.actions.define('open', { run: () => { if (!isBusy(records)) els.filePick.click(); } });
  deps.actions.bind(els.btnOpen, 'open');
  els.filePick.addEventListener('change', () => { importFile(els.filePick.files && els.filePick.files[0]); });
}
