// The More menu: closed by each of its items and by a click anywhere outside.

/**
 * @param {Record<string, HTMLElement>} els
 * @returns {() => void}  closes the menu
 */
export function wireMoreMenu(els) {
  function closeMoreMenu() {
    els.moreMenu.open = false;
  }

  const CLOSES_MENU = ['btnDownload', 'btnDownloadTxt', 'btnCopy', 'btnPrint', 'btnNew', 'btnOpen', 'btnSample'];
  for (const id of CLOSES_MENU) {
    els[id].addEventListener('click', () => {
      if (id === 'btnDownload' || id === 'btnDownloadTxt') els.dlMenu.open = false;
      closeMoreMenu();
    });
  }
  els.moreMenu.ownerDocument.addEventListener('click', (event) => {
    if (els.moreMenu.open && !els.moreMenu.contains(event.target)) closeMoreMenu();
  });

  return closeMoreMenu;
}
