// Starts of the real executable on a quiet and on a loaded machine, each
// with a fresh HOME on one display: how many reach the page's ready state
// (the editor enabled and "Saved" shown) within the limit, and how long they
// take, the loaded starts as a ratio to the quiet ones of the same run.
// Quiet and loaded starts alternate; a loaded start has busy loops, `per
// core` for each core this process may use, running from before the launch.
// Pin the bench so the app and its load share the same cores:
//
//   taskset -c 2,3 node bench/start-load.mjs [starts per kind] [loops per core] [limit s]
//
// A start that fails says where it stood: whether the page had loaded, and
// the app's last output. Not a test.
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { readFileSync } from 'node:fs';
import * as harness from '../tests/e2e/harness.mjs';

const STARTS = Number(process.argv[2]) || 6;
const PER_CORE = Number(process.argv[3]) || 4;
const LIMIT_S = Number(process.argv[4]) || 120;
const READY = '!document.getElementById("editor").disabled && document.getElementById("statusSave").textContent === "Saved"';

function busyLoops(n) {
  const kids = [];
  for (let i = 0; i < n; i++) kids.push(spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  return { stop: () => { for (const k of kids) { try { k.kill('SIGKILL'); } catch { /* gone */ } } } };
}

const loadavg = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];

async function start(display, busy) {
  const load = busy ? busyLoops(PER_CORE * availableParallelism()) : null;
  const t0 = Date.now();
  try {
    const run = await harness.startApp(display.display, { ready: READY, readyMs: LIMIT_S * 1000 });
    const ms = Date.now() - t0;
    await run.finish();
    return { ok: true, ms, load: loadavg() };
  } catch (e) {
    return { ok: false, ms: Date.now() - t0, why: e.message, load: loadavg() };
  } finally {
    load?.stop();
  }
}

const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };
const display = await harness.startDisplay();
const rows = { quiet: [], busy: [] };
try {
  for (let i = 0; i < STARTS; i++) {
    for (const kind of i % 2 ? ['busy', 'quiet'] : ['quiet', 'busy']) {
      const r = await start(display, kind === 'busy');
      rows[kind].push(r);
      console.log(`${kind} ${i + 1}: ${r.ok ? `ready in ${r.ms} ms` : `NOT READY after ${r.ms} ms: ${r.why}`}; load ${r.load}`);
    }
  }
} finally {
  await display.stop();
}
for (const kind of ['quiet', 'busy']) {
  const ok = rows[kind].filter((r) => r.ok);
  console.log(`${kind}: ${ok.length}/${rows[kind].length} ready within ${LIMIT_S} s; median ${median(ok.map((r) => r.ms))} ms, longest ${Math.max(...ok.map((r) => r.ms))} ms`);
}
const q = median(rows.quiet.filter((r) => r.ok).map((r) => r.ms));
const b = median(rows.busy.filter((r) => r.ok).map((r) => r.ms));
console.log(`busy/quiet, median time to ready: ${(b / q).toFixed(2)}; cores ${availableParallelism()}, busy loops ${PER_CORE * availableParallelism()}`);
