// Export and copy: the article leaves the application as a Markdown file, a
// plain-text file or clipboard text. These read the editor and the
// preferences at the moment of the click and bypass the save queue, so they
// keep working while the library is unavailable or a save is failing.
import { exportArticle } from '../../writer/export.js';
import { NOTICE } from '../core/notices.js';

// Characters that are unsafe or awkward in a file name on common systems.
const STRIPPED = /[\\/:*?"<>|#%&{}$!'@+`=]/g;
const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;
const NAME_LIMIT = 80;
// Line breaks and tabs part words, so they become blanks; every other control
// character (C0, DEL, C1) and every bidirectional control goes: a right-to-left
// override would show "x\u202Efdp.exe" + ".md" as "xdm.exe.pdf", and a NUL or
// an escape is no part of a name a writer can read.
const SPACING = /[\t\n\v\f\r\u0085\u2028\u2029]/g;
const CONTROLS = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

/**
 * The safe base name of an export, without its extension.
 * @param {string} title
 * @returns {string}
 */
export function downloadName(title) {
  let name = String(title ?? '').replace(SPACING, ' ').replace(CONTROLS, '') || 'untitled';
  name = name.replace(STRIPPED, '').trim().slice(0, NAME_LIMIT) || 'untitled';
  name = name.replace(/[. ]+$/, '') || 'untitled';
  // A leading dot would make a hidden file: "../../x" is "x", not "....x".
  name = name.replace(/^[. ]+/, '') || 'untitled';
  return RESERVED.test(name) ? `_${name}` : name;
}

/**
 * The export text of an article with the writer's headline choice.
 * @param {{title?: string}} doc
 * @param {string} body the editor's current text
 * @param {{exportHeadline?: boolean}} prefs
 * @param {boolean} markdown
 */
export function exportText(doc, body, prefs, markdown) {
  const headline = prefs?.exportHeadline !== false;
  return exportArticle(doc?.title ?? '', body, { headline, markdown });
}

const FORMATS = {
  md: { markdown: true, extension: '.md', type: 'text/markdown;charset=utf-8' },
  txt: { markdown: false, extension: '.txt', type: 'text/plain;charset=utf-8' },
};

/**
 * The name of the file a native save wrote. The host answers it, since the
 * writer may type another name in the save dialog than the one suggested;
 * any other answer but a name stands for the suggestion.
 * @param {unknown} answer the save's answer (false when cancelled)
 * @param {string} suggested
 */
export function savedName(answer, suggested) {
  return typeof answer === 'string' && answer !== '' ? answer : suggested;
}

/** A failure's own message, for the notice line. */
function messageOf(err) {
  if (typeof err === 'string') return err;
  return (err && err.message) || String(err);
}

/**
 * Builds the export and copy operations.
 * deps: getDoc(), getBody(), getPrefs(), bridge() (the desktop bridge or
 * null), notify(text, action?, kind?) (the notice line; action is an optional
 * { label, run } the notice offers, kind NOTICE.failure for a failure), selectBody() (focus the editor and select
 * all of its text), clipboard() (the web clipboard or null), platform(),
 * download(blob, name) and makeBlob(text, type) for the browser path.
 */
export function createExporter(deps) {
  const notify = deps.notify;

  /** Saves or downloads the article in format "md" or "txt". */
  async function exportFile(kind) {
    const format = FORMATS[kind];
    const fileName = downloadName(deps.getDoc()?.title) + format.extension;
    const text = exportText(deps.getDoc(), deps.getBody(), deps.getPrefs(), format.markdown);
    const bridge = deps.bridge();
    if (bridge && typeof bridge.saveFile === 'function') {
      // Under the desktop shell a download would go nowhere visible, so the
      // save dialog is the only way; a failure says so and offers the copy.
      let answer;
      try {
        answer = await bridge.saveFile(fileName, text);
      } catch (err) {
        notify(`Could not save ${fileName}: ${messageOf(err)}`, { label: 'Copy article', run: copyArticle }, NOTICE.failure);
        return 'failed';
      }
      if (answer === false) {
        notify('Save cancelled.');
        return 'cancelled';
      }
      notify(`Saved ${savedName(answer, fileName)}.`);
      return 'saved';
    }
    deps.download(deps.makeBlob(text, format.type), fileName);
    const headline = deps.getPrefs()?.exportHeadline !== false;
    notify(`Downloaded ${fileName} (UTF-8${headline ? ', with headline' : ', body only'}).`);
    return 'downloaded';
  }

  function manualCopy() {
    deps.selectBody();
    const keys = /Mac/.test(deps.platform() || '') ? 'Cmd+C' : 'Ctrl+C';
    notify(`Copy needs permission — text selected. Press ${keys} to copy.`, null, NOTICE.failure);
    return false;
  }

  /** Copies `text` and reports it as `what` (e.g. "Article"). */
  async function copyText(text, what) {
    notify('');
    const bridge = deps.bridge();
    let write = null;
    if (bridge && typeof bridge.copyText === 'function') write = () => bridge.copyText(text);
    else {
      const clip = deps.clipboard();
      if (clip && typeof clip.writeText === 'function') write = () => clip.writeText(text);
    }
    if (!write) return manualCopy();
    try {
      await write();
    } catch {
      return manualCopy();
    }
    notify(`${what} copied.`);
    return true;
  }

  function copyArticle() {
    return copyText(exportText(deps.getDoc(), deps.getBody(), deps.getPrefs(), false), 'Article');
  }

  return { exportFile, copyText, copyArticle };
}

/** The browser download: a temporary link to an object address. */
export function fallbackDownload(blob, name, { document: doc = document, URL: url = URL, setTimeout: later = setTimeout } = {}) {
  const href = url.createObjectURL(blob);
  const link = doc.createElement('a');
  link.href = href;
  link.download = name;
  link.hidden = true;
  doc.body.appendChild(link);
  link.click();
  later(() => {
    url.revokeObjectURL(href);
    link.remove();
  }, 500);
}

/** Wires the Export menu and Copy article. Offers copyText and exportArticle. */
export function wireExport(deps) {
  const { els, records } = deps;
  const doc = els.editor.ownerDocument;
  const win = doc.defaultView;
  const exporter = createExporter({
    getDoc: () => ({ title: els.docTitle.value }),
    getBody: () => els.editor.value,
    getPrefs: () => records.prefs,
    bridge: () => deps.bridge ?? null,
    clipboard: () => win.navigator.clipboard ?? null,
    platform: () => win.navigator.platform,
    notify(text, action, kind) {
      deps.showNotice(text, kind);
      if (!action) return;
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'notice-action';
      button.textContent = action.label;
      button.addEventListener('click', () => action.run());
      els.copyNote.append(' ', button);
    },
    selectBody() {
      els.editor.focus();
      els.editor.select();
    },
    makeBlob: (text, type) => new win.Blob([text], { type }),
    download: (blob, name) => fallbackDownload(blob, name, { document: doc, URL: win.URL, setTimeout: win.setTimeout.bind(win) }),
  });
  deps.actions.define('save-as', { run: () => exporter.exportFile('md') });
  deps.actions.define('export-txt', { run: () => exporter.exportFile('txt') });
  deps.actions.define('copy', { run: () => exporter.copyArticle() });
  deps.actions.bind(els.btnDownload, 'save-as');
  deps.actions.bind(els.btnDownloadTxt, 'export-txt');
  deps.actions.bind(els.btnCopy, 'copy');
  els.optHeader.addEventListener('change', () => {
    records.prefs.exportHeadline = els.optHeader.checked;
    deps.scheduleSave();
    deps.schedulePrefs();
  });
  return { copyText: exporter.copyText, exportArticle: () => exporter.exportFile('md') };
}
