// checkEnglish against the real checker (one instance shared by the whole
// file: its set-up takes a second or two), plus a scripted checker where the
// real one cannot show a rule: it already skips code and markup by itself, so
// only a checker that reports everywhere proves the proofreader's own
// protection, and it never offers duplicate or empty suggestion lists.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import {
  createProofreader, createHarperChecker, installNetworkGuard, userWordList, checkableText, protectedRanges, LONGEST_CHECKED_WORD,
  checkedParts,
  DIALECTS, CORRECTNESS, LINT_KINDS, OFFLINE_MESSAGE, SOURCE,
} from '../../../src/proofreader/engine.js';

// --- a spy around the real checker ------------------------------------------

const calls = { setDialect: [], clearWords: 0, importWords: [] };
const handed = []; // every checker object handed to the proofreader

function watch(object) {
  handed.push(object);
  return object;
}

function spied(linter) {
  return {
    async setDialect(d) { calls.setDialect.push(d); return linter.setDialect(d); },
    async clearWords() { calls.clearWords += 1; return linter.clearWords(); },
    async importWords(w) { calls.importWords.push([...w]); return linter.importWords(w); },
    async organizedLints(text, options) {
      const groups = await linter.organizedLints(text, options);
      for (const lints of Object.values(groups)) {
        for (const lint of lints) {
          watch(lint);
          const { span, suggestions } = lint;
          lint.span = () => watch(span.call(lint));
          lint.suggestions = () => suggestions.call(lint).map(watch);
        }
      }
      return groups;
    },
  };
}

function resetCalls() {
  calls.setDialect = [];
  calls.clearWords = 0;
  calls.importWords = [];
}

let real;
let rawLinter;

before(async () => {
  // The checker loads through the guard, as in the worker.
  installNetworkGuard(globalThis);
  rawLinter = await createHarperChecker();
  real = createProofreader({ createChecker: async () => spied(rawLinter) });
});

const at = (notes, exactText) => notes.filter((n) => n.exactText === exactText);

// --- a scripted checker ------------------------------------------------------

/** A checker that reports every occurrence of the listed words, in any
 *  context, with the given kind and suggestions; counts its releases. */
function scriptedChecker(script, { codePoints = false } = {}) {
  const freed = { count: 0, made: 0 };
  const obj = (fields) => {
    freed.made += 1;
    return { ...fields, free() { freed.count += 1; } };
  };
  const checker = {
    freed,
    async setDialect() {},
    async clearWords() {},
    async importWords() {},
    async organizedLints(text) {
      const groups = {};
      for (const { word, rule = 'Scripted', kind = 'Spelling', suggestions = [] } of script) {
        for (let i = text.indexOf(word); i >= 0; i = text.indexOf(word, i + 1)) {
          // A checker that counted code points would be off after any
          // character outside the BMP.
          const start = codePoints ? [...text.slice(0, i)].length : i;
          (groups[rule] ||= []).push(obj({
            lint_kind: () => kind,
            span: () => obj({ start, end: start + word.length }),
            get_problem_text: () => word,
            message: () => `Check ${word}.`,
            suggestions: () => suggestions.map(([k, t]) => obj({ kind: () => k, get_replacement_text: () => t })),
          }));
        }
      }
      return groups;
    },
  };
  return checker;
}

async function scripted(script, request, options) {
  const checker = scriptedChecker(script, options);
  const notes = await createProofreader({ createChecker: async () => checker }).checkEnglish(request);
  return { notes, checker };
}

// --- tables ------------------------------------------------------------------

test('nothing to check answers an empty list without creating the checker', async () => {
  const cases = [
    { spelling: false, grammar: false, text: 'teh speling' },
    { text: '  \n\t\n ' },
    { text: '' },
    {},
  ];
  for (const request of cases) {
    let created = 0;
    const p = createProofreader({ createChecker: async () => { created += 1; return scriptedChecker([]); } });
    assert.deepEqual(await p.checkEnglish(request), [], JSON.stringify(request));
    assert.equal(created, 0, JSON.stringify(request));
  }
  assert.deepEqual(await createProofreader({ createChecker: () => assert.fail('created') }).checkEnglish(null), []);
});

