// What the review inspector says: the card's and the list's empty states,
// the answers to applying, keeping a word and dismissing, and the reset question.
import { PERSONAL_WORDS_LIMIT } from '../core/model.js';

export const TEXT = Object.freeze({
  unavailable: 'Review is unavailable. Your writing is unchanged. Editing again will retry.',
  filtered: 'No notes in this category. Change the filter in Options.',
  noDismissed: 'No dismissed notes.',
  noPrompts: 'No self-review prompts for this article.',
  noRemaining: 'No remaining findings. Your dismissed notes are kept separately.',
  none: 'No findings detected. This is not a judgment of the article’s meaning.',
  emptyGroup: 'No notes in this group.',
  textChanged: 'Text changed — change not applied. Review the passage again.',
  refused: 'This editor could not apply an undoable change. You can edit the passage manually.',
  applied: (undo) => `Applied. Undo with ${undo} if the meaning changed.`,
  wordLimit: `Your article already has ${PERSONAL_WORDS_LIMIT} voice words. Edit the list in Settings → Review before adding another.`,
  kept: (word) => `Kept ${word} as one of your words.`,
  dismissed: 'Note dismissed.',
  restored: 'Note restored.',
  resetQuestion: 'Reset dismissal decisions for this article? All dismissed notes will return.',
  reset: 'Dismissal decisions reset.',
});
