// The Appearance section's controls: theme, font size, font and line spacing.
// Each writes its preference, or puts the control back when it refuses the
// value; an accepted change restyles the page.
import { THEMES } from '../core/model.js';

/**
 * The section's rows for the settings' control table.
 * @param {Record<string, HTMLElement>} els
 * @param {() => any} prefs  the preferences in memory, read at each change
 * @param {() => void} applied  restyles and saves after an accepted change
 * @returns {Array<[string, string, () => void]>}
 */
export function appearanceRows(els, prefs, applied) {
  // A handler that answers false refused the value and restored the control.
  const appearance = (apply) => () => { if (apply() !== false) applied(); };
  return [
    ['themeSel', 'change', appearance(() => {
      const v = els.themeSel.value;
      if (!THEMES.includes(v)) { els.themeSel.value = prefs().theme ?? 'system'; return false; }
      prefs().theme = v;
    })],
    ['fontSize', 'input', appearance(() => {
      const n = parseInt(els.fontSize.value, 10);
      prefs().fontSize = Number.isFinite(n) ? Math.min(24, Math.max(13, n)) : 16;
    })],
    ['fontFamily', 'change', appearance(() => { prefs().fontFamily = els.fontFamily.value || 'serif'; })],
    ['lineHeight', 'change', appearance(() => {
      const v = Number(els.lineHeight.value);
      if (els.lineHeight.value === '' || !Number.isFinite(v) || v < 1.2 || v > 2.5) {
        els.lineHeight.value = String(prefs().lineHeight ?? 1.8);
        return false;
      }
      prefs().lineHeight = v;
    })],
  ];
}
