// Property test of the style notes and the edits they offer: random texts
// built from rule words, Markdown markers and awkward characters, under random
// rule switches. Fixed seed and count, so a failure can be replayed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { analyze, dedupeSort, severityRank } from '../../../src/engine/index.js';
import { correctionForIssue, structureReport } from '../../../src/writer/index.js';
import { prng as rng } from '../../support/prng.mjs';


const WORDS = [
  'the', 'The', 'the', 'that', 'had', 'was', 'is', 'has', 'been', 'being', 'be', 'got', 'not', 'really', 'very',
  'written', 'approved', 'sent', 'tired', 'indeed', 'quickly', 'Extremely', 'highly', 'only', 'family', 'rather',
  'in order to', 'IN ORDER TO', 'due to the fact that', 'in the event that', 'It is important to note that',
  'as a matter of fact', 'make use of', 'maybe', 'may', 'I think', 'perhaps', 'utilize', 'Utilize', 'prior to',
  'individual', 'numerous', 'TODO', 'todo', 'FIXME', 'XXX', '[ ... ]', 'Tbd', 'report', 'team', 'wasn’t',
  "wasn't", 'naïve', 'İstanbul', '\u{1D400}bc', 'über', 'Über', '2024', '3.14', 'well-known', 'e\u0301t\u00e9',
];
const GLUE = [' ', ' ', ' ', ' ', '  ', '\t', ', ', '. ', '; ', '\n', '\r\n', '\n\n', '\n \n', ': ', '! ', '? ', '—', '_'];
const MARKERS = ['# ', '### ', '> ', '- ', '1. ', '    ', '```\n', '~~~\n', '`', '---\n', '===\n', '[', '](x)', '<b>',
  'https://example.com/a. ', '\u{1F600}', '\uD800', '\uDC00'];

function randomText(next) {
  const parts = [];
  const length = Math.floor(next() * 80);
  for (let i = 0; i < length; i++) {
    const r = next();
    if (r < 0.12) parts.push(MARKERS[Math.floor(next() * MARKERS.length)]);
    parts.push(WORDS[Math.floor(next() * WORDS.length)]);
    parts.push(GLUE[Math.floor(next() * GLUE.length)]);
  }
  return parts.join('');
}

const SWITCHES = [true, false, 'normal', 'strict'];
function randomOverrides(next) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  return {
    excludeQuotes: next() < 0.7,
    rules: {
      passive: pick(SWITCHES), adverb: pick(SWITCHES), intensifier: pick([...SWITCHES, 'selected']),
      wordiness: pick(SWITCHES), hedge: pick(['note', 'strict', 'off']), filler: pick(SWITCHES),
      simpler: pick(SWITCHES), repeated: pick(SWITCHES), todo: pick(SWITCHES),
    },
  };
}

/** Checks the edit a note offers and that it is refused once its text changed. */
function checkFix(text, note, where) {
  const c = correctionForIssue(text, note);
  if (!c) return;
  assert.equal(c.expectedText, text.slice(c.from, c.to), where);
  const before = text.slice(c.from, note.from);
  const after = text.slice(note.to, c.to);
  if (note.fix.replacement !== '' || note.fix.consumeAdjacentSpace === false) {
    assert.equal(before + after, '', `${where}: only a deletion widens its range`);
  } else {
    // A deletion takes at most the comma before it and a blank, or its own
    // comma or sentence mark and a blank, or as an aside both its commas; an
    // "and" or "or" joining it to the word beside it may go with it; at a
    // sentence start the next word is given back with a capital.
    assert.match(before, /^(?:,?[ \t])?(?:(?:and|or)[ \t])?$/iu, where);
    const [, marks, word] = /^(,?[.!?]?[ \t]?(?:(?:and|or)[ \t])?)(.*)$/isu.exec(after);
    assert.ok(!(before.startsWith(',') && marks && marks !== ','), `${where}: took ${JSON.stringify(before)} and ${JSON.stringify(marks)}`);
    if (word) {
      assert.match(word, /^\p{Ll}\p{L}*/u, where);
      assert.equal(c.replacement.toLowerCase(), word.toLowerCase(), where);
      assert.notEqual(c.replacement, word, where);
    } else {
      assert.equal(c.replacement, '', where);
    }
  }
  const edited = text.slice(0, c.from) + c.replacement + text.slice(c.to);
  assert.notEqual(edited, text, `${where}: an edit changes the text`);

  // Change one unit inside the range: the note no longer fits and is refused.
  const at = note.from + ((note.to - note.from) >> 1);
  const changedUnit = text[at] === 'x' ? 'y' : 'x';
  const changed = text.slice(0, at) + changedUnit + text.slice(at + 1);
  assert.equal(correctionForIssue(changed, note), null, `${where}: refused after an edit inside`);
  // Shift the text under the note: refused unless the same text happens to lie there.
  const shifted = `Q${text}`;
  if (shifted.slice(note.from, note.to) !== note.exactText) {
    assert.equal(correctionForIssue(shifted, note), null, `${where}: refused after a shift`);
  }
}

