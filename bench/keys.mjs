// What each typed key costs, in the real window under Xvfb, against a bare
// textarea holding the same text in the same web view (the shell serving its
// one-line probe page, the textarea put in by the inspector):
// - key to screen: from the key sent through X to the end of the frame that
//   showed its input, at 10,000 words, in Write and in Review against the
//   bare page, in interleaved rounds;
// - the web process's resident memory before and after 2,000 keys typed with
//   a pause after every 50 (each has its review drawn), and the bare page's;
//   then what the page's and each worker's collector gives back, in turn;
// - the events the accessibility bus carries per key, by kind and source,
//   those of the editor apart.
// Every process runs on the same cores (the bench re-runs itself under
// taskset). Goals: median <= 1.1x and p95 <= 1.3x the bare page; growth
// <= 60 MB over 2,000 keys; at most one event in twenty keys besides the
// editor's own.
//
// Each round starts once the app is idle: its last pause's review and
// proofreading done, so that neither the app's next round nor the bare
// page's types while the app's worker still checks the text on the same cores.
//
//   node bench/keys.mjs [keys per round] [rounds] [memory keys]   (after `make build`; 0 rounds: memory only)
//   QUORLIN_BENCH_CORES=2,3 to choose the cores (default: the last two)
//   QUORLIN_BENCH_APP=path/to/quorlin to time another build of the app (the bare page is this build's)
import { spawnSync } from 'node:child_process';
import { sleep, until } from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';
import { pinToCores, rssMb, startTypingTarget, typeInto, webPid } from './session-kit.mjs';

pinToCores();

const KEYS = Number(process.argv[2] || 150);
const ROUNDS = Number(process.argv[3] || 3);
const MEMORY_KEYS = Number(process.argv[4] || 2000);
const PACE_MS = 100;
// A writer's pause, long enough for the review of the text to be drawn.
const PAUSE_MS = 1500;
const PAUSE_EVERY = 50;
const TEXT = benchText(10000);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]; };

const startTarget = (kind) => startTypingTarget(kind, { text: TEXT, exe: process.env.QUORLIN_BENCH_APP });

/**
 * Types `n` keys at PACE_MS, with a pause of PAUSE_MS after every
 * `pauseEvery` keys (0: none); answers key-to-screen times of the keys the page drew.
 */
async function typeKeys(t, n, offset = 0, pauseEvery = 0) {
  const drawn = await typeInto(t, n, { offset, paceMs: PACE_MS, pauseEvery, pauseMs: PAUSE_MS });
  const times = drawn.map(([at, row]) => row[4] - at);
  return { times, lost: n - times.length };
}

/** Waits until the app's review and proofreading of its text are done (the bare page has none); answers the ms waited. */
async function settle(t) {
  if (t.kind !== 'app') return 0;
  const t0 = Date.now();
  await until('the proofreading done', () => t.page.evaluate(`(() => {
    const line = document.getElementById('proofreadingStatus').textContent;
    return !/Checking|Review will update/.test(line);
  })()`), 60000, 100).catch(() => null);
  return Date.now() - t0;
}

async function setView(t, view) {
  if (t.kind !== 'app') return;
  await t.page.evaluate(`document.getElementById(${JSON.stringify(view === 'review' ? 'viewReview' : 'viewWrite')}).click(), true`);
  await until(`the ${view} view`, () => t.page.evaluate(`document.body.dataset.review === ${JSON.stringify(view)}`), 20000);
}

/** The events heard from `from` on, by kind: the editor's apart. */
function eventsByKind(reader, from) {
  const mine = {};
  const others = {};
  for (const e of reader.events.slice(from)) {
    if (e.kind !== 'event') continue;
    const s = e.source || {};
    const where = s.ids?.[0] ? `#${s.ids[0]}` : `${s.role} "${String(s.name || '').slice(0, 30)}"`;
    const editor = s.ids?.[0] === 'editor' || /^Document body/.test(s.name || '');
    const state = e.type.startsWith('object:state-changed') ? ` ${e.detail1}` : '';
    const kind = `${e.type.replace(/:\d+$/, '')}${state} ${where}${s.showing === false ? ' (not showing)' : ''}`;
    const into = editor ? mine : others;
    into[kind] = (into[kind] || 0) + 1;
  }
  return { mine, others };
}

