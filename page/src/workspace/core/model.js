// The article and preference records: defaults, ids, and the cleaning that
// every record read from disk, browser storage or a file goes through before
// the page uses it. Pure functions; the clock and the random sources are
// arguments so tests can pin them.
import { MODES, READING_WPM, THRESHOLD_PAIRS, WPM_RANGE } from '../../engine/profiles.js';
import { DIALECT_NAMES } from '../../proofreader/protocol.js';
import { ID_PATTERN } from '../../writer/backup.js';

/** The longest title the title field, a rename and an import give an article. */
export const TITLE_LIMIT = 120;
/** The most words to ignore and voice (personal) words an article keeps. */
export const IGNORED_TERMS_LIMIT = 200;
export const PERSONAL_WORDS_LIMIT = 300;
/**
 * The longest entry a word list takes from a file: past the longest words
 * of any dictionary (some 45 letters) and room for a short phrase or product
 * name, while a full list stays far inside what the list's field can show.
 */
const WORD_LENGTH_LIMIT = 100;
/**
 * The longest article body the page takes in (in UTF-16 units, as the
 * editor holds it), some 40,000 words: the longest text that, in the real
 * window on a loaded 8-core machine (bench/article-size.mjs), imported
 * within 2 s and then took keys at a median under 50 ms from keydown to
 * frame in every run (250,000: 1.0 to 1.5 s, 31 to 36 ms); 300,000 and
 * 400,000 did so only in some runs (39 to 88 ms a key), 500,000 in none, and
 * 1,000,000 took 3 s and more to import and 200 ms a key.
 */
export const ARTICLE_LIMIT = 250000;

/**
 * A size as the writer reads it: characters (or bytes) in KB, or from a
 * million on in MB to one decimal, rounded up, so that a size just over the
 * limit never reads as the limit itself.
 */
export const sizeText = (n) => (n < 1e6 ? `${Math.ceil(n / 1e3)} KB` : `${(Math.ceil(n / 1e5) / 10).toFixed(1)} MB`);

/**
 * A library listing's articles split by the article limit: `kept` to open,
 * and `held` (too long to open, with the name the writer knows each by and
 * its size) from the articles themselves and from `tooLong`, the files the
 * host measured too large to read.
 * @param {any[]} articles
 * @param {any} tooLong  [{ id, size }] in bytes, or anything else for none
 */
export function splitOverlong(articles, tooLong) {
  const kept = [];
  const held = [];
  for (const a of articles) {
    if (isRecord(a) && typeof a.body === 'string' && a.body.length > ARTICLE_LIMIT) {
      const title = typeof a.title === 'string' ? a.title.slice(0, TITLE_LIMIT) : '';
      held.push({ id: String(a.id), name: title ? `“${title}”` : `${a.id}.json`, size: a.body.length });
    } else kept.push(a);
  }
  for (const t of Array.isArray(tooLong) ? tooLong : []) {
    if (isRecord(t) && typeof t.id === 'string') held.push({ id: t.id, name: `${t.id}.json`, size: Number(t.size) || 0 });
  }
  return { kept, held };
}

/** The notice for articles too long to open, or '' for none. */
export const overlongText = (held) => (held.length === 0 ? ''
  : `${held.length === 1 ? 'An article is' : 'Some articles are'} longer than an article can hold (at most `
    + `${sizeText(ARTICLE_LIMIT)}) and ${held.length === 1 ? 'was' : 'were'} not opened; `
    + `${held.length === 1 ? 'its file was left as it is' : 'their files were left as they are'}: `
    + `${held.map((h) => `${h.name} (${sizeText(h.size)})`).join(', ')}.`);

const WORKSPACE_LIMIT = 1000;
// Names an object has of its own in script: no stored record keeps them as
// keys, though "constructor" and "prototype" pass as ids ("__proto__" does not).
const OBJECT_NAMES = new Set(['__proto__', 'constructor', 'prototype']);
const POSITION_CAP = 100000000;

// The engine's reading speed and threshold pairs, and the proofreader's
// English varieties, are the ones the settings take.
export { READING_WPM, THRESHOLD_PAIRS, WPM_RANGE };
/** The proofreader's English varieties, in the order the settings list them. */
export const DIALECTS = DIALECT_NAMES;

