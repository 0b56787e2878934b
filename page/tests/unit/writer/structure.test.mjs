import { test } from 'node:test';
import assert from 'node:assert/strict';
import { structureReport } from '../../../src/writer/index.js';

const PROMPT = 'Self-review prompt: does this opening tell your intended reader what the article will explore? '
  + 'This is a question, not a detected problem.';
const words = (n) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ');
const brief = ({ ruleId, from, to, fix }) => (fix ? { ruleId, from, to, fix } : { ruleId, from, to });

test('an empty text has no headings, sections or notes', () => {
  assert.deepEqual(structureReport(''), { headings: [], sections: [], issues: [] });
});

test('heading-gap notes and their fixes', async (t) => {
  const cases = [
    ['first heading at level 3 without a title', '### Deep\n#### Deeper\n', false,
      [{ ruleId: 'heading-gap', from: 0, to: 8, fix: { replacement: '# Deep' } }],
      'Heading level 3 skips level 1. Consider a consistent hierarchy.'],
    ['a title stands for level one', '## Two\n### Three', true, [], null],
    ['without a title level 2 skips level 1', '## Two', false,
      [{ ruleId: 'heading-gap', from: 0, to: 6, fix: { replacement: '# Two' } }],
      'Heading level 2 skips level 1. Consider a consistent hierarchy.'],
    ['indentation and closing hashes stay', '# A\n  #### Deep ###  \n', false,
      [{ ruleId: 'heading-gap', from: 4, to: 21, fix: { replacement: '  ## Deep ###  ' } }],
      'Heading level 4 skips level 2. Consider a consistent hierarchy.'],
    ['the level follows every heading, gap or not', '# A\n### B\n## C\n#### D', false, [
      { ruleId: 'heading-gap', from: 4, to: 9, fix: { replacement: '## B' } },
      { ruleId: 'heading-gap', from: 15, to: 21, fix: { replacement: '### D' } },
    ], null],
    ['a setext level-two heading becomes level one, CR kept', 'Title\r\n  ---  \r\nBody', false, [
      { ruleId: 'heading-gap', from: 0, to: 15, fix: { replacement: 'Title\r\n  ===  \r' } },
      { ruleId: 'opening-prompt', from: 16, to: 20 },
    ], 'Heading level 2 skips level 1. Consider a consistent hierarchy.'],
  ];
  for (const [name, text, hasTitle, expected, explanation] of cases) {
    await t.test(name, () => {
      const { issues } = structureReport(text, 120, hasTitle);
      assert.deepEqual(issues.map(brief), expected);
      if (explanation) assert.equal(issues[0].explanation, explanation);
    });
  }
});

test('a structure note carries its fields in order, with the block source as exactText', () => {
  const text = 'Title\n---\n\n' + words(4);
  const { issues } = structureReport(text, 3);
  assert.deepEqual(issues[0], {
    from: 0, to: 9, exactText: 'Title\n---', category: 'structure', ruleId: 'heading-gap', severity: 'info',
    explanation: 'Heading level 2 skips level 1. Consider a consistent hierarchy.', prompt: false,
    fix: { replacement: 'Title\n===' },
  });
  assert.deepEqual(issues[1], {
    from: 11, to: 11 + words(4).length, exactText: words(4), category: 'structure', ruleId: 'long-paragraph',
    severity: 'info', explanation: 'This paragraph has 4 words (profile threshold: 3). Consider a break where the idea changes.',
    prompt: false,
  });
  assert.deepEqual(Object.keys(issues[2]), ['from', 'to', 'exactText', 'category', 'ruleId', 'severity', 'explanation', 'prompt']);
  assert.equal(issues[2].ruleId, 'opening-prompt');
  assert.equal(issues[2].prompt, true);
  assert.equal(issues[2].explanation, PROMPT);
});

test('long paragraphs and the opening prompt', async (t) => {
  const cases = [
    ['threshold is exceeded, not reached', `${words(120)}\n\n${words(121)}`, undefined,
      [{ ruleId: 'opening-prompt', from: 0, to: words(120).length },
        { ruleId: 'long-paragraph', from: words(120).length + 2, to: words(120).length + 2 + words(121).length }]],
    ['a long first paragraph: long-paragraph before the prompt', `${words(5)}\n\nshort`, 4,
      [{ ruleId: 'long-paragraph', from: 0, to: words(5).length }, { ruleId: 'opening-prompt', from: 0, to: words(5).length }]],
    ['quotes and list items are never long', `> ${words(9)}\n\n- ${words(9)}\n\n1. ${words(9)}`, 4, []],
    ['the prompt goes to the first paragraph wherever it stands', '# H\n- item\n\nlater para', 120,
      [{ ruleId: 'opening-prompt', from: 12, to: 22 }]],
    ['a multi-line paragraph counts all its lines', 'one two\nthree four\nfive', 4,
      [{ ruleId: 'long-paragraph', from: 0, to: 23 }, { ruleId: 'opening-prompt', from: 0, to: 23 }]],
    ['code is not a paragraph', '```\n' + words(9) + '\n```\n\n    ' + words(9), 4, []],
  ];
  for (const [name, text, limit, expected] of cases) {
    await t.test(name, () => assert.deepEqual(structureReport(text, limit).issues.map(brief), expected));
  }
});

test('sections, their ranges and word counts', async (t) => {
  const cases = [
    ['an opening before the first heading', 'Intro words here.\n\n# A\nOne two.\n\n## B\n', [
      { title: 'Opening', from: 0, to: 19, words: 3 },
      { title: 'A', from: 19, to: 33, words: 2 },
      { title: 'B', from: 33, to: 38, words: 0 },
    ]],
    ['a text that starts with a heading has no Opening', '# Only\nbody text', [
      { title: 'Only', from: 0, to: 16, words: 2 },
    ]],
    ['front matter and code never count', '---\nt: x y z\n---\n```\nlots of code\n```\nreal words\n\n    indented code', [
      { title: 'Opening', from: 0, to: 67, words: 2 },
    ]],
    ['markers of quotes and items do not count', '> one two\n- three\n1. four', [
      { title: 'Opening', from: 0, to: 25, words: 4 },
    ]],
    ['contractions are one word, decimals two, hyphens split', 'don’t stop 3.14 rock\'n\'roll well-known', [
      { title: 'Opening', from: 0, to: 38, words: 7 },
    ]],
    ['a setext heading titles its section with its line', 'Lead\n\n Sub \n---\ntext', [
      { title: 'Opening', from: 0, to: 6, words: 1 },
      { title: ' Sub ', from: 6, to: 20, words: 1 },
    ]],
    ['an opening without words is dropped', '---\na: b\n---\n\n# H', [
      { title: 'H', from: 14, to: 17, words: 0 },
    ]],
    ['a heading titled Opening keeps its empty section', 'Lead in.\n\n# Opening\n', [
      { title: 'Opening', from: 0, to: 10, words: 2 },
      { title: 'Opening', from: 10, to: 20, words: 0 },
    ]],
  ];
  for (const [name, text, expected] of cases) {
    await t.test(name, () => assert.deepEqual(structureReport(text).sections, expected));
  }
});

test('headings are the heading blocks in order', () => {
  const { headings } = structureReport('# One\ntext\n\nTwo\n===\n### Three ##');
  assert.deepEqual(headings, [
    { type: 'heading', text: 'One', from: 0, to: 5, level: 1 },
    { type: 'heading', text: 'Two', from: 12, to: 19, level: 1 },
    { type: 'heading', text: 'Three', from: 20, to: 32, level: 3 },
  ]);
});
