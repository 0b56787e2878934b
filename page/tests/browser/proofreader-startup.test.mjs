// The proofreader client in the built page over a scripted worker whose
// checker takes thirty seconds to become ready, with the page's clock under
// the test's hand: a slow start is not a slow check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage } from './harness.mjs';

const shared = useBrowserPage();

// Reports its checker being created, then waits for the test's word; once
// ready it answers every later check at once, as a created checker does.
const SLOW_WORKER = `let ready = false;
const answer = (id) => self.postMessage({ id, ok: true, issues: [{ exactText: 'Teh' }], uncheckedParagraphs: 0 });
self.onmessage = ({ data }) => {
  if (ready) { answer(data.id); return; }
  self.postMessage({ id: data.id, checker: 'creating' });
  self.finish = () => {
    ready = true;
    self.postMessage({ id: data.id, checker: 'ready' });
    answer(data.id);
  };
};`;

/** The page's worker running the scripted checker, once it has its first request. */
async function proofreaderWorker(page) {
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    for (const w of page.workers()) {
      if (await w.evaluate(() => typeof self.finish === 'function').catch(() => false)) return w;
    }
    await new Promise((ok) => { setTimeout(ok, 20); });
  }
  throw new Error(`no worker took the check; workers: ${page.workers().length}`);
}

test('a checker that takes 30 s to become ready: the first check answers, from the one worker started', { timeout: 180000 }, async () => {
  const page = await shared.browser.context.newPage();
  try {
    await page.clock.install();
    // Counts the workers started from the proofreader's script only: the page
    // may start its analysis worker at any moment of its start-up too.
    // Every proofreader worker runs the scripted checker, the page's own
    // first check included: on a loaded machine that check can start before
    // the test's, and it must not start the real checker.
    await page.route('**/proofreader-worker.js', (route) => route.fulfill({ contentType: 'text/javascript', body: SLOW_WORKER }));
    await page.addInitScript(() => {
      const OwnWorker = window.Worker;
      window.startedWorkers = 0;
      window.Worker = class extends OwnWorker {
        constructor(url, ...rest) {
          super(url, ...rest);
          if (new URL(String(url), document.baseURI).pathname.endsWith('/proofreader-worker.js')) window.startedWorkers += 1;
        }
      };
    });
    await page.goto(shared.server.url, { waitUntil: 'load' });
    await page.evaluate(() => {
      window.answer = 'pending';
      window.QuorlinProofreader.check({ text: 'Teh end.' })
        .then((notes) => { window.answer = notes.map((n) => n.exactText); }, (err) => { window.answer = err.message; });
    });
    // The proofreader's worker, once it has been asked to check (the page's
    // own check may be the one it holds; the test's then waits behind it).
    const worker = await proofreaderWorker(page);
    await page.clock.runFor(30000);
    assert.equal(await page.evaluate(() => window.answer), 'pending', 'no time-out while the checker is created');
    await worker.evaluate(() => self.finish());
    await page.waitForFunction(() => window.answer !== 'pending');
    assert.deepEqual(await page.evaluate(() => window.answer), ['Teh']);
    assert.equal(await page.evaluate(() => window.startedWorkers), 1);
  } finally {
    await page.close();
  }
});