test('dialects: an unknown value checks in American English', async () => {
  const text = 'The colour of the car.';
  const cases = [
    { dialect: 'british', flagged: false },
    { dialect: 'klingon', flagged: true },
    { dialect: 'australian', flagged: false },
    { dialect: undefined, flagged: true },
    { dialect: 'canadian', flagged: false },
    { dialect: 'toString', flagged: true },
    { dialect: 'american', flagged: true },
  ];
  for (const { dialect, flagged } of cases) {
    const notes = await real.checkEnglish({ text, dialect });
    assert.equal(at(notes, 'colour').length, flagged ? 1 : 0, `dialect ${dialect}`);
  }
  assert.deepEqual(Object.keys(DIALECTS), ['american', 'british', 'australian', 'canadian', 'indian']);
});

test('a note carries the fields of a proofreading note, in order', async () => {
  const text = 'I recieved it.';
  const [note] = await real.checkEnglish({ text });
  assert.deepEqual(Object.keys(note), ['id', 'ruleId', 'category', 'severity', 'confidence', 'from', 'to',
    'exactText', 'explanation', 'source', 'fix']);
  assert.deepEqual(note, {
    id: 'scrivet:SpellCheck@2-10',
    ruleId: 'scrivet:SpellCheck',
    category: 'spelling',
    severity: 'review',
    confidence: 'heuristic',
    from: 2,
    to: 10,
    exactText: 'recieved',
    explanation: note.explanation,
    source: SOURCE,
    fix: { replacement: 'received', replacements: note.fix.replacements, consumeAdjacentSpace: false },
  });
  assert.match(note.explanation, /recieved/);
  assert.equal(note.fix.replacements[0], 'received');
  assert.ok(note.fix.replacements.length > 1);
});

test('spelling and grammar switches split the kinds', async () => {
  const text = 'I has teh speling.';
  const cases = [
    { spelling: true, grammar: true, want: ['has', 'teh', 'speling'] },
    { spelling: false, grammar: true, want: ['has'] },
    { spelling: true, grammar: false, want: ['teh', 'speling'] },
  ];
  for (const { spelling, grammar, want } of cases) {
    const notes = await real.checkEnglish({ text, spelling, grammar });
    assert.deepEqual(notes.map((n) => n.exactText), want, `spelling ${spelling}, grammar ${grammar}`);
    for (const n of notes) {
      assert.equal(n.category, n.exactText === 'has' ? 'grammar' : 'spelling');
    }
  }
});

test('the kind table maps onto the sixteen reported kinds and drops the rest', async () => {
  assert.equal(CORRECTNESS.size, 16);
  for (const [kind, reported] of Object.entries(LINT_KINDS)) {
    if (reported !== null) assert.ok(CORRECTNESS.has(reported), kind);
  }
  for (const kind of CORRECTNESS) assert.ok(Object.values(LINT_KINDS).includes(kind), kind);
  // "more taller" is a Redundancy, "could of" a WordChoice: neither is reported.
  const raw = await rawLinter.organizedLints('He is more taller. We could of gone.', { language: 'markdown' });
  assert.ok(Object.keys(raw).length >= 2);
  Object.values(raw).flat().forEach((l) => l.free());
  assert.deepEqual(await real.checkEnglish({ text: 'He is more taller. We could of gone.' }), []);
  const { notes } = await scripted([{ word: 'odd', kind: 'SomethingNew' }, { word: 'bad', kind: 'Typo' }],
    { text: 'odd and bad' });
  assert.deepEqual(notes.map((n) => n.exactText), ['bad']);
});

