// Reads an article as a sequence of Markdown-like blocks. This is a small
// line reader with fixed rules, not a Markdown parser: the Read view, the
// outline, the structure report and the export headline all share it, so
// they agree on what a heading or a paragraph is.

/**
 * @typedef {object} Block
 * @property {'paragraph'|'heading'|'quote'|'list'|'ordered'|'code'} type
 * @property {string} text
 * @property {number} from  start of the block's first line
 * @property {number} to    end of its last line (its "\n", or the text's end)
 * @property {number} [level]   headings only, 1–6
 * @property {number} [number]  ordered items only
 */

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})\s*$/;
const BLANK = /^\s*$/;
// The lazy text stops before an optional closing "#" run that follows a blank;
// a "#" glued to the text stays part of it.
const ATX = /^ {0,3}(#{1,6})[ \t]+(.+?)(?:[ \t]+#+[ \t]*)?$/s;
const SETEXT = /^ {0,3}(=+|-+)\s*$/;
const QUOTE = /^\s*> ?/;
const ITEM = /^\s*(?:[-+*]|([0-9]+)[.)])\s+/;
const INDENT = /^(?: {4}|\t)/;

/**
 * Splits `text` into blocks in document order.
 * @param {string} text
 * @returns {Block[]}
 */
export function articleBlocks(text) {
  const src = typeof text === 'string' ? text : String(text ?? '');
  /** @type {Block[]} */
  const blocks = [];
  let frontMatter = false;
  let fence = '';
  /** @type {Block|null} */
  let code = null;

  let start = 0;
  while (start < src.length) {
    const nl = src.indexOf('\n', start);
    const end = nl === -1 ? src.length : nl;
    const line = src.slice(start, end);
    const content = line.endsWith('\r') ? line.slice(0, -1) : line;
    readLine(content, start, end);
    start = end + 1;
  }
  return blocks;

  function readLine(content, from, to) {
    if (from === 0 && content === '---') {
      frontMatter = true;
      return;
    }
    if (frontMatter) {
      if (content === '---') frontMatter = false;
      return;
    }
    if (!fence) {
      const open = FENCE_OPEN.exec(content);
      if (open) {
        fence = open[1];
        code = { type: 'code', text: '', from, to };
        blocks.push(code);
        return;
      }
    } else {
      code.to = to;
      const close = FENCE_CLOSE.exec(content);
      if (close && close[1][0] === fence[0] && close[1].length >= fence.length) {
        fence = '';
        code = null;
      } else {
        code.text += content + '\n';
      }
      return;
    }
    if (BLANK.test(content)) return;

    const atx = ATX.exec(content);
    if (atx) {
      blocks.push({ type: 'heading', text: atx[2].trim(), from, to, level: atx[1].length });
      return;
    }

    const last = blocks[blocks.length - 1];
    const underline = SETEXT.exec(content);
    if (underline && last && last.type === 'paragraph' && !last.text.includes('\n') && last.to + 1 === from) {
      last.type = 'heading';
      last.to = to;
      last.level = underline[1][0] === '=' ? 1 : 2;
      return;
    }

    let type;
    let body;
    let number;
    let m;
    if ((m = QUOTE.exec(content))) {
      type = 'quote';
      body = content.slice(m[0].length);
    } else if ((m = ITEM.exec(content))) {
      type = m[1] === undefined ? 'list' : 'ordered';
      body = content.slice(m[0].length);
      if (type === 'ordered') number = Number(m[1]);
    } else if ((m = INDENT.exec(content))) {
      type = 'code';
      body = content.slice(m[0].length);
    } else {
      type = 'paragraph';
      body = content;
    }

    if (last && last.type === type && (type === 'paragraph' || type === 'quote' || type === 'code')
        && last.to + 1 === from) {
      last.text += '\n' + body;
      last.to = to;
      return;
    }
    const block = { type, text: body, from, to };
    if (type === 'ordered') block.number = number;
    blocks.push(block);
  }
}
