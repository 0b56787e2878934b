// How far behind Orca falls, read the way the Orca test reads it (what the
// speech server is handed), with and without Orca's debug log: after typing
// into the editor at 10 keys a second, the delay from the page's
// announcement to the speech server having it. The floor is the same
// announcement with nothing typed before it, in the same Orca; rounds of the
// two ways alternate.
//
// With `echo`: Orca's echo of each typed character, at 10 keys a second
// over 2,000 characters into the editor, each key sent on its own; the
// delay from the key sent to its echo reaching the speech server (median,
// p95, the last 100). The floor is the same typing into a bare textarea in
// the same web view (the shell's probe page), each in an Orca of its own;
// the two alternate when there are several rounds. Pinned to
// QUORLIN_BENCH_CORES (default: the last two).
//
//   node bench/orca-speech.mjs [rounds] [keys]     (after `make build`)
//   node bench/orca-speech.mjs echo [characters] [rounds]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { desktopInput, newHome, sleep, startApp, startDisplay, until, x } from '../tests/e2e/harness.mjs';
import { startAccessibility } from '../tests/e2e/a11y-bus.mjs';
import { bareTextarea, pinToCores, sendKey } from './session-kit.mjs';

const echoMode = process.argv[2] === 'echo';
if (echoMode) pinToCores();