test('protected scopes: the real checker', async () => {
  const cases = [
    { name: 'reference definition', text: 'Fine.\n\n[a]: /teh Speling\n', word: 'Speling', reported: false },
    { name: 'footnote definition', text: 'Fine.\n\n[^1]: teh note\n', word: 'teh', reported: false },
    { name: 'bare www address', text: 'Visit www.example.com/teh now.', word: 'teh', reported: false },
    { name: 'quoted line', text: 'Fine.\n\n> teh quote\n', word: 'teh', reported: false },
    { name: 'quoted line with includeQuotes', text: 'Fine.\n\n> teh quote\n', word: 'teh', includeQuotes: true, reported: true },
    { name: 'heading line', text: '# Teh heading\n\nBody.', word: '# Teh heading', reported: true },
    { name: 'setext heading text', text: 'Title teh\n=====\n', word: 'Title teh', reported: true },
    { name: 'heading right below front matter', text: '---\nt: 1\n---\n# Teh heading\nBody.', word: '# Teh heading', reported: false },
    { name: 'prose beside a protected scope', text: 'See www.example.com, teh end.', word: 'teh', reported: true },
  ];
  for (const { name, text, word, includeQuotes, reported } of cases) {
    const raw = await rawLinter.organizedLints(text, { language: 'markdown' });
    const rawLints = Object.values(raw).flat();
    assert.ok(rawLints.some((l) => l.get_problem_text() === word), `${name}: the checker itself reports ${word}`);
    rawLints.forEach((l) => l.free());
    const notes = await real.checkEnglish({ text, includeQuotes });
    assert.equal(at(notes, word).length, reported ? 1 : 0, name);
  }
});

test('protected scopes: a checker that reports everywhere', async () => {
  const heading = '# Head\n';
  const cases = [
    { name: 'front matter', text: '---\ntitle: teh\n---\nBody.', reported: false },
    { name: 'fenced code', text: 'Body.\n~~~\nteh\n~~~\n', reported: false },
    { name: 'inline code', text: 'Use `teh` here.', reported: false },
    { name: 'html tag', text: 'A <span title="teh">b</span> c', reported: false },
    { name: 'reference definition', text: '[a]: /teh\n', reported: false },
    { name: 'link destination', text: 'A [label](/teh) here.', reported: false },
    { name: 'link label', text: 'A [teh](/x) here.', reported: true },
    { name: 'bare url', text: 'See https://example.com/teh now.', reported: false },
    { name: 'autolink', text: 'See <https://example.com/teh> now.', reported: false },
    { name: 'quoted line', text: '> teh\n', reported: false },
    { name: 'quoted line with includeQuotes', text: '> teh\n', includeQuotes: true, reported: true },
    { name: 'quote inside front matter with includeQuotes', text: '---\n> teh\n---\n', includeQuotes: true, reported: false },
    { name: 'heading line', text: '# teh\n', reported: true },
    { name: 'setext underline text', text: 'teh\n===\n', reported: true },
    { name: 'heading below front matter', text: `---\nt: 1\n---\n# teh\n`, reported: false },
    { name: 'fenced code right below a heading', text: `${heading}~~~\nteh\n~~~\n`, reported: true },
    { name: 'fenced code a line below a heading', text: `${heading}\n~~~\nteh\n~~~\n`, reported: false },
    { name: 'inline code in a heading', text: '# Use `teh`\n', reported: true },
    { name: 'inline code right below a heading', text: `${heading}\`teh\` x`, reported: true },
    { name: 'plain prose', text: 'Just teh prose.', reported: true },
  ];
  for (const { name, text, includeQuotes, reported } of cases) {
    const { notes } = await scripted([{ word: 'teh' }], { text, includeQuotes });
    assert.equal(notes.length, reported ? 1 : 0, name);
  }
});

test('personal words and ignored terms silence their notes in any case', async () => {
  const text = 'Qwertyzx said this is is a Covid19x case; teh end.';
  const cases = [
    { name: 'nothing ignored', request: {}, gone: [] },
    { name: 'personal word', request: { personalWords: ['QWERTYZX'] }, gone: ['Qwertyzx'] },
    { name: 'ignored term', request: { ignoredTerms: ['qWeRtYzX'] }, gone: ['Qwertyzx'] },
    { name: 'phrase', request: { ignoredTerms: ['IS IS'] }, gone: ['is is'] },
    { name: 'digits', request: { personalWords: ['covid19X'] }, gone: ['Covid19x'] },
    { name: 'several', request: { personalWords: ['Teh'], ignoredTerms: ['qwertyzx', 'Is is'] }, gone: ['teh', 'Qwertyzx', 'is is'] },
  ];
  const all = ['Qwertyzx', 'is is', 'Covid19x', 'teh'];
  for (const { name, request, gone } of cases) {
    const notes = await real.checkEnglish({ text, ...request });
    for (const word of all) assert.equal(at(notes, word).length, gone.includes(word) ? 0 : 1, `${name}: ${word}`);
  }
});

