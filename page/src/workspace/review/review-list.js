// The "All notes" list of the review inspector: the notes of the group and
// category on show, fifty at a time, the current one marked, and its own
// controls (All notes, Load more, Close). Choosing an entry goes back to the
// card on that note.
import { TEXT } from './review-text.js';
import { element, truncate } from './review-card.js';
import { listenKept } from '../core/fresh-name.js';

const FINDINGS_STEP = 50;
const ENTRY_LIMIT = 100;

/**
 * @param {object} d
 * @param {object} d.els  issues, findingsView, findingsList, loadMoreNotes, allNotes, closeFindings, findingGroup
 * @param {() => object[]} d.notes  the notes on show
 * @param {() => number} d.selected  the index of the current note
 * @param {() => boolean} d.hasResult  a result is on screen
 * @param {(index: number) => void} d.select  shows the note at `index` on the card
 */
export function createNoteList({ els, notes, selected, hasResult, select }) {
  const doc = els.issues.ownerDocument;
  let limit = FINDINGS_STEP;

  function hide() {
    els.findingsView.hidden = true;
    els.issues.hidden = false;
  }

  function render() {
    const list = notes();
    const items = [];
    if (hasResult()) {
      if (!list.length) items.push(element(doc, 'li', { textContent: TEXT.emptyGroup }));
      list.slice(0, limit).forEach((note, i) => {
        // A passage of white space alone (a doubled space) would leave the entry without a name.
        const text = truncate(note.exactText?.trim() ? note.exactText : note.explanation, ENTRY_LIMIT);
        const b = element(doc, 'button', { type: 'button', id: `finding-${i}`, textContent: `${note.prompt === true ? 'Prompt: ' : ''}${text}` });
        if (i === selected()) b.setAttribute('aria-current', 'true');
        b.addEventListener('click', () => {
          hide();
          select(i);
        });
        const li = element(doc, 'li');
        li.append(b);
        items.push(li);
      });
    }
    els.findingsList.replaceChildren(...items);
    els.loadMoreNotes.hidden = !(hasResult() && list.length > limit);
  }

  /** The list is redrawn with the card while it shows. */
  function refresh() {
    if (!els.findingsView.hidden) render();
  }

  /** Nothing to list: the unavailable state. */
  function clear() {
    els.findingsView.hidden = true;
    els.findingsList.replaceChildren();
    els.loadMoreNotes.hidden = true;
  }

  listenKept(els.allNotes, 'click', () => {
    limit = FINDINGS_STEP;
    els.issues.hidden = true;
    els.findingsView.hidden = false;
    render();
    els.findingGroup.focus();
  });
  els.loadMoreNotes.addEventListener('click', () => {
    const first = limit;
    limit += FINDINGS_STEP;
    render();
    const b = doc.getElementById(`finding-${first}`);
    if (b) b.focus();
  });
  els.closeFindings.addEventListener('click', () => {
    hide();
    els.issues.focus();
  });

  return {
    render,
    refresh,
    hide,
    clear,
    /** Another group: the list starts again at its first fifty. */
    restart() { limit = FINDINGS_STEP; },
  };
}
