// The golden articles and the requests they are analysed with.
import { readFileSync } from 'node:fs';

const here = (name) => new URL(name, import.meta.url);

export const GOLDEN = [
  { name: 'how-to-backups', request: { mode: 'clear', textRevision: 1, title: 'Nightly backups' } },
  { name: 'essay-maps', request: { mode: 'essay', textRevision: 2, title: 'The map is not the walk' } },
  { name: 'notes-meeting', request: { mode: 'clear', textRevision: 3, title: '', ignoredTerms: ['really'] } },
].map((g) => ({
  ...g,
  text: readFileSync(here(`${g.name}.md`), 'utf8'),
  resultPath: here(`${g.name}.json`),
}));

/** The request for one article. */
export const requestFor = (g) => ({ ...g.request, text: g.text });
