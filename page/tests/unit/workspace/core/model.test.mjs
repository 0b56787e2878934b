// The cleaning of every record that enters the page from disk, browser
// storage or a file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  articleId, cleanArticle, copy, defaultPrefs, freshDoc, migrateLegacyRuleOverrides, normalizeMode,
  sanitizeOverrides, sanitizePrefs, sanitizeWorkspace, prepareForEditor,
} from '../../../../src/workspace/core/model.js';

const NOW = Date.UTC(2024, 4, 1, 9, 30);
const deps = { now: () => NOW, id: () => 'article-fixed' };

test('article ids: a lower-case v4 UUID, else time and random digits in base 36', () => {
  const uuid = articleId({ randomUUID: () => '0F8FAD5B-D9CB-469F-A165-70867728950E' });
  assert.equal(uuid, 'article-0f8fad5b-d9cb-469f-a165-70867728950e');
  assert.equal(uuid.length, 44);
  const real = articleId();
  assert.match(real, /^article-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  // Without a UUID source (randomUUID given as a non-function stands for none).
  const fallback = articleId({ randomUUID: null, now: () => 1714555800000, random: () => 0.5 });
  assert.equal(fallback, `article-${(1714555800000).toString(36)}-i`);
  assert.match(articleId({ randomUUID: null, random: () => 0 }), /^article-[0-9a-z]+-0$/);
  assert.match(articleId({ randomUUID: null }), /^[A-Za-z0-9-]{1,100}$/);
});

test('a fresh article has every default and its profile from the preferences', () => {
  assert.deepEqual(freshDoc(deps), {
    id: 'article-fixed', title: '', modeId: 'clear', body: '',
    createdAt: '2024-05-01T09:30:00.000Z', updatedAt: '2024-05-01T09:30:00.000Z',
    ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
  });
  assert.equal(freshDoc({ ...deps, prefs: { activeProfile: 'essay' } }).modeId, 'essay');
  assert.equal(freshDoc({ ...deps, prefs: { activeProfile: '' } }).modeId, 'clear');
});

test('cleanArticle filters and fills, keeps a long title and unknown keys, and never changes its input', () => {
  const input = {
    id: 'kept-id', title: 'x'.repeat(200), personalWords: [3, 'word', null], ignoredTerms: 'nope',
    dismissedNotes: ['a', {}, 'b'], ignoredRuleIds: null, ruleOverrides: { passive: 'strict', todo: false },
    createdAt: 'not a time', trashedAt: 'whenever', extra: { deep: [1] }, subject: 'old',
  };
  const before = structuredClone(input);
  const out = cleanArticle(input, deps);
  assert.deepEqual(input, before, 'the input is untouched');
  assert.equal(out.title, 'x'.repeat(200), 'a stored title over the limit is kept as it is');
  assert.deepEqual(out.personalWords, ['word']);
  assert.deepEqual(out.ignoredTerms, []);
  assert.deepEqual(out.dismissedNotes, ['a', 'b']);
  assert.deepEqual(out.ignoredRuleIds, []);
  assert.deepEqual(out.ruleOverrides, { todo: false });
  assert.equal(out.createdAt, 'not a time');
  assert.equal(out.updatedAt, 'not a time', 'a missing updatedAt takes createdAt, whatever it is');
  assert.equal(out.trashedAt, 'whenever');
  assert.deepEqual(out.extra, { deep: [1] });
  out.extra.deep.push(2);
  assert.deepEqual(input.extra.deep, [1], 'the result shares nothing with the input');
  assert.equal(out.subject, 'old', 'cleaning keeps subject; the editor drops it');
  assert.equal(out.id, 'kept-id');
});

test('cleanArticle keeps a "__proto__" key with its contents, as the JSON reader gave it', () => {
  const read = JSON.parse('{"id":"p","title":"T","__proto__":{"polluted":true,"list":[1]},"constructor":"mine"}');
  const out = cleanArticle(read, deps);
  assert.equal(Object.getPrototypeOf(out), Object.prototype, 'the record stays a plain object');
  assert.equal(out.polluted, undefined, 'the key is data, never the prototype');
  assert.deepEqual(JSON.parse(JSON.stringify(out)).__proto__, { polluted: true, list: [1] });
  assert.match(JSON.stringify(out), /"__proto__":\{"polluted":true,"list":\[1\]\}/);
  assert.equal(out.constructor, 'mine');
  assert.equal({}.polluted, undefined);
});

test('cleanArticle of non-objects and odd fields', () => {
  for (const value of [null, 'text', 42, [1, 2], undefined]) {
    const out = cleanArticle(value, deps);
    assert.equal(out.id, 'article-fixed', String(value));
    assert.equal(out.body, '');
  }
  const odd = cleanArticle({ title: 7, createdAt: 5, updatedAt: 6, body: 9, modeId: 'email' }, deps);
  assert.equal(odd.title, '');
  assert.equal(odd.createdAt, '2024-05-01T09:30:00.000Z');
  assert.equal(odd.updatedAt, '2024-05-01T09:30:00.000Z');
  assert.equal(odd.body, 9, 'body is not cleaned here');
  assert.equal(odd.modeId, 'email', 'modeId is not cleaned here');
  const ok = cleanArticle({ createdAt: 'c', updatedAt: 'u' }, deps);
  assert.deepEqual([ok.createdAt, ok.updatedAt], ['c', 'u']);
});

test('putting an article into the editor normalises its profile and drops subject', () => {
  const doc = prepareForEditor({ modeId: 'essays', subject: 'x', body: '' });
  assert.deepEqual(doc, { modeId: 'essay', body: '' });
});

test('normalizeMode', () => {
  const cases = [['clear', 'clear'], ['essay', 'essay'], ['essays', 'essay'], ['social', 'clear'],
    ['message', 'clear'], ['email', 'clear'], ['research', 'clear'], ['', 'clear'], [undefined, 'clear'],
    ['Essay', 'clear'], [1, 'clear']];
  for (const [id, want] of cases) assert.equal(normalizeMode(id), want, String(id));
});

test('sanitizeOverrides keeps only exact booleans and the two hedge values', () => {
  const cases = [
    [{ passive: 'strict', hedge: 'note', todo: false }, { todo: false, hedge: 'note' }],
    [{ passive: true, adverb: 1, hedge: 'off', filler: 'false', unknown: true }, { passive: true, hedge: 'off' }],
    [{ hedge: true }, {}],
    [[true], {}], [null, {}], ['passive', {}],
  ];
  for (const [input, want] of cases) assert.deepEqual(sanitizeOverrides(input), want, JSON.stringify(input));
});

test('sanitizePrefs: type-strict values, inclusive bounds, a refused value keeps the one in memory', () => {
  const memory = { ...defaultPrefs(), fontSize: 18, theme: 'dark' };
  const cases = [
    [{ fontSize: 30 }, 'fontSize', 18],
    [{ fontSize: 24 }, 'fontSize', 24],
    [{ fontSize: 13 }, 'fontSize', 13],
    [{ fontSize: '16' }, 'fontSize', 18],
    [{ fontSize: NaN }, 'fontSize', 18],
    [{ lineHeight: 2.5 }, 'lineHeight', 2.5],
    [{ lineHeight: 2.51 }, 'lineHeight', 1.8],
    [{ wpm: 100 }, 'wpm', 100],
    [{ wpm: 99 }, 'wpm', 200],
    [{ theme: 'purple' }, 'theme', 'dark'],
    [{ theme: 'light' }, 'theme', 'light'],
    [{ fontFamily: 'mono' }, 'fontFamily', 'mono'],
    [{ review: 'read' }, 'review', 'write'],
    [{ autosave: 'false' }, 'autosave', true],
    [{ autosave: false }, 'autosave', false],
    [{ privateSession: 1 }, 'privateSession', false],
    [{ proofreadingDialect: 'indian' }, 'proofreadingDialect', 'indian'],
    [{ proofreadingDialect: 'scottish' }, 'proofreadingDialect', 'american'],
    [{ activeProfile: 'essays' }, 'activeProfile', 'clear'],
    [{ activeProfile: 'essay' }, 'activeProfile', 'essay'],
  ];
  for (const [input, key, want] of cases) {
    assert.deepEqual(sanitizePrefs(input, memory)[key], want, JSON.stringify(input));
  }
  const out = sanitizePrefs({ stray: 1, fontSize: 20 }, memory);
  assert.deepEqual(Object.keys(out), Object.keys(defaultPrefs()), 'only the seventeen keys, in their order');
  assert.equal(memory.fontSize, 18, 'the preferences in memory are not changed');
  for (const value of [null, 'x', [], 5]) assert.deepEqual(sanitizePrefs(value), defaultPrefs(), String(value));
});

test('sanitizePrefs always replaces activeProfile and profiles; workspace falls back to memory', () => {
  const memory = {
    ...defaultPrefs(), activeProfile: 'essay', profiles: { essay: { targetGrade: 10 } },
    workspace: { activeId: 'a-1', positions: { 'a-1': { start: 3 } } },
  };
  const out = sanitizePrefs({}, memory);
  assert.equal(out.activeProfile, 'clear');
  assert.deepEqual(out.profiles, {});
  assert.deepEqual(out.workspace, { activeId: 'a-1', positions: { 'a-1': { start: 3, reading: false, reviewer: 'clarity' } } });
  assert.deepEqual(sanitizePrefs({ workspace: null }, memory).workspace.activeId, 'a-1');
  assert.deepEqual(sanitizePrefs({ workspace: 'x' }, memory).workspace, { activeId: '', positions: {} });
  assert.deepEqual(sanitizePrefs({ profiles: [1] }, memory).profiles, {});
});

test('profile entries: ranges, rules, threshold pairs against the values in force, unlisted fields dropped', () => {
  const clean = (entry, id = 'clear') => sanitizePrefs({ profiles: { [id]: entry } }).profiles[id];
  const cases = [
    [{ yellowWords: 30, redWords: 20 }, {}],
    [{ yellowWords: 30 }, { yellowWords: 30 }],
    [{ targetGrade: 40 }, {}],
    [{ targetGrade: 35 }, { targetGrade: 35 }],
    [{ targetGrade: '8' }, {}],
    [{ minGradeWords: 5, redGrade: 2, yellowGrade: 1 }, { minGradeWords: 5, redGrade: 2, yellowGrade: 1 }],
    [{ rules: { passive: 'strict', hedge: 'note', adverb: 'note', mystery: true } }, { rules: { passive: 'strict', hedge: 'note' } }],
    [{ rules: { hedge: 'off', todo: 'normal', filler: 0 } }, { rules: { todo: 'normal', hedge: 'off' } }],
    [{ rules: ['passive'] }, {}],
    // Clear's built-in limit is 40 words and grade 16.
    [{ yellowWords: 90 }, {}],
    [{ redWords: 20 }, {}],
    [{ yellowGrade: 20 }, {}],
    [{ yellowWords: 90, redWords: 100 }, { yellowWords: 90, redWords: 100 }],
    [{ excludeQuotes: false, readingWpm: 250, label: 'Mine' }, {}],
  ];
  for (const [entry, want] of cases) assert.deepEqual(clean(entry), want, JSON.stringify(entry));
  // Essay allows 55 words, so a warning at 50 stands there.
  assert.deepEqual(clean({ yellowWords: 50 }, 'essay'), { yellowWords: 50 });
  const profiles = sanitizePrefs({ profiles: { clear: 'x', essay: [], social: { anything: [1] } } }).profiles;
  assert.deepEqual(profiles, {}, 'bad entries go, and so do entries under other ids');
});

test('preferences from a file keep only their known keys at every level, the names of objects included', () => {
  // As a settings file or a backup's JSON reader gives them: own keys named
  // like the object's own, at the top, in profiles, in an entry, in its
  // rules and in the workspace memory.
  const hostile = '{"__proto__":{"theme":"dark"},"constructor":{"x":1},"prototype":1,"fontSize":20,'
    + '"profiles":{"__proto__":{"targetGrade":3},"constructor":{"a":1},"prototype":{"b":2},"social":{},'
    + '"clear":{"targetGrade":9,"__proto__":{"p":1},"constructor":2,"prototype":3,'
    + '"rules":{"passive":"strict","__proto__":{"q":1},"constructor":true,"prototype":"note"}}},'
    + '"workspace":{"activeId":"a-1","__proto__":{"r":1},"positions":{"a-1":{"start":2,"__proto__":{"s":1},"constructor":4},'
    + '"__proto__":{"start":1},"constructor":{"start":1},"prototype":{"start":1}}}}';
  const out = sanitizePrefs(JSON.parse(hostile));
  const stored = JSON.stringify(out);
  for (const name of ['__proto__', 'constructor', 'prototype', 'social']) assert.ok(!stored.includes(name), `${name} in ${stored}`);
  assert.deepEqual(JSON.parse(stored), {
    ...defaultPrefs(),
    fontSize: 20,
    profiles: { clear: { targetGrade: 9, rules: { passive: 'strict' } } },
    workspace: { activeId: 'a-1', positions: { 'a-1': { start: 2, reading: false, reviewer: 'clarity' } } },
  });
  assert.equal(Object.getPrototypeOf(out), Object.prototype);
  assert.equal(Object.getPrototypeOf(out.profiles), Object.prototype);
  assert.equal(Object.prototype.targetGrade, undefined, 'nothing reached the prototype');
});

test('sanitizeWorkspace: ids, numbers, caps, reviewer and the 1000 limit in key order', () => {
  const out = sanitizeWorkspace({
    activeId: 'has space',
    positions: {
      'ok-1': { start: 5, end: -5, scroll: '12', page: 200000000, anchor: 0, reviewFrom: Infinity, reading: 'true', reviewer: 'Structure' },
      'bad key': { start: 1 },
      'ok-2': { reading: true, reviewer: 'structure' },
      'ok-3': 'not an object',
    },
  });
  assert.deepEqual(out, {
    activeId: '',
    positions: {
      'ok-1': { start: 5, page: 100000000, anchor: 0, reading: false, reviewer: 'clarity' },
      'ok-2': { reading: true, reviewer: 'structure' },
    },
  });
  for (const value of [null, [], 'x', 3]) assert.deepEqual(sanitizeWorkspace(value), { activeId: '', positions: {} });
  assert.equal(sanitizeWorkspace({ activeId: 'a'.repeat(100) }).activeId, 'a'.repeat(100));
  assert.equal(sanitizeWorkspace({ activeId: 'a'.repeat(101) }).activeId, '');

  const many = {};
  for (let i = 0; i < 1500; i += 1) many[`id-${i}`] = { start: i };
  const kept = Object.keys(sanitizeWorkspace({ positions: many }).positions);
  assert.equal(kept.length, 1000);
  assert.deepEqual([kept[0], kept[999]], ['id-500', 'id-1499']);
});

test('the open article keeps its workspace entry when the memory is capped', () => {
  const many = { 'open-one': { start: 7 } };
  for (let i = 0; i < 1000; i += 1) many[`id-${i}`] = { start: i };
  const byActive = sanitizeWorkspace({ activeId: 'open-one', positions: many }).positions;
  const keys = Object.keys(byActive);
  assert.equal(keys.length, 1000);
  assert.equal(keys[0], 'open-one', 'it keeps its place in the key order');
  assert.ok(!('id-0' in byActive), 'the oldest other entry makes room');
  const byArgument = sanitizeWorkspace({ activeId: '', positions: many }, 'open-one').positions;
  assert.deepEqual(Object.keys(byArgument), keys);
  assert.ok(!('open-one' in sanitizeWorkspace({ positions: many }).positions), 'without an open article the oldest goes');
});

test('retired rule switches move into the active profile, over the rules in force', () => {
  const cases = [
    {
      name: 'clear, no entry yet',
      prefs: { activeProfile: 'clear', profiles: {} },
      overrides: { passive: false, hedge: 'off', unknown: true },
      want: { clear: { rules: { passive: false, adverb: true, intensifier: true, wordiness: true, hedge: 'off', filler: true, simpler: true, repeated: true, todo: true } } },
    },
    {
      name: 'essay with its own rules',
      prefs: { activeProfile: 'essay', profiles: { essay: { targetGrade: 11, rules: { adverb: 'strict' } } } },
      overrides: { todo: false },
      want: { essay: { targetGrade: 11, rules: { passive: true, adverb: 'strict', intensifier: true, wordiness: true, hedge: 'note', filler: true, simpler: true, repeated: true, todo: false } } },
    },
  ];
  for (const c of cases) {
    const doc = { ruleOverrides: c.overrides };
    assert.equal(migrateLegacyRuleOverrides(doc, c.prefs), true, c.name);
    assert.deepEqual(c.prefs.profiles, c.want, c.name);
    assert.deepEqual(doc.ruleOverrides, {}, c.name);
  }
  const prefs = { activeProfile: 'clear', profiles: {} };
  assert.equal(migrateLegacyRuleOverrides({ ruleOverrides: {} }, prefs), false);
  assert.deepEqual(prefs.profiles, {}, 'nothing to move, nothing changes');
});

test('a copy is the JSON round trip of the record, keys in their order, sharing nothing that can change', () => {
  const article = JSON.parse('{"id":"a1","title":"T","body":"lone \\ud800 and \\n","__proto__":{"kept":1},"dismissedNotes":[["k"]],"skip":null}');
  const cases = [article, { ...article, body: 7 }, { prefs: { wpm: 200 } }, ['x', { body: 'y' }], null, 'text'];
  for (const value of cases) {
    const out = copy(value);
    assert.equal(JSON.stringify(out), JSON.stringify(value));
    if (value !== null && typeof value === 'object') assert.notEqual(out, value);
  }
  const out = copy(article);
  assert.deepEqual(Object.keys(out), Object.keys(article));
  assert.equal(out.body, article.body);
  out.dismissedNotes[0].push('changed');
  Object.getOwnPropertyDescriptor(out, '__proto__').value.kept = 2;
  assert.deepEqual(article.dismissedNotes, [['k']]);
  assert.equal(Object.getOwnPropertyDescriptor(article, '__proto__').value.kept, 1);
});
