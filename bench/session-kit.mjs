// What the session benchmarks share: a seeded library, the app's web
// process, its resident memory and opening an article through the dialog.
import { execFile, execFileSync, spawnSync } from 'node:child_process';
import { cpus } from 'node:os';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import * as harness from '../tests/e2e/harness.mjs';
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
