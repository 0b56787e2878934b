// The analysis worker started from the page's worker source, as the page
// starts it, against the engine object on the main thread and the golden
// results that the sources give under node.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { builtPageDir, serve, launch, openPage, standInChecker } from './harness.mjs';
import { GOLDEN, requestFor } from '../unit/engine/golden/articles.mjs';

const requests = GOLDEN.map(requestFor);
const names = GOLDEN.map((g) => g.name);

test('a worker from QuorlinWorkerSrc answers exactly as QuorlinEngine.analyze', async (t) => {
  const server = await serve(builtPageDir());
  const browser = await launch();
  t.after(async () => { await browser.close(); await server.close(); });
  // Nothing here is about proofreading: the checker's stand-in keeps the
  // page's own start-up check from starting the real one beside the engines.
  await standInChecker(browser.context);
  const { page, foreign, errors } = await openPage(browser.context, server.url);

  const seen = await page.evaluate(async (reqs) => {
    const url = URL.createObjectURL(new Blob([QuorlinWorkerSrc], { type: 'text/javascript' }));
    const worker = new Worker(url);
    const posted = [...reqs, { text: 'x', overrides: { yellowWords: 50 }, textRevision: 90 }, { text: 'After.' }];
    const replies = await new Promise((resolve, reject) => {
      const got = [];
      worker.onmessage = (e) => { got.push(e.data); if (got.length === posted.length) resolve(got); };
      worker.onerror = (e) => reject(new Error(e.message || 'worker error'));
      for (const r of posted) worker.postMessage(r);
    });
    worker.terminate();
    URL.revokeObjectURL(url);
    const script1 = [...document.scripts].find((s) => s.text.includes('QuorlinEngine'));
    return {
      replies,
      main: reqs.map((r) => QuorlinEngine.analyze(r)),
      structures: reqs.map((r) => QuorlinEngine.structureReport(r.text, QuorlinEngine.getMode(r.mode).paragraphWords, Boolean(r.title))),
      members: Object.keys(QuorlinEngine),
      sameEngineText: QuorlinWorkerSrc.startsWith(script1.text.slice(1)),
      hasSegmenter: typeof Intl.Segmenter === 'function',
    };
  }, requests);

  assert.deepEqual(seen.members, ['analyze', 'countWords', 'articleBlocks', 'exportArticle', 'structureReport', 'correctionForIssue',
    'dismissalKey', 'validateLibraryBackup', 'BACKUP_APP', 'BACKUP_VERSION', 'ID_PATTERN', 'MODES', 'getMode',
    'ENGINE_VERSION', 'CONFIG_VERSION', 'READING_WPM', 'THRESHOLD_PAIRS', 'WPM_RANGE']);
  assert.equal(seen.sameEngineText, true, 'the worker source begins with the engine script');
  assert.equal(seen.hasSegmenter, true);

  for (let i = 0; i < requests.length; i++) {
    const reply = seen.replies[i];
    assert.equal(reply.ok, true, `${names[i]}: ${reply.error}`);
    assert.equal(reply.rev, requests[i].textRevision);
    const { structure, ...result } = reply.result;
    assert.deepEqual(result, seen.main[i], names[i]);
    assert.deepEqual(structure, seen.structures[i], `${names[i]} structure`);
    for (const warnings of [result.warnings, seen.main[i].warnings]) {
      assert.ok(!warnings.some((w) => w.code === 'segmenter-fallback'), `${names[i]}: the platform segmenter is used`);
    }
    // The page's bundled engine on this platform gives the checked-in results of the sources under node.
    assert.deepEqual(seen.main[i], JSON.parse(readFileSync(GOLDEN[i].resultPath, 'utf8')), `${names[i]} golden result`);
  }
  const [invalid, after] = seen.replies.slice(requests.length);
  assert.equal(invalid.ok, false);
  assert.equal(invalid.rev, 90);
  assert.match(invalid.error, /^Invalid config: redWords must be >= yellowWords$/);
  assert.equal(after.ok, true);
  assert.equal('rev' in after, false);
  assert.equal(after.result.textRevision, 1, 'the worker counts its own revisions');

  assert.deepEqual(errors, []);
  assert.deepEqual(foreign(), []);
});
