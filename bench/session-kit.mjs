// What the session benchmarks share: a seeded library, the app's web
// process, its resident memory and opening an article through the dialog.
import { execFile, execFileSync, spawnSync } from 'node:child_process';
import { cpus, tmpdir } from 'node:os';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import * as harness from '../tests/e2e/harness.mjs';
import { accessibilityAvailable, startAccessibility } from '../tests/e2e/a11y-bus.mjs';
import { benchText } from './engine-text.mjs';

export const IDENTIFIER = 'app.quorlin.writer';

export function article(id, title, body) {
  const now = new Date().toISOString();
  return {
    id, title, body, modeId: 'clear', createdAt: now, updatedAt: now,
    ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
  };
}

/** A home with a chosen library of `n` articles; the first is `big`. */
export function seedHome(n, big) {
  const home = harness.newHome();
  const library = join(home, 'Library');
  mkdirSync(join(library, 'articles'), { recursive: true });
  const config = join(home, '.config', IDENTIFIER);
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, 'quorlin-folder.txt'), library);
  const ids = [];
  for (let i = 0; i < n; i++) {
    const id = `article-bench-${String(i).padStart(3, '0')}`;
    const body = i === 0 ? big : benchText(300 + (i % 7) * 40);
    writeFileSync(join(library, 'articles', `${id}.json`), JSON.stringify(article(id, `Bench ${i}`, body), null, 2));
    ids.push(id);
  }
  return { home, ids };
}

export function rssMb(pid) {
  try {
    const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : NaN;
  } catch { return NaN; }
}
export function webPid(pid) {
  try {
    const kids = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).split('\n').filter(Boolean);
    return kids.find((k) => readFileSync(`/proc/${k}/comm`, 'utf8').includes('WebKitWebProces'));
  } catch { return undefined; }
}


