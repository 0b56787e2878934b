// The current-note card of the review inspector: its category, passage and
// explanation, the proposed correction with its choices, and the buttons
// (Apply change, Show passage, Keep this word, Dismiss or Restore). It draws
// only; what a button does is the inspector's.
import { spokenText } from '../core/spoken-text.js';

const CATEGORY_LABELS = Object.freeze({
  spelling: 'Spelling',
  grammar: 'Grammar',
  sentence: 'Sentence length',
  passive: 'Passive voice',
  adverb: 'Adverb',
  wordiness: 'Wordiness',
  hedge: 'Hedge',
  simpler: 'Simpler word',
  repeated: 'Repeated word',
  paragraph: 'Paragraph',
  length: 'Length',
  todo: 'Placeholder',
});

const EXCERPT_LIMIT = 180;
// The card's parts that name and describe it.
const CARD_IDS = Object.freeze({
  category: 'noteCategory', excerpt: 'noteExcerpt', explanation: 'noteExplanation', spoken: 'noteExplanationSpoken',
});

/** Collapses every run of white space; a longer text is cut to n − 1 characters and "…". */
export function truncate(text, n) {
  const s = String(text ?? '').replace(/\s+/g, ' ');
  return s.length > n ? `${s.slice(0, n - 1)}…` : s;
}

export function categoryLabel(note) {
  if (note.prompt === true) return 'Self-review prompt';
  return CATEGORY_LABELS[note.category] || 'Structure';
}

/** Letters only, optionally joined by single apostrophes between letter runs. */
export function keepableWord(note) {
  return note.category === 'spelling' && /^\p{L}+(?:['\u2019]\p{L}+)*$/u.test(note.exactText ?? '');
}

/** An element of `doc` with `props`. */
export function element(doc, tag, props = {}) {
  return Object.assign(doc.createElement(tag), props);
}

/**
 * The region is named "Current editorial note" only: the note itself is the
 * name of its head, where stepping puts the focus, and a screen reader
 * entering the region on the way there would say it twice.
 */
export function nameCard(region) {
  region.setAttribute('aria-label', 'Current editorial note');
  region.removeAttribute('aria-describedby');
}

/**
 * Draws the card of `note` into `region` and names the region by it.
 * @param {object|null} correction  the engine's correction for the note, or null (no Apply)
 * @param {string} [where]  the words around the passage, for a note on the same words as another
 * @param {object} on  choose(index) of a suggestion, apply(), show(), keep(), dismiss()
 */
export function drawCard(region, note, { correction, inDismissed, where = '', on }) {
  const doc = region.ownerDocument;
  const el = (tag, props) => element(doc, tag, props);
  // A card button is described by the note it acts on.
  const cardButton = (props, run) => {
    const b = el('button', { type: 'button', ...props });
    b.setAttribute('aria-describedby', CARD_IDS.category);
    b.addEventListener('click', run);
    return b;
  };
  // The note's head is where stepping puts the focus: drawn anew for each
  // note, it is a new object to a screen reader, which reads a focus that
  // lands on it and says nothing when the focus stays on the same card. An
  // image by role, one named whole: Orca passes over a focused group or
  // paragraph in a page, and says "landmark" before a region, which the card
  // around it already is.
  const head = el('div', { id: CARD_IDS.category, className: 'note-category', textContent: categoryLabel(note) });
  head.tabIndex = -1;
  head.setAttribute('role', 'img');
  // Words only: a colon would be read out by name, and so would the
  // Markdown marks of a passage or an explanation.
  const passage = truncate(note.exactText, EXCERPT_LIMIT);
  head.setAttribute('aria-label', `${categoryLabel(note)}, ${spokenText(passage)}${where ? `, in ${where}` : ''}`);
  const explanation = note.explanation ?? '';
  const spoken = spokenText(explanation);
  head.setAttribute('aria-describedby', spoken === explanation ? CARD_IDS.explanation : CARD_IDS.spoken);
  const card = [
    head,
    el('p', { id: CARD_IDS.excerpt, className: 'note-excerpt', textContent: passage }),
    el('p', { id: CARD_IDS.explanation, className: 'note-explanation', textContent: explanation }),
  ];
  // Hidden: it describes the head, and is not read a second time.
  if (spoken !== explanation) card.push(el('span', { id: CARD_IDS.spoken, hidden: true, textContent: spoken }));
  const actions = el('div', { className: 'note-actions' });
  if (correction) {
    const preview = el('div', { className: 'correction-preview' });
    preview.append(
      el('span', { className: 'correction-label', textContent: 'Original' }),
      el('span', { className: 'correction-original', textContent: correction.expectedText }),
      el('span', { className: 'correction-label', textContent: 'Proposed' }),
      el('span', { className: 'correction-proposed', textContent: correction.replacement === '' ? '(Remove this text)' : correction.replacement }),
    );
    card.push(preview);
    const choices = note.fix && Array.isArray(note.fix.replacements) ? note.fix.replacements : [];
    if (choices.length > 1) {
      const label = el('label', { className: 'correction-choice', textContent: 'Suggestion ' });
      const select = el('select', { id: 'correctionChoice' });
      choices.forEach((c, i) => {
        select.append(el('option', { value: String(i), textContent: c === '' ? 'Remove this text' : c }));
      });
      select.selectedIndex = Math.max(0, choices.indexOf(note.fix.replacement));
      select.addEventListener('change', () => on.choose(select.selectedIndex));
      label.append(select);
      card.push(label);
    }
    actions.append(cardButton({ id: 'applyNote', textContent: 'Apply change' }, on.apply));
  }
  actions.append(cardButton({ textContent: 'Show passage' }, on.show));
  if (keepableWord(note)) actions.append(cardButton({ textContent: 'Keep this word' }, on.keep));
  actions.append(cardButton({ id: 'dismissNote', textContent: inDismissed ? 'Restore note' : 'Dismiss' }, on.dismiss));
  // The note's texts scroll in a box of their own above the actions, so that
  // in a short sheet they are never drawn under the action row.
  const body = el('div', { className: 'note-body' });
  body.append(...card);
  region.append(body, actions);
  nameCard(region, note);
}
