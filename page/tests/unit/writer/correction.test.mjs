import { test } from 'node:test';
import assert from 'node:assert/strict';
import { correctionForIssue } from '../../../src/writer/index.js';
import { analyze } from '../../../src/engine/index.js';

/** A note on the first occurrence of `word` in `text`, as a whole word. */
function noteOn(text, word, replacement, extra = {}) {
  const from = new RegExp(`(?<![\\p{L}])${word}(?![\\p{L}])`, 'u').exec(text).index;
  return { ruleId: 'adverb', from, to: from + word.length, exactText: word, fix: { replacement, ...extra } };
}

test('a deletion takes one neighbouring blank, the following one first', async (t) => {
  const cases = [
    ['a following space goes with the word', 'a very big', 'very', { from: 2, to: 7, expectedText: 'very ' }],
    ['a following tab goes with the word', 'a\tvery\tbig', 'very', { from: 2, to: 7, expectedText: 'very\t' }],
    ['only one of two following spaces', 'a very  big', 'very', { from: 2, to: 7, expectedText: 'very ' }],
    ['a word at the end of a line goes alone', 'big very\nnext', 'very', { from: 4, to: 8, expectedText: 'very' }],
    ['the last word of the text takes the space before it', 'big very', 'very', { from: 3, to: 8, expectedText: ' very' }],
    ['a word before punctuation takes the space before it', 'big very.', 'very', { from: 3, to: 8, expectedText: ' very' }],
    ['no blank on either side', '(very)', 'very', { from: 1, to: 5, expectedText: 'very' }],
    ['other whitespace is not taken', 'a\u00a0very\u00a0b', 'very', { from: 2, to: 6, expectedText: 'very' }],
  ];
  for (const [name, text, word, expected] of cases) {
    await t.test(name, () => assert.deepEqual(correctionForIssue(text, noteOn(text, word, '')), { ...expected, replacement: '' }));
  }
});

/** The text after applying `c`. */
const applied = (text, c) => text.slice(0, c.from) + c.replacement + text.slice(c.to);

/**
 * Removals in real sentences: Debian's licence texts, the golden articles and
 * the sentences writers met. [where, text, the removed word (its nth
 * occurrence, from 0), the text after applying]
 */
