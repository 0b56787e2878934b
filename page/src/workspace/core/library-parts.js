// Which of the articles dialog's parts shows, decided in one place for the
// tabs, start-up and the library's coming and going: the library once it is
// listed, the portable edition's note where there is no library, and neither
// while the outline is shown.

/**
 * @param {Record<string, HTMLElement>} els  `libraryPanel`, `portableLibrary`, `outlinePanel`
 * @param {{ ready: boolean, desktop: boolean, outline?: boolean }} at  the library listed,
 *   a desktop library there, the outline shown (by default: as the outline panel is)
 */
export function showLibraryParts(els, { ready, desktop, outline = els.outlinePanel.hidden === false }) {
  els.libraryPanel.hidden = outline || !ready;
  els.portableLibrary.hidden = outline || desktop;
}