test('the user word list holds only single words, sorted', async () => {
  const words = new Set(['zebra', 'qwertyzx', 'is is', 'covid19x', "o'neill", 'rock\u2019n\u2019roll', 'don\'t',
    'émile', 'a-b', "'tis", "end'", 'Éclair']);
  assert.deepEqual(userWordList(words),
    ["don't", "o'neill", 'qwertyzx', 'rock\u2019n\u2019roll', 'zebra', 'Éclair', 'émile']);
  resetCalls();
  await real.checkEnglish({ text: 'A Flurbix day.', personalWords: ['Flurbix', 'two words', 'w0rd'], ignoredTerms: ['FLURBIX'] });
  assert.deepEqual(calls.importWords, [['flurbix']]);
  // The imported word is accepted by the checker itself, not only filtered.
  const raw = await rawLinter.organizedLints('A Flurbix day.', { language: 'markdown' });
  assert.deepEqual(Object.values(raw).flat().length, 0);
});

test('ignored rule ids need the prefix', async () => {
  const text = 'I recieved it.';
  const cases = [
    { ids: ['scrivet:SpellCheck'], reported: false },
    { ids: ['SpellCheck'], reported: true },
    { ids: ['scrivet:spellcheck'], reported: true },
    { ids: ['scrivet:AnA', 'scrivet:SpellCheck'], reported: false },
    { ids: [], reported: true },
  ];
  for (const { ids, reported } of cases) {
    const notes = await real.checkEnglish({ text, ignoredRuleIds: ids });
    assert.equal(notes.length, reported ? 1 : 0, JSON.stringify(ids));
  }
});

test('suggestion lists', async () => {
  // The real checker: a removal, an insertion after the text, a replacement.
  const removal = 'Hello , world.';
  const [comma] = await real.checkEnglish({ text: removal });
  assert.deepEqual([comma.from, comma.to, comma.exactText], [5, 6, ' ']);
  assert.deepEqual(comma.fix, { replacement: '', replacements: [''], consumeAdjacentSpace: false });
  assert.equal(removal.slice(0, comma.from) + comma.fix.replacement + removal.slice(comma.to), 'Hello, world.');
  const [marker] = await real.checkEnglish({ text: 'However we left.' });
  assert.deepEqual([marker.exactText, marker.fix.replacements], ['However', ['However,']]);

  // Rules the real checker does not exercise.
  const R = 0; const REMOVE = 1; const AFTER = 2;
  const cases = [
    { name: 'no suggestions', suggestions: [], fix: null },
    { name: 'only the text itself', suggestions: [[R, 'teh'], [R, 'teh']], fix: null },
    { name: 'duplicates once', suggestions: [[R, 'the'], [R, 'tea'], [R, 'the'], [R, 'teh']], fix: ['the', 'tea'] },
    { name: 'insert after', suggestions: [[AFTER, ','], [R, 'teh,']], fix: ['teh,'] },
    { name: 'insert nothing after', suggestions: [[AFTER, '']], fix: null },
    { name: 'removal', suggestions: [[REMOVE, ''], [R, 'the']], fix: ['', 'the'] },
  ];
  for (const { name, suggestions, fix } of cases) {
    const { notes: [note] } = await scripted([{ word: 'teh', suggestions }], { text: 'A teh b.' });
    assert.deepEqual(note.fix, fix && { replacement: fix[0], replacements: fix, consumeAdjacentSpace: false }, name);
  }
});