const REMOVALS = [
  // The rule's own cases.
  ['its comma goes, the next word takes the capital', 'below you. Basically, you know.', 'Basically', 'below you. You know.'],
  ['an aside before a clause keeps one comma', 'somewhere, slowly, while', 'slowly', 'somewhere, while'],
  ['inside a sentence nothing else changes', 'It was really good.', 'really', 'It was good.'],
  ['at the start of the text', 'Basically, this works.', 'Basically', 'This works.'],
  ['a capital without a comma', 'It went. Really well done.', 'Really', 'It went. Well done.'],
  ['before a closing quote it takes the comma before it', 'She said “go, quickly” and left.', 'quickly', 'She said “go” and left.'],
  ['before a closing quote without a comma', 'She said “go quickly” and left.', 'quickly', 'She said “go” and left.'],
  ['after a heading marker', '## Basically, the plan', 'Basically', '## The plan'],
  ['after a quote marker and an opening quote', '> “Basically, we won.”', 'Basically', '> “We won.”'],
  ['ending a clause it takes the comma before it', 'It was good, really. Then', 'really', 'It was good. Then'],
  ['at the end of a line', 'It was good, really\nThen', 'really', 'It was good\nThen'],
  ['a whole sentence goes with its full stop', 'It works. Really. Then more.', 'Really', 'It works. Then more.'],
  ['a lower-case word starts no capital', 'the end. basically, you', 'basically', 'the end. you'],
  // A comma that ends a clause is the clause's, not the word's.
  ['a writer', 'completion dropped noticeably, the centre was full', 'noticeably', 'completion dropped, the centre was full'],
  ['a writer', 'she has been told, rather unhelpfully, that it should be short', 'unhelpfully', 'she has been told, rather, that it should be short'],
  ['a writer', 'she has been told, rather unhelpfully, that it should be short', 'rather', 'she has been told, unhelpfully, that it should be short'],
  ['Artistic', 'They may be sold commercially, and may be aggregated with this Package.', 'commercially', 'They may be sold, and may be aggregated with this Package.'],
  ['GFDL-1.2', 'If the required texts for either cover are too voluminous to fit legibly, you should put the first ones listed on the actual cover.', 'legibly', 'If the required texts for either cover are too voluminous to fit, you should put the first ones listed on the actual cover.'],
  ['MPL-1.1', 'This License shall terminate prospectively, unless within 60 days You withdraw Your claim.', 'prospectively', 'This License shall terminate, unless within 60 days You withdraw Your claim.'],
  ['notes-meeting', 'Most people in those teams would say, if you asked them privately, that the meeting is too long.', 'privately', 'Most people in those teams would say, if you asked them, that the meeting is too long.'],
  ['notes-meeting', 'Each new chair ran the meeting slightly differently, and the team spent the first ten minutes adjusting.', 'slightly', 'Each new chair ran the meeting differently, and the team spent the first ten minutes adjusting.'],
  ['essay-maps', 'They are updated constantly, and many of them are shaped by the move.', 'constantly', 'They are updated, and many of them are shaped by the move.'],
  ['essay-maps', 'I have started to think of walking as a way of reading a place closely, the way one reads a poem.', 'closely', 'I have started to think of walking as a way of reading a place, the way one reads a poem.'],
  // A word that opens its sentence or clause takes the comma after it.
  ['GFDL-1.2', 'Secondarily, this License preserves for the author and publisher a way to get credit for their work.', 'Secondarily', 'This License preserves for the author and publisher a way to get credit for their work.'],
  ['GPL-1', 'Specifically, the General Public License is designed to make sure that you have the freedom.', 'Specifically', 'The General Public License is designed to make sure that you have the freedom.'],
  ['GPL-2', 'Finally, any free program is threatened constantly by software patents.', 'Finally', 'Any free program is threatened constantly by software patents.'],
  ['MPL-1.1', 'Alternatively, the contents of this file may be used under the terms of the GPL.', 'Alternatively', 'The contents of this file may be used under the terms of the GPL.'],
  ['GPL-2', 'It is not the intent to contest your rights to work written entirely by you; rather, the intent is to control the distribution.', 'rather', 'It is not the intent to contest your rights to work written entirely by you; the intent is to control the distribution.'],
  ['GFDL-1.3', 'Your license is reinstated (a) provisionally, unless and until the copyright holder terminates it.', 'provisionally', 'Your license is reinstated (a) unless and until the copyright holder terminates it.'],
  ['GFDL-1.3', 'It terminates your license, and (b) permanently, if the copyright holder fails to notify you.', 'permanently', 'It terminates your license, and (b) if the copyright holder fails to notify you.'],
  ['after a conjunction', 'And frankly, nobody asked.', 'frankly', 'And nobody asked.'],
  // An aside takes one comma when the other serves the sentence, both when neither does.
  ['GFDL-1.2', 'plus such following pages as are needed to hold, legibly, the material this License requires', 'legibly', 'plus such following pages as are needed to hold the material this License requires'],
  ['LGPL-2', 'You can do so by permitting redistribution under these terms (or, alternatively, under the terms of the ordinary General Public License).', 'alternatively', 'You can do so by permitting redistribution under these terms (or under the terms of the ordinary General Public License).'],
  ['a writer', 'The project, unfortunately, failed.', 'unfortunately', 'The project failed.'],
  ['after an opening word', 'However, basically, we stayed.', 'basically', 'However, we stayed.'],
  ['after an opening clause', 'If it rains, basically, we stay in.', 'basically', 'If it rains, we stay in.'],
  // Runs of adverbs and adverbs joined by "and" or "or".
  ['CC0-1.0', 'Affirmer hereby overtly, fully, permanently, irrevocably and unconditionally waives his rights.', 'overtly', 'Affirmer hereby fully, permanently, irrevocably and unconditionally waives his rights.'],
  ['CC0-1.0', 'Affirmer hereby overtly, fully, permanently, irrevocably and unconditionally waives his rights.', 'fully', 'Affirmer hereby overtly, permanently, irrevocably and unconditionally waives his rights.'],
  ['CC0-1.0', 'Affirmer hereby overtly, fully, permanently, irrevocably and unconditionally waives his rights.', 'irrevocably', 'Affirmer hereby overtly, fully, permanently, unconditionally waives his rights.'],
  ['CC0-1.0', 'Affirmer hereby overtly, fully, permanently, irrevocably and unconditionally waives his rights.', 'unconditionally', 'Affirmer hereby overtly, fully, permanently, irrevocably waives his rights.'],
  ['GFDL-1.2', 'You must enclose the copies in covers that carry, clearly and legibly, all these Cover Texts.', 'clearly', 'You must enclose the copies in covers that carry, legibly, all these Cover Texts.'],
  ['GFDL-1.2', 'You must enclose the copies in covers that carry, clearly and legibly, all these Cover Texts.', 'legibly', 'You must enclose the copies in covers that carry, clearly, all these Cover Texts.'],
  ['GFDL-1.2', 'You may copy the Document in any medium, either commercially or noncommercially, provided that this License is reproduced.', 'noncommercially', 'You may copy the Document in any medium, either commercially, provided that this License is reproduced.'],
  ['GPL-3', 'This alternative is allowed only occasionally and noncommercially, and only if you received the object code with such an offer.', 'noncommercially', 'This alternative is allowed only occasionally, and only if you received the object code with such an offer.'],
  ['MPL-1.1', 'The Modification is derived, directly or indirectly, from Original Code provided by the Initial Developer.', 'directly', 'The Modification is derived, indirectly, from Original Code provided by the Initial Developer.'],
  ['MPL-1.1', 'The Modification is derived, directly or indirectly, from Original Code provided by the Initial Developer.', 'indirectly', 'The Modification is derived, directly, from Original Code provided by the Initial Developer.'],
  ['MPL-2.0', 'whether at the time of the initial grant or subsequently, any and all of the rights conveyed by this License', 'subsequently', 'whether at the time of the initial grant, any and all of the rights conveyed by this License'],
  // No comma of the word's own: only the word and one blank go.
  ['Apache-2.0', 'to reproduce, prepare Derivative Works of, publicly display, publicly perform, sublicense, and distribute the Work', 'publicly', 'to reproduce, prepare Derivative Works of, display, publicly perform, sublicense, and distribute the Work'],
  ['CC0-1.0', 'He is an owner of Copyright and Related Rights in the Work, voluntarily elects to apply CC0 to the Work.', 'voluntarily', 'He is an owner of Copyright and Related Rights in the Work, elects to apply CC0 to the Work.'],
  ['GFDL-1.2', 'Include, immediately after the copyright notices, a license notice giving the public permission.', 'immediately', 'Include, after the copyright notices, a license notice giving the public permission.'],
  ['GFDL-1.2', 'If the Document already includes a cover text for the same cover, previously added by you, you may not add another.', 'previously', 'If the Document already includes a cover text for the same cover, added by you, you may not add another.'],
  ['GPL-3', 'If you convey a covered work, knowingly relying on a patent license, you must act.', 'knowingly', 'If you convey a covered work, relying on a patent license, you must act.'],
  ['LGPL-3', 'You may convey a Combined Work under terms of your choice that, taken together, effectively do not restrict modification.', 'effectively', 'You may convey a Combined Work under terms of your choice that, taken together, do not restrict modification.'],
  ['notes-meeting', 'It will be remembered differently by each person who was there, usually within a week.', 'usually', 'It will be remembered differently by each person who was there, within a week.'],
  ['LGPL-2.1', 'We want to make it very clear that there is no warranty for the free library.', 'very', 'We want to make it clear that there is no warranty for the free library.'],
  ['LGPL-2', 'This license is quite different from the ordinary one; be sure to read it in full.', 'quite', 'This license is different from the ordinary one; be sure to read it in full.'],
];

