// The compression step's cache: an entry is used only when it decodes to the
// input, so a stale or damaged one can never put the wrong page in the build.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, brotliDecompressSync, constants } from 'node:zlib';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');
const compress = (dir, input, output) => spawnSync(process.execPath, [join(root, 'tools', 'compress.mjs'), input, output],
  { encoding: 'utf8', env: { ...process.env, QUORLIN_BROTLI_CACHE: join(dir, 'cache') } });
const quick = (data) => brotliCompressSync(data, { params: { [constants.BROTLI_PARAM_QUALITY]: 1 } });

test('a cached stream is used only when it decodes to the input', () => {
  const text = Buffer.from('<!DOCTYPE html><p>The page.</p>\n'.repeat(200));
  const rows = [
    ['an entry of the same input', quick(text), true],
    ['an entry of another input', quick(Buffer.from('<p>Another page.</p>')), false],
    ['a damaged entry', Buffer.from('not a brotli stream'), false],
  ];
  for (const [name, entry, used] of rows) {
    const dir = mkdtempSync(join(tmpdir(), 'quorlin-compress-'));
    try {
      const input = join(dir, 'index.html');
      writeFileSync(input, text);
      assert.equal(compress(dir, input, join(dir, 'first.br')).status, 0, name);
      const [file] = readdirSync(join(dir, 'cache'));
      writeFileSync(join(dir, 'cache', file), entry);
      const run = compress(dir, input, join(dir, 'second.br'));
      assert.equal(run.status, 0, `${name}: ${run.stderr}`);
      const out = readFileSync(join(dir, 'second.br'));
      assert.ok(brotliDecompressSync(out).equals(text), `${name}: the output decodes to the input`);
      assert.equal(out.equals(entry), used, `${name}: the entry ${used ? 'is' : 'is not'} used`);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
});
