// Generated libraries and backups at the sizes the app accepts, written
// straight into a test's fresh HOME: thousands of article files of about
// 1,000 words, and a library backup of articles near the article limit.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { libraryDir } from './harness.mjs';

const WORDS = ('the a of and to in is was that for it with as on be by this are from at or an which have not but had '
  + 'they you were their one all we can her has there been if more when will would who so no out up into people writing '
  + 'article reader sentence paragraph clear simple plan often measured written different heading notes library folder '
  + 'garden river window morning market letter station winter harbour').split(' ');

/** Prose of about `words` words, different for each `seed`, made in a few microseconds a kilobyte. */
export function prose(words, seed) {
  let x = (seed * 2654435761 + 1) >>> 0;
  const next = () => { x = (x * 1103515245 + 12345) >>> 0; return x >>> 8; };
  const paragraphs = [];
  let sentences = [];
  let count = 0;
  while (count < words) {
    const n = 6 + (next() % 16);
    const s = [];
    for (let i = 0; i < n; i++) s.push(WORDS[next() % WORDS.length]);
    s[0] = s[0][0].toUpperCase() + s[0].slice(1);
    sentences.push(`${s.join(' ')}.`);
    count += n;
    if (sentences.length === 5) { paragraphs.push(sentences.join(' ')); sentences = []; }
  }
  if (sentences.length) paragraphs.push(sentences.join(' '));
  return paragraphs.join('\n\n');
}

const TOPICS = ['Field notes', 'Garden plan', 'Harbour letter', 'Winter market', 'River walk'];

/** The title of generated article `i`: five topics in turn, numbered. */
export const fixtureTitle = (i) => `${TOPICS[i % TOPICS.length]} ${i}`;
export const fixtureId = (i) => `article-gen-${String(i).padStart(5, '0')}`;

/** A stored article as the page writes one. */
export function fixtureArticle(i, body, at = new Date(Date.UTC(2025, 0, 1) + i * 60000).toISOString()) {
  return {
    body, createdAt: at, id: fixtureId(i), ignoredRuleIds: [], ignoredTerms: [], modeId: 'clear',
    personalWords: [], ruleOverrides: {}, title: fixtureTitle(i), updatedAt: at,
  };
}

/**
 * Writes `count` articles of about `words` words into the library of `home`
 * (from harness newHome), article `open` remembered as the one open last.
 * A few dozen bodies are made and each article gets one with its own number,
 * so writing 10,000 files takes seconds, not minutes.
 */
export function seedLibrary(home, count, { words = 1000, open = count - 1 } = {}) {
  const folder = join(libraryDir(home), 'articles');
  mkdirSync(folder, { recursive: true });
  const bodies = Array.from({ length: Math.min(count, 32) }, (_, k) => prose(words, k + 1));
  for (let i = 0; i < count; i++) {
    const article = fixtureArticle(i, `${bodies[i % bodies.length]}\n\nArticle ${i}.`);
    writeFileSync(join(folder, `${article.id}.json`), JSON.stringify(article, null, 2));
  }
  writeFileSync(join(libraryDir(home), 'prefs.json'),
    JSON.stringify({ workspace: { activeId: fixtureId(open), positions: {} } }, null, 2));
  return { title: fixtureTitle(open), id: fixtureId(open) };
}

/**
 * A library backup file of `count` articles of `chars` characters each
 * (ids that no generated library uses), written to `path`; answers its size
 * in bytes.
 */
export function writeBackup(path, count, chars) {
  const base = prose(Math.ceil(chars / 5), 7);
  const articles = [];
  for (let i = 0; i < count; i++) {
    const body = `${i} ${base}`.slice(0, chars);
    articles.push({ ...fixtureArticle(i, body), id: `restored-${i}`, title: `Restored ${i}` });
  }
  const text = JSON.stringify({ app: 'quorlin-library', version: 1, exportedAt: new Date().toISOString(), articles,
    settings: { prefs: {} } }, null, 2);
  writeFileSync(path, text);
  return Buffer.byteLength(text);
}

// The next frame drawn after what the page just did.
export const FRAME = 'new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))';

/** A page script typing `text` into the articles search a key at a time, as
 *  the field's own input would, answering each key's time to its next frame. */
export function searchTypingScript(text) {
  return `(async () => {
      const s = document.getElementById('librarySearch');
      s.focus();
      const out = [];
      for (const ch of ${JSON.stringify(text)}) {
        const t0 = performance.now();
        s.value += ch;
        s.dispatchEvent(new InputEvent('input', { bubbles: true, data: ch, inputType: 'insertText' }));
        await ${FRAME};
        out.push(Math.round(performance.now() - t0));
      }
      return out;
    })()`;
}
