// A test page for the review: the page's own markup, styles and engine,
// and the review wired by review-fakes.js instead of the whole interface, so
// a test scripts the worker, the proofreader and the clock.
import { build } from 'esbuild';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, openPage } from './harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

async function bundle(entry, globalName) {
  const out = await build({
    entryPoints: [entry], bundle: true, write: false, format: 'iife', platform: 'browser', target: 'es2022',
    globalName, footer: { js: `${globalName} = ${globalName}.default || ${globalName};` }, logLevel: 'error',
  });
  return out.outputFiles[0].text;
}

async function writeReviewPage(dir) {
  const engine = await bundle(join(root, 'page/src/engine/page-engine.js'), 'QuorlinEngine');
  const fakes = await bundle(join(root, 'page/tests/browser/review-fakes.js'), 'ReviewFakes');
  const html = ['<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8">',
    `<style>${readFileSync(join(root, 'page/ui/styles.css'), 'utf8')}</style></head>`,
    '<body data-review="review" data-theme="system">',
    readFileSync(join(root, 'page/ui/body.html'), 'utf8'),
    `<script>${engine}</script>`, `<script>${fakes}</script>`, '</body></html>'].join('\n');
  writeFileSync(join(dir, 'index.html'), html);
}

/**
 * The review test page around a test file's tests. `shared.open()` gives a
 * fresh tab on it, viewport 1180 × 760; `shared.inPage(fn, arg)` runs
 * `fn(R, arg)` in such a tab, where R is the review test bundle, and fails
 * on any page error (and, with `noForeignRequests`, on any request that is
 * not the page's own).
 */
export function useReviewPage({ noForeignRequests = false } = {}) {
  const shared = { server: null, browser: null, dir: null };
  before(async () => {
    shared.dir = mkdtempSync(join(tmpdir(), 'quorlin-review-'));
    await writeReviewPage(shared.dir);
    shared.server = await serve(shared.dir);
    shared.browser = await launch();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
    if (shared.dir) rmSync(shared.dir, { recursive: true, force: true });
  });
  shared.open = async () => {
    const opened = await openPage(shared.browser.context, shared.server.url);
    return opened;
  };
  shared.inPage = async (fn, arg) => {
    const { page, errors, foreign } = await shared.open();
    try {
      const value = await page.evaluate(`(${fn})(ReviewFakes, ${JSON.stringify(arg ?? null)})`);
      assert.deepEqual(errors, []);
      if (noForeignRequests) assert.deepEqual(foreign(), []);
      return value;
    } finally {
      await page.close();
    }
  };
  return shared;
}
