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
  'page/src/proofreader/client.js', 'page/src/workspace/core/index.js', 'page/src/workspace/core/held-keys-script.js',
  'page/ui/styles.css', 'page/ui/body.html',
  'page/ui/desktop-adapter.js'];

test('a missing entry module fails the build and writes no page', () => {
  for (const missing of ['page/src/workspace/core/index.js', 'page/src/engine/worker.js', 'page/ui/body.html']) {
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

test('a page string in pieces: the same value, no piece over the bound, nothing that ends the script element', async () => {
  const { scriptString } = await import('../../../../tools/build-page.mjs');
  const rows = [
    ['empty', '', 4],
    ['shorter than a piece', 'abc', 4],
    ['a closing tag cut at the bound', 'abc</script>', 4],
    ['a closing tag inside a piece', 'a</script>b</SCRIPT>', 64],
    ['a comment opener cut at the bound', 'abc<!--x-->', 4],
    ['a surrogate pair cut at the bound', 'abc\u{1F600}def', 4],
    ['quotes, backslashes and line ends', 'a"b\\c\nd\u2028e\u2029f', 3],
  ];
  for (const [name, text, piece] of rows) {
    const written = scriptString(text, piece);
    assert.equal(new Function(`return ${written};`)(), text, name);
    assert.doesNotMatch(written, /<\/script|<!--|[\u2028\u2029]/i, name);
    for (const literal of written.split(' +\n')) assert.ok(JSON.parse(literal).length <= piece, `${name}: ${literal}`);
  }
});
