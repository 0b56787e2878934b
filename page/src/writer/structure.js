// The outline, per-section word counts and structure notes of an article,
// all derived from its blocks.
import { articleBlocks } from './blocks.js';
import { structureNote } from './notes.js';

/**
 * @typedef {object} Section
 * @property {string} title
 * @property {number} from
 * @property {number} to
 * @property {number} words
 *
 * @typedef {import('./notes.js').StructureNote} StructureNote
 */

// A contraction is one word; a decimal point splits a number in two.
const WORD = /[\p{L}\p{N}]+(?:['\u2019][\p{L}\p{N}]+)*/gu;

/** The number of words in `text`. */
export function countWords(text) {
  let n = 0;
  WORD.lastIndex = 0;
  while (WORD.exec(text)) n += 1;
  return n;
}

const OPENING_PROMPT = 'Self-review prompt: does this opening tell your intended reader what the article will explore? '
  + 'This is a question, not a detected problem.';

/**
 * @param {string} text
 * @param {number} [paragraphWords] long-paragraph threshold
 * @param {boolean} [hasTitle] the article's title stands for a level-one heading
 * @returns {{headings: import('./blocks.js').Block[], sections: Section[], issues: StructureNote[]}}
 */
export function structureReport(text, paragraphWords = 120, hasTitle = false) {
  const src = typeof text === 'string' ? text : String(text ?? '');
  const blocks = articleBlocks(src);
  const headings = blocks.filter((b) => b.type === 'heading');

  /** @type {Section[]} */
  const sections = [{ title: 'Opening', from: 0, to: headings.length ? headings[0].from : src.length, words: 0 }];
  headings.forEach((h, i) => {
    sections.push({ title: h.text, from: h.from, to: i + 1 < headings.length ? headings[i + 1].from : src.length, words: 0 });
  });
  // Blocks and sections are both in document order, so one forward walk finds
  // the last section that starts at or before each block.
  let current = 0;
  for (const block of blocks) {
    if (block.type === 'heading' || block.type === 'code') continue;
    while (current + 1 < sections.length && sections[current + 1].from <= block.from) current += 1;
    sections[current].words += countWords(block.text);
  }
  // Only the implicit opening goes when it is empty; a heading the writer
  // happened to call "Opening" keeps its place in the outline.
  const kept = sections.filter((s, i) => i > 0 || s.words > 0);

  /** @type {StructureNote[]} */
  const issues = [];
  let level = hasTitle ? 1 : 0;
  let firstParagraph = null;
  for (const block of blocks) {
    if (block.type === 'heading') {
      if (block.level > level + 1) {
        issues.push(note(src, block, 'heading-gap',
          `Heading level ${block.level} skips level ${level + 1}. Consider a consistent hierarchy.`,
          { replacement: liftHeading(src.slice(block.from, block.to), level + 1) }));
      }
      level = block.level;
    } else if (block.type === 'paragraph') {
      if (!firstParagraph) firstParagraph = block;
      const words = countWords(block.text);
      // One note per long paragraph block, on its range, shown in the
      // Structure list. The analyzer's "paragraph-long" covers the same
      // threshold as one document-wide count of blank-line pieces (code and
      // headings included) and is shown in the Clarity list; both are kept.
      if (words > paragraphWords) {
        issues.push(note(src, block, 'long-paragraph',
          `This paragraph has ${words} words (profile threshold: ${paragraphWords}). Consider a break where the idea changes.`));
      }
    }
  }
  if (firstParagraph) issues.push(note(src, firstParagraph, 'opening-prompt', OPENING_PROMPT));
  // Array.prototype.sort is stable: a long first paragraph keeps its
  // long-paragraph note ahead of the prompt.
  issues.sort((a, b) => a.from - b.from || a.to - b.to);

  return { headings, sections: kept, issues };
}

function note(src, block, ruleId, explanation, fix) {
  return structureNote({
    ruleId, from: block.from, to: block.to, text: src, explanation, prompt: ruleId === 'opening-prompt', fix,
  });
}

/** Rewrites a heading's source so that it reads as heading level `target`. */
function liftHeading(source, target) {
  const atx = /^( {0,3})(#{1,6})(?=[ \t])/.exec(source);
  if (atx) return atx[1] + '#'.repeat(target) + source.slice(atx[0].length);
  // A setext heading: only a level-two one can skip a level, and only to one,
  // so its dashed underline becomes the same number of "=".
  const cut = source.lastIndexOf('\n') + 1;
  const underline = source.slice(cut);
  return source.slice(0, cut) + underline.replace(/-+/, (run) => '='.repeat(run.length));
}
