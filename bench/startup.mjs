// Start-up benchmark: the real executable against the shell serving a
// one-line page (the floor), under Xvfb, side by side in one run; then the
// time until the editor is editable with the last article adopted and its
// first review drawn, for a library of 1 and of 1,000 articles; and the time
// to the first typed key that shows, against the shell's one-line page (the
// bare web view), interleaved and pinned to the same two cores.
//
//   node bench/startup.mjs [launches] [cores, default 0,1] [typed]     (after `make build`)
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { activate, buildDir, desktopInput, launchApp, newHome, startDisplay, until, sleep } from '../tests/e2e/harness.mjs';

const launches = Number(process.argv[2] || 5);
const cores = process.argv[3] || '0,1';
// `typed` as the third argument runs only the typed-key rounds.
const onlyTyped = process.argv[4] === 'typed';

function webProcessRss(pid) {
  let kids = [];
  try { kids = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).split('\n').filter(Boolean); } catch { return null; }
  for (const k of kids) {
    const status = readFileSync(`/proc/${k}/status`, 'utf8');
    if (/^Name:\s*WebKitWebProces/m.test(status)) return Number(status.match(/^VmRSS:\s*(\d+)/m)[1]) / 1024;
  }
  return null;
}

async function measure(display, exe) {
  const app = await launchApp({ display, exe });
  try {
    const page = await app.page();
    const at = await until('DOMContentLoaded', () => page.evaluate('performance.timing.domContentLoadedEventEnd'), 60000, 20);
    await sleep(1500);
    return { dcl: at - app.startedAt, rss: webProcessRss(app.proc.pid) };
  } finally {
    await app.stop();
    app.removeHome();
  }
}

const IDENTIFIER = 'app.quorlin.writer';
const BODY = 'The library opens the article written last. It keeps every other one on disk, ready to open.\n\n'
  + 'Each paragraph here is short. The review counts its words and sentences once the editor is ready.';

/** A HOME whose library holds `count` articles, the last one remembered as open. */
function libraryHome(count) {
  const home = newHome();
  const library = `${home}/library`;
  mkdirSync(`${library}/articles`, { recursive: true });
  const ids = [];
  for (let i = 0; i < count; i += 1) {
    const id = `article-${String(i).padStart(5, '0')}`;
    ids.push(id);
    const at = new Date(Date.UTC(2024, 0, 1, 0, 0, i)).toISOString();
    const article = { body: `${BODY}\n\nArticle ${i}.`, createdAt: at, id, ignoredRuleIds: [], ignoredTerms: [],
      modeId: 'clear', personalWords: [], ruleOverrides: {}, title: `Article ${i}`, updatedAt: at };
    writeFileSync(`${library}/articles/${id}.json`, JSON.stringify(article, null, 2));
  }
  writeFileSync(`${library}/prefs.json`, JSON.stringify({ workspace: { activeId: ids.at(-1), positions: {} } }, null, 2));
  mkdirSync(`${home}/.config/${IDENTIFIER}`, { recursive: true });
  writeFileSync(`${home}/.config/${IDENTIFIER}/quorlin-folder.txt`, library);
  return { home, title: `Article ${count - 1}` };
}

/** exec -> DOMContentLoaded and exec -> editable with the article adopted and its review drawn. */
async function measureLibrary(display, count) {
  const { home, title } = libraryHome(count);
  const app = await launchApp({ display, home });
  try {
    const page = await app.page();
    const editable = `(() => { const e = document.getElementById('editor'); return !e.disabled && !e.readOnly
      && document.getElementById('docTitle').value === ${JSON.stringify(title)} ? Date.now() : 0; })()`;
    const at = await until('the editor ready', () => page.evaluate(editable), 120000, 20);
    // The first review shows in the word count; a page without the review wired shows none.
    const reviewed = `!/^0 words/.test(document.getElementById('statusWords').textContent) ? Date.now() : 0`;
    const reviewAt = await until('the first review', () => page.evaluate(reviewed), 15000, 20).catch(() => null);
    const dcl = await page.evaluate('performance.timing.domContentLoadedEventEnd');
    return { dcl: dcl - app.startedAt, editable: at - app.startedAt, ready: reviewAt ? reviewAt - app.startedAt : null };
  } finally {
    await app.stop();
    app.removeHome();
  }
}

/** Pins the app (and the web process it starts after this) to `cores`. */
function pin(pid) {
  try { execFileSync('taskset', ['-a', '-cp', cores, String(pid)], { stdio: 'ignore' }); } catch { /* gone already */ }
}

/**
 * exec -> the first key that shows: from the moment the window has the
 * keyboard a key is sent every 50 ms, as a writer who starts typing at once; the app counts
 * the first that lands in its editor, the one-line page the first its
 * document hears (a listener put there as soon as the page answers).
 */
