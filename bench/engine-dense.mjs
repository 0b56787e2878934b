// Whole analyses of a note-dense 10,000-word article (about one note per nine
// words, every style rule and both sentence marks among them), against the
// word-pattern floor and against write-good on the same text. Floor, analysis
// and write-good are interleaved in rounds, so that a busy spell of a shared
// machine falls on all three; read the ratios within one run.
// Goals: analysis within 22x the floor, and at least 3.5x faster than write-good.
//
//   taskset -c 3 node bench/engine-dense.mjs [rounds] [other engine index.js]
//
// The second argument times another copy of the engine (an older checkout,
// say) in the same rounds, on the same text and with the same clock, and
// counts the collections that fall while each engine runs.
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { PerformanceObserver, constants } from 'node:perf_hooks';
import { prng } from '../page/tests/support/prng.mjs';
import { timeFastest, wordFloor } from './engine-text.mjs';

const ROUNDS = Number(process.argv[2]) || 7;
const ENGINE = '../page/src/engine/index.js';
const OTHER = process.argv[3] ? pathToFileURL(resolve(process.argv[3])).href : null;
const E = await import(ENGINE);
const O = OTHER ? await import(OTHER) : null;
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
const other = () => writeGood(text);
const engines = [{ name: 'this', url: ENGINE, E }];
if (O) engines.push({ name: 'other', url: OTHER, E: O });
for (const engine of engines) {
  engine.calls = 0;
  engine.run = () => { engine.calls++; return engine.E.analyze({ text, textRevision: 1 }); };
  engine.windows = [];
}
const issues = engines[0].run().issues;
if (O && JSON.stringify(engines[1].run()) !== JSON.stringify(engines[0].run())) {
  console.log('! the two engines give different results on this text');
}
const notes = issues.length;
const byRule = {};
for (const n of issues) byRule[n.ruleId] = (byRule[n.ruleId] || 0) + 1;
const suggestions = other().length;
for (let i = 0; i < 20; i++) { floor(); for (const engine of engines) engine.run(); other(); }

// Collections are told after the fact with their start; each is counted for
// the engine whose timing it fell in.
const collections = [];
const observer = new PerformanceObserver((list) => collections.push(...list.getEntries()));
observer.observe({ entryTypes: ['gc'] });
for (const engine of engines) engine.calls = 0;
const timed = (engine) => {
  const start = performance.now();
  const ms = timeFastest(engine.run, 600);
  engine.windows.push([start, performance.now()]);
  return ms;
};

const rounds = [];
for (let i = 0; i < ROUNDS; i++) {
  const round = { floor: timeFastest(floor, 300) };
  // Each round swaps which engine goes first, so neither always follows the floor.
  for (const engine of i % 2 ? [...engines].reverse() : engines) round[engine.name] = timed(engine);
  round.writeGood = timeFastest(other, 600);
  rounds.push(round);
}
await new Promise((done) => setTimeout(done, 100));
observer.disconnect();
for (const engine of engines) {
  const inside = collections.filter((c) => engine.windows.some(([a, b]) => c.startTime >= a && c.startTime < b));
  const kind = (k) => inside.filter((c) => (c.detail?.kind ?? c.kind) === k).length;
  engine.minor = kind(constants.NODE_PERFORMANCE_GC_MINOR);
  engine.major = kind(constants.NODE_PERFORMANCE_GC_MAJOR) + kind(constants.NODE_PERFORMANCE_GC_INCREMENTAL);
}

const words = floor();
const f = (v, d = 2) => v.toFixed(d);
console.log(`node ${process.version}`);
for (const engine of engines) console.log(`engine ${engine.name}: ${engine.url}`);
console.log(`note-dense article: ${words} words, ${notes} notes (one per ${f(words / notes, 1)} words); `
  + `write-good: ${suggestions} suggestions`);
console.log(`notes by rule: ${Object.entries(byRule).map(([id, n]) => `${id} ${n}`).join(', ')}`);
console.log(`round   floor ms${engines.map((e) => `   ${e.name} ms`.padStart(12)).join('')}   write-good ms`
  + `${engines.map((e) => `   ${e.name} x floor   ${e.name} vs write-good`).join('')}`);
rounds.forEach((r, i) => console.log([
  String(i + 1).padEnd(5), f(r.floor, 3).padStart(10), ...engines.map((e) => f(r[e.name]).padStart(12)),
  f(r.writeGood).padStart(15),
  ...engines.map((e) => `${f(r[e.name] / r.floor, 1).padStart(e.name.length + 10)}`
    + `${f(r.writeGood / r[e.name]).padStart(e.name.length + 17)}`),
].join(' ')));
const fastest = (k) => Math.min(...rounds.map((r) => r[k]));
for (const engine of engines) {
  const k = engine.name;
  // A preempted floor round makes that round's ratio flatter; the fastest of
  // each against the fastest of the other is the steadier figure.
  const xFloor = fastest(k) / fastest('floor');
  const xWriteGood = fastest('writeGood') / fastest(k);
  console.log(`${k}: fastest ${f(xFloor, 1)}x the floor${xFloor > 22 ? ' !' : ''}, `
    + `${f(xWriteGood)}x faster than write-good${xWriteGood < 3.5 ? ' !' : ''}; `
    + `median of rounds ${f(median(rounds.map((r) => r[k] / r.floor)), 1)}x the floor, `
    + `${f(median(rounds.map((r) => r.writeGood / r[k])))}x faster than write-good; `
    + `mean ${f(engine.windows.reduce((sum, [a, b]) => sum + b - a, 0) / engine.calls)} ms with collections; `
    + `per 100 analyses ${f(100 * engine.minor / engine.calls, 1)} minor and `
    + `${f(100 * engine.major / engine.calls, 1)} major collections (${engine.calls} timed)`);
}
console.log('goals: <= 22x the floor, >= 3.5x faster than write-good');
