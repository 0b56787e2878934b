// The page build refuses to ship a page with a missing entry module.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');
const PARTS = ['page/src/engine/page-engine.js', 'page/src/engine/worker.js', 'page/src/proofreader/worker.js',
  'page/src/proofreader/client.js', 'page/src/workspace/index.js', 'page/ui/styles.css', 'page/ui/body.html',
  'page/ui/desktop-adapter.js'];

test('a missing entry module fails the build and writes no page', () => {
  for (const missing of ['page/src/workspace/index.js', 'page/src/engine/worker.js', 'page/ui/body.html']) {
    const dir = mkdtempSync(join(tmpdir(), 'quorlin-build-'));
    try {
      mkdirSync(join(dir, 'tools'));
      for (const tool of ['build-page.mjs', 'checker-copies.mjs']) copyFileSync(join(root, 'tools', tool), join(dir, 'tools', tool));
      symlinkSync(join(root, 'node_modules'), join(dir, 'node_modules'));
      for (const part of PARTS) {
        if (part === missing) continue;
        mkdirSync(dirname(join(dir, part)), { recursive: true });
        writeFileSync(join(dir, part), '');
      }
      const out = join(dir, 'out');
      const run = spawnSync(process.execPath, [join(dir, 'tools', 'build-page.mjs'), out], { encoding: 'utf8' });
      assert.notEqual(run.status, 0, missing);
      assert.match(run.stderr, new RegExp(`missing entry module ${missing.replace(/[.]/g, '\\.')}`), missing);
      assert.equal(existsSync(join(out, 'index.html')), false, missing);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});