test('notes match their text, stay in review order and offer only local edits', () => {
  const next = rng(0x5eed6);
  let fixes = 0;
  for (let round = 0; round < 400; round++) {
    const text = randomText(next);
    const overrides = randomOverrides(next);
    const where = `round ${round}: ${JSON.stringify(text)} ${JSON.stringify(overrides)}`;
    const { issues } = analyze({ text, overrides, textRevision: round });
    const seen = new Set();
    for (let i = 0; i < issues.length; i++) {
      const note = issues[i];
      assert.ok(Number.isInteger(note.from) && Number.isInteger(note.to), where);
      assert.ok(note.from >= 0 && note.from <= note.to && note.to <= text.length, where);
      assert.equal(note.exactText, text.slice(note.from, note.to), where);
      const key = `${note.ruleId}@${note.from}-${note.to}`;
      assert.ok(!seen.has(key), `${where}: duplicate ${key}`);
      seen.add(key);
      if (i > 0) {
        const prev = issues[i - 1];
        assert.ok(prev.from < note.from
          || (prev.from === note.from && severityRank(prev.severity) <= severityRank(note.severity)), where);
      }
      if (note.fix) { checkFix(text, note, `${where} ${key}`); fixes++; }
    }
    for (const note of structureReport(text, 12, next() < 0.5).issues) {
      assert.equal(note.exactText, text.slice(note.from, note.to), where);
      if (note.fix) { checkFix(text, note, `${where} ${note.ruleId}`); fixes++; }
    }
  }
  assert.ok(fixes > 1000, `the random texts exercised ${fixes} fixes`);
});

test('dedupeSort output is sorted, free of duplicates and keeps the first of each', () => {
  const next = rng(0xd3d0);
  const severities = ['limit', 'review', 'info', 'other'];
  for (let round = 0; round < 300; round++) {
    const notes = Array.from({ length: Math.floor(next() * 40) }, (_, i) => ({
      ruleId: `r${Math.floor(next() * 3)}`, from: Math.floor(next() * 8), to: Math.floor(next() * 8),
      severity: severities[Math.floor(next() * severities.length)], order: i,
    }));
    const out = dedupeSort(notes);
    const firsts = new Map();
    for (const n of notes) {
      const key = `${n.ruleId}@${n.from}-${n.to}`;
      if (!firsts.has(key)) firsts.set(key, n);
    }
    assert.equal(out.length, firsts.size);
    for (const n of out) assert.equal(firsts.get(`${n.ruleId}@${n.from}-${n.to}`), n);
    for (let i = 1; i < out.length; i++) {
      const a = out[i - 1];
      const b = out[i];
      const rank = severityRank(a.severity) - severityRank(b.severity);
      assert.ok(a.from < b.from || (a.from === b.from && (rank < 0 || (rank === 0 && a.order < b.order))));
    }
  }
});
