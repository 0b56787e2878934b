// The style-rule passes on the text-layer benchmark's texts, against the same
// word-pattern floor, and phrase matching on a text made of nothing but
// occurrences. Plain code with no node imports, so it runs in node and,
// bundled, in the real web view.
// Goals: all passes together within 10× the floor, linear in the text's
// length; phrase matching linear in the number of occurrences.
import { benchText, ruleInputs, timeFastest as time, wordFloor } from './engine-text.mjs';

/** The rule passes as an analysis calls them, on inputs prepared beforehand. */
function passes(E, text) {
  const { scan, tokens, eligible, prose, config } = ruleInputs(E, text);
  const each = (list) => () => list.map(([phrase]) => E.findPhrases(text, [phrase]));
  return {
    passive: () => E.findPassive(text, prose),
    adverbs: () => E.findAdverbs(tokens, config),
    fillers: () => E.findPhrases(text, E.FILLER_OPENINGS),
    wordiness: each(E.WORDINESS),
    hedges: () => E.findPhrases(text, E.HEDGES),
    simpler: each(E.SIMPLER),
    repeated: () => E.findRepeated(tokens, text),
    todo: () => E.findPhrases(text, E.TODO_PATTERNS),
  };
}

/**
 * Times each rule pass, all of them together, and the floor on the generated
 * text of each size.
 * @param {object} E the engine module
 * @param {number[]} sizes
 * @param {number} budget milliseconds per measurement
 */
export function runRulesBench(E, sizes, budget) {
  const rows = [];
  for (const words of sizes) {
    const text = benchText(words);
    const floor = wordFloor(E, text);
    const steps = passes(E, text);
    const all = () => { for (const fn of Object.values(steps)) fn(); };
    const ms = { floor: time(floor, budget) };
    for (const [name, fn] of Object.entries(steps)) ms[name] = time(fn, budget);
    ms.all = time(all, budget);
    rows.push({ words: floor(), units: text.length, ms });
  }
  return rows;
}

/**
 * Phrase matching on texts made of overlapping occurrences only, at `copies`
 * repetitions of one line; most of the time is spent building the result.
 */
export function runDensePhrases(E, copies, budget) {
  const phrases = [...E.FILLER_OPENINGS, 'a a', 'as a matter of fact'];
  return copies.map((n) => {
    const text = 'as a matter of fact, a a a '.repeat(n);
    const found = E.findPhrases(text, phrases).length;
    return { found, ms: time(() => E.findPhrases(text, phrases), budget), floor: time(wordFloor(E, text), budget) };
  });
}

export function printRules(engine, rows, dense) {
  console.log(`\n${engine}: style-rule passes`);
  const sorted = [...rows].sort((a, b) => a.words - b.words);
  for (const r of sorted) {
    const ratio = r.ms.all / r.ms.floor;
    console.log(`${String(r.words).padEnd(8)} ${String(r.units).padEnd(9)} all passes ${r.ms.all.toFixed(3).padStart(9)} ms, `
      + `floor ${r.ms.floor.toFixed(3)} ms, ${ratio.toFixed(2)}× floor${ratio > 10 ? ' !' : ''}`);
    const names = Object.keys(r.ms).filter((k) => k !== 'floor' && k !== 'all');
    console.log(`         ${names.map((n) => `${n} ${(r.ms[n] / r.ms.floor).toFixed(2)}×`).join(', ')}`);
  }
  if (sorted.length > 1) {
    const growth = sorted[sorted.length - 1].ms.all / sorted[sorted.length - 2].ms.all;
    console.log(`growth of all passes ${sorted[sorted.length - 2].words} → ${sorted[sorted.length - 1].words} words: `
      + `${growth.toFixed(2)}×${growth > 12 ? ' !' : ''}`);
  }
  for (const d of dense) {
    console.log(`phrases on ${d.found} dense occurrences: ${d.ms.toFixed(2)} ms, `
      + `${(d.ms * 1000 / d.found).toFixed(3)} µs each, ${(d.ms / d.floor).toFixed(2)}× floor`);
  }
  if (dense.length > 1) console.log(`phrase growth for 10× the occurrences: ${(dense[1].ms / dense[0].ms).toFixed(2)}×`);
}
