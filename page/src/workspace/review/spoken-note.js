// What a screen reader is given of a note beyond what the card shows: for a
// note on words that another note on show is on too, the words around it, so
// that the notes differ by more than their numbers.
import { wordsAround } from '../core/spoken-text.js';

const sameWords = (a, b) => String(a ?? '').trim().toLowerCase() === String(b ?? '').trim().toLowerCase();

/**
 * The words that tell `note` from the other notes on show that are on the
 * same words, or '' when no other is.
 * @param {string} text  the text the notes were found in
 * @param {object} note
 * @param {object[]} notes  the notes on show
 */
export function whereWords(text, note, notes) {
  const twin = notes.some((n) => n !== note && sameWords(n.exactText, note.exactText));
  return twin ? wordsAround(text, note.from, note.to) : '';
}