test('the dictionary key: words are re-imported only when they or the dialect change', async () => {
  const text = 'A Flurbix day.';
  const steps = [
    { dialect: 'american', words: ['Flurbix'], setDialect: 1, imported: [['flurbix']] },
    { dialect: 'american', words: ['flurbix'], setDialect: 0, imported: [] },
    { dialect: 'klingon', words: ['FLURBIX'], setDialect: 0, imported: [] },
    { dialect: 'british', words: ['flurbix'], setDialect: 1, imported: [['flurbix']] },
    { dialect: 'british', words: ['flurbix', 'zorp'], setDialect: 0, imported: [['flurbix', 'zorp']] },
    { dialect: 'british', words: ['zorp', 'flurbix'], setDialect: 0, imported: [] },
    { dialect: 'american', words: ['zorp', 'flurbix'], setDialect: 1, imported: [['flurbix', 'zorp']] },
  ];
  // Start from a dialect the first step must switch away from.
  await real.checkEnglish({ text, dialect: 'indian' });
  for (const [i, step] of steps.entries()) {
    resetCalls();
    const notes = await real.checkEnglish({ text, dialect: step.dialect, personalWords: step.words });
    assert.equal(calls.setDialect.length, step.setDialect, `step ${i}: dialect switches`);
    assert.equal(calls.clearWords, step.imported.length, `step ${i}: clears`);
    assert.deepEqual(calls.importWords, step.imported, `step ${i}: imports`);
    assert.deepEqual(notes, [], `step ${i}: the personal word is accepted`);
  }
  // After a dialect change the checker really did lose and regain the words.
  resetCalls();
  await real.checkEnglish({ text, dialect: 'british', personalWords: ['zorp', 'flurbix'] });
  const raw = await rawLinter.organizedLints(text, { language: 'markdown' });
  assert.equal(Object.values(raw).flat().length, 0);
});

test('every checker object is released once read, reported or dropped', async () => {
  handed.length = 0;
  await real.checkEnglish({
    text: 'I has teh speling.\n\n> teh quote\n\nI recieved it.',
    spelling: true, grammar: true, ignoredRuleIds: ['scrivet:SpellCheck'],
  });
  assert.ok(handed.length > 6);
  for (const object of handed) assert.equal(object.__wbg_ptr, 0, 'released');

  // A failure part-way still releases the rest: of its own rule's group
  // and of the groups after it.
  const cases = [
    ['in the only group', [{ word: 'a' }, { word: 'b' }, { word: 'c' }], 'Scripted', 1],
    ['in the first of three groups', [{ word: 'a', rule: 'One' }, { word: 'b', rule: 'Two' }, { word: 'c', rule: 'Three' }], 'One', 0],
    ['at the end of a group', [{ word: 'a', rule: 'One' }, { word: 'b', rule: 'Two' }, { word: 'c', rule: 'Two' }], 'One', 1],
  ];
  for (const [name, script, rule, at] of cases) {
    const checker = scriptedChecker(script);
    const organized = checker.organizedLints.bind(checker);
    checker.organizedLints = async (text) => {
      const groups = await organized(text);
      groups[rule][at].message = () => { throw new Error('unreadable'); };
      return groups;
    };
    const p = createProofreader({ createChecker: async () => checker });
    await assert.rejects(p.checkEnglish({ text: 'a b c a' }), { message: 'unreadable' }, name);
    assert.equal(checker.freed.count, checker.freed.made, name);
  }
});

test('notes are sorted by range, equal ranges in the checker\'s order', async () => {
  const script = [
    { word: 'bb', rule: 'First' },
    { word: 'aa bb', rule: 'Second' },
    { word: 'bb', rule: 'Third' },
    { word: 'aa', rule: 'Fourth' },
  ];
  const { notes } = await scripted(script, { text: 'aa bb' });
  assert.deepEqual(notes.map((n) => n.id), [
    'scrivet:Fourth@0-2', 'scrivet:Second@0-5', 'scrivet:First@3-5', 'scrivet:Third@3-5']);
});