test('a removal keeps every comma that is not the removed word\'s own, in real sentences', async (t) => {
  for (const [where, text, word, expected] of REMOVALS) {
    await t.test(`${where}: ${word} in “${text}”`, () => {
      const c = correctionForIssue(text, noteOn(text, word, ''));
      assert.equal(applied(text, c), expected);
      assert.equal(c.expectedText, text.slice(c.from, c.to));
    });
  }
});

test('the preview of a capitalising deletion shows the whole edit', () => {
  const text = 'below you. Basically, you know.';
  assert.deepEqual(correctionForIssue(text, noteOn(text, 'Basically', '')),
    { from: 11, to: 25, expectedText: 'Basically, you', replacement: 'You' });
});

test('consumeAdjacentSpace false deletes exactly the range', () => {
  const text = 'a very big';
  assert.deepEqual(correctionForIssue(text, noteOn(text, 'very', '', { consumeAdjacentSpace: false })),
    { from: 2, to: 6, expectedText: 'very', replacement: '' });
});

test('a replacement keeps the range as it is', () => {
  const text = 'We went in order to see.';
  assert.deepEqual(correctionForIssue(text, noteOn(text, 'in order to', 'to')),
    { from: 8, to: 19, expectedText: 'in order to', replacement: 'to' });
});

test('unusable or pointless notes give null', async (t) => {
  const text = 'a very big';
  const good = noteOn(text, 'very', '');
  const cases = [
    ['no note', undefined],
    ['no fix', { ...good, fix: null }],
    ['a replacement that is not text', { ...good, fix: { replacement: 3 } }],
    ['exactText no longer matches', { ...good, exactText: 'vary' }],
    ['the text moved under the note', { ...good, from: 3, to: 7 }],
    ['an empty range', { ...good, to: good.from, exactText: '' }],
    ['a reversed range', { ...good, from: 6, to: 2 }],
    ['a range past the end', { ...good, from: 8, to: 11, exactText: 'ig' }],
    ['a negative start', { ...good, from: -1 }],
    ['offsets that are not whole numbers', { ...good, from: 2.5 }],
    ['offsets given as text', { ...good, from: '2', to: '6' }],
    ['a replacement equal to the current text', { ...good, fix: { replacement: 'very' } }],
  ];
  for (const [name, note] of cases) {
    await t.test(name, () => assert.equal(correctionForIssue(text, note), null));
  }
});

test('applying a removal at a sentence start keeps two sentences: no long-sentence note follows', () => {
  // Each sentence is short; run together by a stray "., " they made one long one.
  const text = 'The river ran cold and fast under the old stone bridge below you. Basically, you can hear it from the road on a quiet night in June.';
  const before = analyze({ text }).issues;
  assert.deepEqual(before.filter((n) => n.category === 'sentence'), []);
  const c = correctionForIssue(text, before.find((n) => n.exactText === 'Basically'));
  const after = analyze({ text: applied(text, c) }).issues;
  assert.deepEqual(after.filter((n) => n.category === 'sentence').map((n) => n.exactText), []);
  assert.equal(applied(text, c), text.replace('Basically, you', 'You'));
});