/** The preferences in memory before start-up adopts anything. */
export function defaultPrefs() {
  return {
    theme: 'system',
    fontSize: 16,
    fontFamily: 'serif',
    lineHeight: 1.8,
    wpm: READING_WPM,
    review: 'write',
    privateSession: false,
    autosave: true,
    includeQuotes: false,
    includeHeader: false,
    exportHeadline: true,
    workspace: { activeId: '', positions: {} },
    activeProfile: 'clear',
    profiles: {},
    proofreadingDialect: 'american',
    spelling: true,
    grammar: true,
  };
}

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const inRange = (lo, hi) => (v) => isNumber(v) && v >= lo && v <= hi;
const oneOf = (...values) => (v) => values.includes(v);
const isBoolean = (v) => v === true || v === false;
export const isRecord = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The colour themes, in the order the settings list them. */
export const THEMES = ['system', 'light', 'dark'];

/** The preferences that are checked value by value; a failing value is dropped. */
const PREF_CHECKS = {
  theme: oneOf(...THEMES),
  fontSize: inRange(13, 24),
  fontFamily: oneOf('system', 'serif', 'mono'),
  lineHeight: inRange(1.2, 2.5),
  wpm: inRange(WPM_RANGE.min, WPM_RANGE.max),
  review: oneOf('write', 'review'),
  privateSession: isBoolean,
  autosave: isBoolean,
  includeQuotes: isBoolean,
  includeHeader: isBoolean,
  exportHeadline: isBoolean,
  proofreadingDialect: oneOf(...DIALECTS),
  spelling: isBoolean,
  grammar: isBoolean,
};

/**
 * The numeric fields of a profile entry, in the order the settings show
 * them: the inclusive range the settings field takes (the markup's min and
 * max hold to it) and `keptMax` where a stored value may go further.
 */
export const PROFILE_FIELDS = Object.freeze({
  targetGrade: { min: 1, max: 30, keptMax: 35 },
  yellowWords: { min: 5, max: 100 },
  redWords: { min: 8, max: 150 },
  yellowGrade: { min: 1, max: 30 },
  redGrade: { min: 2, max: 35 },
  minGradeWords: { min: 5, max: 100 },
});
const PROFILE_NUMBERS = Object.fromEntries(Object.entries(PROFILE_FIELDS)
  .map(([key, { min, max, keptMax = max }]) => [key, inRange(min, keptMax)]));

/** The rule switches of a profile, in the order the settings show them; hedges, with more settings, apart. */
export const RULE_IDS = ['passive', 'adverb', 'intensifier', 'wordiness', 'filler', 'simpler', 'repeated', 'todo'];
const eachRule = (check) => Object.fromEntries(RULE_IDS.map((id) => [id, check]));

const RULE_SWITCH = oneOf(true, false, 'normal', 'strict');
const RULE_CHECKS = { ...eachRule(RULE_SWITCH), hedge: oneOf(true, false, 'normal', 'strict', 'off', 'note') };
const LEGACY_CHECKS = { ...eachRule(isBoolean), hedge: oneOf('note', 'off') };

/** The time `now` gives, as an ISO text. */
export const isoNow = (now = Date.now) => new Date(now()).toISOString();

/** An article in the trash. */
export const isTrashed = (article) => article != null && article.trashedAt != null;

/** A deep copy by a JSON round trip, the one copy the page makes of a record. */
export function copy(value) {
  // An article's text is a string, which nothing can change: the copy shares
  // it (in its own place among the keys) instead of writing and reading a
  // long text through JSON each time an article is copied.
  if (value !== null && typeof value === 'object' && !Array.isArray(value) && typeof value.body === 'string') {
    const out = JSON.parse(JSON.stringify({ ...value, body: '' }));
    out.body = value.body;
    return out;
  }
  return JSON.parse(JSON.stringify(value));
}

/**
 * A new article id: "article-" and a v4 UUID, or without a UUID source the
 * time and random digits in base 36.
 * @param {{ randomUUID?: (() => string) | null, now?: () => number, random?: () => number }} [src]
 */
export function articleId(src = {}) {
  // A source given as anything but a function stands for a platform without one.
  const uuid = Object.hasOwn(src, 'randomUUID') ? src.randomUUID
    : globalThis.crypto?.randomUUID?.bind(globalThis.crypto);
  if (typeof uuid === 'function') return `article-${String(uuid()).toLowerCase()}`;
  const now = src.now ?? Date.now;
  const random = src.random ?? Math.random;
  // The fraction's digits; "0" when the source gave exactly zero.
  const digits = random().toString(36).split('.')[1] || '0';
  return `article-${now().toString(36)}-${digits}`.slice(0, 100);
}

/** "clear" or "essay"; the retired "essays" is Essay, anything else Clear. */
export function normalizeMode(id) {
  return id === 'essay' || id === 'essays' ? 'essay' : 'clear';
}

/**
 * A new article with every default.
 * @param {{ prefs?: object, now?: () => number, id?: () => string }} [deps]
 */
