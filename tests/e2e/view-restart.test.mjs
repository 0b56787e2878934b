// When the web view's process ends under the running application: the host
// loads the page again, start-up opens the article as saved and tells the
// writer; while no page can answer, a close or Quit ends the application at
// once instead of waiting for an answer that cannot come.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  connectInspector, libraryDir, newHome, startApp, startDisplay, until, webProcesses, x,
} from './harness.mjs';

const TIME = { timeout: 180000 };
const NOTICE = 'The view stopped unexpectedly and was restarted. Changes made in the last seconds before it stopped may be missing.';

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

test('an ended web process: the page comes back with the saved article and the notice, and the close button still closes', TIME, async () => {
  const { home, article } = homeWithArticle();
  const { app, page, win, web, finish } = await launch(home);
  let ok = false;
  try {
    assert.equal(await page.evaluate('document.getElementById("editor").value'), article.body);
    assert.equal(await page.evaluate('document.getElementById("copyNote").textContent'), '', 'no notice at an ordinary start');
    page.close();
    process.kill(web, 'SIGKILL');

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
    assert.equal(await again.evaluate('document.getElementById("editor").value'), article.body);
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
