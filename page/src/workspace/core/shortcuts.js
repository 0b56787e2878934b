// The page-wide keys (F2 and Shift+F2 through the notes, Ctrl+S, Ctrl+F,
// Escape) and the tab order's cycle, wired before any control so that they
// work even when wiring a control fails.
import { cycleTabs } from './tab-cycle.js';

/** The page-wide keys; registered before any control is wired so they outlive a failed wiring. */
export function registerShortcuts(deps) {
  const { els } = deps;
  cycleTabs(document);
  document.addEventListener('keydown', (event) => {
    const mod = event.metaKey || event.ctrlKey;
    const key = event.key;
    if (key === 'F2') {
      event.preventDefault();
      // The inspector's own arrows step through the notes (and open Review when needed).
      (event.shiftKey ? els.prevIssue : els.nextIssue).click();
      return;
    }
    if (mod && (key === 's' || key === 'S')) {
      // With the desktop bridge the native menu's "Save As…" owns this key.
      if (deps.bridge) return;
      event.preventDefault();
      els.btnDownload.click();
      return;
    }
    if (mod && (key === 'f' || key === 'F')) {
      event.preventDefault();
      if (els.findBar.hidden) deps.openFind();
      else { els.findInput.focus(); els.findInput.select(); }
      return;
    }
    if (key === 'Escape') {
      // In the notice itself, Escape closes it first.
      if (els.noticeBox.contains(document.activeElement) && deps.dismissNotice()) {
        event.preventDefault();
        return;
      }
      if (!els.findBar.hidden) {
        deps.closeFind();
        return;
      }
      const open = document.querySelector('details[open]');
      if (open) {
        open.open = false;
        const summary = open.querySelector(':scope > summary');
        if (summary) summary.focus();
        event.preventDefault();
        return;
      }
      // An open dialog takes Escape for itself.
      if (!document.querySelector('dialog[open]') && deps.dismissNotice()) event.preventDefault();
    }
  });
}
