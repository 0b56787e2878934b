// A long writing session in the real executable under Xvfb: the session
// benchmark's typing and review loop (a library of 200 articles, one of them
// 10,000 words; 100 keystrokes at 50 ms, a 2.5 s pause, Review on and
// proofreading on, another article every 200 keystrokes) for a given number
// of minutes. Prints, once a minute, the resident memory of each of the app's
// processes (RSS and PSS from smaps_rollup) and how many web workers have
// started so far (a worker the page ends and starts again counts anew), then
// the web process's terminations per hour with their reasons (the app's and
// the web process's own output around each one, and any fault the kernel log
// shows in one of the web process's threads) and its growth from minute 10
// to the end.
// Goals: no termination in 30 minutes; web process growth under 5 % from
// minute 10 to minute 30; the whole app under 800 MB after the reviewed big
// article with proofreading on.
//
//   node bench/soak.mjs [minutes] [dmabuf]   dmabuf: "on" or "off" sets
//   WEBKIT_DISABLE_DMABUF_RENDERER for the app (0 or 1); without it the
//   app's own choice stands. Pin it with taskset to compare runs fairly.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import * as harness from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';
import { prng } from '../page/tests/support/prng.mjs';
import { openArticle, seedHome } from './session-kit.mjs';

const MINUTES = Number(process.argv[2]) || 30;
const DMABUF = process.argv[3];
const PAUSE_EVERY = 100;
const SWITCH_EVERY = 200;
const PAUSE_MS = 2500;

/** RSS and PSS in MB of one process, from smaps_rollup. */
function memory(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kb = (key) => Number((new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(text) || [])[1]) / 1024;
    return { rss: kb('Rss'), pss: kb('Pss') };
  } catch {
    return { rss: NaN, pss: NaN };
  }
}