const rounds = Number(process.argv[2] || 3);
const typed = Number(process.argv[3] || 200);
const READY = `!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : Math.round((s[m - 1] + s[m]) / 2);
};

/** One Orca and one app; answers the announcement delays: idle (the floor) and after typing. */
async function round(display, debug) {
  const dir = mkdtempSync(join(tmpdir(), 'quorlin-orca-bench-'));
  const before = process.env.QUORLIN_ORCA_DEBUG;
  process.env.QUORLIN_ORCA_DEBUG = debug ? '1' : '0';
  const a11y = await startAccessibility({ dir, display });
  let run;
  try {
    const orca = await a11y.startOrca();
    run = await startApp(display, { home: newHome(), env: a11y.env, readyMs: 120000, ready: READY, window: true });
    const { page } = run;
    const { type } = desktopInput(() => display);
    let n = 0;
    const announce = async () => {
      n += 1;
      const text = `Marker ${n} said.`;
      const from = orca.mark();
      const t0 = Date.now();
      await page.evaluate(`window.__QUORLIN_DESKTOP__.announce(${JSON.stringify(text)}), 1`);
      await orca.waitSaid(text, (t) => t === text, { from, timeoutMs: 300000 });
      return Date.now() - t0;
    };
    await page.evaluate(`document.getElementById('editor').focus(), 1`);
    await announce();
    const idle = await announce();
    // 10 keys a second: xdotool sends a key about every delay/2 ms.
    type('the quick brown fox jumps over the lazy dog '.repeat(Math.ceil(typed / 44)).slice(0, typed), 200);
    await until('the keys typed', async () => (await page.evaluate(`document.getElementById('editor').value.length`)) >= typed, 120000);
    const busy = await announce();
    return { idle, busy };
  } finally {
    if (before === undefined) delete process.env.QUORLIN_ORCA_DEBUG; else process.env.QUORLIN_ORCA_DEBUG = before;
    await run?.finish();
    a11y.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]; };
const load = () => spawnSync('cat', ['/proc/loadavg'], { encoding: 'utf8' }).stdout.trim().split(' ').slice(0, 3).join(' ');
const ECHO_TEXT = 'the quick brown fox jumps over a lazy dog and writes it down ';
const PACE_MS = 100;

/** Orca's word for a character it echoes. */
const echoOf = (c) => (c === ' ' ? 'space' : c);

/**
 * One Orca with character echo and one target (`app`: the editor of a
 * fresh article; `bare`: a textarea in the probe page); answers, per key
 * typed, the delay to its echo (null: no echo heard).
 */
async function echoRound(display, kind, chars) {
  const dir = mkdtempSync(join(tmpdir(), 'quorlin-orca-echo-'));
  const a11y = await startAccessibility({ dir, display });
  let app;
  try {
    const orca = await a11y.startOrca({ echo: true });
    let page;
    if (kind === 'app') {
      const run = await startApp(display, { home: newHome(), env: a11y.env, readyMs: 120000, ready: READY, window: true });
      app = run.app;
      page = run.page;
    } else {
      ({ app, page } = await bareTextarea({ display, env: a11y.env }));
    }
    x(display, 'xdotool', ['windowactivate', '--sync', await app.windowId()]);
    let from = orca.mark();
    await page.evaluate(`document.getElementById('editor').focus(), 1`);
    await sleep(2000);
    // A first key, to know Orca echoes in this field before the count starts.
    sendKey(display, 'x');
    await orca.waitSaid('the first key echoed', (t) => t === 'x', { from, timeoutMs: 60000 });
    await sleep(2000);
    const before = await page.evaluate(`document.getElementById('editor').value.length`);
    // Each utterance stamped as it reaches the speech server's output.
    from = orca.mark();
    const stamps = [];
    const poll = setInterval(() => {
      const n = orca.mark();
      while (stamps.length < n - from) stamps.push(Date.now());
    }, 5);
    const sent = [];
    const t0 = Date.now();
    for (let i = 0; i < chars; i++) {
      const wait = t0 + i * PACE_MS - Date.now();
      if (wait > 0) await sleep(wait);
      sent.push(Date.now());
      sendKey(display, ECHO_TEXT[i % ECHO_TEXT.length]);
    }
    await until('the keys typed', async () => (await page.evaluate(`document.getElementById('editor').value.length`)) >= before + chars, 120000);
    // The last key's echo, or a long quiet when it never comes.
    const lastWord = echoOf(ECHO_TEXT[(chars - 1) % ECHO_TEXT.length]);
    let quietSince = Date.now();
    let heard = 0;
    await until('the echoes said', () => {
      const said = orca.since(from);
      if (said.length !== heard) { heard = said.length; quietSince = Date.now(); }
      return said.at(-1) === lastWord || Date.now() - quietSince > 15000;
    }, 600000, 50);
    clearInterval(poll);
    const said = orca.since(from);
    while (stamps.length < said.length) stamps.push(Date.now());
    // Each key to the first echo of its character after the echo of the
    // key before it; a key whose echo does not come within a few
    // utterances is counted as not echoed.
    const delays = [];
    let j = 0;
    for (let i = 0; i < chars; i++) {
      const want = echoOf(ECHO_TEXT[i % ECHO_TEXT.length]);
      let k = j;
      while (k < said.length && k < j + 4 && said[k] !== want) k += 1;
      if (k < said.length && said[k] === want) {
        delays.push(stamps[k] - sent[i]);
        j = k + 1;
      } else {
        delays.push(null);
      }
    }
    const others = said.filter((t) => !/^(\S|space)$/.test(t));
    return { delays, others };
  } finally {
    await app?.stop();
    app?.removeHome();
    a11y.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

function echoFigures(delays) {
  const got = delays.filter((d) => d !== null);
  const last = delays.slice(-100).filter((d) => d !== null);
  return {
    median: median(got), p95: pct(got, 95), last100: median(last), lastP95: pct(last, 95),
    missed: delays.length - got.length,
  };
}

if (echoMode) {
  const chars = Number(process.argv[3] || 2000);
  const echoRounds = Number(process.argv[4] || 1);
  const display = await startDisplay();
  const all = { bare: [], app: [] };
  try {
    console.log(`cores ${process.env.QUORLIN_BENCH_PINNED}; ${chars} characters at 10 a second; load ${load()}`);
    for (let i = 0; i < echoRounds; i += 1) {
      for (const kind of i % 2 ? ['app', 'bare'] : ['bare', 'app']) {
        const r = await echoRound(display.display, kind, chars);
        all[kind].push(...r.delays);
        const f = echoFigures(r.delays);
        console.log(`round ${i + 1} ${kind.padEnd(4)}: median ${f.median} ms, p95 ${f.p95} ms, last 100 median ${f.last100} ms p95 ${f.lastP95} ms`
          + `, ${f.missed} keys not echoed; said besides: ${JSON.stringify(r.others.slice(0, 12))}${r.others.length > 12 ? ` and ${r.others.length - 12} more` : ''}; load ${load()}`);
        // How the delay runs along the typing, in tenths.
        const tenth = Math.ceil(r.delays.length / 10);
        const runs = [];
        for (let k = 0; k < r.delays.length; k += tenth) runs.push(median(r.delays.slice(k, k + tenth).filter((d) => d !== null)));
        console.log(`  median by tenth of the typing: ${runs.join(', ')} ms`);
      }
    }
  } finally {
    await display.stop();
  }
  const bare = echoFigures(all.bare);
  const app = echoFigures(all.app);
  console.log(`echo delay, app against the bare textarea: median ${app.median} vs ${bare.median} ms (${(app.median / bare.median).toFixed(2)}x),`
    + ` p95 ${app.p95} vs ${bare.p95} ms (${(app.p95 / bare.p95).toFixed(2)}x), last 100 ${app.last100} vs ${bare.last100} ms`
    + ` (${(app.last100 / bare.last100).toFixed(2)}x); goal: within 200 ms`);
  process.exit(0);
}

const display = await startDisplay();
const seen = { speech: [], debug: [] };
try {
  for (let i = 0; i < rounds; i += 1) {
    for (const debug of i % 2 ? [true, false] : [false, true]) {
      const r = await round(display.display, debug);
      seen[debug ? 'debug' : 'speech'].push(r);
      console.log(`round ${i + 1} ${debug ? 'with the debug log' : 'speech only      '}: idle ${r.idle} ms, after ${typed} keys ${r.busy} ms`);
    }
  }
} finally {
  await display.stop();
}
for (const [name, rows] of Object.entries(seen)) {
  const idle = median(rows.map((r) => r.idle));
  const busy = median(rows.map((r) => r.busy));
  console.log(`${name === 'debug' ? 'with the debug log' : 'speech only      '}: median idle ${idle} ms, after typing ${busy} ms (${(busy / idle).toFixed(2)}× its idle floor)`);
}
