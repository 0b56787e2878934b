// The per-article workspace memory in prefs.workspace: where the caret, the
// scroll, the reviewer and the Read view were, recorded after the writer
// pauses and restored when the article comes back into the editor.
import { sanitizeWorkspace } from './model.js';

export const EDITOR_PAUSE = 100;
export const WINDOW_PAUSE = 150;
/** A Read view block counts as visible once its bottom is this far below the window's top. */
export const ANCHOR_MARGIN = 88;

const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

export function createWorkspaceMemory(ctx) {
  const { els, clock } = ctx;
  const win = () => ctx.window;

  /** The start offset of the first Read view block still in sight, else the selection start. */
  function readingAnchor() {
    const blocks = els.readingPreview.querySelectorAll('[data-from]');
    for (const el of blocks) {
      const from = Number(el.dataset.from);
      if (Number.isFinite(from) && el.getBoundingClientRect().bottom > ANCHOR_MARGIN) return from;
    }
    return els.editor.selectionStart;
  }

  const suspended = () => ctx.initializing || ctx.prefs.privateSession === true || ctx.clearing || ctx.importing;

  function setPosition(workspace, id, record) {
    Object.defineProperty(workspace.positions, id, { value: record, enumerable: true, writable: true, configurable: true });
  }

  function rememberWorkspace() {
    if (suspended()) return;
    const id = ctx.state.id;
    const workspace = sanitizeWorkspace(ctx.prefs.workspace, id);
    const ed = els.editor;
    const start = ed.selectionStart;
    const reading = ctx.previewOpen === true;
    const note = ctx.currentNote();
    workspace.activeId = id;
    setPosition(workspace, id, {
      start,
      end: ed.selectionEnd,
      scroll: ed.scrollTop,
      page: win()?.scrollY ?? 0,
      anchor: reading ? readingAnchor() : start,
      reviewFrom: note && Number.isFinite(note.from) ? note.from : start,
      reading,
      reviewer: els.reviewerSel.value === 'structure' ? 'structure' : 'clarity',
    });
    ctx.prefs.workspace = workspace;
    ctx.schedulePrefs();
  }

  function restoreWorkspace() {
    const id = ctx.state.id;
    const ed = els.editor;
    const positions = ctx.prefs.workspace?.positions;
    const rec = positions && hasOwn(positions, id) ? sanitizeWorkspace({ positions: { [id]: positions[id] } }).positions[id] : null;
    const length = ed.value.length;
    if (rec) {
      const start = Math.min(rec.start ?? 0, length);
      const end = Math.min(rec.end ? rec.end : start, length);
      ed.setSelectionRange(Math.min(start, end), Math.max(start, end));
      ed.scrollTop = rec.scroll ?? 0;
      ctx.setReviewer(rec.reviewer);
      ctx.startInspectorAt(rec.reviewFrom ? rec.reviewFrom : start);
      win()?.scrollTo?.(0, rec.page ?? 0);
    } else {
      ed.setSelectionRange(0, 0);
      ed.scrollTop = 0;
      ctx.setReviewer('clarity');
      ctx.startInspectorAt(null);
    }
    const workspace = sanitizeWorkspace(ctx.prefs.workspace, id);
    workspace.activeId = id;
    ctx.prefs.workspace = workspace;
    ctx.syncScroll();
    if (rec && rec.reading) {
      const anchor = Math.min(rec.anchor ?? 0, length);
      ed.setSelectionRange(anchor, anchor);
      ctx.actions.dispatch('view-read');
      ctx.scrollReadingTo(anchor);
    }
  }

  // One shared timer for the editor's and the window's pauses.
  let timer = null;
  function later(delay) {
    if (ctx.clearing) return;
    const epoch = ctx.persistenceEpoch;
    if (timer !== null) clock.clearTimeout(timer);
    timer = clock.setTimeout(() => {
      timer = null;
      if (ctx.clearing || epoch !== ctx.persistenceEpoch) return;
      ctx.rememberWorkspace();
    }, delay);
  }

  /** Drops the pending record of the writer's place, if any. */
  function cancelWorkspaceTimer() {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
  }

  function wire() {
    for (const type of ['select', 'keyup', 'mouseup', 'scroll', 'blur']) {
      els.editor.addEventListener(type, () => later(EDITOR_PAUSE));
    }
    win()?.addEventListener('scroll', () => later(WINDOW_PAUSE), { passive: true });
  }

  return { rememberWorkspace, restoreWorkspace, readingAnchor, cancelWorkspaceTimer, wire };
}

export function wireWorkspaceMemory(ctx) {
  const { wire, ...offered } = createWorkspaceMemory(ctx);
  Object.assign(ctx, offered);
  wire();
}
