// A writing session compressed into a few minutes, in the real executable:
// a library of 200 articles, one of them 10,000 words long; 2,000
// keystrokes typed with xdotool at 50 ms intervals, a pause every 100,
// Review on, another article every 200 keystrokes. Printed side by side
// with the same typing in an empty article:
//   keystroke to next frame (median, 95th percentile);
//   pause to the first rendered change of the note list (review) and to its
//   last change within the pause (proofreading notes arrive last);
//   resident memory of the web and the UI process at the start, after 1,000
//   and after 2,000 keystrokes;
//   analyze alone in the web view on a note-dense 10,000-word article
//   against the word-pattern floor, interleaved in rounds.
// Goals: p95 within 1.5x the empty article, review within 400 ms of the
// pause, web process <= 700 MB and growing < 10 % from 1,000 to 2,000
// keystrokes, UI process <= 200 MB, analyze <= 25x its floor.
//
//   node bench/session.mjs [keystrokes] [analyze]   (QUORLIN_BUILD_DIR picks the executable;
//   `analyze` runs only the last figure)
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { build } from 'esbuild';
import * as harness from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';
import { prng } from '../page/tests/support/prng.mjs';
import { openArticle, rssMb, seedHome, webPid } from './session-kit.mjs';

const KEYS = Number(process.argv[2]) || 2000;
const PAUSE_EVERY = 100;
const SWITCH_EVERY = 200;
const PAUSE_MS = 2500;

/** About one note per nine words: every sentence carries one trigger. */
function noteDense(words) {
  const rand = prng(9);
  const triggers = [
    'The draft was written by the editor last week.',
    'It is really very important to the reader.',
    'We met Dr. Smith, e.g. at the office, to plan it.',
    'They paused in order to check the the figures.',
    'Notwithstanding its multifarious idiosyncrasies, it works.',
    'See [the guide](https://example.com/guide), it is really quite good.',
  ];
  const blocks = [];
  let count = 0;
  while (count < words) {
    const r = rand();
    let block;
    if (r < 0.1) block = ['- The list was made by hand.', '- It is very short.', '- Read it e.g. twice.'].join('\n');
    else if (r < 0.16) block = '```\nconst code = "not prose";\n```';
    else if (r < 0.24) block = '> The quote was spoken by a reader. It is really clear.';
    else {
      const lines = [];
      for (let i = 0; i < 4; i++) lines.push(triggers[Math.floor(rand() * triggers.length)]);
      block = lines.join(' ');
    }
    blocks.push(block);
    count += block.split(/\s+/).length;
  }
  return blocks.join('\n\n');
}

const pct = (xs, p) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};

// Records, in the page, the time from each keydown in the editor to the next
// animation frame, and the first and last change of the note list after the
// last keystroke of each pause.
const PROBE = `(() => {
  const rec = window.__bench = { frames: [], review: [], proof: [], lastKey: 0, seen: false, mainRuns: 0, mainMs: 0 };
  // Analyses on the main thread (the watchdog's, or no worker) block typing.
  const E = window.QuorlinEngine;
  const analyze = E.analyze;
  E.analyze = function (...a) { const t = performance.now(); try { return analyze.apply(this, a); } finally { rec.mainRuns += 1; rec.mainMs += performance.now() - t; } };
  document.addEventListener('keydown', () => {
    const t = performance.now();
    rec.lastKey = t; rec.seen = false;
    requestAnimationFrame(() => rec.frames.push(performance.now() - t));
  }, true);
  const list = document.getElementById('issues');
  new MutationObserver(() => {
    const d = performance.now() - rec.lastKey;
    if (!rec.lastKey || d < 30) return;
    if (!rec.seen) { rec.seen = true; rec.review.push(d); rec.proof.push(d); }
    else rec.proof[rec.proof.length - 1] = d;
  }).observe(list, { childList: true, subtree: true, characterData: true });
})()`;