export function freshDoc(deps = {}) {
  const now = new Date((deps.now ?? Date.now)()).toISOString();
  const profile = deps.prefs?.activeProfile;
  return {
    id: (deps.id ?? articleId)(),
    title: '',
    modeId: profile === 'essay' ? 'essay' : 'clear',
    body: '',
    createdAt: now,
    updatedAt: now,
    ruleOverrides: {},
    ignoredRuleIds: [],
    ignoredTerms: [],
    personalWords: [],
  };
}

const strings = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === 'string') : []);

/** A word list's entries of a sane length (`kept`), and how many longer ones went (`dropped`). */
export function saneWords(list) {
  const kept = list.filter((w) => w.length <= WORD_LENGTH_LIMIT);
  return { kept, dropped: list.length - kept.length };
}

/** The notice's words for entries left out, or '' for none. */
export const droppedWordsText = (n) => (n > 0
  ? `Left out ${n} word-list ${n === 1 ? 'entry' : 'entries'} longer than ${WORD_LENGTH_LIMIT} characters.` : '');

/** The retired per-article rule switches, kept only where their value is valid. */
export function sanitizeOverrides(o) {
  if (!isRecord(o)) return {};
  const out = {};
  for (const [key, ok] of Object.entries(LEGACY_CHECKS)) {
    if (Object.hasOwn(o, key) && ok(o[key])) out[key] = o[key];
  }
  return out;
}

/**
 * A new cleaned article; `doc` is left untouched and keeps its further keys.
 * @param {any} doc
 * @param {{ prefs?: object, now?: () => number, id?: () => string }} [deps]
 */
export function cleanArticle(doc, deps = {}) {
  const given = isRecord(doc) ? copy(doc) : {};
  const out = freshDoc(deps);
  // Each key becomes an own property, as the JSON reader makes it: assigning
  // would send a "__proto__" key to the prototype setter and lose it.
  for (const key of Object.keys(given)) {
    Object.defineProperty(out, key, { value: given[key], writable: true, enumerable: true, configurable: true });
  }
  // A longer title from an older file or a backup stays as the writer wrote
  // it: the title field only keeps new typing within the limit, and the
  // writer shortens it there. Cutting it here would lose its end at the next
  // save without a word.
  out.title = typeof out.title === 'string' ? out.title : '';
  for (const key of ['ignoredTerms', 'personalWords', 'ignoredRuleIds', 'dismissedNotes']) out[key] = strings(out[key]);
  out.ruleOverrides = sanitizeOverrides(out.ruleOverrides);
  if (typeof given.createdAt !== 'string') out.createdAt = new Date((deps.now ?? Date.now)()).toISOString();
  if (typeof given.updatedAt !== 'string') out.updatedAt = out.createdAt;
  return out;
}

/** The keys that survive the limit: the last ones, plus the open article's. */
function keptKeys(positions, keepId) {
  const all = Object.keys(positions);
  if (all.length <= WORKSPACE_LIMIT) return all;
  const last = all.slice(-WORKSPACE_LIMIT);
  if (typeof keepId !== 'string' || !Object.hasOwn(positions, keepId) || last.includes(keepId)) return last;
  // The open article's place is never what makes room for others.
  const kept = new Set(last.slice(1));
  kept.add(keepId);
  return all.filter((k) => kept.has(k));
}

/**
 * The workspace memory: a valid active id and at most 1000 position records,
 * the last ones in key order. The entry of `keepId` (the open article,
 * by default the memory's own active id) is never the one evicted.
 */
export function sanitizeWorkspace(value, keepId) {
  const out = { activeId: '', positions: {} };
  if (!isRecord(value)) return out;
  if (typeof value.activeId === 'string' && ID_PATTERN.test(value.activeId)) out.activeId = value.activeId;
  if (!isRecord(value.positions)) return out;
  const keys = keptKeys(value.positions, keepId ?? value.activeId);
  for (const key of keys) {
    const pos = value.positions[key];
    if (!ID_PATTERN.test(key) || OBJECT_NAMES.has(key) || !isRecord(pos)) continue;
    const rec = {};
    for (const field of ['start', 'end', 'scroll', 'page', 'anchor', 'reviewFrom']) {
      const v = pos[field];
      if (isNumber(v) && v >= 0) rec[field] = Math.min(v, POSITION_CAP);
    }
    rec.reading = pos.reading === true;
    rec.reviewer = pos.reviewer === 'structure' ? 'structure' : 'clarity';
    // defineProperty keeps a key such as "__proto__" an ordinary entry.
    Object.defineProperty(out.positions, key, { value: rec, enumerable: true, writable: true, configurable: true });
  }
  return out;
}

