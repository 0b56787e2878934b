// "Import article…": a chosen text file becomes a new article, stored in the
// library first when there is one, or the single draft in its place (after
// asking) when there is none. A file that is not text changes nothing.
import { TITLE_LIMIT } from './model.js';
import { SAVE_TEXT } from './status.js';
import { isBusy } from './state.js';
import { libraryBridge } from './store.js';

const IMPORT_UNREADABLE = 'Could not read that article. Current writing was kept.';

/** The title a text file gives: its name without a final .txt, .md or .markdown, at most 120 units. */
export function importTitle(name) {
  return String(name).replace(/\.(txt|md|markdown)$/i, '').slice(0, TITLE_LIMIT);
}

export const toLf = (text) => String(text).replace(/\r\n?/g, '\n');

/** The notice for a chosen file that is not text; it names the file. */
export const notTextNotice = (name) => `Could not import ${name}: it is not a text file. Current writing was kept.`;

const SAMPLE_UNITS = 65536;
// Control characters other than tab, line and page ends, and the
// replacement character the UTF-8 reader puts for bytes it cannot decode.
const NOT_TEXT = /[\u0001-\u0008\u000b\u000e-\u001f\u007f\ufffd]/g;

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
    const reading = file.text();
    picker.value = '';
    let text;
    try {
      text = await reading;
    } catch {
      deps.showNotice(IMPORT_UNREADABLE);
      return;
    }
    if (isBusy(records) || epoch !== records.persistenceEpoch) return;
    if (looksBinary(text)) {
      deps.showNotice(notTextNotice(file.name));
      return;
    }
    const doc = deps.freshDoc();
    doc.body = toLf(text);
    doc.title = importTitle(file.name);
    if (!inLibrary) {
      deps.loadDocIntoUI(doc);
      records.dirty = true;
      deps.setReview('write');
      deps.runAnalysis();
      deps.store.save();
      return;
    }
    await deps.runExclusive(async () => {
      if (!await deps.leaveArticle()) return null;
      if (!await deps.saveLibraryArticle(doc)) return null;
      deps.loadDocIntoUI(doc);
      deps.setReview('write');
      deps.runAnalysis();
      deps.setSaveState(SAVE_TEXT.saved);
      deps.renderLibrary();
      return null;
    });
  }

  // The menu item "open" clicks this button, so they share the action.
  deps.actions.define('open', { run: () => { if (!isBusy(records)) els.filePick.click(); } });
  deps.actions.bind(els.btnOpen, 'open');
  els.filePick.addEventListener('change', () => { importFile(els.filePick.files && els.filePick.files[0]); });
}
