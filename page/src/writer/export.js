// The text of a Markdown or plain-text export, or of a clipboard copy,
// headed by the article's title when the writer wants a headline.
import { articleBlocks } from './blocks.js';

/**
 * @param {string} title
 * @param {string} body
 * @param {{headline?: boolean, markdown?: boolean}} [options]
 * @returns {string}
 */
export function exportArticle(title, body, options) {
  const { headline = true, markdown = true } = options ?? {};
  const text = typeof body === 'string' ? body : String(body ?? '');
  const clean = String(title ?? '').replace(/[\r\n]+/g, ' ').trim();
  if (!headline || clean === '') return text;
  // A body that already opens with the same level-one heading needs no second one.
  const first = articleBlocks(text)[0];
  if (first && first.type === 'heading' && first.level === 1 && first.text === clean) return text;
  return (markdown ? '# ' : '') + clean + '\n\n' + text;
}