/** Opens the article `id` through the Articles dialog; answers whether it could. */
export async function openArticle(page, id, title) {
  return page.evaluateAsync(`(async () => {
    const wait = (f) => new Promise((ok) => { const t0 = Date.now(); const s = () => f() || Date.now() - t0 > 5000 ? ok(f()) : setTimeout(s, 50); s(); });
    document.getElementById('openArticles').click();
    // The entry's own open button, by id: its list item (first in document
    // order) does nothing when clicked, and "Bench 1" is part of "Bench 10".
    const item = await wait(() => document.querySelector(${JSON.stringify(`#libraryList button.article-entry[data-id="${id}"]`)}));
    if (!item) return false;
    item.click();
    await wait(() => document.getElementById('docTitle').value === ${JSON.stringify(title)});
    const d = document.getElementById('workspaceDialog');
    if (d.open) d.close();
    document.getElementById('editor').focus();
    return document.getElementById('docTitle').value === ${JSON.stringify(title)};
  })()`, 20000);
}

/** The floor the typing benches measure against: a plain textarea holding
 *  `text` in the same web view, the shell serving its one-line probe page.
 *  `style` is the textarea's box; `bodyMargin` false leaves the page's. */
export async function bareTextarea({ display, env = {}, text = '', style = 'display:block;width:760px;height:900px;margin:40px auto;', bodyMargin = true }) {
  const app = await harness.launchApp({ display, exe: join(harness.buildDir, 'quorlin-probe-small'), env });
  const page = await app.loadedPage('!!document.getElementById("probe")', 60000);
  await page.evaluate(`(() => {
    ${bodyMargin ? '' : "document.body.style.margin = '0';"}
    const t = document.createElement('textarea');
    t.id = 'editor';
    t.setAttribute('aria-label', 'Document body');
    t.style.cssText = ${JSON.stringify(style)};
    t.value = ${JSON.stringify(text)};
    document.body.replaceChildren(t);
    return true;
  })()`);
  return { app, page };
}

/**
 * Runs this bench again under taskset, on QUORLIN_BENCH_CORES or the last two
 * cores, so every process it starts shares those cores; the pinned run goes on
 * and this one exits with its status.
 */
export function pinToCores() {
  if (process.env.QUORLIN_BENCH_PINNED) return;
  const n = cpus().length;
  const cores = process.env.QUORLIN_BENCH_CORES || `${Math.max(0, n - 2)},${n - 1}`;
  const r = spawnSync('taskset', ['-c', cores, process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit', env: { ...process.env, QUORLIN_BENCH_PINNED: cores },
  });
  process.exit(r.status ?? 1);
}

/** Presses the key of character `c` on `display`; answers the time it was sent. */
export function sendKey(display, c) {
  return new Promise((ok) => {
    const at = Date.now();
    execFile('xdotool', ['key', c === ' ' ? 'space' : c], { env: { ...process.env, DISPLAY: display } }, () => ok(at));
  });
}

/** Ends a typing target: its app and home, its accessibility bus, its display and its folder. */
export async function stopTarget({ app, a11y, display, dir }) {
  await app.stop();
  app.removeHome();
  a11y?.stop();
  await display.stop();
  rmSync(dir, { recursive: true, force: true });
}

/**
 * The app with one article of `text`, once its editor holds the text and the
 * first review is drawn. `exe` times another build of the app.
 */
export async function appWithText({ display, env = {}, text, exe }) {
  const { home } = seedHome(1, text);
  const app = await harness.launchApp({ display, home, env, ...(exe ? { exe } : {}) });
  const page = await app.loadedPage(`typeof QuorlinWorkspace === "object" && !document.getElementById("editor").disabled
    && document.getElementById('editor').value.length > ${text.length / 2}`, 300000);
  await harness.until('the first review', () => page.evaluate(`!/^0 words/.test(document.getElementById('statusWords').textContent)`), 120000);
  return { app, page };
}

// The bare textarea laid out as the app's editor is: its width, padding and type.
export const EDITOR_LIKE_STYLE = 'display:block;box-sizing:border-box;width:760px;height:900px;margin:40px auto;padding:24px;font:18px/1.65 Georgia, serif;';

// Installed in a page: for every input of the field a row of its length, the
// time of the input, of the last keydown before it, of the next frame's
// callback and of the end of that frame (a message posted from the callback
// runs once the frame is done).
export const KEY_RECORDER = `(() => {
  const field = document.getElementById('editor');
  window.__keys = [];
  if (window.__keyRecorder) return true;
  window.__keyRecorder = true;
  const now = () => performance.timeOrigin + performance.now();
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => { const row = waiting.shift(); if (row) row.push(now()); };
  let keydown = 0;
  window.addEventListener('keydown', () => { keydown = now(); }, true);
  field.addEventListener('input', () => {
    const row = [field.value.length, now(), keydown];
    window.__keys.push(row);
    requestAnimationFrame(() => { row.push(now()); waiting.push(row); channel.port2.postMessage(0); });
  });
  return true;
})()`;

const LETTERS = 'the quick brown fox jumps over a lazy dog and writes it down ';

/**
 * Types `n` letters at the end of the editor of target `t` ({ display, page,
 * win }, the page holding KEY_RECORDER), one every `paceMs`, with a pause of
 * `pauseMs` after every `pauseEvery` keys (0: none). Answers, for each key the
 * page drew, [the time it was sent, its recorder row].
 */
export async function typeInto(t, n, { offset = 0, paceMs = 100, pauseEvery = 0, pauseMs = 0 } = {}) {
  harness.x(t.display.display, 'xdotool', ['windowactivate', '--sync', t.win]);
  const start = await t.page.evaluate(`(() => { const e = document.getElementById('editor'); e.focus();
    e.setSelectionRange(e.value.length, e.value.length); window.__keys = []; return e.value.length; })()`);
  const sent = [];
  const t0 = Date.now();
  for (let i = 0; i < n; i++) {
    const paused = pauseEvery ? Math.floor(i / pauseEvery) * pauseMs : 0;
    const wait = t0 + i * paceMs + paused - Date.now();
    if (wait > 0) await harness.sleep(wait);
    sent.push(sendKey(t.display.display, LETTERS[(offset + i) % LETTERS.length]));
  }
  const at = await Promise.all(sent);
  await harness.until('the keys drawn', () => t.page.evaluate(`(() => { const k = window.__keys;
    return k.length > 0 && k.at(-1)[0] >= ${start + n} && k.at(-1).length === 5; })()`), 60000, 100).catch(() => null);
  const drawn = [];
  for (const row of await t.page.evaluate('window.__keys')) {
    const i = row[0] - start - 1;
    if (i >= 0 && i < n && row[4]) drawn.push([at[i], row]);
  }
  return drawn;
}

/**
 * A window of its own to type into, on a display and (with `a11y`, where the
 * machine has one) an accessibility bus of its own with a reader listening:
 * the app holding `text`, or the bare textarea holding it laid out as the
 * app's editor. `prepare(page)` runs before the key recorder is put in.
 * Answers { kind, display, app, page, win, reader, stop() }.
 */
export async function startTypingTarget(kind, { text, a11y: bus = true, exe, prepare } = {}) {
  const display = await harness.startDisplay();
  const dir = mkdtempSync(join(tmpdir(), 'quorlin-keys-bus-'));
  const a11y = bus && accessibilityAvailable() ? await startAccessibility({ dir, display: display.display }) : null;
  const env = a11y?.env ?? {};
  const { app, page } = kind === 'app' ? await appWithText({ display: display.display, env, text, exe })
    : await bareTextarea({ display: display.display, env, text, bodyMargin: false, style: EDITOR_LIKE_STYLE });
  if (prepare) await prepare(page);
  const win = await app.windowId();
  harness.x(display.display, 'xdotool', ['windowactivate', '--sync', win]);
  await page.evaluate(KEY_RECORDER);
  const reader = a11y ? await a11y.startReader({ all: true }) : null;
  return { kind, display, app, page, win, reader, stop: () => stopTarget({ app, a11y, display, dir }) };
}
