// The library at scale, in the real window under Xvfb: libraries of 1, 2,000
// and 10,000 generated articles of 1,000 words side by side in one run, each
// measured from start to the editor taking a key, "Your articles" opening,
// each key of a title search to the list drawn, opening another article, the
// longest stall of the page (a timer in it) and the web process's memory;
// then the restore of a 49 MB backup (196 articles near the article limit):
// its total time and the page's longest stall. Figures are given as ratios
// against the one-article library of the same round.
//
//   taskset -c 0-3 node bench/library-scale.mjs [rounds]     (after `make build`)
//   SIZES=1,2000 NO_RESTORE=1 ...   for some of it
import { join } from 'node:path';
import { readFileSync } from 'node:fs';
import { desktopInput, confirmDialog, focusDialog, newHome, pageThread, startApp, startDisplay, until, webProcesses } from '../tests/e2e/harness.mjs';
import { FRAME, fixtureTitle, searchTypingScript, seedLibrary, writeBackup } from '../tests/e2e/library-fixture.mjs';

const rounds = Number(process.argv[2] || 2);
const SIZES = (process.env.SIZES || '2,2000,10000').split(',').map(Number);
const SEARCH = 'plan 1';

const rssMb = (pid) => {
  try { return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024; } catch { return NaN; }
};

/** A page promise's value; its rejection thrown. */
async function pageAwait(page, expression, ms) {
  const r = await page.evaluateAsync(expression, ms);
  if (r && 'rejected' in r) throw new Error(`page: ${r.rejected}`);
  return r.value;
}


/** One library size: a fresh app on it and every figure. */
async function measureLibrary(display, n) {
  const home = newHome();
  const seeded = seedLibrary(home, n, { open: 0 });
  const t0 = Date.now();
  const editable = `(() => { const e = document.getElementById('editor'); return !e.readOnly && !e.disabled
    && document.getElementById('docTitle').value === ${JSON.stringify(seeded.title)}; })()`;
  const run = await startApp(display, { home, ready: editable, readyMs: 300000 });
  const { page, app } = run;
  const start = Date.now() - t0;
  let peak = 0;
  const web = () => webProcesses(app)[0];
  const sampler = setInterval(() => { const p = web(); if (p) peak = Math.max(peak, rssMb(p)); }, 200);
  try {
    await pageThread.start(page);
    const open = await pageAwait(page, `(async () => {
      const t0 = performance.now();
      document.getElementById('openArticles').click();
      await ${FRAME};
      return { ms: performance.now() - t0, rows: document.querySelectorAll('#libraryList > li').length };
    })()`, 120000);
    const keys = await pageAwait(page, searchTypingScript(SEARCH), 300000);
    const opened = await pageAwait(page, `(async () => {
      const b = [...document.querySelectorAll('#libraryList button.article-entry')].find((e) => e.getAttribute('aria-current') === 'false' && !e.disabled);
      if (!b) return null;
      const title = b.querySelector('strong').textContent;
      const t0 = performance.now();
      b.click();
      const d = document.getElementById('workspaceDialog');
      while (!(document.getElementById('docTitle').value === title && !d.open)) await ${FRAME};
      await ${FRAME};
      return { ms: performance.now() - t0, title };
    })()`, 120000);
    const stall = await pageThread.longest(page);
    const p = web();
    return { n, start, open: open.ms, rows: open.rows, keys, switchMs: opened?.ms ?? NaN, stall, rss: p ? rssMb(p) : NaN, peak };
  } finally {
    clearInterval(sampler);
    await run.finish();
  }
}

/** The restore of a large backup through the real file chooser. */
async function measureRestore(display) {
  const home = newHome();
  seedLibrary(home, 1);
  const path = join(home, 'quorlin-library.json');
  const bytes = writeBackup(path, 196, 249000);
  const run = await startApp(display, { home, ready: "!document.getElementById('editor').readOnly && document.getElementById('docTitle').value !== ''", window: true });
  const { page, win } = run;
  const { keys, type } = desktopInput(() => display);
  try {
    await page.evaluate("document.getElementById('openArticles').click()");
    await page.send('Runtime.evaluate', { expression: "document.getElementById('libraryRestore').click()", emulateUserGesture: true });
    await focusDialog(display, win);
    keys('ctrl+l');
    type(path);
    await pageThread.start(page);
    const chosen = Date.now();
    await confirmDialog(display, win);
    await until('the restore choices', () => page.evaluate("!document.getElementById('restoreChoices').hidden"), 120000, 50);
    const readMs = Date.now() - chosen;
    const readStall = await pageThread.longest(page);
    const t0 = Date.now();
    await page.evaluate("document.getElementById('restoreConfirm').click()");
    const seen = new Set();
    await until('the restore to end', async () => {
      const s = await page.evaluate("document.getElementById('importStatus').textContent");
      seen.add(s.replace(/\d+/g, 'N'));
      return /^(Import complete|Import interrupted|All articles)/.test(s) ? s : null;
    }, 600000, 100);
    const total = Date.now() - t0;
    const stall = await pageThread.longest(page);
    return { bytes, readMs, readStall, total, stall, status: await page.evaluate("document.getElementById('importStatus').textContent"), seen: [...seen] };
  } finally {
    await run.finish();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const display = await startDisplay();
try {
  const rows = Object.fromEntries(SIZES.map((n) => [n, []]));
  for (let r = 0; r < rounds; r++) {
    for (const n of SIZES) {
      const m = await measureLibrary(display.display, n);
      rows[n].push(m);
      console.log(`round ${r + 1} ${String(n).padStart(5)} articles: start ${m.start} ms, open ${m.open.toFixed(0)} ms (${m.rows} rows), `
        + `keys ${m.keys.join('/')} ms, switch ${m.switchMs.toFixed(0)} ms, longest stall ${m.stall} ms, web RSS ${m.rss.toFixed(0)} MB (peak ${m.peak.toFixed(0)})`);
    }
  }
  const one = (key) => median(rows[SIZES[0]].map(key));
  console.log(`\nmedians              articles      value   ratio vs ${SIZES[0]} articles`);
  const line = (name, key, unit) => {
    for (const n of SIZES) {
      const v = median(rows[n].map(key));
      console.log(`${name.padEnd(20)} ${String(n).padStart(8)} ${v.toFixed(0).padStart(8)} ${unit}  ${(v / one(key)).toFixed(2)}x`);
    }
  };
  line('start', (m) => m.start, 'ms');
  line('open list', (m) => m.open, 'ms');
  line('search key (max)', (m) => Math.max(...m.keys), 'ms');
  line('open article', (m) => m.switchMs, 'ms');
  line('longest stall', (m) => m.stall, 'ms');
  line('web RSS', (m) => m.rss, 'MB');
  for (const n of SIZES.slice(1)) console.log(`web RSS over the smallest library at ${n}: ${(median(rows[n].map((m) => m.rss)) - one((m) => m.rss)).toFixed(0)} MB`);
  if (!process.env.NO_RESTORE) {
    const restore = await measureRestore(display.display);
    console.log(`\nrestore of ${(restore.bytes / 1e6).toFixed(1)} MB: read to choices ${restore.readMs} ms (longest stall ${restore.readStall} ms); `
      + `import ${restore.total} ms, longest stall ${restore.stall} ms; "${restore.status}"`);
    console.log(`statuses seen: ${restore.seen.join(' | ')}`);
  }
} finally {
  await display.stop();
}