function printEvents(label, counts, keys) {
  const total = (o) => Object.values(o).reduce((a, b) => a + b, 0);
  console.log(`${label}: the editor's own ${total(counts.mine)} (${(total(counts.mine) / keys).toFixed(2)} a key), others ${total(counts.others)}`
    + ` (one in ${(keys / Math.max(1, total(counts.others))).toFixed(1)} keys; goal one in 20)`);
  for (const [k, v] of Object.entries(counts.others).sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${String(v).padStart(5)}  ${k}`);
}

const load = () => spawnSync('cat', ['/proc/loadavg'], { encoding: 'utf8' }).stdout.trim();

/**
 * What of the growth is garbage not yet collected, and where: the page's
 * collector and then each worker's is run through the inspector (its Worker
 * domain turned on only now, so the typing ran without it), with the RSS
 * after each. What stays after all of them is memory something keeps.
 */
async function collectInTurn(page, pid) {
  const workers = [];
  const waiting = new Map();
  let next = 1;
  page.onMessage((m) => {
    if (m.method === 'Worker.workerCreated') workers.push({ id: m.params.workerId, url: m.params.url });
    if (m.method === 'Worker.dispatchMessageFromWorker') {
      const inner = JSON.parse(m.params.message);
      waiting.get(inner.id)?.(inner);
    }
  });
  await page.send('Worker.enable', {});
  await sleep(500);
  const steps = [];
  await page.send('Heap.gc', {});
  await sleep(2000);
  steps.push(['page', rssMb(pid)]);
  for (const w of workers) {
    const id = next++;
    const done = new Promise((ok) => { waiting.set(id, ok); setTimeout(ok, 30000); });
    await page.send('Worker.sendMessageToWorker', { workerId: w.id, message: JSON.stringify({ id, method: 'Heap.gc', params: {} }) });
    await done;
    await sleep(2000);
    steps.push([/proofreader/.test(w.url) ? 'proofreader worker' : 'analysis worker', rssMb(pid)]);
  }
  return steps;
}

const app = await startTarget('app');
const bare = await startTarget('bare');
try {
  console.log(`cores ${process.env.QUORLIN_BENCH_PINNED}; ${TEXT.split(/\s+/).length} words, ${TEXT.length} units; load ${load()}`);
  const rows = { write: [], review: [], bare: [] };
  for (let round = 0; round < ROUNDS; round++) {
    for (const [name, t, view] of [['write', app, 'write'], ['bare', bare, null], ['review', app, 'review']]) {
      if (view) await setView(t, view);
      await sleep(1500);
      const waited = await settle(app);
      if (waited > 500) console.log(`  (waited ${waited} ms for the app's proofreading before this round)`);
      const r = await typeKeys(t, KEYS, round * KEYS);
      rows[name].push(...r.times);
      console.log(`round ${round + 1} ${name.padEnd(6)} median ${median(r.times).toFixed(0)} ms, p95 ${pct(r.times, 95).toFixed(0)} ms${r.lost ? `, ${r.lost} keys not seen` : ''}`);
    }
  }
  const f = (xs) => `median ${median(xs).toFixed(0)} ms, p95 ${pct(xs, 95).toFixed(0)} ms`;
  if (KEYS * ROUNDS > 0) console.log(`key to screen (${KEYS * ROUNDS} keys each, load ${load()}):`);
  for (const name of KEYS * ROUNDS > 0 ? ['bare', 'write', 'review'] : []) {
    const ratio = name === 'bare' ? '' : `  = ${(median(rows[name]) / median(rows.bare)).toFixed(2)}x median, ${(pct(rows[name], 95) / pct(rows.bare, 95)).toFixed(2)}x p95 (goal 1.1x, 1.3x)`;
    console.log(`  ${name.padEnd(6)} ${f(rows[name])}${ratio}`);
  }

  // Memory and the accessibility bus over MEMORY_KEYS keys in Write, with a
  // writer's pauses, and the bare page's.
  if (MEMORY_KEYS > 0) {
    await setView(app, 'write');
    const grow = {};
    for (const t of [app, bare]) {
      await sleep(3000);
      const pid = webPid(t.app.proc.pid);
      const before = rssMb(pid);
      const from = t.reader ? t.reader.mark() : 0;
      const r = await typeKeys(t, MEMORY_KEYS, 7, PAUSE_EVERY);
      await sleep(3000);
      grow[t.kind] = { before, after: rssMb(pid), lost: r.lost };
      if (t.kind === 'app') {
        let at = grow.app.after;
        const freed = [];
        for (const [who, rss] of await collectInTurn(t.page, pid)) { freed.push(`${who} ${(at - rss).toFixed(0)} MB`); at = rss; }
        console.log(`app: collected after the keys, in turn: ${freed.join(', ')}; left +${(at - before).toFixed(0)} MB over the start`);
      }
      if (t.reader) printEvents(`${t.kind}: accessibility events over ${MEMORY_KEYS} keys`, eventsByKind(t.reader, from), MEMORY_KEYS);
      console.log(`${t.kind}: key to screen over the ${MEMORY_KEYS} keys ${f(r.times)}`);
    }
    for (const [k, g] of Object.entries(grow)) {
      console.log(`web process RSS ${k}: ${g.before.toFixed(0)} MB -> ${g.after.toFixed(0)} MB, +${(g.after - g.before).toFixed(0)} MB over ${MEMORY_KEYS} keys${g.lost ? ` (${g.lost} keys not seen)` : ''}`);
    }
    console.log(`growth beyond the bare page's: ${((grow.app.after - grow.app.before) - (grow.bare.after - grow.bare.before)).toFixed(0)} MB (goal <= 60 MB); load ${load()}`);
  }
} finally {
  await app.stop();
  await bare.stop();
}