/** The app's child processes by kind: web, network, other. */
function processes(ui) {
  let kids = [];
  try {
    kids = execFileSync('pgrep', ['-P', String(ui)], { encoding: 'utf8' }).split('\n').filter(Boolean);
  } catch { /* none */ }
  const out = { ui: Number(ui) };
  for (const pid of kids) {
    let comm = '';
    try { comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { continue; }
    if (comm.startsWith('WebKitWebProces')) out.web = Number(pid);
    else if (comm.startsWith('WebKitNetworkPr')) out.network = Number(pid);
  }
  return out;
}

/** The kernel log's lines, or null when it cannot be read here. */
function kernelLog() {
  try {
    return execFileSync('dmesg', [], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).split('\n').filter(Boolean);
  } catch {
    return null;
  }
}

/** The thread ids of a process: a fault in the kernel log names the thread. */
function threads(pid) {
  try {
    return execFileSync('ls', [`/proc/${pid}/task`], { encoding: 'utf8' }).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

/** The thread ids of a process's web workers (the analysis and the proofreader worker). */
function workerThreads(pid) {
  return threads(pid).filter((t) => {
    try { return readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').startsWith('WebCore: Worker'); } catch { return false; }
  });
}

/** Kernel log lines after the first `seen` that name one of the threads. */
function faultsOf(log, seen, tids) {
  if (!log) return ['(the kernel log cannot be read here)'];
  return log.slice(seen).filter((line) => tids.some((t) => line.includes(`[${t}]`)));
}

const env = {};
if (DMABUF === 'on') env.WEBKIT_DISABLE_DMABUF_RENDERER = '0';
else if (DMABUF === 'off') env.WEBKIT_DISABLE_DMABUF_RENDERER = '1';

/** Opening an article shows it in Write: the loop types in Review, at the end of the text. */
const REVIEW_AT_END = `(() => {
  document.getElementById('viewReview').click();
  const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length);
})()`;

async function start(display, home, ids) {
  const app = await harness.launchApp({ display: display.display, home, env });
  const page = await app.loadedPage('document.getElementById("editor") && !document.getElementById("editor").disabled', 120000);
  const win = await app.windowId();
  harness.x(display.display, 'xdotool', ['windowactivate', '--sync', win]);
  await openArticle(page, ids[0], 'Bench 0');
  await page.evaluate(REVIEW_AT_END);
  // The first sample is of the big article reviewed with its proofreading
  // answered (or failed), not of a page still checking it.
  await harness.until('the big article proofread', () => page.evaluate(
    '/checked offline|could not run|took too long/.test(document.getElementById("proofreadingStatus").textContent)'), 180000, 250);
  return { app, page, win };
}

async function soak(display) {
  const { home, ids } = seedHome(200, benchText(10000));
  let run = await start(display, home, ids);
  const began = Date.now();
  const samples = [];
  const terminations = [];
  let procs = processes(run.app.proc.pid);
  let stderrSeen = 0;
  let kernelSeen = (kernelLog() || []).length;
  const webThreads = new Set();
  // Every worker thread seen, read at each pause: a worker the page ends and
  // starts again shows as a new one.
  const workersSeen = new Set();
  let nextSample = 0;
  const rand = prng(5);
  const letters = 'etaoinshrdlu ';
  let typed = 0;
  let slowSwitches = 0;
  const sample = () => {
    const minute = (Date.now() - began) / 60000;
    const row = { minute };
    for (const kind of ['ui', 'web', 'network']) row[kind] = procs[kind] ? memory(procs[kind]) : { rss: NaN, pss: NaN };
    samples.push(row);
    const f = (v) => (Number.isFinite(v) ? v.toFixed(0) : 'n/a');
    const total = (k) => ['ui', 'web', 'network'].reduce((a, p) => a + (Number.isFinite(row[p][k]) ? row[p][k] : 0), 0);
    console.log(`${minute.toFixed(1).padStart(6)}  ${['ui', 'web', 'network'].map((p) => `${f(row[p].rss).padStart(6)} ${f(row[p].pss).padStart(6)}`).join('   ')}   ${f(total('rss')).padStart(6)} ${f(total('pss')).padStart(6)}   ${String(typed).padStart(5)}  ${workersSeen.size}`);
  };
  console.log('minute      ui RSS    PSS      web RSS    PSS  network RSS    PSS    all RSS    PSS    keys  workers started');
  while (Date.now() - began < MINUTES * 60000) {
    if (Date.now() - began >= nextSample) { sample(); nextSample += 60000; }
    let chunk = '';
    for (let i = 0; i < PAUSE_EVERY; i++) chunk += letters[Math.floor(rand() * letters.length)];
    harness.x(display.display, 'xdotool', ['type', '--delay', '50', chunk]);
    typed += PAUSE_EVERY;
    await harness.sleep(PAUSE_MS);
    const now = processes(run.app.proc.pid);
    const exited = run.app.proc.exitCode !== null || run.app.proc.signalCode !== null;
    if (procs.web && now.web === procs.web) {
      for (const t of threads(now.web)) webThreads.add(t);
      for (const t of workerThreads(now.web)) workersSeen.add(`${now.web}:${t}`);
    }
    if (exited || (procs.web && now.web !== procs.web)) {
      const output = run.app.out.stderr.slice(stderrSeen).trim().split('\n').filter(Boolean).slice(-8);
      const log = kernelLog();
      const kernel = faultsOf(log, kernelSeen, [...webThreads]);
      kernelSeen = log ? log.length : kernelSeen;
      webThreads.clear();
      terminations.push({ minute: (Date.now() - began) / 60000, appExited: exited, output, kernel });
      console.log(`  web process ${procs.web} ended at minute ${terminations.at(-1).minute.toFixed(1)}${exited ? ' (the app exited)' : ''}`);
      for (const line of output) console.log(`    | ${line}`);
      for (const line of kernel) console.log(`    kernel: ${line}`);
      // Go on with the page the host loaded again, or with a new launch.
      if (exited) {
        await run.app.stop();
        run = await start(display, home, ids);
      } else {
        run.page.close();
        const page = await harness.until('the reloaded page', async () => {
          const s = await harness.connectInspector(run.app.port);
          if (await s.evaluate('!!document.getElementById("editor") && !document.getElementById("editor").disabled').catch(() => false)) return s;
          s.close();
          return false;
        }, 120000, 1000);
        run.page = page;
        await openArticle(page, ids[0], 'Bench 0');
        await page.evaluate(REVIEW_AT_END);
      }
      harness.x(display.display, 'xdotool', ['windowactivate', '--sync', run.win]);
      procs = processes(run.app.proc.pid);
      stderrSeen = run.app.out.stderr.length;
      continue;
    }
    procs = now;
    if (typed % SWITCH_EVERY === 0) {
      const there = typed % (2 * SWITCH_EVERY) === 0 ? 0 : 1 + (typed / SWITCH_EVERY) % (ids.length - 1);
      try {
        await openArticle(run.page, ids[there], `Bench ${there}`);
        await run.page.evaluate(REVIEW_AT_END);
      } catch (e) {
        // A page too busy to answer in time is a figure too, not the end of the soak.
        slowSwitches += 1;
        console.log(`  the switch at ${typed} keystrokes did not answer: ${e.message}`);
      }
      harness.x(display.display, 'xdotool', ['windowactivate', '--sync', run.win]);
    }
  }
  sample();
  const output = run.app.out.stderr;
  await run.app.stop();
  rmSync(home, { recursive: true, force: true });
  return { samples, terminations, output, typed, slowSwitches, workers: workersSeen.size };
}

const exe = join(harness.buildDir, 'quorlin');
if (!existsSync(exe)) {
  console.log(`no executable at ${exe}: build it first (make build)`);
  process.exit(1);
}
console.log(`soak: ${MINUTES} minutes, DMA-BUF renderer ${DMABUF === 'on' ? 'on' : DMABUF === 'off' ? 'off' : 'as the app sets it'}`);
const display = await harness.startDisplay();
try {
  const r = await soak(display);
  const f = (v, d = 1) => (Number.isFinite(v) ? v.toFixed(d) : 'n/a');
  const hours = MINUTES / 60;
  console.log(`\nkeystrokes typed: ${r.typed}; article switches that did not answer in time: ${r.slowSwitches}`);
  console.log(`web workers started (the analysis and the proofreader worker, and each start again): ${r.workers}`);
  console.log(`web process terminations: ${r.terminations.length} (${f(r.terminations.length / hours)} per hour; goal 0 in 30 minutes)`);
  const reasons = new Map();
  for (const t of r.terminations) {
    const host = t.output.filter((line) => line.startsWith("quorlin: the web view's process ended")).at(-1);
    // The fault itself without its addresses, so the same fault counts once.
    const fault = t.kernel.map((line) => line.replace(/^\[[^\]]*\]\s*/, '').replace(/\[\d+\]/, '').replace(/ (ip|sp|at)[: ][0-9a-f]+|\[[0-9a-f,+]+\]| likely on CPU.*/g, '')).at(0);
    const reason = (t.appExited ? 'the app exited; ' : '') + [host, fault].filter(Boolean).join('; ') || t.output.at(-1) || 'no output';
    reasons.set(reason, (reasons.get(reason) || 0) + 1);
  }
  for (const [reason, n] of reasons) console.log(`  ${n} x ${reason}`);
  const at = (m) => r.samples.reduce((best, s) => (Math.abs(s.minute - m) < Math.abs(best.minute - m) ? s : best), r.samples[0]);
  const from = at(10);
  const to = r.samples.at(-1);
  for (const k of ['rss', 'pss']) {
    console.log(`web ${k.toUpperCase()} minute ${f(from.minute)} -> ${f(to.minute)}: ${f(from.web[k], 0)} -> ${f(to.web[k], 0)} MB, ${f(((to.web[k] - from.web[k]) / from.web[k]) * 100)} % (goal < 5 %)`);
  }
  const whole = (s, k) => s.ui[k] + s.web[k] + (Number.isFinite(s.network[k]) ? s.network[k] : 0);
  console.log(`whole app at the first sample, the big article reviewed and proofread: RSS ${f(whole(r.samples[0], 'rss'), 0)} MB, PSS ${f(whole(r.samples[0], 'pss'), 0)} MB (goal < 800 MB)`);
  console.log(`whole app at the end: RSS ${f(whole(to, 'rss'), 0)} MB, PSS ${f(whole(to, 'pss'), 0)} MB`);
  const lines = [...new Set(r.output.split('\n').filter(Boolean))];
  console.log(`\nthe app's and its web process's own output (${lines.length} distinct lines, first 20):`);
  for (const line of lines.slice(0, 20)) console.log(`  | ${line}`);
} finally {
  await display.stop();
}
