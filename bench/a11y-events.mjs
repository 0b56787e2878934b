// What the accessibility bus carries while a writer types, in the real
// window under Xvfb, read by the tests' own AT-SPI client: the events besides
// the editor's own change, by kind and source, apart for the keys typed
// without a pause (10 a second, each key sent on its own) and for the pauses
// after each burst (the save, the review drawn, the score, the notes). The
// floor is the same typing into a bare textarea in the same web view (the
// shell's probe page). Goal: at most one event in twenty keys besides the
// editor's own.
//
//   node bench/a11y-events.mjs [bursts] [keys a burst] [view: write|review]   (after `make build`)
//   QUORLIN_BENCH_CORES=2,3 to choose the cores (default: the last two)
import { spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { mkdtempSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { sleep, startDisplay, until, x } from '../tests/e2e/harness.mjs';
import { accessibilityAvailable, startAccessibility } from '../tests/e2e/a11y-bus.mjs';
import { benchText } from './engine-text.mjs';
import { appWithText, bareTextarea, pinToCores, sendKey } from './session-kit.mjs';

pinToCores();
if (!accessibilityAvailable()) {
  console.log('no accessibility bus on this machine (at-spi2-core, python3-gi)');
  process.exit(1);
}

const BURSTS = Number(process.argv[2] || 8);
const PER_BURST = Number(process.argv[3] || 50);
const VIEW = process.argv[4] || 'write';
const PACE_MS = 100;
const TEXT = benchText(2000);
const LETTERS = 'the quick brown fox jumps over a lazy dog and writes it down ';
const load = () => spawnSync('cat', ['/proc/loadavg'], { encoding: 'utf8' }).stdout.trim().split(' ').slice(0, 3).join(' ');

async function startTarget(kind, display) {
  const dir = mkdtempSync(join(tmpdir(), 'quorlin-a11y-events-'));
  const a11y = await startAccessibility({ dir, display });
  let app;
  let page;
  if (kind === 'app') {
    ({ app, page } = await appWithText({ display, env: a11y.env, text: TEXT }));
    if (VIEW === 'review') {
      await page.evaluate(`document.getElementById('viewReview').click(), true`);
      await until('the Review view', () => page.evaluate(`document.body.dataset.review === 'review'`), 20000);
    }
  } else {
    ({ app, page } = await bareTextarea({ display, env: a11y.env, text: TEXT }));
  }
  const win = await app.windowId();
  const reader = await a11y.startReader({ all: true });
  return {
    kind, app, page, win, reader,
    async stop() {
      await app.stop();
      app.removeHome();
      a11y.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

const isEditor = (s) => s.ids?.[0] === 'editor' || /^Document body/.test(s.name || '');

function kindOf(e) {
  const s = e.source || {};
  // An object without an id by its role alone: the names of the word count
  // and of the host's announcements change with each text.
  const where = s.ids?.[0] ? `#${s.ids[0]}` : `${s.role || 'object'}`;
  const state = e.type.startsWith('object:state-changed') ? ` ${e.detail1}` : '';
  return `${e.type.replace(/:\d+$/, '')}${state} ${where}${s.showing === false ? ' (not showing)' : ''}`;
}

/** Counts the events by kind: the editor's own into `own`, the others into `into`. */
function tally(events, into, own) {
  for (const e of events) {
    if (e.kind !== 'event') continue;
    const to = e.source && isEditor(e.source) ? own : into;
    const k = kindOf(e);
    to[k] = (to[k] || 0) + 1;
  }
}

const total = (o) => Object.values(o).reduce((a, b) => a + b, 0);

/** Bursts of keys, each followed by a pause that lets everything a pause sets off finish. */
async function run(t, display) {
  x(display, 'xdotool', ['windowactivate', '--sync', t.win]);
  await t.page.evaluate(`(() => { const e = document.getElementById('editor'); e.focus();
    e.setSelectionRange(e.value.length, e.value.length); return true; })()`);
  await sleep(3000);
  const typing = {};
  const pause = {};
  const own = {};
  let keys = 0;
  for (let b = 0; b < BURSTS; b++) {
    const start = await t.page.evaluate(`document.getElementById('editor').value.length`);
    const from = t.reader.mark();
    const t0 = Date.now();
    const sent = [];
    for (let i = 0; i < PER_BURST; i++) {
      const wait = t0 + i * PACE_MS - Date.now();
      if (wait > 0) await sleep(wait);
      sent.push(sendKey(display, LETTERS[(keys + i) % LETTERS.length]));
    }
    await Promise.all(sent);
    await until('the burst typed', async () => (await t.page.evaluate(`document.getElementById('editor').value.length`)) >= start + PER_BURST, 60000);
    // The last key's own events come in with it; those the pause sets off
    // wait for the pause (the pipeline's at 150 ms, the save's later).
    await sleep(60);
    const mid = t.reader.mark();
    keys += PER_BURST;
    if (t.kind === 'app') {
      await until('the pause settled', () => t.page.evaluate(`document.getElementById('statusSave').textContent === 'Saved'
        && !/^0 words/.test(document.getElementById('statusWords').textContent)`), 60000);
    }
    await sleep(2500);
    tally(t.reader.events.slice(from, mid), typing, own);
    tally(t.reader.events.slice(mid), pause, own);
  }
  return { typing, pause, own, keys };
}

function print(label, counts, per, unit) {
  const n = total(counts);
  console.log(`${label}: ${n} events${/own/.test(label) ? '' : " besides the editor's"} (${(n / per).toFixed(2)} a ${unit})`);
  for (const [k, v] of Object.entries(counts).sort((a, b) => b[1] - a[1]).slice(0, 60)) {
    console.log(`  ${String(v).padStart(5)}  ${(v / per).toFixed(2).padStart(6)} a ${unit}  ${k}`);
  }
}

const display = await startDisplay();
try {
  console.log(`cores ${process.env.QUORLIN_BENCH_PINNED}; ${BURSTS} bursts of ${PER_BURST} keys, ${VIEW}; load ${load()}`);
  for (const kind of (process.env.QUORLIN_EVENTS_TARGETS || 'bare,app').split(',')) {
    const t = await startTarget(kind, display.display);
    try {
      const r = await run(t, display.display);
      print(`${kind} editor's own`, r.own, r.keys, 'key');
      print(`${kind} typing`, r.typing, r.keys, 'key');
      print(`${kind} pauses`, r.pause, BURSTS, 'pause');
      const all = total(r.typing) + total(r.pause);
      console.log(`${kind}: ${all} events over ${r.keys} keys, one in ${(r.keys / Math.max(1, all)).toFixed(1)} keys (goal one in 20); load ${load()}`);
    } finally {
      await t.stop();
    }
  }
} finally {
  await display.stop();
}
