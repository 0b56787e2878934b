// The article's two word lists (ignored terms, personal words): a field's text
// becomes the list stored on the article, and the article's lists are shown.

/** A word field's text as a list: split at commas, trimmed, empties dropped. */
export function parseWordList(text, limit) {
  return String(text ?? '').split(',').map((w) => w.trim()).filter(Boolean).slice(0, limit);
}

const joinWords = (list) => (Array.isArray(list) ? list.join(', ') : '');

/**
 * @param {object} deps  the settings' els, getDoc, markDirty, scheduleSave, runAnalysis
 */
export function createWordLists(deps) {
  const { els } = deps;

  function changeWords(field, limit) {
    const d = deps.getDoc();
    if (!d) return;
    d[field] = parseWordList(els[field].value, limit);
    deps.markDirty();
    deps.scheduleSave();
    deps.runAnalysis();
  }

  function renderWordLists() {
    const d = deps.getDoc();
    els.ignoredTerms.value = joinWords(d?.ignoredTerms);
    els.personalWords.value = joinWords(d?.personalWords);
  }

  return { changeWords, renderWordLists };
}
