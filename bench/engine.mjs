// The engine's text layer on generated texts of 1,000, 10,000 and 100,000
// words: scanDocument, tokenize, segmentSentences and countGraphemes, each
// against its engine's floor (a bare global match of WORD_RE over the same
// text), in node and in the real web view (JavaScriptCore's Unicode patterns
// are far slower than V8's, so each engine is compared with its own floor).
// Goals: every step within 5× its floor; 100,000 words within 12× the
// 10,000-word time.
//
//   node bench/engine.mjs            (QUORLIN_BUILD_DIR picks the executable)
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import * as E from '../page/src/engine/index.js';
import { runBench } from './engine-text.mjs';
import { runAnalyzeBench, printAnalyze } from './engine-analyze.mjs';
import { runRulesBench, runDensePhrases, printRules } from './engine-rules.mjs';

const SIZES = [1000, 10000, 100000];
const STEPS = ['scanDocument', 'tokenize', 'segmentSentences', 'countGraphemes'];

function print(engine, rows) {
  console.log(`\n${engine}`);
  console.log('words    units     step              ms        floor ms  × floor  growth 10k→100k');
  const byWords = new Map(rows.map((r) => [r.words, r]));
  const sorted = [...byWords.values()].sort((a, b) => a.words - b.words);
  for (const r of sorted) {
    for (const step of STEPS) {
      const ratio = r.ms[step] / r.ms.floor;
      const big = r === sorted[sorted.length - 1] && sorted.length > 1 ? r.ms[step] / sorted[sorted.length - 2].ms[step] : null;
      console.log([
        String(r.words).padEnd(8), String(r.units).padEnd(9), step.padEnd(17),
        r.ms[step].toFixed(3).padStart(9), r.ms.floor.toFixed(3).padStart(10),
        `${ratio.toFixed(2)}×`.padStart(8) + (ratio > 5 ? ' !' : '  '),
        big === null ? '' : `${big.toFixed(2)}×${big > 12 ? ' !' : ''}`.padStart(10),
      ].join(' '));
    }
  }
}

/** The value of one expression evaluated in the page, sent back as JSON text. */
async function pageValue(page, expression) {
  const m = await page.send('Runtime.evaluate', { expression, returnByValue: true }, 600000);
  if (m.error || m.result.wasThrown) throw new Error(`the page failed: ${JSON.stringify(m.error || m.result)}`);
  return JSON.parse(m.result.result.value);
}

/** The rows of one of the bundle's benchmarks, run in the page one size at a time. */
async function sizeBySize(page, bench) {
  const rows = [];
  for (const words of SIZES) rows.push(...await pageValue(page, `${bench}([${words}], ${words >= 100000 ? 1500 : 600})`));
  return rows;
}

async function webView() {
  const harness = await import('../tests/e2e/harness.mjs');
  const exe = join(harness.buildDir, 'quorlin');
  if (!existsSync(exe)) {
    console.log(`\nweb view: skipped, no executable at ${exe} (build it, or set QUORLIN_BUILD_DIR)`);
    return;
  }
  const bundle = await build({
    stdin: {
      contents: "import * as E from './page/src/engine/index.js';\n"
        + "import { runBench } from './bench/engine-text.mjs';\n"
        + 'globalThis.__quorlinTextBench = (sizes, budget) => JSON.stringify(runBench(E, sizes, budget));\n'
        + "import { runAnalyzeBench } from './bench/engine-analyze.mjs';\n"
        + 'globalThis.__quorlinAnalyzeBench = (sizes, budget) => JSON.stringify(runAnalyzeBench(E, sizes, budget));\n'
        + "import { runRulesBench, runDensePhrases } from './bench/engine-rules.mjs';\n"
        + 'globalThis.__quorlinRulesBench = (sizes, budget) => JSON.stringify(runRulesBench(E, sizes, budget));\n'
        + 'globalThis.__quorlinDenseBench = (copies, budget) => JSON.stringify(runDensePhrases(E, copies, budget));\n',
      resolveDir: harness.root,
      loader: 'js',
    },
    bundle: true, write: false, format: 'iife', platform: 'browser', target: 'es2022', charset: 'utf8', logLevel: 'error',
  });
  const display = await harness.startDisplay();
  let app;
  try {
    app = await harness.launchApp({ exe, display: display.display });
    const page = await app.page();
    await harness.until('the page', async () => (await page.evaluate('document.readyState')) === 'complete', 30000);
    await page.evaluate(bundle.outputFiles[0].text);
    const rows = await sizeBySize(page, '__quorlinTextBench');
    print(`web view (${await page.evaluate('navigator.userAgent')})`, rows);
    const whole = await sizeBySize(page, '__quorlinAnalyzeBench');
    printAnalyze('web view', whole);
    const rules = await sizeBySize(page, '__quorlinRulesBench');
    printRules('web view', rules, await pageValue(page, '__quorlinDenseBench([10000, 100000], 1500)'));
  } finally {
    if (app) await app.stop();
    if (app) app.removeHome();
    await display.stop();
  }
}

print(`node ${process.version}`, runBench(E, SIZES, 600));
printAnalyze(`node ${process.version}`, runAnalyzeBench(E, SIZES, 600));
printRules(`node ${process.version}`, runRulesBench(E, SIZES, 600), runDensePhrases(E, [10000, 100000], 1500));
await webView();