test('text outside the Basic Multilingual Plane before a problem', async () => {
  const text = '😀😀 teh speling, 𝒜 recieved.';
  const notes = await real.checkEnglish({ text });
  assert.ok(notes.length >= 3);
  for (const n of notes) {
    assert.equal(text.slice(n.from, n.to), n.exactText);
    assert.equal(n.id, `${n.ruleId}@${n.from}-${n.to}`);
  }
  const teh = at(notes, 'teh')[0];
  assert.equal(text.slice(0, teh.from) + teh.fix.replacement + text.slice(teh.to), '😀😀 the speling, 𝒜 recieved.');

  // A checker whose offsets do not fit UTF-16 text yields no note, hence no wrong edit.
  const off = await scripted([{ word: 'teh' }], { text: '😀 teh' }, { codePoints: true });
  assert.deepEqual(off.notes, []);
  const fits = await scripted([{ word: 'teh' }], { text: 'ok teh' }, { codePoints: true });
  assert.equal(fits.notes.length, 1);
});

// --- the text read in parts -------------------------------------------------

/** The checker's raw findings as comparable lines, at offsets in the whole text. */
async function rawFindings(text, base = 0) {
  const lines = [];
  for (const [rule, lints] of Object.entries(await rawLinter.organizedLints(text, { language: 'markdown' }))) {
    for (const lint of lints) {
      const span = lint.span();
      const suggestions = lint.suggestions();
      lines.push([rule, lint.lint_kind(), base + span.start, base + span.end, lint.message(),
        suggestions.map((x) => `${x.kind()}:${x.get_replacement_text()}`).join('|')].join(' / '));
      suggestions.forEach((x) => x.free());
      span.free();
      lint.free();
    }
  }
  return lines.sort();
}

const PROSE = [
  'Writers often recieve feedback they did not expect, and their going to read it twice.',
  'The the review was long. She have a red car and a blue bycicle.',
  'This sentence is fine on its own, but it could of been shorter.',
  'Its a matter of taste wether a paragraph should end here or there.',
  'An hour later we was still talking about about the draft.',
];
const many = Array.from({ length: 60 }, (_, i) => `${PROSE[i % PROSE.length]} Paragraph ${i + 1} ends here.`).join('\n\n');

test('read in parts, the real checker finds what it finds in the whole text, at the same places', async (t) => {
  const cases = [
    ['many paragraphs', many],
    ['headings, setext headings and lists', '# A heading hear\n\nTitle line\n=====\n\n- an item with a mistak\n- another item\n\n1. first\n2. second thing thing\n\nThe end , here.'],
    ['a list item continued after a blank line', '- teh first item\n\n  its continuation recieved here\n\n- second\n\nAfter the list, teh end.'],
    ['fenced code with blank lines, and indented code', 'Before teh code.\n\n```\nteh code\n\nstill code recieve\n```\n\n    indented teh code\n\n    more code\n\nAfter it, a mistak.'],
    ['front matter', '---\ntitle: teh title\n---\n\nThe body recieved it.\n\nA second paragraph.'],
    ['quotes and lazy lines', '> a quote with teh word\ncontinued lazily\n\n> another quote\n\nA paragraph\nwith a lazy line and an error ,here.'],
    ['a reference link and HTML', 'See [the guide][g] for teh rest.\n\n[g]: https://example.com/guide\n\n<div>\n\nInside teh div.\n\n</div>\n\nDone.'],
    ['Windows line ends', 'One teh line.\r\n\r\nTwo recieved lines.\r\n\r\nThree.'],
    ['no paragraph break at all', 'Just one paragraph with teh error and their going to see it.'],
  ];
  for (const [name, text] of cases) {
    await t.test(name, async () => {
      const parts = checkedParts(text);
      assert.equal(parts[0].from, 0);
      assert.equal(parts.at(-1).to, text.length);
      for (let i = 1; i < parts.length; i += 1) assert.equal(parts[i].from, parts[i - 1].to, 'the parts meet');
      const pieces = [];
      for (const { from, to } of parts) pieces.push(...await rawFindings(text.slice(from, to), from));
      assert.deepEqual(pieces.sort(), await rawFindings(text));
    });
  }
  assert.ok(checkedParts(many).length > 4, 'a long article is read in several parts');
});

