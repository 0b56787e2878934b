// The notes the inspector shows: the reviewer's list of a result, split into
// the groups by the stored dismissals and narrowed by the category filter;
// which of them is current; and what the card says when none is.
import { TEXT } from './review-text.js';
import { splitByDismissal } from './dismissal-keys.js';

/** A place, not a note: the next drawing lands on the first note ending at or after `from`. */
export const marker = (from) => ({ from, ruleId: '', exactText: '' });
export const isMarker = (n) => !!n && n.ruleId === '' && n.exactText === '' && !('category' in n);

/** The notes of `reviewer` in result `r` (none without a result). */
export function reviewerList(r, reviewer) {
  if (!r) return [];
  if (reviewer === 'structure') return (r.structure && Array.isArray(r.structure.issues)) ? r.structure.issues : [];
  return Array.isArray(r.issues) ? r.issues : [];
}

/**
 * The notes on show: those of the group, of the category filtered for.
 * @param {object[]} list the reviewer's notes
 * @param {string[]} stored the article's dismissal keys
 * @param {string} group remaining, prompts or dismissed
 * @param {string} category a category, or all
 * @returns {{parts: object, groupList: object[], notes: object[]}} the split, the group's notes, those on show
 */
export function notesOnShow(list, stored, group, category) {
  const parts = splitByDismissal(list, stored);
  const groupList = group === 'prompts' ? parts.prompts : group === 'dismissed' ? parts.dismissed : parts.remaining;
  const notes = category === 'all' ? groupList : groupList.filter((n) => n.category === category);
  return { parts, groupList, notes };
}

/**
 * The index of the current note among `notes`: the nearest of the active
 * note's rule and passage, else the first ending at or after it (or after
 * the caret, without one), else the first; -1 when there is none.
 */
export function chooseActive(notes, active, caret) {
  const ref = active ? active.from : caret;
  let index = -1;
  if (active && !isMarker(active)) {
    let best = Infinity;
    notes.forEach((n, i) => {
      if (n.ruleId !== active.ruleId || n.exactText !== active.exactText) return;
      const dist = Math.abs(n.from - ref);
      if (dist < best) { best = dist; index = i; }
    });
  }
  if (index === -1) index = notes.findIndex((n) => n.to >= ref);
  if (index === -1 && notes.length) index = 0;
  return index;
}

/** What the card says when no note is on show. */
export function emptyText({ parts, groupList }, group, category) {
  if (category !== 'all' && groupList.length) return TEXT.filtered;
  if (group === 'dismissed') return TEXT.noDismissed;
  if (group === 'prompts') return TEXT.noPrompts;
  if (parts.dismissed.some((n) => n.prompt !== true)) return TEXT.noRemaining;
  return TEXT.none;
}
