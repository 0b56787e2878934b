// When the web view's process ends under the running application: the host
// loads the page again, start-up opens the article as saved and tells the
// writer; steady typing up to the end costs at most the last seconds the
// notice names; while no page can answer, a close or Quit ends the
// application at once instead of waiting for an answer that cannot come. A
// second end soon after is not met with another reload: a message under the
// app's title says the app will close, and closing the window or quitting
// ends it too. A dialog of the ended page goes with it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  activate, articlePath, connectInspector, libraryDir, newHome, otherWindows, pageThread, readJsonIf, startApp, startDisplay,
  until, webProcesses, x,
} from './harness.mjs';

const TIME = { timeout: 180000 };
// The longest steady typing waits for its save, and the notice that names it.
const BOUND_MS = 3000;
const NOTICE = 'The view stopped unexpectedly and was restarted. At most the last 3 seconds of typing before it stopped may be missing.';

let display;
before(async () => { display = await startDisplay(); });
after(async () => { await display?.stop(); });

function homeWithArticle() {
  const home = newHome();
  const dir = join(libraryDir(home), 'articles');
  mkdirSync(dir, { recursive: true });
  const now = new Date().toISOString();
  const article = {
    id: 'article-kept', title: 'Kept', body: 'What was saved comes back after the view ends.', modeId: 'clear',
    createdAt: now, updatedAt: now, ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
  };
  writeFileSync(join(dir, 'article-kept.json'), JSON.stringify(article));
  return { home, article };
}

async function launch(home) {
  const run = await startApp(display.display, {
    home, ready: 'document.getElementById("editor") && !document.getElementById("editor").disabled', readyMs: 90000, window: true,
  });
  [run.web] = await until('the web process', () => webProcesses(run.app).length === 1 && webProcesses(run.app), 20000);
  return run;
}

/**
 * Types `text` into the focused editor with a key about every `paceMs`
 * (xdotool waits `--delay` between a key's press and its release and again
 * before the next, so a key goes every half of it), while the page notes
 * every input event: [its time, the editor's length]. Answers once xdotool is
 * done.
 */