test('a later check reads again only the parts an edit changed, and answers as a fresh proofreader would', async () => {
  const checker = scriptedChecker([{ word: 'teh' }, { word: 'was', kind: 'Grammar', rule: 'Agree' }]);
  const read = checker.organizedLints.bind(checker);
  const seen = [];
  checker.organizedLints = (given) => { seen.push(given); return read(given); };
  const p = createProofreader({ createChecker: async () => checker });
  const paragraphs = Array.from({ length: 40 }, (_, i) => `Paragraph ${i} has teh word and it was ${i}.`);
  paragraphs[20] = '> Paragraph twenty quotes teh word.';
  const text = paragraphs.join('\n\n');
  const fresh = (request) => scripted([{ word: 'teh' }, { word: 'was', kind: 'Grammar', rule: 'Agree' }], request);

  await p.checkEnglish({ text });
  assert.equal(seen.length, checkedParts(text).length);

  // An edit near the head moves every later note; only its part is read.
  const edited = paragraphs.with(3, 'Paragraph three, longer now, has teh word twice: teh.').join('\n\n');
  const steps = [
    ['an edit', { text: edited }, (n) => n >= 1 && n <= 2],
    ['the same text again', { text: edited }, (n) => n === 0],
    ['quotes read', { text: edited, includeQuotes: true }, (n) => n === 0],
    ['a rule switched off', { text: edited, ignoredRuleIds: ['scrivet:Agree'] }, (n) => n === 0],
    ['grammar off', { text: edited, grammar: false }, (n) => n === 0],
    ['an ignored term', { text: edited, ignoredTerms: ['teh word'] }, (n) => n === 0],
    ['a new personal word', { text: edited, personalWords: ['zorp'] }, (n) => n === checkedParts(edited).length],
    ['another dialect', { text: edited, personalWords: ['zorp'], dialect: 'british' }, (n) => n === checkedParts(edited).length],
  ];
  for (const [name, request, readCount] of steps) {
    seen.length = 0;
    const notes = await p.checkEnglish(request);
    assert.ok(readCount(seen.length), `${name}: ${seen.length} parts read`);
    if (name === 'an edit') assert.ok(seen.some((given) => given.includes('longer now')), name);
    assert.deepEqual(notes, (await fresh(request)).notes, name);
  }
});

test('unusable spans are dropped', async () => {
  const cases = [
    { name: 'empty', start: 2, end: 2 },
    { name: 'reversed', start: 3, end: 2 },
    { name: 'fractional', start: 0.5, end: 2 },
    { name: 'missing', start: undefined, end: 2 },
  ];
  for (const { name, start, end } of cases) {
    const checker = scriptedChecker([]);
    checker.organizedLints = async () => ({
      Odd: [{
        lint_kind: () => 'Spelling', span: () => ({ start, end, free() {} }), get_problem_text: () => '',
        message: () => '', suggestions: () => [], free() {},
      }],
    });
    const notes = await createProofreader({ createChecker: async () => checker }).checkEnglish({ text: 'abcdef' });
    assert.deepEqual(notes, [], name);
  }
});

test('getLinter: one checker, and a failed creation starts again from nothing', async () => {
  let attempts = 0;
  const checker = scriptedChecker([{ word: 'teh' }]);
  const p = createProofreader({
    createChecker: async (dialect) => {
      attempts += 1;
      assert.equal(dialect, DIALECTS.american);
      if (attempts === 1) throw new Error(OFFLINE_MESSAGE);
      return checker;
    },
  });
  const first = p.getLinter();
  assert.equal(p.getLinter(), first, 'calls during creation share its promise');
  await assert.rejects(p.checkEnglish({ text: 'teh' }), { message: OFFLINE_MESSAGE });
  assert.deepEqual(p.state, { checker: null, dialect: undefined, dictionaryKey: undefined });
  const notes = await p.checkEnglish({ text: 'teh', dialect: 'british' });
  assert.equal(notes.length, 1);
  assert.equal(attempts, 2);
  assert.equal(p.getLinter(), p.getLinter());
  assert.deepEqual([p.state.dialect, p.state.dictionaryKey], [DIALECTS.british, '[]']);
  await p.checkEnglish({ text: 'teh teh' });
  assert.equal(attempts, 2, 'later requests reuse the checker');
});