async function measureTypedKey(display, exe, home, bare = false) {
  const app = await launchApp({ display, exe, home });
  pin(app.proc.pid);
  const keys = desktopInput(() => display);
  let sending = true;
  try {
    const page = await app.page();
    await activate(display, await app.windowId());
    (async () => {
      while (sending) {
        try { keys.keys('q'); } catch { /* the display is busy */ }
        await sleep(50);
      }
    })();
    const probe = bare
      ? `(() => { if (location.protocol !== 'quorlin:') return 0; if (!window.firstKey) { window.firstKey = -1;
          document.addEventListener('keydown', () => { if (window.firstKey === -1) window.firstKey = Date.now(); }, true); }
          return window.firstKey > 0 ? window.firstKey : 0; })()`
      : `(() => { const e = document.getElementById('editor'); return location.protocol === 'quorlin:' && e && /q/.test(e.value) ? Date.now() : 0; })()`;
    const at = await until('the first key that shows', () => page.evaluate(probe), 120000, 10);
    // The web process's memory once it has settled after the key.
    await sleep(3000);
    return { ms: at - app.startedAt, rss: webProcessRss(app.proc.pid) };
  } finally {
    sending = false;
    await app.stop();
    app.removeHome();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const display = await startDisplay();
try {
  if (!onlyTyped) {
    const decode = JSON.parse(execFileSync(join(buildDir, 'quorlin-bench-decode'), { encoding: 'utf8' }));
    const rows = { page: [], floor: [] };
    for (let i = 0; i < launches; i++) {
      rows.floor.push(await measure(display.display, join(buildDir, 'quorlin-probe-small')));
      rows.page.push(await measure(display.display, join(buildDir, 'quorlin')));
    }
    const pageDcl = median(rows.page.map((r) => r.dcl));
    const floorDcl = median(rows.floor.map((r) => r.dcl));
    console.log(`page: ${decode.stored} bytes stored, ${decode.served} served; Brotli decode best ${decode.best_ms} ms, mean ${decode.mean_ms} ms`);
    console.log('launch  exec->DCL page  exec->DCL floor  web RSS page  web RSS floor');
    rows.page.forEach((r, i) => console.log(`${String(i + 1).padStart(6)}  ${String(r.dcl).padStart(11)} ms  ${String(rows.floor[i].dcl).padStart(12)} ms  ${(r.rss ?? 0).toFixed(0).padStart(9)} MB  ${(rows.floor[i].rss ?? 0).toFixed(0).padStart(10)} MB`));
    console.log(`median: page ${pageDcl} ms, floor ${floorDcl} ms, ratio ${(pageDcl / floorDcl).toFixed(2)}x`);

    const lib = { 1: [], 1000: [] };
    for (let i = 0; i < launches; i++) {
      for (const n of [1, 1000]) lib[n].push(await measureLibrary(display.display, n));
    }
    const cell = (v) => (v === null ? 'n/a' : `${v} ms`).padStart(9);
    console.log('launch  articles  exec->DCL  exec->editable  exec->reviewed');
    for (const n of [1, 1000]) {
      lib[n].forEach((r, i) => console.log(`${String(i + 1).padStart(6)}  ${String(n).padStart(8)}  ${cell(r.dcl)}  ${cell(r.editable).padStart(14)}  ${cell(r.ready).padStart(14)}`));
    }
    for (const key of ['editable', 'ready']) {
      const one = median(lib[1].map((r) => r[key] ?? Infinity));
      const many = median(lib[1000].map((r) => r[key] ?? Infinity));
      const dcl1 = median(lib[1].map((r) => r.dcl));
      console.log(`median ${key}: 1 article ${one} ms (${(one / dcl1).toFixed(2)}x its DCL ${dcl1} ms), `
        + `1000 articles ${many} ms (${(many / one).toFixed(2)}x the one-article library)`);
    }
  }

  // QUORLIN_BENCH_OTHER names a second build of the app (an earlier one, say)
  // measured in the same rounds.
  const other = process.env.QUORLIN_BENCH_OTHER;
  const typed = { page: [], floor: [], other: [] };
  for (let i = 0; i < launches; i++) {
    typed.floor.push(await measureTypedKey(display.display, join(buildDir, 'quorlin-probe-small'), newHome(), true));
    typed.page.push(await measureTypedKey(display.display, join(buildDir, 'quorlin'), libraryHome(1).home));
    if (other) typed.other.push(await measureTypedKey(display.display, other, libraryHome(1).home));
  }
  const ms = (rows) => rows.map((r) => r.ms);
  const mb = (rows) => rows.map((r) => (r.rss ?? 0).toFixed(0));
  console.log(`exec -> first typed key that shows, pinned to cores ${cores}: page ${ms(typed.page).join(', ')} ms; bare web view ${ms(typed.floor).join(', ')} ms`);
  console.log(`web process RSS 3 s after that key: page ${mb(typed.page).join(', ')} MB; bare web view ${mb(typed.floor).join(', ')} MB`);
  const tp = median(ms(typed.page));
  const tf = median(ms(typed.floor));
  console.log(`median: page ${tp} ms, bare web view ${tf} ms, ratio ${(tp / tf).toFixed(2)}x (goal <= 1.5x)`);
  if (other) {
    const to = median(ms(typed.other));
    console.log(`other build ${other}: ${ms(typed.other).join(', ')} ms, ${mb(typed.other).join(', ')} MB; `
      + `median ${to} ms, ratio ${(to / tf).toFixed(2)}x, RSS ${median(typed.other.map((r) => r.rss ?? 0)).toFixed(0)} MB`);
  }
  const rp = median(typed.page.map((r) => r.rss ?? 0));
  const rf = median(typed.floor.map((r) => r.rss ?? 0));
  console.log(`median web RSS: page ${rp.toFixed(0)} MB, bare web view ${rf.toFixed(0)} MB`);
} finally {
  await display.stop();
}
