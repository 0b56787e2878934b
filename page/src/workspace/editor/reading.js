// The Read view and the print copy: the article drawn as reading blocks from
// text nodes only. Nothing named in the text is fetched or followed: links
// become disclosures that show their destination, images a placeholder.
import { articleBlocks } from '../../writer/blocks.js';

// The inline forms in their precedence; at one position the earlier wins.
const FORMS = [
  { kind: 'link', re: /(!?)\[([^\]\n]+)\]\(([^)\n]*)\)/g },
  { kind: 'code', re: /`([^`\n]+)`/g },
  { kind: 'strong', re: /\*\*([^*\n]+)\*\*/g },
  { kind: 'em', re: /\*([^*\n]+)\*/g },
];

/**
 * Splits a block's text into plain runs and inline forms, left to right,
 * without scanning a form's content again. Tokens: { type: "text"|"code"|
 * "strong"|"em", text } and { type: "link"|"image", text, href }.
 * @param {string} text
 */
export function inlineTokens(text) {
  const tokens = [];
  const next = FORMS.map(() => null);
  let pos = 0;
  for (;;) {
    let best = -1;
    for (let i = 0; i < FORMS.length; i += 1) {
      let m = next[i];
      if (m === undefined) continue;
      if (m === null || m.index < pos) {
        const re = FORMS[i].re;
        re.lastIndex = pos;
        m = re.exec(text) ?? undefined;
        next[i] = m;
        if (m === undefined) continue;
      }
      if (best < 0 || m.index < next[best].index) best = i;
    }
    if (best < 0) break;
    const m = next[best];
    if (m.index > pos) tokens.push({ type: 'text', text: text.slice(pos, m.index) });
    const kind = FORMS[best].kind;
    if (kind === 'link') tokens.push({ type: m[1] ? 'image' : 'link', text: m[2], href: m[3] });
    else tokens.push({ type: kind, text: m[1] });
    pos = m.index + m[0].length;
  }
  if (pos < text.length) tokens.push({ type: 'text', text: text.slice(pos) });
  return tokens;
}

/**
 * The reading layout of an article: the drawn blocks in order. Each entry is
 * { tag, text, from, to, inline } or a list { tag: "ul"|"ol", start?, items:
 * [{ text, from, to, value? }] }.
 */
export function readingLayout(body, title) {
  const blocks = articleBlocks(body);
  const out = [];
  const cleanTitle = String(title ?? '');
  const first = blocks[0];
  if (cleanTitle && !(first && first.type === 'heading' && first.level === 1 && first.text === cleanTitle)) {
    out.push({ tag: 'h1', text: cleanTitle, from: 0, to: 0, inline: false });
  }
  let list = null;
  let expected = 0;
  for (const b of blocks) {
    if (b.type === 'list' || b.type === 'ordered') {
      const tag = b.type === 'list' ? 'ul' : 'ol';
      if (!list || list.tag !== tag) {
        list = { tag, items: [] };
        if (tag === 'ol') {
          list.start = b.number ?? 1;
          expected = list.start;
        }
        out.push(list);
      }
      const item = { text: b.text, from: b.from, to: b.to };
      if (tag === 'ol') {
        const n = b.number ?? 1;
        if (n !== expected) item.value = n;
        expected = n + 1;
      }
      list.items.push(item);
      continue;
    }
    list = null;
    if (b.type === 'heading') out.push({ tag: `h${b.level}`, text: b.text, from: b.from, to: b.to, inline: true });
    else if (b.type === 'quote') out.push({ tag: 'blockquote', text: b.text, from: b.from, to: b.to, inline: true });
    else if (b.type === 'code') out.push({ tag: 'pre', text: b.text, from: b.from, to: b.to, inline: false });
    else out.push({ tag: 'p', text: b.text, from: b.from, to: b.to, inline: true });
  }
  if (!blocks.length && body) out.push({ tag: null, text: body });
  return out;
}

function appendInline(doc, parent, text) {
  for (const t of inlineTokens(text)) {
    if (t.type === 'text') {
      parent.appendChild(doc.createTextNode(t.text));
    } else if (t.type === 'image') {
      const span = doc.createElement('span');
      span.className = 'image-placeholder';
      span.textContent = `Image omitted: ${t.text} (${t.href})`;
      parent.appendChild(span);
    } else if (t.type === 'link') {
      const details = doc.createElement('details');
      details.className = 'source-link';
      const summary = doc.createElement('summary');
      summary.textContent = t.text;
      summary.setAttribute('role', 'button');
      summary.setAttribute('aria-expanded', 'false');
      summary.setAttribute('aria-label', `${t.text} — inspect link destination`);
      const dest = doc.createElement('span');
      dest.textContent = t.href === '' ? 'No destination' : t.href;
      details.append(summary, dest);
      parent.appendChild(details);
    } else {
      const el = doc.createElement(t.type === 'code' ? 'code' : t.type);
      el.textContent = t.text;
      parent.appendChild(el);
    }
  }
}

function offsets(el, from, to) {
  el.dataset.from = String(from);
  el.dataset.to = String(to);
}

/**
 * Empties `target` and draws the article into it.
 * @param {HTMLElement} target
 * @param {string} body
 * @param {string} title
 */
export function renderReading(target, body, title) {
  const doc = target.ownerDocument;
  const frag = doc.createDocumentFragment();
  for (const entry of readingLayout(body, title)) {
    if (entry.tag === null) {
      frag.appendChild(doc.createTextNode(entry.text));
    } else if (entry.items) {
      const list = doc.createElement(entry.tag);
      if (entry.tag === 'ol') list.start = entry.start;
      for (const item of entry.items) {
        const li = doc.createElement('li');
        if (item.value !== undefined) li.value = item.value;
        offsets(li, item.from, item.to);
        appendInline(doc, li, item.text);
        list.appendChild(li);
      }
      frag.appendChild(list);
    } else {
      const el = doc.createElement(entry.tag);
      offsets(el, entry.from, entry.to);
      if (entry.inline) appendInline(doc, el, entry.text);
      else el.textContent = entry.text;
      frag.appendChild(el);
    }
  }
  target.replaceChildren(frag);
}

/** The drawn elements that carry a start offset, in document order. */
function anchored(view) {
  return view.querySelectorAll('[data-from]');
}

// The reading anchor is the first block whose bottom lies more than 88 px
// below the window's top; a block scrolled to sits just above that line, so
// scrolling to an anchor and reading it back give the same block.
const ANCHOR_LINE = 88;

/** Scrolls the Read view so the block holding `offset` is at its top. */
export function scrollReadingTo(view, offset) {
  let hit = null;
  for (const el of anchored(view)) {
    if (Number(el.dataset.from) <= offset) hit = el;
    else break;
  }
  if (!hit) return;
  try {
    const win = view.ownerDocument.defaultView;
    const style = win.getComputedStyle(view);
    if (/(auto|scroll)/.test(style.overflowY) && view.scrollHeight > view.clientHeight) {
      view.scrollTop += hit.getBoundingClientRect().top - view.getBoundingClientRect().top;
    } else {
      win.scrollBy(0, hit.getBoundingClientRect().top - (ANCHOR_LINE - 1));
    }
  } catch {
    // Scrolling is a convenience; the view stays usable without it.
  }
}
