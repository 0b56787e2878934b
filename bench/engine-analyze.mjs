// Whole analyses on the text-layer benchmark's texts, against the same
// word-pattern floor, with the share of the largest single step. Plain code
// with no node imports, so it runs in node and, bundled, in the real web view.
import { benchText, ruleInputs, textLayerSteps, timeFastest as time, wordFloor } from './engine-text.mjs';

/** The steps of one analysis, each alone, on `text`. */
function steps(E, text) {
  const { scan, tokens, eligible, prose, config } = ruleInputs(E, text);
  const phrases = [E.FILLER_OPENINGS, E.WORDINESS.map((w) => w[0]), E.HEDGES, E.SIMPLER.map((w) => w[0]), E.TODO_PATTERNS];
  return {
    ...textLayerSteps(E, text, scan),
    'letters+syllables': () => {
      let n = 0;
      for (const t of eligible) n += E.countLettersDigits(t.text) + E.countSyllables(t.text);
      return n;
    },
    findPassive: () => E.findPassive(text, prose),
    findAdverbs: () => E.findAdverbs(tokens, config),
    findPhrases: () => phrases.map((list) => E.findPhrases(text, list)),
    findRepeated: () => E.findRepeated(tokens, text),
  };
}

/**
 * Times `analyze` and the floor on the generated text of each size; at
 * `withSteps` sizes also each step alone, as a share of the whole.
 * @param {object} E the engine module
 * @param {number[]} sizes
 * @param {number} budget milliseconds per measurement
 * @param {number[]} [withSteps]
 */
export function runAnalyzeBench(E, sizes, budget, withSteps = [10000]) {
  const rows = [];
  for (const words of sizes) {
    const text = benchText(words);
    const floor = wordFloor(E, text);
    const whole = () => E.analyze({ text, textRevision: 1 });
    floor();
    whole();
    const row = { words: floor(), floor: time(floor, budget), analyze: time(whole, budget * 2) };
    if (withSteps.includes(words)) {
      row.steps = {};
      for (const [name, fn] of Object.entries(steps(E, text))) { fn(); row.steps[name] = time(fn, budget / 2); }
    }
    rows.push(row);
  }
  return rows;
}

/** Prints the rows of one engine. */
export function printAnalyze(engine, rows) {
  console.log(`\n${engine}: whole analyze calls`);
  console.log('words    analyze ms   floor ms  × floor  growth 10k→100k');
  const sorted = [...rows].sort((a, b) => a.words - b.words);
  for (let i = 0; i < sorted.length; i++) {
    const r = sorted[i];
    const ratio = r.analyze / r.floor;
    const growth = i === sorted.length - 1 && i > 0 ? r.analyze / sorted[i - 1].analyze : null;
    console.log([
      String(r.words).padEnd(8), r.analyze.toFixed(3).padStart(10), r.floor.toFixed(3).padStart(10),
      `${ratio.toFixed(2)}×`.padStart(8) + (r.words >= 10000 && r.words < 100000 && ratio > 25 ? ' !' : '  '),
      growth === null ? '' : `${growth.toFixed(2)}×${growth > 12 ? ' !' : ''}`.padStart(10),
    ].join(' '));
    if (r.steps) {
      const parts = Object.entries(r.steps).sort((a, b) => b[1] - a[1]);
      const [name, ms] = parts[0];
      const share = ms / r.analyze;
      console.log(`  ${r.words} words, largest step ${name}: ${ms.toFixed(3)} ms, ${(share * 100).toFixed(0)} % of the whole${share > 0.5 ? ' !' : ''}`);
      console.log(`  steps: ${parts.map(([n, v]) => `${n} ${v.toFixed(3)}`).join(', ')}`);
    }
  }
}
