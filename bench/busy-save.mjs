// Whole-app kills during steady typing, on a quiet and on a busy machine:
// does the save due at the bound (three seconds after the first unsaved key
// while the keys never pause for 800 ms) start at the bound, and is the text
// on disk when the app is killed 4.2 s after the first key?
//
// Each round starts the real executable under Xvfb on a library of one
// article of 3,000 words by default (analysis and proofreading have real work), types
// with xdotool at a steady pace and kills the whole app (SIGKILL to every
// process of it) 4.2 s after the page saw the first key. Quiet and busy
// rounds alternate; a busy round runs busy loops, 4 per core this process
// may use, beside the app. Pin the bench with taskset so the app and its
// load share the same cores:
//
//   taskset -c 2,3 node bench/busy-save.mjs [rounds per kind] [loops per core] [words] [other executable]
//
// With another executable (an earlier build), its busy rounds are
// interleaved with this build's, on the same cores under the same load.
// Prints, for each kind: how many kills found the typed text on disk, and
// how late the save started (the page's call to saveDoc) and ended (its
// answer, when the page got it before the kill) past the bound, with the
// busy figures as ratios to the quiet ones, and what the page's thread was
// doing (its longest stall around the bound) and whether a preferences write
// stood ahead of the article in the queue. Not a test.
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { readFileSync } from 'node:fs';
import * as harness from '../tests/e2e/harness.mjs';
import { ARTICLE_MAX_WAIT } from '../page/src/workspace/persistence/store.js';
import { benchText } from './engine-text.mjs';
import { seedHome } from './session-kit.mjs';

const ROUNDS = Number(process.argv[2]) || 8;
const PER_CORE = Number(process.argv[3]) || 4;
const WORDS = Number(process.argv[4]) || 3000;
const OTHER = process.argv[5] || null;
const KILL_AT = 4200;
const TYPED = 'steady words typed on and on without a pause long enough to save them ';

// What the page records, in wall-clock milliseconds (Date.now), so that the
// bench's own clock can place the kill: keys, the bridge's writes, and the
// longest gap of a 20 ms interval timer (the page's thread held).
const RECORDER = `(() => {
  window.__rec = { inputs: [], saves: [], prefs: [], stalls: [] };
  document.getElementById('editor').addEventListener('input', () => __rec.inputs.push(Date.now()));
  const bridge = window.__QUORLIN_DESKTOP__;
  const saveDoc = bridge.saveDoc;
  bridge.saveDoc = (payload) => {
    const entry = { at: Date.now(), done: null, length: payload.doc.body.length };
    __rec.saves.push(entry);
    const p = saveDoc(payload);
    p.then(() => { entry.done = Date.now(); }, () => { entry.done = -1; });
    return p;
  };
  const savePrefs = bridge.savePrefs;
  bridge.savePrefs = (value) => {
    const entry = { at: Date.now(), done: null };
    __rec.prefs.push(entry);
    const p = savePrefs(value);
    p.then(() => { entry.done = Date.now(); }, () => { entry.done = -1; });
    return p;
  };
  let last = Date.now();
  setInterval(() => { const now = Date.now(); if (now - last > 60) __rec.stalls.push([last, now - last]); last = now; }, 20);
  return true;
})()`;

