// The proofreader client in the built page over a scripted worker whose
// checker takes thirty seconds to become ready, with the page's clock under
// the test's hand: a slow start is not a slow check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage } from './harness.mjs';

const shared = useBrowserPage();

// Reports its checker being created, then waits for the test's word.
const SLOW_WORKER = `
self.onmessage = ({ data }) => {
  self.postMessage({ id: data.id, checker: 'creating' });
  self.finish = () => {
    self.postMessage({ id: data.id, checker: 'ready' });
    self.postMessage({ id: data.id, ok: true, issues: [{ exactText: 'Teh' }], uncheckedParagraphs: 0 });
  };
};`;

test('a checker that takes 30 s to become ready: the first check answers, from the one worker started', async () => {
  const page = await shared.browser.context.newPage();
  try {
    await page.clock.install();
    await page.addInitScript(() => {
      const Own = window.Worker;
      window.startedWorkers = 0;
      window.Worker = class extends Own {
        constructor(...args) {
          super(...args);
          window.startedWorkers += 1;
        }
      };
    });
    await page.goto(shared.server.url, { waitUntil: 'load' });
    const before = await page.evaluate(() => window.startedWorkers);
    const started = page.waitForEvent('worker');
    await page.evaluate((src) => {
      window.QuorlinProofreaderSrc = src;
      window.answer = 'pending';
      window.QuorlinProofreader.check({ text: 'Teh end.' })
        .then((notes) => { window.answer = notes.map((n) => n.exactText); }, (err) => { window.answer = err.message; });
    }, SLOW_WORKER);
    const worker = await started;
    await worker.evaluate(() => new Promise((ok) => {
      const wait = () => (self.finish ? ok() : setTimeout(wait, 10));
      wait();
    }));

    await page.clock.runFor(30000);
    assert.equal(await page.evaluate(() => window.answer), 'pending', 'no time-out while the checker is created');
    await worker.evaluate(() => self.finish());
    await page.waitForFunction(() => window.answer !== 'pending');
    assert.deepEqual(await page.evaluate(() => window.answer), ['Teh']);
    assert.equal(await page.evaluate(() => window.startedWorkers) - before, 1);
  } finally {
    await page.close();
  }
});
