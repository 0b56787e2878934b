// The style-rule passes on texts of 1,000, 10,000 and 100,000 words, each
// against the word-pattern floor (one global match of the tokenizer's word
// pattern over the same text), with the growth from 10,000 to 100,000 words.
//   node bench/rules.mjs
import { performance } from 'node:perf_hooks';
import {
  scanDocument, tokenize, segmentSentences, getMode, WORD_RE,
  findPassive, findAdverbs, findRepeated, findPhrases, WORDINESS, HEDGES, FILLER_OPENINGS, SIMPLER, TODO_PATTERNS,
} from '../page/src/engine/index.js';

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const VOCABULARY = (
  'the team report was written by a reader who had been waiting for the results of numerous tests and it is '
  + 'really very clear that we should utilize simpler words in order to help every individual writer maybe '
  + 'perhaps quickly carefully naïve café résumé über façade map data river north old city was approved '
  + 'has been sent will be reviewed got delayed the the that that as a matter of fact TODO'
).split(' ');

/** Generated prose with headings, lists, quotes, code, links, accents, emoji and some CRLF. */
export function benchText(words, seed = 7) {
  const next = rng(seed);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const out = [];
  let count = 0;
  while (count < words) {
    const kind = next();
    const sentences = [];
    const n = 2 + Math.floor(next() * 5);
    for (let i = 0; i < n; i++) {
      const len = 6 + Math.floor(next() * 22);
      const w = [];
      for (let j = 0; j < len; j++) w.push(pick(VOCABULARY));
      if (next() < 0.1) w.push('`code()`');
      if (next() < 0.05) w.push('[a link](https://example.com/path)');
      if (next() < 0.05) w.push('\u{1F600}');
      w[0] = w[0][0].toUpperCase() + w[0].slice(1);
      sentences.push(`${w.join(next() < 0.02 ? '  ' : ' ')}${pick(['.', '.', '.', '?', '!', ';'])}`);
      count += len;
    }
    let block = sentences.join(' ');
    if (kind < 0.08) block = `## ${sentences[0]}`;
    else if (kind < 0.16) block = sentences.map((s) => `- ${s}`).join('\n');
    else if (kind < 0.22) block = `> ${block}`;
    else if (kind < 0.26) block = `\`\`\`js\nconst x = ${count};\n\`\`\``;
    out.push(next() < 0.1 ? block.replace(/\n/g, '\r\n') : block);
  }
  return out.join(next() < 0.5 ? '\n\n' : '\r\n\r\n');
}

/** Median milliseconds of `fn`, run for at least `budget` ms (and 5 times). */
function time(fn, budget = 400) {
  const samples = [];
  const start = performance.now();
  while (samples.length < 5 || performance.now() - start < budget) {
    const t = performance.now();
    fn();
    samples.push(performance.now() - t);
    if (samples.length >= 200) break;
  }
  samples.sort((a, b) => a - b);
  return samples[samples.length >> 1];
}

function floor(text) {
  const re = new RegExp(WORD_RE.source, 'gu');
  let n = 0;
  while (re.exec(text) !== null) n++;
  return n;
}

/** The rule passes as one analysis runs them, on inputs prepared beforehand. */
function passes(text) {
  const scan = scanDocument(text);
  const tokens = tokenize(text, scan.excludedRanges);
  const eligible = tokens.filter((t) => t.eligible);
  const { sentences } = segmentSentences(text);
  const prose = [];
  for (let s = 0, k = 0; s < sentences.length; s++) {
    const group = [];
    while (k < eligible.length && eligible[k].to <= sentences[s].from) k++;
    while (k < eligible.length && eligible[k].from < sentences[s].to) group.push(eligible[k++]);
    if (group.length) prose.push({ ...sentences[s], tokens: group });
  }
  const config = getMode('clear');
  const each = (list, fn) => { for (const entry of list) fn(entry); };
  return {
    passive: () => findPassive(text, prose),
    adverbs: () => findAdverbs(tokens, config),
    fillers: () => findPhrases(text, FILLER_OPENINGS),
    wordiness: () => each(WORDINESS, ([phrase]) => findPhrases(text, [phrase])),
    hedges: () => findPhrases(text, HEDGES),
    simpler: () => each(SIMPLER, ([phrase]) => findPhrases(text, [phrase])),
    repeated: () => findRepeated(tokens, text),
    todo: () => findPhrases(text, TODO_PATTERNS),
  };
}

const totals = [];
for (const words of [1000, 10000, 100000]) {
  const text = benchText(words);
  const base = time(() => floor(text));
  const parts = Object.entries(passes(text)).map(([name, fn]) => { fn(); return [name, time(fn)]; });
  const all = parts.reduce((sum, [, ms]) => sum + ms, 0);
  totals.push(all);
  console.log(`node  rules ${String(words).padStart(6)} words (${text.length} units): floor ${base.toFixed(3)} ms; `
    + `all passes ${all.toFixed(2)} ms, ${(all / base).toFixed(2)}× floor`);
  console.log(`      ${parts.map(([n, ms]) => `${n} ${ms.toFixed(2)} ms (${(ms / base).toFixed(2)}×)`).join(', ')}`);
}
console.log(`node  rules growth 10,000 → 100,000 words: ${(totals[2] / totals[1]).toFixed(2)}×`);

// Phrase matching on a text made of nothing but occurrences, overlapping ones
// included: the time must grow with their number, not with its square. (Most
// of it is the allocation of the result records, so the garbage collector's
// pace shows in the figures.)
const dense = [];
for (const n of [20000, 200000]) {
  const text = 'as a matter of fact, a a a '.repeat(n);
  const phrases = [...FILLER_OPENINGS, 'a a', 'as a matter of fact'];
  const found = findPhrases(text, phrases).length;
  const ms = time(() => findPhrases(text, phrases), 1500);
  dense.push(ms);
  console.log(`node  phrases, ${found} dense occurrences: ${ms.toFixed(2)} ms, `
    + `${(ms * 1000 / found).toFixed(3)} µs each, ${(ms / time(() => floor(text))).toFixed(2)}× floor`);
}
console.log(`node  phrases growth for 10× the occurrences: ${(dense[1] / dense[0]).toFixed(2)}×`);
