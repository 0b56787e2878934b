// Proofreader benchmark in chromium (not part of the test command).
//
//   node bench/proofreader.mjs [builtPageDir] [--runs N]
//
// 1. Through the page's own QuorlinProofreader: the first check in a fresh
//    page (module compile + checker set-up + one check), then repeated checks
//    of a 1,000-word and a 10,000-word article.
// 2. In one bench worker built from the same engine: checkEnglish against the
//    checker's own lint of the same text (the floor), so the ratio is the
//    proofreader's own per-check overhead.
// 3. In the same worker: the cost of a fresh checker (its own copy of the
//    checker's code, the module compiled again) beside compiling the module
//    alone, and a 10,000-word article with one paragraph where the checker
//    traps (the whole text fails, then block by block on fresh checkers)
//    against the normal whole-text check of the same article.
import { build } from 'esbuild';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { builtPageDir, serve, launch, openPage } from '../page/tests/browser/harness.mjs';
import { checkerCopies } from '../tools/checker-copies.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const RUNS = runsAt >= 0 ? Number(args[runsAt + 1]) : 7;
const dirArg = args.find((a, i) => !a.startsWith('--') && args[i - 1] !== '--runs');
const pageDir = dirArg ? resolve(dirArg) : builtPageDir();

/** A deterministic article of about `words` words: headings, prose with a
 *  few slips, a quote, inline code, a link and a fenced block now and then. */
function article(words) {
  const sentences = [
    'The committee reviewed the proposal carefully before the meeting began.',
    'Writers often recieve feedback that is more useful than they expect.',
    'She have a habit of reading every draft aloud to hear its rhythm.',
    'Short paragraphs help readers keep their place on a small screen.',
    'The results were clear, and the team agreed on the next steps quickly.',
    'Use `npm ci` to install the exact versions listed in the lock file.',
    'See [the guide](https://example.com/guide) for the teh full details.',
    'A good title tells the reader what the article promises to deliver.',
    'It is a honest mistake that many careful writers make now and then.',
    'The colour of the cover was chosen by the designer last spring.',
  ];
  const out = [];
  let count = 0;
  let section = 1;
  while (count < words) {
    out.push(`## Section ${section}\n`);
    for (let p = 0; p < 3 && count < words; p += 1) {
      const para = [];
      for (let s = 0; s < 5; s += 1) {
        const sentence = sentences[(section * 7 + p * 3 + s) % sentences.length];
        para.push(sentence);
        count += sentence.split(/\s+/).length;
      }
      out.push(para.join(' ') + '\n');
    }
    if (section % 3 === 0) out.push('> A quoted line with teh typo stays out of the review.\n');
    if (section % 4 === 0) out.push('```\nconst x = speling;\n```\n');
    section += 1;
  }
  return out.join('\n');
}

const ARTICLES = { '1,000 words': article(1000), '10,000 words': article(10000) };

