// The change channel: what several features react to, told once by the
// feature where it happens. The editor tells of a change of the text or the
// title, a load of a new article into the editor, and the review of a result
// on screen; the pipeline, the save scheduler, find and the sample listen.
// Start-up, the library's retry and a backup's restore tell of preferences
// adopted from the store; the settings apply them to the page.

export const CHANGE = Object.freeze({
  /** The body or the title changed in the editor; detail: { field: 'body' | 'title' }. */
  text: 'text',
  /** Another article is now the one in the editor. */
  article: 'article',
  /** A review result was drawn; detail: the result. */
  review: 'review',
  /** The preferences record was replaced by stored ones; the page shows them. */
  prefs: 'prefs',
});

export function createChanges() {
  const listeners = new Map(Object.values(CHANGE).map((kind) => [kind, []]));
  const listOf = (kind) => {
    const list = listeners.get(kind);
    if (!list) throw new Error(`There is no change "${kind}".`);
    return list;
  };
  return {
    /** Calls `fn(detail)` at each change of this kind, in the order listeners came. */
    on(kind, fn) { listOf(kind).push(fn); },
    emit(kind, detail) {
      for (const fn of listOf(kind)) fn(detail);
    },
  };
}