function busyLoops(n) {
  const kids = [];
  for (let i = 0; i < n; i++) kids.push(spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  return { stop: () => { for (const k of kids) { try { k.kill('SIGKILL'); } catch { /* gone */ } } } };
}

const loadavg = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

async function round(display, busy, original, exe) {
  const { home } = seedHome(1, original);
  const run = await harness.startApp(display.display, { home, window: true, ...(exe ? { exe } : {}),
    ready: '!document.getElementById("editor").disabled && document.getElementById("statusSave").textContent === "Saved"', readyMs: 120000 });
  const { page, app } = run;
  let load = null;
  try {
    await page.evaluate(RECORDER);
    await page.evaluate(`(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); return true; })()`);
    await harness.activate(display.display, run.win);
    if (busy) {
      load = busyLoops(PER_CORE * availableParallelism());
      await harness.sleep(1500);
    }
    // About one key each 150 ms, as a writer types steadily.
    const typist = spawn('xdotool', ['type', '--delay', '300', TYPED.repeat(3)], { env: { ...process.env, DISPLAY: display.display }, stdio: 'ignore' });
    let rec = null;
    let first = null;
    try {
      first = await harness.until('the first key in the page', async () => (await page.evaluate('__rec.inputs[0] ?? null')), 60000, 50);
      // Read what the page recorded while it can answer, then kill at the time.
      const killAt = first + KILL_AT;
      while (Date.now() < killAt - 150) {
        const seen = await harness.within(page.evaluate('JSON.stringify(__rec)'), Math.max(50, killAt - 100 - Date.now()));
        if (seen) rec = JSON.parse(seen);
        await harness.sleep(Math.min(200, Math.max(0, killAt - 150 - Date.now())));
      }
      const wait = killAt - Date.now();
      if (wait > 0) await harness.sleep(wait);
      const killedAt = Date.now();
      await app.stop();
      typist.kill('SIGKILL');
      const saved = harness.libraryFiles(harness.libraryDir(home)).articles['article-bench-000'];
      return { first, killedAt, rec, saved: !!saved && saved.body !== original, load: loadavg() };
    } finally {
      // Killed between a key's press and its release, it leaves that key down.
      const gone = new Promise((ok) => { if (typist.exitCode !== null || typist.signalCode !== null) ok(); else typist.once('exit', ok); });
      try { typist.kill('SIGKILL'); } catch { /* gone */ }
      await harness.within(gone, 5000);
      harness.releaseKeys(display.display);
    }
  } finally {
    load?.stop();
    await run.finish();
  }
}

function summary(rows) {
  const bound = (r) => (r.rec?.inputs?.[0] ?? r.first) + ARTICLE_MAX_WAIT;
  const late = rows.map((r) => {
    const s = r.rec?.saves?.[0];
    const b = bound(r);
    const around = (r.rec?.stalls ?? []).filter(([at, ms]) => at + ms > b - 1000 && at < b + 1200);
    const prefsAhead = (r.rec?.prefs ?? []).some((p) => s && p.at <= s.at && (p.done === null || p.done > s.at) || (!s && p.done === null));
    return {
      saved: r.saved,
      start: s ? s.at - b : null,
      end: s && s.done > 0 ? s.done - b : null,
      stall: around.length ? Math.max(...around.map(([, ms]) => ms)) : 0,
      prefsAhead,
      load: r.load,
    };
  });
  return late;
}

const median = (v) => { const s = v.filter((x) => x !== null).sort((a, b) => a - b); return s.length ? s[Math.floor((s.length - 1) / 2)] : null; };
const max = (v) => { const s = v.filter((x) => x !== null); return s.length ? Math.max(...s) : null; };

const display = await harness.startDisplay();
const original = benchText(WORDS);
const KINDS = OTHER ? ['quiet', 'busy', 'busy-other'] : ['quiet', 'busy'];
const rows = Object.fromEntries(KINDS.map((k) => [k, []]));
try {
  for (let i = 0; i < ROUNDS; i++) {
    for (const kind of i % 2 ? [...KINDS].reverse() : KINDS) {
      let r = null;
      // A start that fails (however slow the machine) is tried again, once.
      for (let attempt = 0; !r && attempt < 2; attempt++) {
        try {
          r = await round(display, kind !== 'quiet', original, kind === 'busy-other' ? OTHER : null);
        } catch (e) {
          console.log(`${kind} ${i + 1}: ${e.message}`);
        }
      }
      if (!r) continue;
      rows[kind].push(r);
      const [s] = summary([r]);
      console.log(`${kind} ${i + 1}: saved ${s.saved}, save started ${s.start ?? 'not by the kill'} ms and ended ${s.end ?? '?'} ms past the bound; longest stall ${s.stall} ms; preferences write ahead ${s.prefsAhead}; load ${s.load}`);
    }
  }
} finally {
  await display.stop();
}
const fig = {};
for (const kind of KINDS) {
  const s = summary(rows[kind]);
  fig[kind] = {
    saved: s.filter((x) => x.saved).length, rounds: s.length,
    startMedian: median(s.map((x) => x.start)), startMax: max(s.map((x) => x.start)),
    notStarted: s.filter((x) => x.start === null).length,
    endMedian: median(s.map((x) => x.end)), stallMedian: median(s.map((x) => x.stall)),
    prefsAhead: s.filter((x) => x.prefsAhead).length,
  };
  const f = fig[kind];
  console.log(`${kind}: ${f.saved}/${f.rounds} kills found the text saved; save start past the bound median ${f.startMedian} ms, max ${f.startMax} ms, not started by the kill ${f.notStarted}; answer past the bound median ${f.endMedian} ms; longest stall near the bound median ${f.stallMedian} ms; a preferences write ahead in ${f.prefsAhead}`);
}
const ratio = (a, b) => (a === null || b === null ? 'n/a' : ((a + ARTICLE_MAX_WAIT) / (b + ARTICLE_MAX_WAIT)).toFixed(3));
for (const kind of KINDS.slice(1)) {
  console.log(`${kind}/quiet, time from the first key to the save's start (median): ${ratio(fig[kind].startMedian, fig.quiet.startMedian)}; to its answer: ${ratio(fig[kind].endMedian, fig.quiet.endMedian)}`);
}
console.log(`cores ${availableParallelism()}, busy loops ${PER_CORE * availableParallelism()}, load average at the end ${loadavg()}`);
