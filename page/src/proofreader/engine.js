// The proofreading engine: runs the offline English checker (harper.js, a
// WebAssembly build carried inline as a data URL) over one text and turns its
// findings into review notes of the categories "spelling" and "grammar".
import { Dialect, SuggestionKind } from 'harper.js';
import { binaryInlined } from 'harper.js/binaryInlined';
import { scanDocument } from '../engine/scanner.js';
import { articleBlocks } from '../writer/blocks.js';
import { freshCheckerCode } from './checker-copies.js';
import { proofreadingNote } from '../writer/notes.js';
import { DIALECT_NAMES, RULE_PREFIX } from './protocol.js';

export { RULE_PREFIX };

export const CHECKER_NAME = 'Harper';
export const CHECKER_VERSION = '2.10.0';

/** Names the checker on every note; nothing in the page reads it. */
export const SOURCE = `${CHECKER_NAME} ${CHECKER_VERSION} (offline)`;

export const OFFLINE_MESSAGE = 'Proofreading is offline: external requests are disabled.';

/** The one address the worker may fetch: the checker's own inline module. */
export const WASM_DATA_PREFIX = 'data:application/wasm;base64,';

/** The writer's "proofreadingDialect" preference → the checker's dialect, named the same, capitalised. */
export const DIALECTS = Object.freeze(Object.fromEntries(DIALECT_NAMES.map((name) => {
  const dialect = Dialect[name[0].toUpperCase() + name.slice(1)];
  if (dialect === undefined) throw new Error(`The checker has no dialect "${name}".`);
  return [name, dialect];
})));

/** The problem kinds the proofreader reports; every other kind is dropped. */
export const CORRECTNESS = new Set([
  'Agreement', 'BoundaryError', 'Capitalization', 'Eggcorn', 'Formatting', 'Grammar',
  'Malapropism', 'Miscellaneous', 'Nonstandard', 'Punctuation', 'Regionalism',
  'Repetition', 'Spelling', 'Typo', 'Usage', 'WordOrder',
]);

export const SPELLING_KINDS = new Set(['Spelling', 'Typo']);

/**
 * The checker's own lint kinds (its `lint_kind()` names) and the kind each is
 * reported under. Sixteen carry over unchanged; the five that are matters of
 * style rather than correctness map to null and are dropped, since the
 * engine's own style rules already cover that ground. A kind missing here (a
 * newer checker) is dropped too.
 */
export const LINT_KINDS = Object.freeze({
  Agreement: 'Agreement',
  BoundaryError: 'BoundaryError',
  Capitalization: 'Capitalization',
  Eggcorn: 'Eggcorn',
  Formatting: 'Formatting',
  Grammar: 'Grammar',
  Malapropism: 'Malapropism',
  Miscellaneous: 'Miscellaneous',
  Nonstandard: 'Nonstandard',
  Punctuation: 'Punctuation',
  Regionalism: 'Regionalism',
  Repetition: 'Repetition',
  Spelling: 'Spelling',
  Typo: 'Typo',
  Usage: 'Usage',
  WordOrder: 'WordOrder',
  Enhancement: null,
  Readability: null,
  Redundancy: null,
  Style: null,
  WordChoice: null,
});

/** One or more letters, optionally joined by apostrophes: what the checker's
 *  dictionary can take. Phrases and terms with digits are matched on the
 *  problem text instead. */