async function typeSteadily(page, display, text, paceMs) {
  await page.evaluate(`(() => {
    const e = document.getElementById('editor');
    window.__typed = [];
    e.addEventListener('input', () => window.__typed.push([performance.now(), e.value.length]));
  })()`);
  const typing = spawn('xdotool', ['type', '--delay', String(paceMs * 2), text], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  const { code } = await new Promise((ok) => typing.on('exit', (c) => ok({ code: c })));
  assert.equal(code, 0, 'xdotool typed');
}

test('steady typing, then the web process killed: the page comes back with all but the last seconds, says so, and the close button still closes', TIME, async () => {
  const { home, article } = homeWithArticle();
  const { app, page, win, web, finish } = await launch(home);
  let ok = false;
  try {
    assert.equal(await page.evaluate('document.getElementById("editor").value'), article.body);
    assert.equal(await page.evaluate('document.getElementById("copyNote").textContent'), '', 'no notice at an ordinary start');
    await page.evaluate("(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); })()");
    await until('the editor to hold the focus', () => page.evaluate("document.hasFocus() && document.activeElement.id === 'editor'"), 10000);

    // 20 s of keys at 150 ms each: never the 800 ms pause a save waits for.
    const words = 'steady words go on and on without a pause ';
    const typed = ` ${words.repeat(4)}`.slice(0, 134);
    await pageThread.start(page);
    await typeSteadily(page, display.display, typed, 150);
    const seen = await page.evaluate('({ now: performance.now(), typed: window.__typed, held: document.getElementById("editor").value })');
    const held = await pageThread.longest(page);
    page.close();
    process.kill(web, 'SIGKILL');

    // The pace the page saw.
    const gaps = seen.typed.slice(1).map(([t], i) => t - seen.typed[i][0]).sort((a, b) => a - b);
    const median = gaps[gaps.length >> 1];
    const span = seen.typed.at(-1)[0] - seen.typed[0][0];
    console.log(`the page saw ${seen.typed.length} keys over ${Math.round(span)} ms, a key every ${Math.round(median)} ms (median), `
      + `the longest gap ${Math.round(gaps.at(-1))} ms; its thread held at most ${held} ms`);
    assert.ok(median >= 100 && median <= 250 && span >= 18000, `steady typing at about 150 ms a key for 20 s: median ${median} ms over ${span} ms`);
    assert.ok(seen.held.startsWith(article.body), 'the typing went to the end of the article');

    const back = await until('a new web process', () => webProcesses(app).find((pid) => pid !== web), 30000);
    assert.ok(back);
    // The old inspector session went with the old process; a new one reaches the reloaded page.
    const again = await until('the reloaded page', async () => {
      const s = await connectInspector(app.port);
      const ready = await s.evaluate(`location.href === 'quorlin://app/index.html' && document.readyState === 'complete'
        && !!document.getElementById('editor') && !document.getElementById('editor').disabled`).catch(() => false);
      if (ready) return s;
      s.close();
      return false;
    }, 90000, 500);
    await until('the notice', async () => (await again.evaluate('document.getElementById("copyNote").textContent')) === NOTICE, 20000);

    // The reloaded page has listed the library: any save the host took is on disk.
    const saved = readJsonIf(articlePath(libraryDir(home), article.id));
    assert.ok(saved && seen.held.startsWith(saved.body), 'the file holds the start of what the page held');
    // All the page held a bound before the kill is in the file; a late timer
    // is no later than the longest stretch the page's thread was held.
    const due = seen.now - BOUND_MS - held;
    const owed = Math.max(article.body.length, ...seen.typed.filter(([t]) => t <= due).map(([, n]) => n));
    const missing = seen.held.length - saved.body.length;
    console.log(`the file lacks ${missing} of ${seen.held.length - article.body.length} typed characters`);
    assert.ok(saved.body.length >= owed, `the file holds ${saved.body.length} characters; ${owed} were typed more than ${BOUND_MS} ms (+${held} ms held) before the kill`);
    assert.equal(await again.evaluate('document.getElementById("editor").value'), saved.body);
    assert.equal(await again.evaluate('document.getElementById("docTitle").value'), article.title);

    x(display.display, 'wmctrl', ['-i', '-c', win]);
    const { code, signal } = (await app.exitedWithin(30000)) ?? { code: 'still running' };
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
    ok = true;
  } finally {
    await finish(ok, 'view-restart-close');
  }
});

test('Quit while the page is not back yet ends the application at once', TIME, async () => {
  const { home } = homeWithArticle();
  const { app, page, web, finish } = await launch(home);
  let ok = false;
  let stopped = null;
  try {
    page.close();
    process.kill(web, 'SIGKILL');
    // The page's new process is held stopped as soon as it shows: no page can
    // answer now, so a host that waited for one would never exit.
    stopped = await until('a new web process', () => webProcesses(app).find((pid) => pid !== web), 30000, 5);
    process.kill(stopped, 'SIGSTOP');
    await until('the new web process to stop', () => /^State:\s+T/m.test(readFileSync(`/proc/${stopped}/status`, 'utf8')), 5000, 20);

    x(display.display, 'xdotool', ['key', '--clearmodifiers', 'ctrl+q']);
    const { code, signal } = (await app.exitedWithin(30000)) ?? { code: 'still running' };
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
    ok = true;
  } finally {
    // A stopped web process outlives its UI process.
    if (stopped) { try { process.kill(stopped, 'SIGKILL'); } catch { /* gone */ } }
    await finish(ok, 'view-restart-quit');
  }
});

/** The next web process after `web`, and the reloaded page's inspector once `ready` holds there. */
async function reloaded(app, web, ready) {
  const next = await until('a new web process', () => webProcesses(app).find((pid) => pid !== web), 30000, 20);
  const page = await until('the reloaded page', async () => {
    const s = await connectInspector(app.port);
    const yes = await s.evaluate(`location.href === 'quorlin://app/index.html' && document.readyState === 'complete' && !!(${ready})`).catch(() => false);
    if (yes) return s;
    s.close();
    return false;
  }, 90000, 300);
  return { next, page };
}


for (const [how, act] of [
  ['Ctrl+Q', (win, message) => { x(display.display, 'xdotool', ['windowactivate', '--sync', message]); x(display.display, 'xdotool', ['key', '--clearmodifiers', 'ctrl+q']); }],
  ['closing the main window', (win) => x(display.display, 'wmctrl', ['-i', '-c', win])],
]) {
  test(`a second end within a minute: the message says so under the app's title, and ${how} ends the app`, TIME, async () => {
    const { home } = homeWithArticle();
    const { app, page, win, web, finish } = await launch(home);
    let ok = false;
    try {
      page.close();
      process.kill(web, 'SIGKILL');
      const { next, page: again } = await reloaded(app, web, 'document.getElementById("editor") && !document.getElementById("editor").disabled');
      again.close();
      process.kill(next, 'SIGKILL');
      const message = await until('the message', () => otherWindows(display.display, win)[0], 30000, 100);
      assert.equal(x(display.display, 'xdotool', ['getwindowname', message]).trim(), 'quorlin');
      // Its text is drawn, not exposed: the host's unit test holds its words.
      act(win, message);
      const { code, signal } = (await app.exitedWithin(30000)) ?? { code: 'still running' };
      assert.deepEqual({ code, signal }, { code: 0, signal: null });
      ok = true;
    } finally {
      await finish(ok, `view-restart-again-${how.replace(/\W+/g, '-')}`);
    }
  });
}

for (const row of [
  { question: 'the first-start folder question', home: () => newHome({ configured: false }), asksAgain: true },
  // The page's script waits in the ended process; nothing is left to answer.
  { question: 'a prompt of the page', home: () => newHome(), ask: "setTimeout(() => prompt('Rename to'), 0), 0", asksAgain: false },
]) {
  test(`an end while ${row.question} is open: it goes, and the reloaded page asks only its own questions`, TIME, async () => {
    const run = await startApp(display.display, { home: row.home(), ready: row.ask ? "!document.getElementById('editor').disabled" : 'true' });
    const { app, page } = run;
    let ok = false;
    try {
      const win = await app.windowId();
      if (row.ask) await page.evaluate(row.ask);
      const first = await until(row.question, () => otherWindows(display.display, win)[0], 30000, 100);
      const [web] = await until('the web process', () => webProcesses(app).length === 1 && webProcesses(app), 20000);
      page.close();
      process.kill(web, 'SIGKILL');
      const { page: again } = await reloaded(app, web, row.asksAgain ? 'true' : "!document.getElementById('editor').disabled");
      if (row.asksAgain) {
        // The dead page's chooser goes; the new page's own comes once.
        const second = await until("the new page's folder question", () => {
          const open = otherWindows(display.display, win);
          return open.length === 1 && open[0] !== first && open[0];
        }, 30000, 100);
        await activate(display.display, second);
        x(display.display, 'xdotool', ['key', '--clearmodifiers', 'Escape']);
        await until('the page ready', () => again.evaluate("!document.getElementById('editor').disabled"), 30000);
      }
      await until('no dialog left open', () => otherWindows(display.display, win).length === 0, 20000);
      ok = true;
    } finally {
      await run.finish(ok, `view-restart-${row.question.replace(/\W+/g, '-')}`);
    }
  });
}