test('the guard refuses the network in this process, and the checker still loaded', async () => {
  for (const url of ['https://example.com/', new URL('http://127.0.0.1:9/x'), new Request('https://example.com/r'),
    'data:text/plain,hi', 'blob:nothing']) {
    await assert.rejects(globalThis.fetch(url), { message: OFFLINE_MESSAGE }, String(url.url || url));
  }
  const own = await globalThis.fetch('data:application/wasm;base64,AGFzbQEAAAA=');
  assert.equal((await own.arrayBuffer()).byteLength, 8);
});

// --- words too long for the checker ------------------------------------------

test('a block with a run longer than the checker takes is blanked and counted; other text is read as it is', async (t) => {
  const long = 'x'.repeat(LONGEST_CHECKED_WORD + 1);
  const longest = 'y'.repeat(LONGEST_CHECKED_WORD);
  const spaces = (s) => s.replace(/[^\n]/g, ' ');
  const cases = [
    ['ordinary text is left alone', 'One teh.\n\nTwo.', 'One teh.\n\nTwo.', 0],
    ['a run at the limit is read', `A ${longest} b.`, `A ${longest} b.`, 0],
    ['the block over it is blanked, line ends kept', `Teh a.\n\nTeh ${long}\nb.\n\nTeh c.`,
      `Teh a.\n\n${spaces(`Teh ${long}\nb.`)}\n\nTeh c.`, 1],
    ['two runs in one block count once, two blocks twice', `${long} ${long}.\n\nOk.\n\n- ${long}`,
      `${spaces(`${long} ${long}.`)}\n\nOk.\n\n${spaces(`- ${long}`)}`, 2],
    ['a run inside a link or code is blanked alone and not counted', `See https://example.com/${long} and \`${long}\` teh.`,
      `See https://example.com/${spaces(long)} and \`${spaces(long)}\` teh.`, 0],
    ['no spaces at all', 'abcdefghij'.repeat(1000), ' '.repeat(10000), 1],
  ];
  for (const [name, text, checked, unchecked] of cases) {
    await t.test(name, () => assert.deepEqual(checkableText(text, protectedRanges(text, false)), { text: checked, unchecked }));
  }
});

test('the checker is handed the blanked text; notes elsewhere keep their places and the blocks are counted', async () => {
  const long = 'q'.repeat(200);
  const text = `Teh start.\n\nTeh ${long} middle.\n\nEnd teh.`;
  const seen = [];
  const checker = scriptedChecker([{ word: 'eh' }]);
  const read = checker.organizedLints;
  checker.organizedLints = (given) => { seen.push(given); return read(given); };
  const notes = await createProofreader({ createChecker: async () => checker }).checkEnglish({ text });
  const handed = seen.join('');
  assert.ok(!handed.includes('q'.repeat(LONGEST_CHECKED_WORD + 1)) && handed.length === text.length, 'the long run never reaches the checker');
  assert.deepEqual(notes.map((n) => [n.from, n.exactText]), [[1, 'eh'], [text.lastIndexOf('eh'), 'eh']]);
  assert.equal(notes.uncheckedParagraphs, 1);
  const none = await createProofreader({ createChecker: () => assert.fail('created') }).checkEnglish({ text: 'z'.repeat(100000) });
  assert.deepEqual([none.length, none.uncheckedParagraphs], [0, 1]);
});

test('the real checker reads a paragraph beside 100,000 characters without a space, in bounded memory', { timeout: 120000 }, async () => {
  const text = `We recieved it.\n\n${'abcdefghij'.repeat(10000)}`;
  const before = process.memoryUsage().rss;
  const notes = await real.checkEnglish({ text });
  const grownMb = (process.memoryUsage().rss - before) / 2 ** 20;
  assert.deepEqual(at(notes, 'recieved').map((n) => n.from), [3]);
  assert.equal(notes.uncheckedParagraphs, 1);
  // Read whole, the run took gigabytes here.
  assert.ok(grownMb < 300, `the check grew the process by ${Math.round(grownMb)} MB`);
});
