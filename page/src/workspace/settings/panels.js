// The page's panels: four modal dialogs of which one is open at a time, plus
// the leave question that opens above them. Each panel remembers what had
// the focus when it opened and gives it back on closing when that element
// is still shown; otherwise the focus goes to where the writer writes. A
// control of the More menu, which closes as a panel opens, is stood for by
// the menu's own button; a control of a panel that another replaced, by
// that panel's opener.

import { libraryBridge } from '../persistence/store.js';
import { showLibraryParts } from '../core/library-parts.js';
import { giveFocus, handFocus, isTextField, writingPlace } from '../core/focus.js';

export const PANELS = ['workspaceDialog', 'preferencesDialog', 'metricsDialog', 'reviewOptionsDialog'];
const LEAVE_DIALOG = 'leaveDialog';

/** Whether an element can still take the focus: connected, laid out, enabled. */
function canTakeFocus(el) {
  if (!el || !el.isConnected || typeof el.focus !== 'function' || el.disabled) return false;
  // Inside a closed disclosure an element may keep its boxes while it is not
  // shown; checkVisibility sees that where the engine offers it.
  if (typeof el.checkVisibility === 'function'
    && !el.checkVisibility({ contentVisibilityAuto: true, visibilityProperty: true })) return false;
  return el.getClientRects().length > 0;
}

/**
 * @param {object} deps
 * @param {Document} [deps.document]
 * @param {Record<string, HTMLElement>} deps.els  panels, `moreMenu`, `editor`, `readingPreview`, `viewWrite`,
 *   and for the articles dialog `libraryPanel`, `portableLibrary`, `outlinePanel`,
 *   `navArticles`, `navOutline`, `workspaceHeading`
 * @param {() => boolean} deps.isInitializing   start-up still running
 * @param {(id: string) => boolean} [deps.beforeClose]  answers false to keep the panel open
 * @param {() => boolean} [deps.libraryReady]
 * @param {() => boolean} [deps.desktopLibrary]
 * @param {() => void} [deps.renderLibrary]
 */
export function createPanels(deps) {
  const { els } = deps;
  const doc = deps.document || document;
  const openers = new Map();

  const isOpen = (dialog) => dialog.open === true;

  function hide(dialog) {
    if (isOpen(dialog)) dialog.close();
    dialog.hidden = true;
  }

  function openPanel(id, focusEl) {
    const dialog = els[id];
    if (!dialog) return;
    let opener = doc.activeElement;
    const menuButton = els.moreMenu?.querySelector(':scope > summary');
    if (menuButton && opener && els.moreMenu.contains(opener)) opener = menuButton;
    if (els.moreMenu) els.moreMenu.open = false;
    if (id !== LEAVE_DIALOG) {
      for (const other of PANELS) {
        if (other !== id && els[other] && (isOpen(els[other]) || !els[other].hidden)) {
          if (opener && els[other].contains(opener)) opener = openers.get(other) ?? null;
          hide(els[other]);
          openers.delete(other);
        }
      }
    }
    openers.set(id, opener);
    dialog.hidden = false;
    if (!isOpen(dialog)) dialog.showModal();
    const target = typeof focusEl === 'string' ? els[focusEl] || doc.getElementById(focusEl) : focusEl;
    if (!target || typeof target.focus !== 'function') return;
    // A field is handed the focus coming into the dialog, so that the screen
    // reader says the dialog with it.
    if (isTextField(target)) handFocus(target, { enteringDialog: true });
    else target.focus();
  }

  function closePanel(id) {
    const dialog = els[id];
    if (!dialog) return;
    if (deps.beforeClose && deps.beforeClose(id) === false) return;
    hide(dialog);
    const opener = openers.get(id);
    openers.delete(id);
    if (canTakeFocus(opener) && giveFocus(opener)) return;
    if (deps.isInitializing()) return;
    const place = els.editor ? writingPlace(els) : null;
    if (!(place && canTakeFocus(place) && giveFocus(place))) els.viewWrite?.focus();
  }

  function showNavigation(tab) {
    const outline = tab === 'outline';
    const ready = deps.libraryReady ? deps.libraryReady() : false;
    const desktop = deps.desktopLibrary ? deps.desktopLibrary() : false;
    showLibraryParts(els, { ready, desktop, outline });
    els.outlinePanel.hidden = !outline;
    els.navArticles.setAttribute('aria-pressed', String(!outline));
    els.navOutline.setAttribute('aria-pressed', String(outline));
    els.workspaceHeading.textContent = outline ? 'Article outline' : 'Your articles';
    if (!outline) deps.renderLibrary?.();
  }

  // "Close" buttons name their panel; Escape on a panel closes it the same way.
  for (const button of doc.querySelectorAll('[data-close]')) {
    button.addEventListener('click', () => closePanel(button.getAttribute('data-close')));
  }
  for (const id of PANELS) {
    els[id]?.addEventListener('cancel', (event) => {
      event.preventDefault();
      closePanel(id);
    });
  }
  // This web view's search field takes Escape for itself even when it is
  // empty, so the dialog around it never hears it: an empty one passes it
  // on (an open disclosure is closed first, by the page's own Escape).
  for (const id of PANELS) {
    els[id]?.addEventListener('keydown', (event) => {
      const field = event.target;
      if (event.key !== 'Escape' || event.defaultPrevented || field.tagName !== 'INPUT' || field.type !== 'search'
        || field.value !== '' || doc.querySelector('details[open]')) return;
      event.preventDefault();
      closePanel(id);
    });
  }

  return { openPanel, closePanel, showNavigation, isOpen: (id) => !!els[id] && isOpen(els[id]) };
}

/**
 * Wires the panels into the page: closing the settings dialog answers an open
 * clearing question first, and closing the articles dialog drops a backup
 * read or a restore not yet under way.
 * @param {object} deps  bridge, document, els, records, and the functions of others it calls
 */
export function wirePanels(deps) {
  const { els, records } = deps;
  const panels = createPanels({
    els,
    document: deps.document,
    isInitializing: () => records.initializing === true,
    beforeClose(id) {
      if (id === 'preferencesDialog') {
        if (deps.isClearConfirmationOpen()) { deps.closeClearConfirmation(); return false; }
        els.clearStatus.textContent = '';
      }
      if (id === 'workspaceDialog') deps.onDialogClosed();
      return true;
    },
    libraryReady: () => records.libraryReady === true,
    desktopLibrary: () => libraryBridge(deps) !== null,
    renderLibrary: () => deps.renderLibrary(),
  });
  return { openPanel: panels.openPanel, closePanel: panels.closePanel, showNavigation: panels.showNavigation };
}