const benchWorkerSource = async () => {
  const result = await build({
    stdin: {
      contents: `
        import { checkEnglish, getLinter, installNetworkGuard, createHarperChecker } from './page/src/proofreader/engine.js';
        import { binaryInlined } from 'harper.js/binaryInlined';
        installNetworkGuard(self);
        self.onmessage = async ({ data }) => {
          const t0 = performance.now();
          let count = 0;
          if (data.op === 'check') {
            const notes = await checkEnglish({ text: data.text });
            count = notes.length;
            self.postMessage({ ms: performance.now() - t0, count, unchecked: notes.uncheckedParagraphs });
            return;
          } else if (data.op === 'fresh') {
            await createHarperChecker();
          } else if (data.op === 'compile') {
            const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(binaryInlined.url.slice(binaryInlined.url.indexOf(',') + 1))
              : Uint8Array.from(atob(binaryInlined.url.slice(binaryInlined.url.indexOf(',') + 1)), (c) => c.charCodeAt(0));
            await WebAssembly.compile(bytes);
          } else {
            const linter = await getLinter();
            const groups = await linter.organizedLints(data.text, { language: 'markdown', isolateEnglish: false });
            for (const lints of Object.values(groups)) for (const lint of lints) { count += 1; lint.free(); }
          }
          self.postMessage({ ms: performance.now() - t0, count });
        };`,
      resolveDir: root,
      sourcefile: 'bench-worker.js',
    },
    bundle: true, write: false, format: 'iife', platform: 'browser', target: 'es2022',
    external: ['fs'], logLevel: 'error', plugins: [checkerCopies],
  });
  return result.outputFiles[0].text;
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;
// The minimum is the steadier figure on a shared, busy machine.
const both = (xs) => `median ${fmt(median(xs))}, min ${fmt(Math.min(...xs))}`;

async function main() {
  const server = await serve(pageDir);
  const browser = await launch();
  try {
    const tab = await openPage(browser.context, server.url);
    const { page } = tab;
    const timeCheck = (text) => page.evaluate(async (t) => {
      const t0 = performance.now();
      const notes = await window.QuorlinProofreader.check({ text: t });
      return { ms: performance.now() - t0, count: notes.length };
    }, text);

    console.log(`proofreader benchmark: ${RUNS} runs each; chromium, page ${pageDir}`);
    const first = await timeCheck('A first check of teh page.');
    console.log(`first check through the client (compile + set-up + check): ${fmt(first.ms)}`);

    for (const [name, text] of Object.entries(ARTICLES)) {
      await timeCheck(text);
      const times = [];
      let count = 0;
      for (let i = 0; i < RUNS; i += 1) ({ ms: times[i], count } = await timeCheck(text));
      console.log(`client check, ${name} (${text.length} chars, ${count} notes): ${both(times)}`);
    }

    const source = await benchWorkerSource();
    await page.evaluate((src) => {
      const w = new Worker(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
      window.benchRun = (op, text) => new Promise((ok, fail) => {
        w.onmessage = (e) => ok(e.data);
        w.onerror = (e) => fail(new Error(e.message));
        w.postMessage({ op, text });
      });
    }, source);
    const warm = await page.evaluate(() => window.benchRun('check', 'Warm teh worker.'));
    console.log(`bench worker first check (compile + set-up + check): ${fmt(warm.ms)}`);
    for (const [name, text] of Object.entries(ARTICLES)) {
      const ours = [];
      const floor = [];
      let notes = 0;
      let lints = 0;
      await page.evaluate(([t]) => window.benchRun('check', t), [text]);
      await page.evaluate(([t]) => window.benchRun('floor', t), [text]);
      for (let i = 0; i < RUNS; i += 1) {
        // Alternate so drift in the machine's load hits both alike.
        ({ ms: ours[i], count: notes } = await page.evaluate(([t]) => window.benchRun('check', t), [text]));
        ({ ms: floor[i], count: lints } = await page.evaluate(([t]) => window.benchRun('floor', t), [text]));
      }
      const ratio = (pick) => (pick(ours) / pick(floor)).toFixed(2);
      const low = (xs) => Math.min(...xs);
      console.log(`in-worker, ${name}: checkEnglish ${both(ours)} (${notes} notes) vs checker lint ${both(floor)} `
        + `(${lints} lints): ${ratio(median)}x median, ${ratio(low)}x min`);
    }
    const fresh = [];
    const compile = [];
    for (let i = 0; i < Math.min(RUNS, 3); i += 1) {
      fresh.push((await page.evaluate(() => window.benchRun('fresh', ''))).ms);
      compile.push((await page.evaluate(() => window.benchRun('compile', ''))).ms);
    }
    console.log(`a fresh checker (own code copy, module compiled again, set-up): ${both(fresh)}; compiling the module alone: ${both(compile)}`);

    const whole = ARTICLES['10,000 words'];
    const middle = whole.indexOf('\n\n', whole.length >> 1) + 2;
    const trapped = `${whole.slice(0, middle)}She barely b\n\n${whole.slice(middle)}`;
    const normal = [];
    const blockwise = [];
    let unchecked = 0;
    for (let i = 0; i < Math.min(RUNS, 3); i += 1) {
      normal.push((await page.evaluate(([t]) => window.benchRun('check', t), [whole])).ms);
      ({ ms: blockwise[i], unchecked } = await page.evaluate(([t]) => window.benchRun('check', t), [trapped]));
    }
    console.log(`10,000 words, normal whole-text check: ${both(normal)}; with one trapping paragraph (block by block, `
      + `${unchecked} unchecked): ${both(blockwise)}`);
    if (tab.foreign().length) console.log(`foreign requests: ${tab.foreign().join(', ')}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
