// The busy mode every library operation runs in: the workspace's controls
// are disabled and the editor is read-only while one runs, and the focus is
// given back to a control that can hold it once it is over.
import { focusControl, handFocus, isTextField, writingPlace } from '../core/focus.js';

const BUSY_AREAS = ['preferencesDialog', 'reviewOptionsDialog', 'libraryPanel'];
const BUSY_IDS = ['btnNew', 'btnOpen', 'btnSample', 'formatBold', 'formatItalic', 'formatHeading', 'formatList',
  'btnClearData', 'libraryNew', 'libraryBackup', 'libraryRestore', 'libraryPick', 'restoreConfirm', 'restoreCancel',
  'restoreConflict', 'restoreSettings', 'btnImportSettings', 'settingsPick'];

/** @param {{ document: Document, els: Record<string, HTMLElement>, records: object }} deps */
export function wireBusy({ document, els, records }) {
  let busyRecord = [];

  function setWorkspaceBusy(busy) {
    if (busy) {
      busyRecord = [];
      for (const area of BUSY_AREAS) {
        for (const el of els[area].querySelectorAll('input, select, textarea, button')) {
          if (el.hasAttribute('data-close')) continue;
          busyRecord.push([el, el.disabled]);
          el.disabled = true;
        }
      }
      els.editor.readOnly = true;
      els.docTitle.disabled = true;
      els.libraryPanel.setAttribute('aria-busy', 'true');
      for (const id of BUSY_IDS) els[id].disabled = true;
      return;
    }
    for (const [el, was] of busyRecord) el.disabled = was;
    busyRecord = [];
    els.editor.readOnly = false;
    els.docTitle.disabled = false;
    els.libraryPanel.setAttribute('aria-busy', 'false');
    for (const id of BUSY_IDS) els[id].disabled = false;
  }

  /**
   * Characters typed while an operation runs would fall on the read-only
   * editor, the disabled title or a control they do nothing to: they are
   * kept, and typed where the focus lands once it is given back. A field
   * that still takes text meanwhile (the find field) keeps its own.
   */
  function keepTyped() {
    let typed = '';
    const keep = (event) => {
      if (event.defaultPrevented || event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return;
      if ([...event.key].length !== 1) return;
      const at = document.activeElement;
      if (at && isTextField(at) && at !== els.editor && at !== els.docTitle && !at.disabled && !at.readOnly) return;
      event.preventDefault();
      typed += event.key;
    };
    document.addEventListener('keydown', keep, true);
    return () => {
      document.removeEventListener('keydown', keep, true);
      return typed;
    };
  }

  /** Types `text` into the focused field as the writer would have, undoably. */
  function typeKept(text) {
    const at = document.activeElement;
    if (!text || !at || !isTextField(at) || at.disabled || at.readOnly) return;
    let done = false;
    try {
      done = document.execCommand('insertText', false, text);
    } catch {
      done = false;
    }
    if (!done) at.setRangeText(text, at.selectionStart, at.selectionEnd, 'end');
    if (!done) at.dispatchEvent(new Event('input', { bubbles: true }));
  }

  /** Runs one library operation with the workspace busy; `focusAfter` is focused once it is given back. */
  async function runExclusive(operation) {
    // Marking busy disables the control that started the operation, and the
    // browser then drops its focus: without a target of its own, the focus
    // goes back to that control, never to the page body.
    const before = document.activeElement;
    records.transitioning = true;
    setWorkspaceBusy(true);
    const keeping = keepTyped();
    let typed = '';
    let focusAfter = null;
    try {
      focusAfter = await operation();
    } finally {
      records.transitioning = false;
      setWorkspaceBusy(false);
      typed = keeping();
    }
    // A focus left in a closed question or on a disabled control is lost too,
    // though the browser moves it to the body only at its next drawing.
    const modal = () => document.querySelector('dialog:modal');
    const holds = (el) => !!el && el !== document.body && el.isConnected && !el.disabled
      && el.getClientRects().length > 0 && el.checkVisibility?.({ visibilityProperty: true }) !== false
      && (!modal() || modal().contains(el));
    // When that control is gone (it was in the More menu, now closed), the
    // menu's own button stands for it, else the editor, as for a panel's opener.
    const menuButton = els.moreMenu?.querySelector(':scope > summary');
    const standIn = menuButton && before && els.moreMenu.contains(before) ? menuButton : null;
    const fallback = [before, standIn, els.editor ? writingPlace(els) : null, els.viewWrite].find(holds) || null;
    // An operation answers the element to focus, or it with focus options.
    const [answered, options] = Array.isArray(focusAfter) ? focusAfter : [focusAfter];
    const target = answered || (!holds(document.activeElement) ? fallback : null);
    // A control that cannot take the focus after all gives it to the fallback.
    if (target && !focusControl(target, options) && fallback && fallback !== target) focusControl(fallback);
    typeKept(typed);
    // A text field focused by script is taken silently by a screen reader: it is handed over.
    const landed = document.activeElement;
    if (landed && landed !== before && isTextField(landed)) handFocus(landed);
  }

  return { setWorkspaceBusy, runExclusive };
}