async function session(display, label, big, keys) {
  const { home, ids } = seedHome(big ? 200 : 2, big || '');
  const app = await harness.launchApp({ display: display.display, home });
  const out = { label, frames: [], review: [], proof: [], mem: {}, switched: 0, switchFailed: 0 };
  try {
    const page = await app.loadedPage('document.getElementById("editor")', 90000);
    await harness.sleep(3000); // let start-up settle before the first figure
    const win = await app.windowId();
    harness.x(display.display, 'xdotool', ['windowactivate', '--sync', win]);
    if (await openArticle(page, ids[0], 'Bench 0') === false && big) out.note = 'the Articles dialog did not open the big article';
    await page.evaluate(`document.getElementById('viewReview').click()`);
    await page.evaluate(PROBE);
    await page.evaluate(`(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); })()`);
    const ui = app.proc.pid;
    const mem = (at) => { out.mem[at] = { web: rssMb(webPid(ui)), ui: rssMb(ui) }; };
    mem('start');
    const rand = prng(5);
    const letters = 'etaoinshrdlu ';
    for (let typed = 0; typed < keys;) {
      let chunk = '';
      for (let i = 0; i < PAUSE_EVERY; i++) chunk += letters[Math.floor(rand() * letters.length)];
      harness.x(display.display, 'xdotool', ['type', '--delay', '50', chunk]);
      typed += PAUSE_EVERY;
      await harness.sleep(PAUSE_MS);
      if (typed === 1000 || typed === keys) mem(String(typed));
      if (big && typed % SWITCH_EVERY === 0 && typed < keys) {
        const there = typed % (2 * SWITCH_EVERY) === 0 ? 0 : 1 + (typed / SWITCH_EVERY) % (ids.length - 1);
        if (await openArticle(page, ids[there], `Bench ${there}`)) out.switched += 1; else out.switchFailed += 1;
        await page.evaluate(`(() => { const e = document.getElementById('editor'); e.setSelectionRange(e.value.length, e.value.length); })()`);
        harness.x(display.display, 'xdotool', ['windowactivate', '--sync', win]);
      }
    }
    Object.assign(out, await page.evaluate('({ frames: __bench.frames, review: __bench.review, proof: __bench.proof, mainRuns: __bench.mainRuns, mainMs: __bench.mainMs })'));
  } finally {
    await app.stop();
    app.removeHome();
  }
  return out;
}

async function analyzeInWebView(display) {
  const bundle = await build({
    stdin: {
      contents: "import * as E from './page/src/engine/index.js';\n"
        + "import { timeFastest, wordFloor } from './bench/engine-text.mjs';\n"
        + 'globalThis.__quorlinDense = (text, rounds) => {\n'
        + '  const floor = wordFloor(E, text); const whole = () => E.analyze({ text, textRevision: 1 });\n'
        + '  const notes = whole().issues; whole(); whole();\n'
        // The floor loop tiers up late in JavaScriptCore: warm it well first.
        + '  for (let i = 0; i < 50; i++) floor();\n'
        + '  const r = [];\n'
        + '  for (let i = 0; i < rounds; i++) { const f = timeFastest(floor, 300); const a = timeFastest(whole, 600); r.push({ f, a }); }\n'
        + '  return JSON.stringify({ words: floor(), notes: notes ? notes.length : null, rounds: r });\n'
        + '};\n',
      resolveDir: harness.root,
      loader: 'js',
    },
    bundle: true, write: false, format: 'iife', platform: 'browser', target: 'es2022', charset: 'utf8', logLevel: 'error',
  });
  const app = await harness.launchApp({ display: display.display });
  try {
    const page = await app.loadedPage('true', 90000);
    await page.evaluate(bundle.outputFiles[0].text);
    const m = await page.send('Runtime.evaluate', {
      expression: `__quorlinDense(${JSON.stringify(noteDense(10000))}, 4)`, returnByValue: true,
    }, 600000);
    if (m.error || m.result.wasThrown) throw new Error(`the page failed: ${JSON.stringify(m.error || m.result)}`);
    return JSON.parse(m.result.result.value);
  } finally {
    await app.stop();
    app.removeHome();
  }
}

