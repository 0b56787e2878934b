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

// The list draws this many entries at once, then this many more after each
// pause, until all are there: more than a screen holds at first, and each
// step's layout a small part of a frame.
export const FIRST_ITEMS = 40;
export const MORE_ITEMS = 80;
const ITEM_PAUSE_MS = 16;

// One formatter for every entry: making one costs far more than formatting
// with it, and each holds its own locale data until it is collected.
let formatter = null;

/** The parts of an entry's local date and time, the month by name; null for no valid date. */
function dateParts(updatedAt) {
  const date = typeof updatedAt === 'string' && updatedAt !== '' ? new Date(updatedAt) : null;
  if (!date || Number.isNaN(date.getTime())) return null;
  formatter ??= new Intl.DateTimeFormat(undefined, { dateStyle: 'long', timeStyle: 'short' });
  return formatter.formatToParts(date);
}

/**
 * The entry's date as shown, and the same date for its name: there the
 * marks between the figures (a screen reader says "colon" or "slash") are
 * spaces, the words and figures as shown.
 */
function entryDates(updatedAt) {
  const parts = dateParts(updatedAt);
  if (!parts) return { shown: UNKNOWN_DATE, spoken: UNKNOWN_DATE };
  return {
    shown: parts.map((part) => part.value).join(''),
    spoken: parts.map((part) => (part.type === 'literal' ? part.value.replace(/[^\p{L}\p{N}\s,]/gu, ' ') : part.value))
      .join('').replace(/\s+/g, ' ').trim(),
  };
}

/**
 * Wires the list's search and trash switch; answers renderLibrary.
 * @param {object} deps  document, els, records, and the library's switchArticle, renameArticle, setTrashed
 */
export function wireLibraryList(deps) {
  const { document, els, records } = deps;
  /**
   * Each article's list item as last drawn, with what it shows: a redraw
   * (each key of the search, each article opened) builds only the items
   * whose article changed, so its cost is what changed, not the library.
   */
  let rows = new Map();
  let emptyItem = null;

  const rowKey = (article) => `${isTrashed(article)}|${article.id === records.state.id}|${article.updatedAt}|${displayTitle(article)}`;

  function buildRow(article) {
    const title = displayTitle(article);
    const dates = entryDates(article.updatedAt);
    const li = document.createElement('li');
    const open = document.createElement('button');
    open.type = 'button';
    open.className = 'article-entry';
    open.dataset.id = article.id;
    const strong = document.createElement('strong');
    strong.textContent = title;
    // The date is a line of its own under the title: no separator to show.
    const date = document.createElement('span');
    date.textContent = dates.shown;
    // A space between, so the words shown read as the name says them.
    open.append(strong, ' ', date);
    // The name holds all the entry shows (its date too, in words), so that
    // the words on screen open it and same-titled articles can be told apart.
    open.setAttribute('aria-label', `Open ${title}, ${dates.spoken}`);
    open.disabled = isTrashed(article);
    open.setAttribute('aria-current', article.id === records.state.id ? 'true' : 'false');
    const { id } = article;
    open.addEventListener('click', () => { deps.switchArticle(id); });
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
      action('Restore', `Restore ${title}`, () => deps.setTrashed(id, false));
    } else {
      action('Rename', `Rename ${title}`, () => deps.renameArticle(id));
      action('Move to trash', `Move to trash, ${title}`, () => deps.setTrashed(id, true));
    }
    li.append(open, menu);
    return li;
  }

  /** The article's item: the one drawn before when it still shows the same. */
  function rowOf(article, key) {
    const held = rows.get(article.id);
    if (held && held.key === key) return held.li;
    const li = buildRow(article);
    rows.set(article.id, { key, li });
    return li;
  }

  /** What the list is to show (each entry's article and what its item shows), and the timer adding the rest. */
  let drawn = [];
  let rest = null;

  /**
   * Adds the entries from `at` on, a bounded number at a time with a pause
   * between, each item built only then: building and laying out thousands
   * of entries at once would hold the window for seconds, and the screen
   * shows only the first few.
   */
  function drawFrom(entries, at) {
    const end = Math.min(entries.length, at + (at === 0 ? FIRST_ITEMS : MORE_ITEMS));
    const fragment = document.createDocumentFragment();
    for (let i = at; i < end; i++) fragment.append(entries[i].li ?? rowOf(entries[i].article, entries[i].key));
    if (at === 0) els.libraryList.replaceChildren(fragment);
    else els.libraryList.append(fragment);
    rest = end < entries.length ? deps.clock.setTimeout(() => {
      rest = null;
      // Closed meanwhile: the next showing draws the list again from its cached items.
      if (els.workspaceDialog.open) drawFrom(entries, end);
      else drawn = [];
    }, ITEM_PAUSE_MS) : null;
  }

  function renderLibrary() {
    if (!records.libraryReady) return;
    const trash = els.libraryTrash.checked;
    const search = els.librarySearch.value;
    const matching = libraryEntries(records.articles, { trash, search });
    let entries;
    if (!matching.length) {
      emptyItem ??= document.createElement('li');
      emptyItem.className = 'library-empty';
      emptyItem.textContent = emptyListText(records.articles, { trash, search });
      entries = [{ li: emptyItem, key: emptyItem.textContent }];
    } else {
      entries = matching.map((article) => ({ article, key: rowKey(article) }));
    }
    // The same entries showing the same are left in place, or as far as they came.
    const same = (e, i) => drawn[i].key === e.key && drawn[i].article?.id === e.article?.id;
    if (entries.length === drawn.length && entries.every(same)) return;
    if (rest !== null) deps.clock.clearTimeout(rest);
    drawn = entries;
    drawFrom(entries, 0);
  }

  // The list marks the article in the editor as the current one.
  deps.changes.on(CHANGE.article, renderLibrary, 'library list');
  els.librarySearch.addEventListener('input', renderLibrary);
  els.libraryTrash.addEventListener('change', renderLibrary);
  return { renderLibrary };
}
