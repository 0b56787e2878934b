// The per-article workspace memory in prefs.workspace: where the caret, the
// scroll, the reviewer and the Read view were, recorded after the writer
// pauses and restored when the article comes back into the editor.
import { sanitizeWorkspace } from '../core/model.js';
import { handFocusWhenActive } from '../core/focus.js';
import { createDeadline } from '../core/deadline.js';

const EDITOR_PAUSE = 100;
const WINDOW_PAUSE = 150;
/** A Read view block counts as visible once its bottom is this far below the window's top. */
const ANCHOR_MARGIN = 88;

const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

function createWorkspaceMemory(deps) {
  const { els, clock, records } = deps;
  const win = () => deps.window;

  /** The start offset of the first Read view block still in sight, else the selection start. */
  function readingAnchor() {
    const blocks = els.readingPreview.querySelectorAll('[data-from]');
    for (const el of blocks) {
      const from = Number(el.dataset.from);
      if (Number.isFinite(from) && el.getBoundingClientRect().bottom > ANCHOR_MARGIN) return from;
    }
    return els.editor.selectionStart;
  }

  // After a clear, the place is stored again only with the writer's next
  // change: the fresh article's own load and scroll are not one.
  const suspended = () => records.initializing || records.prefs.privateSession === true || records.clearing || records.importing
    || records.localDataCleared;

  function setPosition(workspace, id, record) {
    Object.defineProperty(workspace.positions, id, { value: record, enumerable: true, writable: true, configurable: true });
  }

  function rememberWorkspace() {
    if (suspended()) return;
    const id = records.state.id;
    const workspace = sanitizeWorkspace(records.prefs.workspace, id);
    const ed = els.editor;
    const start = ed.selectionStart;
    const reading = records.previewOpen === true;
    const note = deps.currentNote();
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
    records.prefs.workspace = workspace;
    deps.schedulePrefs();
  }

  function restoreWorkspace() {
    const id = records.state.id;
    const ed = els.editor;
    const positions = records.prefs.workspace?.positions;
    const rec = positions && hasOwn(positions, id) ? sanitizeWorkspace({ positions: { [id]: positions[id] } }).positions[id] : null;
    const length = ed.value.length;
    if (rec) {
      const start = Math.min(rec.start ?? 0, length);
      const end = Math.min(rec.end ? rec.end : start, length);
      ed.setSelectionRange(Math.min(start, end), Math.max(start, end));
      ed.scrollTop = rec.scroll ?? 0;
      deps.setReviewer(rec.reviewer);
      deps.startInspectorAt(rec.reviewFrom ? rec.reviewFrom : start);
      win()?.scrollTo?.(0, rec.page ?? 0);
    } else {
      ed.setSelectionRange(0, 0);
      ed.scrollTop = 0;
      deps.setReviewer('clarity');
      deps.startInspectorAt(null);
    }
    const workspace = sanitizeWorkspace(records.prefs.workspace, id);
    workspace.activeId = id;
    records.prefs.workspace = workspace;
    deps.syncScroll();
    if (rec && rec.reading) {
      const anchor = Math.min(rec.anchor ?? 0, length);
      ed.setSelectionRange(anchor, anchor);
      deps.actions.dispatch('view-read');
      deps.scrollReadingTo(anchor);
    }
  }

  // One shared timer for the editor's and the window's pauses; the epoch is
  // the one of the last change it waits for.
  let epoch = 0;
  const pause = createDeadline(clock, () => {
    if (records.clearing || epoch !== records.persistenceEpoch) return;
    rememberWorkspace();
  });
  function later(delay) {
    if (records.clearing) return;
    epoch = records.persistenceEpoch;
    pause.push(delay);
  }

  /** Drops the pending record of the writer's place, if any. */
  function cancelWorkspaceTimer() {
    pause.cancel();
  }

  function wire() {
    for (const type of ['select', 'keyup', 'mouseup', 'scroll', 'blur']) {
      els.editor.addEventListener(type, () => later(EDITOR_PAUSE));
    }
    win()?.addEventListener('scroll', () => later(WINDOW_PAUSE), { passive: true });
  }

  /**
   * The place just restored takes the keyboard focus when nothing in the page
   * has it: the caret the editor keeps, or the Read view. It takes it at
   * once, so that the first key lands; a screen reader hears it then, or
   * when the window takes the keyboard.
   */
  function focusWriting() {
    const doc = els.editor.ownerDocument;
    if (doc.activeElement && doc.activeElement !== doc.body) return;
    handFocusWhenActive(records.previewOpen ? els.readingPreview : els.editor);
  }

  return { rememberWorkspace, restoreWorkspace, focusWriting, readingAnchor, cancelWorkspaceTimer, wire };
}

export function wireWorkspaceMemory(deps) {
  const { wire, ...offered } = createWorkspaceMemory(deps);
  wire();
  return offered;
}
