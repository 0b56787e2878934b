// Loading an article into the editor, written once: the article's fields go
// into their controls, and the change channel tells everything that follows
// an article (the profile controls and note, the sample button, the library
// list, the view, the review). Start-up runs each part as its own isolated
// step; every other load (switching, a new article, an import, clearing)
// runs them in turn.
import { prepareForEditor } from './model.js';
import { CHANGE } from './changes.js';

const inTurn = (name, fn) => fn();
const joined = (list) => (Array.isArray(list) ? list : []).join(', ');

/**
 * @param {object} deps  els, the current article (state) and dirty flag, the
 *   change channel (told of the load), and closePreview
 */
export function createArticleLoad(deps) {
  const { els, records } = deps;

  /** Shows the current article in the editor; `step` runs each named part; `detail` goes with the change. */
  function showArticle(step = inTurn, detail = {}) {
    step('article fields', () => {
      const a = records.state;
      els.editor.value = typeof a.body === 'string' ? a.body : '';
      els.docTitle.value = typeof a.title === 'string' ? a.title : '';
      els.ignoredTerms.value = joined(a.ignoredTerms);
      els.personalWords.value = joined(a.personalWords);
      records.dirty = false;
    });
    deps.changes.emit(CHANGE.article, detail, step);
  }

  /**
   * Makes `doc` (or, without one, the current article) the article in the
   * editor; `detail` says what the change tells (CHANGE.article).
   */
  function loadDocIntoUI(doc, detail = {}) {
    if (doc) records.state = doc;
    deps.closePreview();
    prepareForEditor(records.state);
    showArticle(inTurn, detail);
  }

  return { showArticle, loadDocIntoUI };
}
