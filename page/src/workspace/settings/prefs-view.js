// Applies the preferences to the page: the proofreading checks, the body's
// appearance attributes, the editor's size and spacing, and every control
// that shows a preference. The profile controls and the word lists are drawn
// by the settings module; they are not part of this step.

/**
 * @param {Record<string, HTMLElement>} els
 * @param {any} prefs
 * @param {{ root?: HTMLElement, body?: HTMLElement, alignLayer?: () => void }} [page]
 */
export function applyPrefsToPage(els, prefs, page = {}) {
  const p = prefs || {};
  const body = page.body || document.body;
  const root = page.root || document.documentElement;
  const font = p.fontFamily || 'serif';
  const lineHeight = p.lineHeight ?? 1.8;

  els.optSpelling.checked = p.spelling !== false;
  els.optGrammar.checked = p.grammar !== false;
  els.proofreadingDialect.value = p.proofreadingDialect || 'american';

  body.setAttribute('data-theme', p.theme || 'system');
  body.setAttribute('data-font', font);

  root.style.setProperty('--ed-font', `${p.fontSize}px`);
  root.style.setProperty('--ed-lh', String(lineHeight));

  els.fontVal.textContent = `${p.fontSize}px`;
  els.fontSize.value = String(p.fontSize);
  els.fontFamily.value = font;
  // A stored spacing between the offered choices still applies to the
  // editor; the select then shows no choice.
  els.lineHeight.value = String(lineHeight);
  els.wpm.value = String(p.wpm);
  els.optQuotes.checked = p.includeQuotes === true;
  els.optHeader.checked = p.exportHeadline !== false;
  els.optPrivate.checked = p.privateSession === true;
  els.optAutoSave.checked = p.autosave !== false;
  els.themeSel.value = p.theme || 'system';

  page.alignLayer?.();
}
