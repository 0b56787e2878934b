// The text and the timing loop of the text-layer benchmark. Plain code with
// no node imports, so the same functions run in node and, bundled, inside the
// real web view.

import { prng } from '../page/tests/support/prng.mjs';

const WORDS = ('the a of and to in is was that for it with as on be by this are from at or an which have not but '
  + 'had they you were their one all we can her has there been if more when will would who so no out up into '
  + 'people writing article reader sentence paragraph clear simple plan often really quite very approximately '
  + 'measured written beautiful different interesting well-known twenty-one don\'t it’s editor’s review draft '
  + 'structure heading notes library backup folder quickly carefully analysis grade profile budget').split(' ');
const ACCENTED = ['café', 'naïve', 'résumé', 'Zürich', 'façade', 'déjà', 'coöperate', 'e\u0301lan', 'São', 'Ångström'];
const EMOJI = ['😀', '👍🏽', '🇫🇷', '👨‍👩‍👧', '✨', '1️⃣'];
const ENDINGS = ['.', '.', '.', '?', '!', '…', '."'];

function sentence(rand) {
  const n = 6 + Math.floor(rand() * 22);
  const out = [];
  for (let i = 0; i < n; i++) {
    const r = rand();
    if (r < 0.03) out.push(ACCENTED[Math.floor(rand() * ACCENTED.length)]);
    else if (r < 0.04) out.push(EMOJI[Math.floor(rand() * EMOJI.length)]);
    else if (r < 0.05) out.push('`code()`');
    else if (r < 0.055) out.push('[a link](https://example.com/page?id=3)');
    else if (r < 0.06) out.push('www.example.org/path.');
    else if (r < 0.065) out.push('<em>word</em>');
    else if (r < 0.07) out.push(['Dr.', 'e.g.', 'etc.', 'U.S.', '3.5', 'mail@example.com'][Math.floor(rand() * 6)]);
    else out.push(WORDS[Math.floor(rand() * WORDS.length)]);
  }
  out[0] = out[0][0].toUpperCase() + out[0].slice(1);
  return out.join(' ') + ENDINGS[Math.floor(rand() * ENDINGS.length)];
}

/**
 * Generated prose of about `words` words with Markdown features (headings,
 * lists, quotes, code spans and fences, links, tags, front matter), accents,
 * emoji, and CRLF line ends in some paragraphs.
 */
export function benchText(words) {
  const rand = prng(words);
  const blocks = ['---\ntitle: Bench\ntags: [a, b]\n---'];
  let count = 0;
  while (count < words) {
    const r = rand();
    let block;
    if (r < 0.08) block = `## ${sentence(rand).replace(/[.?!…"]+$/, '')}`;
    else if (r < 0.14) block = [0, 1, 2].map(() => `- ${sentence(rand)}`).join('\n');
    else if (r < 0.18) block = `> ${sentence(rand)}\n> ${sentence(rand)}`;
    else if (r < 0.2) block = '```js\nconst a = 1; // not prose\nlet b = a + 2;\n```';
    else {
      const n = 2 + Math.floor(rand() * 5);
      const lines = [];
      for (let i = 0; i < n; i++) lines.push(sentence(rand));
      block = lines.join(rand() < 0.3 ? '\n' : ' ');
    }
    if (rand() < 0.15) block = block.replace(/\n/g, '\r\n');
    blocks.push(block);
    count += block.split(/\s+/).length;
  }
  return blocks.join(rand() < 0.5 ? '\n\n' : '\r\n\r\n');
}

/**
 * Median milliseconds of one call of `fn`. Calls are timed in batches of at
 * least about 20 ms, since the web view's clock counts whole milliseconds.
 */
function time(fn, budget, min = 3) {
  let t = performance.now();
  fn();
  const once = Math.max(performance.now() - t, 0.01);
  const batch = Math.max(1, Math.ceil(20 / once));
  const samples = [];
  const start = performance.now();
  while (samples.length < min || (performance.now() - start < budget && samples.length < 100)) {
    t = performance.now();
    for (let i = 0; i < batch; i++) fn();
    samples.push((performance.now() - t) / batch);
  }
  samples.sort((a, b) => a - b);
  return samples[samples.length >> 1];
}

/**
 * Times the four steps and the floor (a bare global match of the word
 * pattern) on the generated text of each size.
 * @param {object} E the engine module
 * @param {number[]} sizes
 * @param {number} budget milliseconds per measurement
 */
export function runBench(E, sizes, budget) {
  const rows = [];
  for (const words of sizes) {
    const text = benchText(words);
    const floor = wordFloor(E, text);
    const steps = { floor, ...textLayerSteps(E, text, E.scanDocument(text)) };
    for (const fn of Object.values(steps)) fn(); // warm up
    const ms = {};
    for (const [name, fn] of Object.entries(steps)) ms[name] = time(fn, budget);
    rows.push({ words: floor(), units: text.length, ms });
  }
  return rows;
}

/**
 * Milliseconds per run of `fn`: the fastest of several samples, each a batch
 * of runs long enough for a coarse page clock (the web view's counts whole
 * milliseconds), taken for at least `budget` ms. On a shared machine the
 * fastest sample is the steadiest figure.
 */
export function timeFastest(fn, budget) {
  let batch = 1;
  let t;
  for (;;) {
    t = performance.now();
    for (let i = 0; i < batch; i++) fn();
    if (performance.now() - t >= 20) break;
    batch *= 2;
  }
  let best = Infinity;
  const start = performance.now();
  for (let samples = 0; samples < 3 || (performance.now() - start < budget && samples < 50); samples++) {
    t = performance.now();
    for (let i = 0; i < batch; i++) fn();
    best = Math.min(best, (performance.now() - t) / batch);
  }
  return best;
}

/** The text layer's steps on `text`, each alone; `scan` is the text's document scan. */
export function textLayerSteps(E, text, scan) {
  return {
    scanDocument: () => E.scanDocument(text),
    tokenize: () => E.tokenize(text, scan.excludedRanges),
    segmentSentences: () => E.segmentSentences(text),
    countGraphemes: () => E.countGraphemes(text),
  };
}

/** The floor: a bare global match of the word pattern over `text`. */
export function wordFloor(E, text) {
  return () => {
    const re = new RegExp(E.WORD_RE.source, 'gu');
    let n = 0;
    while (re.exec(text) !== null) n++;
    return n;
  };
}

/** The inputs an analysis hands to the rule passes, prepared once. */
export function ruleInputs(E, text) {
  const scan = E.scanDocument(text);
  const tokens = E.tokenize(text, scan.excludedRanges);
  const eligible = tokens.filter((t) => t.eligible);
  const { sentences } = E.segmentSentences(text);
  const prose = [];
  for (let k = 0, s = 0; s < sentences.length; s++) {
    const group = [];
    while (k < eligible.length && eligible[k].to <= sentences[s].to) {
      if (eligible[k].to > sentences[s].from) group.push(eligible[k]);
      k++;
    }
    if (group.length) prose.push({ ...sentences[s], tokens: group });
  }
  return { scan, tokens, eligible, prose, config: E.getMode('clear') };
}
