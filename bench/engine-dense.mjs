// Whole analyses of a note-dense 10,000-word article (about one note per nine
// words, every style rule and both sentence marks among them), against the
// word-pattern floor and against write-good on the same text. Floor, analysis
// and write-good are interleaved in rounds, so that a busy spell of a shared
// machine falls on all three; read the ratios within one run.
// Goals: analysis within 22x the floor, and at least 3.5x faster than write-good.
//
//   taskset -c 3 node bench/engine-dense.mjs [rounds] [engine index.js]
//
// The second argument times another copy of the engine (an older checkout,
// say) on the same text and with the same clock.
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { prng } from '../page/tests/support/prng.mjs';
import { timeFastest, wordFloor } from './engine-text.mjs';

const ROUNDS = Number(process.argv[2]) || 7;
const ENGINE = process.argv[3] ? pathToFileURL(resolve(process.argv[3])).href : '../page/src/engine/index.js';
const E = await import(ENGINE);
const writeGood = createRequire(import.meta.url)('write-good');

const PLAIN = ('the a of and to in was that for it with as on by this from at or an which not but they you one all '
  + 'we her there when who so out into people writing article reader sentence paragraph plan draft editor review '
  + 'structure heading library folder grade profile budget figure table chapter source').split(' ');
// One trigger or more for each rule; the plain words between them keep the density.
const TRIGGERS = [
  'was written by', 'were measured', 'is being reviewed', 'quickly', 'carefully', 'very', 'really', 'extremely',
  'in order to', 'due to the fact that', 'a large number of', 'for all intents and purposes', 'maybe', 'probably',
  'might', 'utilize', 'numerous', 'prior to', 'individual', 'the the', 'TODO', 'TBD',
];
const OPENINGS = ['It should be noted that', 'As a matter of fact,', 'It is important to note that'];

function sentence(rand) {
  const out = [];
  if (rand() < 0.12) out.push(OPENINGS[Math.floor(rand() * OPENINGS.length)]);
  // Mostly short sentences, some lengthy and some long ones, for both marks.
  const r = rand();
  const words = r < 0.75 ? 8 + Math.floor(rand() * 10) : r < 0.92 ? 27 + Math.floor(rand() * 10) : 42 + Math.floor(rand() * 8);
  for (let n = 0; n < words; n++) {
    out.push(n % 12 === 5 ? TRIGGERS[Math.floor(rand() * TRIGGERS.length)] : PLAIN[Math.floor(rand() * PLAIN.length)]);
  }
  const s = out.join(' ');
  return `${s[0].toUpperCase()}${s.slice(1)}.`;
}

/** The article: paragraphs, headings, lists, quotes and code, about `words` words. */
export function noteDenseArticle(words) {
  const rand = prng(words + 7);
  const blocks = [];
  let count = 0;
  while (count < words) {
    const r = rand();
    let block;
    if (r < 0.07) block = `## ${sentence(rand).slice(0, -1)}`;
    else if (r < 0.14) block = [0, 1, 2].map(() => `- ${sentence(rand)}`).join('\n');
    else if (r < 0.2) block = `> ${sentence(rand)} ${sentence(rand)}`;
    else if (r < 0.23) block = '```\nconst code = "in order to utilize the the very TODO";\n```';
    else block = Array.from({ length: 3 + Math.floor(rand() * 3) }, () => sentence(rand)).join(' ');
    blocks.push(block);
    count += block.split(/\s+/).length;
  }
  return blocks.join('\n\n');
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[s.length >> 1] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const text = noteDenseArticle(10000);
const floor = wordFloor(E, text);
const analysis = () => E.analyze({ text, textRevision: 1 });
const other = () => writeGood(text);
const issues = analysis().issues;
const notes = issues.length;
const byRule = {};
for (const n of issues) byRule[n.ruleId] = (byRule[n.ruleId] || 0) + 1;
const suggestions = other().length;
for (let i = 0; i < 20; i++) { floor(); analysis(); other(); }

const rounds = [];
for (let i = 0; i < ROUNDS; i++) {
  rounds.push({ floor: timeFastest(floor, 300), analysis: timeFastest(analysis, 600), writeGood: timeFastest(other, 600) });
}

const words = floor();
const f = (v, d = 2) => v.toFixed(d);
console.log(`node ${process.version}, engine ${ENGINE}`);
console.log(`note-dense article: ${words} words, ${notes} notes (one per ${f(words / notes, 1)} words); `
  + `write-good: ${suggestions} suggestions`);
console.log(`notes by rule: ${Object.entries(byRule).map(([id, n]) => `${id} ${n}`).join(', ')}`);
console.log('round   floor ms   analysis ms   write-good ms   x floor   write-good / analysis');
rounds.forEach((r, i) => console.log([
  String(i + 1).padEnd(5), f(r.floor, 3).padStart(10), f(r.analysis).padStart(13), f(r.writeGood).padStart(15),
  f(r.analysis / r.floor, 1).padStart(9), f(r.writeGood / r.analysis).padStart(23),
].join(' ')));
const fastest = (k) => Math.min(...rounds.map((r) => r[k]));
// A preempted floor round makes that round's ratio flatter; the fastest of
// each against the fastest of the other is the steadier figure.
const xFloor = fastest('analysis') / fastest('floor');
const xWriteGood = fastest('writeGood') / fastest('analysis');
console.log(`fastest: ${f(xFloor, 1)}x the floor${xFloor > 22 ? ' !' : ''}, `
  + `${f(xWriteGood)}x faster than write-good${xWriteGood < 3.5 ? ' !' : ''}`);
console.log(`median of rounds: ${f(median(rounds.map((r) => r.analysis / r.floor)), 1)}x the floor, `
  + `${f(median(rounds.map((r) => r.writeGood / r.analysis)))}x faster than write-good `
  + '(goals: <= 22x, >= 3.5x)');
