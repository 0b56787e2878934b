// In the real web view: the analysis worker started from the page's worker
// source through a Blob address answers exactly as the engine object on the
// main thread, with the platform's sentence segmentation in both, and both
// give the golden results that the sources give under node.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { startSession } from './harness.mjs';
import { GOLDEN, requestFor } from '../../page/tests/unit/analyzer/golden/articles.mjs';

const requests = GOLDEN.map((g, i) => ({ ...requestFor(g), textRevision: 100 + i }));
const names = GOLDEN.map((g) => g.name);

let session;
let page;

before(async () => {
  session = await startSession({ ready: 'typeof QuorlinWorkerSrc === "string" && typeof QuorlinEngine === "object"' });
  ({ page } = session);
});

after(async () => { await session?.stop(); });

test('the worker from QuorlinWorkerSrc equals QuorlinEngine.analyze in the web view', { timeout: 120000 }, async () => {
  const expression = `new Promise((resolve, reject) => {
    const reqs = ${JSON.stringify(requests)};
    const url = URL.createObjectURL(new Blob([QuorlinWorkerSrc], { type: 'text/javascript' }));
    const worker = new Worker(url);
    const got = [];
    worker.onerror = (e) => reject(new Error(e.message || 'worker error'));
    worker.onmessage = (e) => {
      got.push(e.data);
      if (got.length < reqs.length) return;
      worker.terminate();
      URL.revokeObjectURL(url);
      resolve(JSON.stringify({
        replies: got,
        main: reqs.map((r) => QuorlinEngine.analyze(r)),
        structures: reqs.map((r) => QuorlinEngine.structureReport(r.text, QuorlinEngine.getMode(r.mode).paragraphWords, Boolean(r.title))),
        segmenter: typeof Intl.Segmenter,
      }));
    };
    for (const r of reqs) worker.postMessage(r);
  })`;
  const answer = await page.evaluateAsync(expression, 60000);
  assert.equal(answer.rejected, undefined, answer.rejected);
  const seen = JSON.parse(answer.value);
  assert.equal(seen.segmenter, 'function');
  for (let i = 0; i < requests.length; i++) {
    const reply = seen.replies[i];
    assert.equal(reply.ok, true, `${names[i]}: ${reply.error}`);
    assert.equal(reply.rev, 100 + i);
    const { structure, ...result } = reply.result;
    assert.deepEqual(result, seen.main[i], names[i]);
    assert.deepEqual(structure, seen.structures[i], `${names[i]} structure`);
    for (const warnings of [result.warnings, seen.main[i].warnings]) {
      assert.ok(!warnings.some((w) => w.code === 'segmenter-fallback'), `${names[i]}: the platform segmenter is used`);
    }
    // The page's engine in the web view gives the checked-in results of the sources under node.
    const golden = JSON.parse(readFileSync(GOLDEN[i].resultPath, 'utf8'));
    assert.deepEqual(seen.main[i], { ...golden, textRevision: 100 + i }, `${names[i]} golden result`);
  }
});
