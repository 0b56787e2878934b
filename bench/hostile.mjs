// Hostile texts in the real window: for each kind of text at each size, one
// article of it is opened at start-up with spelling and grammar on, and the
// run reports the web process's peak resident memory, the longest stretch
// the page's thread was held (a 20 ms timer in the page), the time from the
// page's start to the review drawn and to the proofreading line settled, and
// the notes on show. Varied prose of the same size is the floor, measured in
// the same run and interleaved with the others; figures are also given as
// ratios against it; the longest stall before the review was drawn is given
// apart, as the article's load rather than its review. A case whose web process passes 4 GB (--cap) is stopped there.
//
//   node bench/hostile.mjs [kind ...] [--sizes=100000,250000] [--limit=90] [--cap=MB] [--exe=path]   (after make build)
//   kinds: prose unknown foreign sentence word paragraph nospace lines
//          headings list adverbs punctuation emoji
import { loadavg } from 'node:os';
import * as harness from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';
import { rssMb, seedHome, webPid } from './session-kit.mjs';
import { hostileText, KINDS } from './hostile-text.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => (args.find((a) => a.startsWith(`--${name}=`)) || `=${dflt}`).split('=')[1];
const sizes = opt('sizes', '100000,250000').split(',').map(Number);
const limitS = Number(opt('limit', '90'));
const capMb = Number(opt('cap', '4096'));
const exe = opt('exe', '') || undefined;
const picked = args.filter((a) => !a.startsWith('--'));
const kinds = picked.length ? picked : Object.keys(KINDS);
if (!kinds.includes('prose')) kinds.unshift('prose');

const SETTLED = /checked offline|could not run|paused|off\.|unavailable|took too long|too long/i;

// Installed as soon as the page answers: the stall timer, and the times the
// review was drawn and the proofreading line settled, on the page's clock.
const WATCH = `(() => {
  if (window.__hostile) return;
  const w = { longest: 0, beforeReview: 0, last: performance.now(), reviewed: null, proofread: null, status: '' };
  window.__hostile = w;
  setInterval(() => {
    const now = performance.now();
    w.longest = Math.max(w.longest, now - w.last);
    w.last = now;
    const count = document.getElementById('issueCount');
    if (w.reviewed === null && count && count.textContent) w.reviewed = now;
    // A stall that ends before the review is drawn is the article's load, not its review.
    if (w.reviewed === null) w.beforeReview = w.longest;
    const s = document.getElementById('proofreadingStatus');
    w.status = s ? s.textContent : '';
    if (w.proofread === null && ${SETTLED}.test(w.status)) w.proofread = now;
  }, 20);
})()`;

async function runCase(display, kind, size) {
  const text = kind === 'prose' ? proseOf(size) : hostileText(kind, size);
  const { home } = seedHome(1, text);
  const app = await harness.launchApp({ display, home, ...(exe ? { exe } : {}) });
  let peak = 0;
  let pid;
  const sample = setInterval(() => {
    pid ??= webPid(app.proc.pid);
    if (pid) peak = Math.max(peak, rssMb(pid) || 0);
  }, 100);
  const row = { kind, size, units: text.length, load: loadavg()[0].toFixed(1) };
  try {
    const page = await app.loadedPage('true', 120000);
    await page.evaluate(WATCH);
    const t0 = Date.now();
    for (;;) {
      let w = null;
      try { w = await harness.within(page.evaluate('JSON.stringify({ ...window.__hostile, notes: document.getElementById("issueCount").textContent, position: document.getElementById("issuePosition").textContent })'), 5000); } catch { w = null; }
      const got = w ? JSON.parse(w) : null;
      if (got) Object.assign(row, got);
      if (got && got.reviewed !== null && got.proofread !== null) break;
      if (peak > capMb) { row.killed = `>${capMb} MB`; break; }
      if (Date.now() - t0 > limitS * 1000) { row.killed = `>${limitS} s`; break; }
      await harness.sleep(250);
    }
    // A little longer, for what follows the drawing.
    await harness.sleep(2000);
    try {
      const late = JSON.parse(await harness.within(page.evaluate('JSON.stringify(window.__hostile)'), 10000));
      row.longest = late.longest;
    } catch { /* the earlier figure stands */ }
  } finally {
    clearInterval(sample);
    row.peak = Math.round(peak);
    await app.stop();
    app.removeHome();
  }
  return row;
}

function proseOf(size) {
  let s = '';
  let n = 0;
  while (s.length < size) s += `${benchText(400 + (n++ % 5) * 50)}\n\n`;
  return s.slice(0, size);
}

const fmt = (ms) => (ms === null || ms === undefined ? '-' : `${(ms / 1000).toFixed(1)} s`);
const display = await harness.startDisplay();
try {
  for (const size of sizes) {
    const floor = [];
    for (const kind of kinds) {
      // Each kind's floor is a prose run just before it, printed as "floor".
      if (kind !== 'prose') floor.push(await runCase(display.display, 'prose', size));
      const r = await runCase(display.display, kind, size);
      const f = kind === 'prose' ? r : floor.at(-1);
      if (f !== r) print('floor', f, f);
      print(kind, r, f);
    }
  }
} finally {
  await display.stop();
}

function print(kind, r, f) {
  const ratio = (a, b) => (a && b ? `${(a / b).toFixed(2)}×` : '-');
  console.log(`${String(r.size).padStart(6)} ${kind.padEnd(11)} load ${r.load}: peak ${r.peak} MB (${ratio(r.peak, f.peak)}), `
    + `longest stall ${Math.round(r.longest ?? 0)} ms (${ratio(r.longest, f.longest)}; ${Math.round(r.beforeReview ?? 0)} ms before the review drew), review ${fmt(r.reviewed)} (${ratio(r.reviewed, f.reviewed)}), `
    + `proofreading ${fmt(r.proofread)} (${ratio(r.proofread, f.proofread)}); notes ${r.notes || '-'}; `
    + `"${r.status || ''}"${r.killed ? `; STOPPED ${r.killed}` : ''}`);
}
