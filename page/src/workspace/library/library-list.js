// The list in the articles dialog: the articles or the trash, filtered by the
// search, newest first, each entry opening its article and offering its
// actions (Rename, Move to trash, or Restore).
import { isTrashed } from '../core/model.js';
import { CHANGE } from '../core/changes.js';

const LIST_TEXT = Object.freeze({
  emptyTrash: 'Trash is empty.',
  noMatchInTrash: 'No matching articles in the trash.',
  noMatch: 'No matching articles. Create one to start writing.',
  allInTrash: 'All your articles are in the trash. Create one to start writing.',
  none: 'No articles yet. Create one to start writing.',
});

/** What an empty list says: only what is true of the library and the search. */
function emptyListText(articles, { trash = false, search = '' } = {}) {
  if (search !== '') return trash ? LIST_TEXT.noMatchInTrash : LIST_TEXT.noMatch;
  if (trash) return LIST_TEXT.emptyTrash;
  return articles.some(isTrashed) ? LIST_TEXT.allInTrash : LIST_TEXT.none;
}

export const displayTitle = (article) => (article && typeof article.title === 'string' && article.title !== ''
  ? article.title : 'Untitled');

/** The list's entries: the trash view or the rest, filtered by title, newest first. */
function libraryEntries(articles, { trash = false, search = '' } = {}) {
  const needle = String(search).toLowerCase();
  const text = (a) => (typeof a.updatedAt === 'string' ? a.updatedAt : '');
  return articles
    .filter((a) => isTrashed(a) === trash && displayTitle(a).toLowerCase().includes(needle))
    // Array sort is stable: equal times keep the in-memory order.
    .sort((a, b) => (text(a) === text(b) ? 0 : text(a) < text(b) ? 1 : -1));
}

const UNKNOWN_DATE = 'Unknown date';

/** The parts of an entry's local date and time, the month by name; null for no valid date. */
function dateParts(updatedAt) {
  const date = typeof updatedAt === 'string' && updatedAt !== '' ? new Date(updatedAt) : null;
  if (!date || Number.isNaN(date.getTime())) return null;
  return new Intl.DateTimeFormat(undefined, { dateStyle: 'long', timeStyle: 'short' }).formatToParts(date);
}

/** The entry's date as shown. */
function entryDate(updatedAt) {
  return dateParts(updatedAt)?.map((part) => part.value).join('') ?? UNKNOWN_DATE;
}

/**
 * The same date for the entry's name: the marks between the figures (a
 * screen reader says "colon" or "slash") as spaces, the words and figures
 * as shown.
 */
function spokenDate(updatedAt) {
  const parts = dateParts(updatedAt);
  if (!parts) return UNKNOWN_DATE;
  return parts.map((part) => (part.type === 'literal' ? part.value.replace(/[^\p{L}\p{N}\s,]/gu, ' ') : part.value))
    .join('').replace(/\s+/g, ' ').trim();
}

/**
 * Wires the list's search and trash switch; answers renderLibrary.
 * @param {object} deps  document, els, records, and the library's switchArticle, renameArticle, setTrashed
 */
export function wireLibraryList(deps) {
  const { document, els, records } = deps;

  function renderLibrary() {
    if (!records.libraryReady) return;
    const trash = els.libraryTrash.checked;
    const list = els.libraryList;
    const search = els.librarySearch.value;
    const entries = libraryEntries(records.articles, { trash, search });
    list.replaceChildren();
    if (!entries.length) {
      const li = document.createElement('li');
      li.className = 'library-empty';
      li.textContent = emptyListText(records.articles, { trash, search });
      list.append(li);
      return;
    }
    for (const article of entries) {
      const title = displayTitle(article);
      const li = document.createElement('li');
      const open = document.createElement('button');
      open.type = 'button';
      open.className = 'article-entry';
      open.dataset.id = article.id;
      const strong = document.createElement('strong');
      strong.textContent = title;
      // The date is a line of its own under the title: no separator to show.
      const date = document.createElement('span');
      date.textContent = entryDate(article.updatedAt);
      // A space between, so the words shown read as the name says them.
      open.append(strong, ' ', date);
      // The name holds all the entry shows (its date too, in words), so that
      // the words on screen open it and same-titled articles can be told apart.
      open.setAttribute('aria-label', `Open ${title}, ${spokenDate(article.updatedAt)}`);
      open.disabled = isTrashed(article);
      open.setAttribute('aria-current', article.id === records.state.id ? 'true' : 'false');
      open.addEventListener('click', () => { deps.switchArticle(article.id); });
      const menu = document.createElement('details');
      menu.className = 'article-menu';
      const summary = document.createElement('summary');
      summary.textContent = 'Actions';
      summary.setAttribute('role', 'button');
      summary.setAttribute('aria-expanded', 'false');
      summary.setAttribute('aria-label', `Actions for ${title}`);
      menu.append(summary);
      const action = (text, label, run) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = text;
        b.setAttribute('aria-label', label);
        b.addEventListener('click', () => { menu.open = false; run(); });
        menu.append(b);
      };
      if (isTrashed(article)) {
        action('Restore', `Restore ${title}`, () => deps.setTrashed(article.id, false));
      } else {
        action('Rename', `Rename ${title}`, () => deps.renameArticle(article.id));
        action('Move to trash', `Move to trash, ${title}`, () => deps.setTrashed(article.id, true));
      }
      li.append(open, menu);
      list.append(li);
    }
  }

  // The list marks the article in the editor as the current one.
  deps.changes.on(CHANGE.article, renderLibrary, 'library list');
  els.librarySearch.addEventListener('input', renderLibrary);
  els.libraryTrash.addEventListener('change', renderLibrary);
  return { renderLibrary };
}