function cleanRules(rules) {
  const out = {};
  for (const [key, ok] of Object.entries(RULE_CHECKS)) {
    if (Object.hasOwn(rules, key) && ok(rules[key])) out[key] = rules[key];
  }
  return out;
}

/** One "clear" or "essay" entry of `profiles`, cleaned against its built-in profile. */
function cleanProfileEntry(entry, builtIn) {
  const out = {};
  for (const [field, ok] of Object.entries(PROFILE_NUMBERS)) {
    if (Object.hasOwn(entry, field) && ok(entry[field])) out[field] = entry[field];
  }
  if (isRecord(entry.rules)) out.rules = cleanRules(entry.rules);
  // A pair is judged by the values that would be in force: a lone warning
  // above the built-in limit would otherwise break every later analysis.
  for (const [low, high] of THRESHOLD_PAIRS) {
    const lo = Object.hasOwn(out, low) ? out[low] : builtIn[low];
    const hi = Object.hasOwn(out, high) ? out[high] : builtIn[high];
    if (hi < lo) {
      delete out[low];
      delete out[high];
    }
  }
  return out;
}

// Only the two built-in profiles' entries: an entry under any other id would
// never be used, and a file could carry anything under it ("__proto__",
// "constructor") into the stored preferences.
function cleanProfiles(profiles) {
  if (!isRecord(profiles)) return {};
  const out = {};
  for (const id of ['clear', 'essay']) {
    if (Object.hasOwn(profiles, id) && isRecord(profiles[id])) out[id] = cleanProfileEntry(profiles[id], MODES[id]);
  }
  return out;
}

/**
 * New preferences: the known keys of `p` that pass their checks, laid over
 * `current`. `activeProfile`, `profiles` and `workspace` are always replaced.
 * @param {any} p
 * @param {object} [current] the preferences in memory (the defaults at start-up)
 */
export function sanitizePrefs(p, current = defaultPrefs()) {
  const given = isRecord(p) ? p : {};
  const picked = {};
  for (const [key, ok] of Object.entries(PREF_CHECKS)) {
    if (Object.hasOwn(given, key) && given[key] !== undefined && ok(given[key])) picked[key] = given[key];
  }
  picked.activeProfile = given.activeProfile === 'essay' ? 'essay' : 'clear';
  picked.profiles = cleanProfiles(copyOrSelf(given.profiles));
  picked.workspace = sanitizeWorkspace(given.workspace == null ? current.workspace : given.workspace);
  return { ...copy(current), ...picked };
}

const copyOrSelf = (v) => (isRecord(v) ? copy(v) : v);

/**
 * Moves an article's retired rule switches into the active profile's rules
 * (the built-in rules with the profile's own over them) and empties them.
 * Changes `doc` and `prefs` in place; marks nothing unsaved.
 */
export function migrateLegacyRuleOverrides(doc, prefs) {
  const overrides = isRecord(doc?.ruleOverrides) ? doc.ruleOverrides : {};
  if (Object.keys(overrides).length === 0) return false;
  const id = prefs.activeProfile === 'essay' ? 'essay' : 'clear';
  if (!isRecord(prefs.profiles)) prefs.profiles = {};
  const entry = isRecord(prefs.profiles[id]) ? prefs.profiles[id] : {};
  const rules = { ...MODES[id].rules, ...(isRecord(entry.rules) ? entry.rules : {}) };
  for (const [key, value] of Object.entries(overrides)) {
    if (Object.hasOwn(rules, key)) rules[key] = value;
  }
  entry.rules = rules;
  prefs.profiles[id] = entry;
  doc.ruleOverrides = {};
  return true;
}

/** Readies an article for the editor: its profile id normalised, `subject` gone. */
export function prepareForEditor(doc) {
  doc.modeId = normalizeMode(doc.modeId);
  delete doc.subject;
  return doc;
}

/** A readable document: JSON text of an object whose `body` is a string. */
export function parseDoc(text) {
  if (typeof text !== 'string') return null;
  try {
    const v = JSON.parse(text);
    return isRecord(v) && typeof v.body === 'string' ? v : null;
  } catch {
    return null;
  }
}

/** The model's functions, bound to the clock, the ids and the records. */
export function wireModel({ records, clock, randomUUID }) {
  const given = () => ({
    prefs: records.prefs,
    now: clock.now,
    id: () => articleId({ randomUUID, now: clock.now }),
  });
  return {
    freshDoc: () => freshDoc(given()),
    cleanArticle: (doc) => cleanArticle(doc, given()),
    migrateLegacyRuleOverrides: () => migrateLegacyRuleOverrides(records.state, records.prefs),
  };
}