const SINGLE_WORD = /^\p{L}+(?:['\u2019]\p{L}+)*$/u;

/** Whether a URL is one of the worker's own in-memory addresses. */
function isInlineUrl(url, base) {
  try {
    const { protocol } = new URL(String(url), base);
    return protocol === 'data:' || protocol === 'blob:';
  } catch {
    return false;
  }
}

/** The URL of a fetch argument: a text, a URL object or a request object. */
function fetchUrl(input) {
  if (typeof input === 'string') return input;
  if (input && typeof input.href === 'string') return input.href;
  if (input && typeof input.url === 'string') return input.url;
  return undefined;
}

/**
 * Answers the inline module from its own data URL, decoded here: a browser's
 * fetch of a data URL this size (over 20 MB) costs seconds, some 20 times the
 * decode in Chromium and more on a small, busy machine, all of it inside the
 * first check's time-out. Null when the scope cannot build the response
 * itself; the worker's own fetch then takes the URL.
 */
function inlineModuleResponse(scope, url) {
  if (typeof scope.Response !== 'function') return null;
  try {
    const base64 = url.slice(WASM_DATA_PREFIX.length);
    let bytes;
    if (typeof Uint8Array.fromBase64 === 'function') {
      bytes = Uint8Array.fromBase64(base64);
    } else {
      const text = scope.atob(base64);
      bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
    }
    return new scope.Response(bytes, { headers: { 'Content-Type': 'application/wasm' } });
  } catch {
    return null;
  }
}

/**
 * Installs the network guard on a worker scope (or any global object): only
 * the checker's inline module may be fetched; XMLHttpRequest, WebSocket,
 * EventSource and importScripts are refused for anything that is not a data:
 * or blob: address. Installed before any request arrives, and the checker
 * loads lazily, so nothing can slip out ahead of it.
 */
export function installNetworkGuard(scope = globalThis) {
  const base = scope.location && typeof scope.location.href === 'string' ? scope.location.href : undefined;
  const refuse = () => new Error(OFFLINE_MESSAGE);

  const ownFetch = typeof scope.fetch === 'function' ? scope.fetch : null;
  scope.fetch = function fetch(input, init) {
    const url = fetchUrl(input);
    if (typeof url === 'string' && url.startsWith(WASM_DATA_PREFIX)) {
      const local = inlineModuleResponse(scope, url);
      if (local) return Promise.resolve(local);
      if (ownFetch) return ownFetch.call(scope, input, init);
    }
    return Promise.reject(refuse());
  };

  if (typeof scope.XMLHttpRequest === 'function') {
    const OwnXHR = scope.XMLHttpRequest;
    scope.XMLHttpRequest = class XMLHttpRequest extends OwnXHR {
      open(method, url, ...rest) {
        if (!isInlineUrl(url, base)) throw refuse();
        return super.open(method, url, ...rest);
      }
    };
  }
  for (const name of ['WebSocket', 'EventSource']) {
    if (typeof scope[name] !== 'function') continue;
    const Own = scope[name];
    scope[name] = class extends Own {
      constructor(url, ...rest) {
        if (!isInlineUrl(url, base)) throw refuse();
        super(url, ...rest);
      }
    };
  }
  if (typeof scope.importScripts === 'function') {
    const ownImport = scope.importScripts;
    scope.importScripts = function importScripts(...urls) {
      if (!urls.every((url) => isInlineUrl(url, base))) throw refuse();
      return ownImport.apply(scope, urls);
    };
  }
}

/**
 * The checker over one copy of its code: the engine's operations on one
 * linter. `discard` lets go of it without touching its instance, which may
 * have trapped: the wrapper is taken off the code's finalizer list, so no
 * later clean-up calls into the dead instance.
 */
function harperChecker(glue, dialect) {
  let linter = glue.Linter.new(dialect);
  // The checker's arguments after the text and language: no forced
  // headings, no mask, duplicates merged, English not isolated.
  const rest = [false, undefined, true, false];
  // The warm-up: the first check builds the checker's lazy tables.
  for (const lint of linter.lint('', glue.Language.Plain, ...rest)) lint.free();
  return {
    async setDialect(next) {
      if (linter.get_dialect() === next) return;
      linter.free();
      linter = glue.Linter.new(next);
    },
    async clearWords() { linter.clear_words(); },
    async importWords(words) { linter.import_words(words); },
    async organizedLints(text) {
      const groups = linter.organized_lints(text, glue.Language.Markdown, ...rest);
      // A group for every rule comes back, nearly all of them empty: only
      // the names of those with lints are read.
      const out = {};
      for (const group of groups) {
        const lints = group.lints;
        if (lints.length > 0) out[group.group] = lints;
        group.free();
      }
      return out;
    },
    discard() {
      if (linter && typeof linter.__destroy_into_raw === 'function') linter.__destroy_into_raw();
      linter = null;
    },
  };
}

/**
 * Creates and sets up a checker from the inline module, on a copy of the
 * checker's code of its own, so a checker that fails leaves nothing behind
 * that a later one shares. The module is loaded before the checker is built,
 * so a failed load rejects here.
 */
export async function createHarperChecker(dialect = Dialect.American) {
  const code = await freshCheckerCode();
  const binary = code.createBinaryModuleFromUrl(binaryInlined.url, 'full');
  await binary.setup();
  return harperChecker(await binary.getBinaryModule(), dialect);
}

/** The ranges in which no proofreading note may start or end. */
export function protectedRanges(text, includeQuotes) {
  const scan = scanDocument(text);
  const ranges = scan.excludedRanges.filter((r) => r.kind !== 'heading' && r.kind !== 'heading-underline');
  if (!includeQuotes) ranges.push(...scan.quoteRanges);
  return ranges;
}

/**
 * The longest run of word characters the checker is given. Its suggestions
 * for an unknown word cost memory that grows with the word's length and is
 * never given back: one word of 2,000 letters took 2.6 GB more, and a text
 * of 100,000 characters with no space passed 3.9 GB.
 */
export const LONGEST_CHECKED_WORD = 64;
const LONG_WORD = new RegExp(`[\\p{L}\\p{M}\\p{N}'\u2019]{${LONGEST_CHECKED_WORD + 1},}`, 'gu');

/** `text` with [from, to) blanked: every unit a space, line ends kept, so offsets stay. */
function blank(text, ranges) {
  const out = [];
  let at = 0;
  for (const { from, to } of ranges) {
    if (to <= at) continue;
    const start = Math.max(from, at);
    out.push(text.slice(at, start), text.slice(start, to).replace(/[^\n]/g, ' '));
    at = to;
  }
  out.push(text.slice(at));
  return out.join('');
}

/**
 * The text the checker reads, and how many of its blocks it does not: a
 * block holding a longer run than LONGEST_CHECKED_WORD is blanked whole and
 * counted; a run inside a range no note may come from (a link, code) is
 * blanked alone and not counted, since nothing there is reported anyway.
 */
export function checkableText(text, protect = []) {
  LONG_WORD.lastIndex = 0;
  if (!LONG_WORD.test(text)) return { text, unchecked: 0 };
  LONG_WORD.lastIndex = 0;
  const blocks = articleBlocks(text);
  const ranges = [];
  let block = 0;
  let counted = -1;
  let unchecked = 0;
  for (const m of text.matchAll(LONG_WORD)) {
    const from = m.index;
    const to = from + m[0].length;
    if (protect.some((r) => r.from <= from && to <= r.to)) {
      ranges.push({ from, to });
      continue;
    }
    while (block < blocks.length - 1 && blocks[block].to <= from) block += 1;
    const b = blocks[block];
    if (!b || b.from > from) {
      ranges.push({ from, to });
    } else if (block !== counted) {
      counted = block;
      unchecked += 1;
      ranges.push({ from: b.from, to: Math.max(b.to, to) });
    }
  }
  ranges.sort((a, c) => a.from - c.from);
  return { text: blank(text, ranges), unchecked };
}

/** The lower-cased union of the article's personal words and ignored terms. */
function ignoredWords(request) {
  const words = new Set();
  for (const list of [request.personalWords, request.ignoredTerms]) {
    if (!Array.isArray(list)) continue;
    for (const word of list) words.add(String(word).toLowerCase());
  }
  return words;
}

/** The user word list: the single words among the ignored ones, sorted by
 *  UTF-16 code units (the default sort). */
export function userWordList(words) {
  return [...words].filter((word) => SINGLE_WORD.test(word)).sort();
}

/** A problem's suggestions as plain records, in the checker's order. */
function suggestionRecords(suggestions) {
  return suggestions.map((suggestion) => ({
    after: suggestion.kind() === SuggestionKind.InsertAfter,
    text: suggestion.get_replacement_text(),
  }));
}

/** A problem's usable suggestions, in the checker's order. */
function suggestionTexts(suggestions, exactText) {
  const texts = suggestions.map((s) => (s.after ? exactText + s.text : s.text));
  return [...new Set(texts)].filter((text) => text !== exactText);
}

function release(object) {
  if (object && typeof object.free === 'function') object.free();
}

/**
 * What the proofreader keeps of one problem, read off the checker's object
 * (which is then released): its rule, kind, span within the checked part,
 * problem text, message and suggestions. Null for a kind never reported.
 */
function problemRecord(lint, rule) {
  const kind = lint.lint_kind();
  const reported = Object.hasOwn(LINT_KINDS, kind) ? LINT_KINDS[kind] : null;
  if (reported === null || !CORRECTNESS.has(reported)) return null;
  const span = lint.span();
  let start;
  let end;
  try {
    ({ start, end } = span);
  } finally {
    release(span);
  }
  const suggestions = lint.suggestions();
  let list;
  try {
    list = suggestionRecords(suggestions);
  } finally {
    suggestions.forEach(release);
  }
  return { rule, reported, start, end, problem: lint.get_problem_text(), message: lint.message(), suggestions: list };
}

/** Reads one problem record into a note, or answers null when it is
 *  dropped. The checked part of `text` starts at `base`. */
function readProblem(record, text, base, options) {
  const { reported } = record;
  const spelling = SPELLING_KINDS.has(reported);
  if (spelling ? !options.spelling : !options.grammar) return null;
  const ruleId = RULE_PREFIX + record.rule;
  if (options.disabledRules.has(ruleId)) return null;

  const from = base + record.start;
  const to = base + record.end;
  if (!Number.isInteger(from) || !Number.isInteger(to) || from >= to) return null;
  if (options.protect.some((r) => from < r.to && to > r.from)) return null;

  const exactText = text.slice(from, to);
  if (options.ignored.has(exactText.toLowerCase())) return null;
  // Offsets that do not fit the page's UTF-16 text show up here.
  if (exactText !== record.problem) return null;

  return proofreadingNote({
    ruleId, category: spelling ? 'spelling' : 'grammar', from, to, text, explanation: record.message,
    source: SOURCE, replacements: suggestionTexts(record.suggestions, exactText),
  });
}

/** FNV-1a over a text's UTF-16 units: where a run of pieces may end. */
function pieceHash(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  return h >>> 0;
}

/** A part ends after about one piece in PART_SPREAD, and before it grows past PART_LONGEST units. */
const PART_SPREAD = 4;
const PART_LONGEST = 8000;

/**
 * The parts a text is checked in, as [from, to) ranges that cover it end to
 * end. A part is a run of whole blocks that ends before a blank line and a
 * block that starts at the line's first column, so the checker reads each
 * block as it reads it in the whole text (no lazy line, list item's
 * continuation or indented code is parted from what it belongs to). Where a
 * run ends depends only on the text of its last block (its digest), so an
 * edit in one paragraph changes one part, or two, and the others are read
 * again from what the last check kept.
 */
export function checkedParts(text) {
  const starts = [];
  let previous = null;
  for (const block of articleBlocks(text)) {
    const first = text[block.from];
    if (previous && block.from > previous.to + 1 && first !== ' ' && first !== '\t') starts.push(block.from);
    previous = block;
  }
  const parts = [];
  let from = 0;
  for (let i = 0; i < starts.length; i += 1) {
    const at = starts[i];
    const next = i + 1 < starts.length ? starts[i + 1] : text.length;
    const lastPiece = text.slice(starts[i - 1] ?? 0, at);
    if (pieceHash(lastPiece) % PART_SPREAD === 0 || next - from > PART_LONGEST) {
      parts.push({ from, to: at });
      from = at;
    }
  }
  if (from < text.length || parts.length === 0) parts.push({ from, to: text.length });
  return parts;
}

/** At most this many checkers may fail within one request. */
export const MAX_FAILED_CHECKERS = 3;

/** A failure inside a working checker, as opposed to one creating it. */
class CheckerFailure extends Error {
  constructor(cause) {
    super(cause && typeof cause.message === 'string' && cause.message !== '' ? cause.message : String(cause));
    this.cause = cause;
  }
}

/**
 * A proofreader with its own checker and state. The worker uses the shared
 * one below; `createChecker` lets a test watch the checker's calls.
 */
export function createProofreader({ createChecker = createHarperChecker } = {}) {
  const state = { checker: null, dialect: undefined, dictionaryKey: undefined };

  /** Forgets the checker `promise` (when it is still the current one), so
   *  the next request starts again from nothing. */
  function forget(promise) {
    if (state.checker !== promise) return;
    state.checker = null;
    state.dialect = undefined;
    state.dictionaryKey = undefined;
  }

  /** The checker; `progress.creating()` and `progress.ready()` mark the
   *  creation of a new one. */
  function getLinter(progress = {}) {
    if (!state.checker) {
      if (typeof progress.creating === 'function') progress.creating();
      // A failed creation is forgotten before the failure is passed on.
      const pending = Promise.resolve()
        .then(() => createChecker(Dialect.American))
        .then((checker) => {
          if (typeof progress.ready === 'function') progress.ready();
          return checker;
        }, (err) => {
          forget(pending);
          throw err;
        });
      state.checker = pending;
    }
    return state.checker;
  }

  // What the checker answered for each part of the last check, by the
  // part's text as the checker read it, under the dialect and word list it
  // was read with. Only the last check's parts are kept, so it holds one
  // text's worth at most.
  let kept = { key: undefined, parts: new Map(), notes: new Map() };

  /**
   * Checks `text` from `from` to `to`: the notes of what the last check kept
   * for the same part, or else of the current checker's answer, which is
   * kept in `reading` with its notes. A failure of the checker itself (a trap, a thrown
   * error) discards it, since a checker that trapped can never answer
   * again, and comes out as a CheckerFailure; a failure to create one
   * passes through as it is.
   */
  async function checkPart(text, from, to, req, options, progress, reading) {
    // The checker reads the text with its overlong runs blanked; notes are read against the text itself.
    const source = options.checked ?? text;
    const part = from === 0 && to === text.length ? source : source.slice(from, to);
    const known = reading.parts.get(part) ?? (kept.key === options.readKey ? kept.parts.get(part) : undefined);
    if (known) {
      reading.parts.set(part, known);
      return keptNotes(known, part, text, from, to, options, reading);
    }
    const promise = getLinter(progress);
    const linter = await promise;
    let records;
    try {
      if (options.dialect !== state.dialect) {
        await linter.setDialect(options.dialect);
        state.dialect = options.dialect;
        state.dictionaryKey = undefined;
      }
      if (options.wordsKey !== state.dictionaryKey) {
        await linter.clearWords();
        await linter.importWords(options.words);
        state.dictionaryKey = options.wordsKey;
      }
      const groups = await linter.organizedLints(part, { language: 'markdown', isolateEnglish: false });
      records = readGroups(groups);
    } catch (err) {
      forget(promise);
      if (typeof linter.discard === 'function') linter.discard();
      throw new CheckerFailure(err);
    }
    reading.parts.set(part, records);
    return keptNotes(records, part, text, from, to, options, reading);
  }

  /**
   * The notes of a part's records. Where the last check had the same part
   * at the same place, under the same filters and protected ranges, its
   * notes are handed on as they are: most of a long article's notes stay
   * where they were from one pause to the next, and making them anew at
   * every check was most of what a check left for the collector.
   */
  function keptNotes(records, part, text, from, to, options, reading) {
    const shield = options.protect.filter((r) => r.from < to && r.to > from).map((r) => `${r.from}-${r.to}`).join(' ');
    // By the part's start, its text compared in place: a key joining the two
    // would copy the whole article at every check, in a worker whose
    // collector, sized by the checker's memory, seldom runs.
    const same = (entry) => entry && entry.part === part && entry.filters === options.filterKey && entry.shield === shield;
    let last = reading.notes.get(from);
    if (!same(last)) last = kept.key === options.readKey ? kept.notes.get(from) : undefined;
    if (same(last)) {
      reading.notes.set(from, last);
      return last.notes;
    }
    const notes = notesOf(records, text, from, options);
    reading.notes.set(from, { part, filters: options.filterKey, shield, notes });
    return notes;
  }

  /**
   * The blocks of a text the checker could not take whole, each on a working
   * checker: the notes of every block that answers, and the count of those
   * that failed. Code blocks are never checked. Past MAX_FAILED_CHECKERS
   * failed checkers, or when no block answers, the request fails.
   */
  async function checkBlocks(text, req, options, progress, failure, reading) {
    const blocks = articleBlocks(text).filter((b) => b.type !== 'code');
    // A single block is the text already tried.
    if (blocks.length < 2) throw failure.cause;
    let failed = 1;
    let unchecked = 0;
    let last = failure;
    const notes = [];
    for (const block of blocks) {
      // Each block is a check of its own: on a long article the whole pass
      // may take longer than one check may, so the client's limit restarts.
      if (state.checker && typeof progress.ready === 'function') progress.ready();
      try {
        notes.push(...await checkPart(text, block.from, block.to, req, options, progress, reading));
      } catch (err) {
        if (!(err instanceof CheckerFailure)) throw err;
        failed += 1;
        unchecked += 1;
        last = err;
        if (failed > MAX_FAILED_CHECKERS) throw err.cause;
      }
    }
    if (unchecked === blocks.length) throw last.cause;
    return { notes, unchecked };
  }

  /**
   * Proofreads one request. The notes carry, as `uncheckedParagraphs`, how
   * many of the text's blocks the checker could not read (0 when it read
   * the whole text).
   */
  async function checkEnglish(request, progress = {}) {
    const req = request && typeof request === 'object' ? request : {};
    const text = typeof req.text === 'string' ? req.text : '';
    const spelling = req.spelling ?? true;
    const grammar = req.grammar ?? true;
    if ((!spelling && !grammar) || !/\S/.test(text)) return withUnchecked([], 0);

    const ignored = ignoredWords(req);
    const words = userWordList(ignored);
    const dialect = Object.hasOwn(DIALECTS, req.dialect) ? DIALECTS[req.dialect] : Dialect.American;
    const wordsKey = JSON.stringify(words);
    const options = {
      spelling: Boolean(spelling),
      grammar: Boolean(grammar),
      ignored,
      words,
      wordsKey,
      dialect,
      readKey: `${dialect}\n${wordsKey}`,
      protect: protectedRanges(text, Boolean(req.includeQuotes)),
      disabledRules: new Set(Array.isArray(req.ignoredRuleIds) ? req.ignoredRuleIds.map(String) : []),
    };

    options.filterKey = JSON.stringify([options.spelling, options.grammar, [...options.disabledRules].sort(), [...ignored].sort()]);

    const checkable = checkableText(text, options.protect);
    options.checked = checkable.text;
    if (!/\S/.test(checkable.text)) return withUnchecked([], checkable.unchecked);

    // The text is read in parts: a later check reads again only the parts
    // an edit changed, and the checker's working set stays one part's.
    const reading = { parts: new Map(), notes: new Map() };
    let notes = [];
    let unchecked = 0;
    try {
      for (const { from, to } of checkedParts(checkable.text)) {
        notes.push(...await checkPart(text, from, to, req, options, progress, reading));
      }
    } catch (err) {
      if (!(err instanceof CheckerFailure)) throw err;
      ({ notes, unchecked } = await checkBlocks(text, req, options, progress, err, reading));
    }
    kept = { key: options.readKey, ...reading };
    unchecked += checkable.unchecked;
    // Array sort is stable: equal ranges keep the checker's order.
    return withUnchecked(notes.sort((a, b) => a.from - b.from || a.to - b.to), unchecked);
  }

  return { getLinter, checkEnglish, state };
}

function withUnchecked(notes, count) {
  Object.defineProperty(notes, 'uncheckedParagraphs', { value: count, enumerable: false });
  return notes;
}

/** The records of one checked part, every problem released once read. */
function readGroups(groups) {
  const records = [];
  const rules = Object.keys(groups);
  let g = 0;
  let next = 0;
  try {
    for (; g < rules.length; g += 1, next = 0) {
      const list = groups[rules[g]];
      for (; next < list.length; next += 1) {
        try {
          const record = problemRecord(list[next], rules[g]);
          if (record) records.push(record);
        } finally {
          release(list[next]);
        }
      }
    }
  } finally {
    // A failure part-way still releases the problems not yet read.
    for (; g < rules.length; g += 1, next = -1) {
      const list = groups[rules[g]];
      for (next += 1; next < list.length; next += 1) release(list[next]);
    }
  }
  return records;
}

/** The notes of one part's records; the part starts at `base` in `text`. */
function notesOf(records, text, base, options) {
  const notes = [];
  for (const record of records) {
    const note = readProblem(record, text, base, options);
    if (note) notes.push(note);
  }
  return notes;
}

const shared = createProofreader();

/** The worker's one checker, created on first need. */
export const getLinter = shared.getLinter;

/** Proofreads one request with the worker's checker. */
export const checkEnglish = shared.checkEnglish;
