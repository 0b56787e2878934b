// The change channel: what several features react to, told once by the
// feature where it happens. The editor tells of a change of the text or the
// title, a load of a new article into the editor, and the review of a result
// on screen; the pipeline, the save scheduler, find and the sample listen,
// and what follows a load (the profile controls and note, the sample button,
// the library list, the view, the review and its analysis) is each one's own
// listener. Start-up, the library's retry and a backup's restore tell of
// preferences adopted from the store; the settings apply them to the page.

const inTurn = (name, fn) => fn();

export const CHANGE = Object.freeze({
  /** The body or the title changed in the editor; detail: { field: 'body' | 'title' }. */
  text: 'text',
  /**
   * Another article is now the one in the editor, its fields filled; detail:
   * { view?: 'write' } the view it opens in, { analyse?: false } when the one
   * who loaded it starts the analysis itself, later.
   */
  article: 'article',
  /** A review result was drawn; detail: the result. */
  review: 'review',
  /**
   * The preferences record was replaced by stored ones; the page shows them.
   * detail: { redraw?: true } when the article is shown under them at once
   * (a backup's restore): its profile controls, the view they name, an
   * analysis; start-up draws these with the article it loads.
   */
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
    /**
     * Calls `fn(detail)` at each change of this kind, in the order listeners
     * came; `name` is what the listener is called when a change is told step by step.
     */
    on(kind, fn, name = kind) { listOf(kind).push({ fn, name }); },
    /** Tells every listener; `step(name, run)` runs each one (start-up isolates them). */
    emit(kind, detail, step = inTurn) {
      for (const { fn, name } of listOf(kind)) step(name, () => fn(detail));
    },
  };
}
