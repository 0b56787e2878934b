// Loading an article into the editor, written once: the article's fields go
// into their controls, and the profile controls, the profile note and the
// sample follow it. Start-up runs each part as its own isolated step; every
// other load (switching, a new article, an import, clearing) runs them in turn.
import { prepareForEditor } from './model.js';
import { CHANGE } from './changes.js';

const inTurn = (name, fn) => fn();
const joined = (list) => (Array.isArray(list) ? list : []).join(', ');

/**
 * @param {object} deps  els, the current article (state) and dirty flag, the
 *   change channel (told of the load), and the functions of the views that
 *   follow an article: closePreview, renderProfileControls, updateCustomNote,
 *   updateSampleVisibility
 */
export function createArticleLoad(deps) {
  const { els, records } = deps;

  /** Shows the current article in the editor; `step` runs each named part. */
  function showArticle(step = inTurn) {
    step('article fields', () => {
      const a = records.state;
      els.editor.value = typeof a.body === 'string' ? a.body : '';
      els.docTitle.value = typeof a.title === 'string' ? a.title : '';
      els.ignoredTerms.value = joined(a.ignoredTerms);
      els.personalWords.value = joined(a.personalWords);
      records.dirty = false;
    });
    step('profile controls', () => deps.renderProfileControls());
    step('profile note', () => deps.updateCustomNote());
    step('sample', () => deps.updateSampleVisibility());
  }

  /** Makes `doc` (or, without one, the current article) the article in the editor. */
  function loadDocIntoUI(doc) {
    if (doc) records.state = doc;
    deps.closePreview();
    deps.changes.emit(CHANGE.article);
    prepareForEditor(records.state);
    showArticle();
  }

  return { showArticle, loadDocIntoUI };
}