const exe = join(harness.buildDir, 'quorlin');
if (!existsSync(exe)) {
  console.log(`no executable at ${exe}: build it first (make build)`);
  process.exit(1);
}
const display = await harness.startDisplay();
try {
  if (process.argv[3] !== 'analyze') await sessions();
  await dense();
} finally {
  await display.stop();
}

async function sessions() {
  const big = benchText(10000);
  const empty = await session(display, 'empty article', null, Math.min(KEYS, 600));
  const full = await session(display, '10,000 words, 200 articles', big, KEYS);
  const f = (v, d = 1) => (Number.isFinite(v) ? v.toFixed(d) : 'n/a');
  console.log('\nkeystroke to next frame (ms)      median      p95   keys seen');
  for (const r of [empty, full]) {
    console.log(`${r.label.padEnd(32)} ${f(pct(r.frames, 50)).padStart(7)} ${f(pct(r.frames, 95)).padStart(8)} ${String(r.frames.length).padStart(8)}`);
  }
  console.log(`p95 ratio: ${f(pct(full.frames, 95) / pct(empty.frames, 95), 2)}x (goal <= 1.5x)`);
  for (const r of [empty, full]) console.log(`${r.label}: ${r.mainRuns} analyses on the main thread, ${f(r.mainMs, 0)} ms in all`);
  console.log('\npause to rendered notes (ms)      review median / max     last change median / max   pauses');
  for (const r of [empty, full]) {
    console.log(`${r.label.padEnd(32)} ${f(pct(r.review, 50), 0).padStart(8)} / ${f(Math.max(...r.review), 0).padEnd(8)}   ${f(pct(r.proof, 50), 0).padStart(10)} / ${f(Math.max(...r.proof), 0).padEnd(8)} ${String(r.review.length).padStart(6)}`);
  }
  console.log(`article switches: ${full.switched} done, ${full.switchFailed} failed${full.note ? `; ${full.note}` : ''}`);
  console.log('\nresident memory (MB)              web start / 1000 / end      ui start / 1000 / end');
  for (const r of [empty, full]) {
    const m = (k, w) => f(r.mem[k]?.[w], 0);
    const endKey = Object.keys(r.mem).filter((k) => k !== 'start' && k !== '1000').pop();
    console.log(`${r.label.padEnd(32)} ${m('start', 'web')} / ${m('1000', 'web')} / ${m(endKey, 'web')}        ${m('start', 'ui')} / ${m('1000', 'ui')} / ${m(endKey, 'ui')}`);
  }
  const w1 = full.mem['1000']?.web;
  const w2 = full.mem[String(KEYS)]?.web;
  if (KEYS > 1000) console.log(`web growth 1000 -> ${KEYS} keystrokes: ${f(((w2 - w1) / w1) * 100)} % (goal < 10 % at 2000)`);
  else console.log(`web growth: n/a, the run stops at ${KEYS} keystrokes, before the 1,000 mark (start -> end ${f(((w2 - full.mem.start?.web) / full.mem.start?.web) * 100)} %)`);
}

async function dense() {
  const f = (v, d = 1) => (Number.isFinite(v) ? v.toFixed(d) : 'n/a');
  const dense = await analyzeInWebView(display);
  console.log(`\nanalyze in the web view, note-dense article: ${dense.words} words, ${dense.notes} notes (one per ${f(dense.words / dense.notes)} words)`);
  console.log('round   floor ms   analyze ms   x floor');
  const ratios = dense.rounds.map((r, i) => {
    console.log(`${String(i + 1).padEnd(7)} ${f(r.f, 3).padStart(8)} ${f(r.a, 2).padStart(12)} ${f(r.a / r.f, 1).padStart(9)}`);
    return r.a / r.f;
  });
  // A preempted floor round lowers its ratio, so the smallest ratio flatters:
  // set the fastest analysis against the fastest floor instead.
  const fastest = (k) => Math.min(...dense.rounds.map((r) => r[k]).filter((v) => v > 0));
  console.log(`median ${f(pct(ratios, 50), 1)}x, fastest analyze / fastest floor ${f(fastest('a') / fastest('f'), 1)}x (goal <= 25x)`);
}
