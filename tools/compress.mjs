// Brotli-compresses one page resource (quality 11, 22-bit window).
//
//   node tools/compress.mjs <input> <output> [cacheDir]
//
// Quality 11 on the full page takes most of a minute, so results are kept in
// a cache keyed by the input's SHA-256: an unchanged page is never recompressed.
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const [input, output, cacheDir = join(dirname(output), 'brotli-cache')] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: compress.mjs <input> <output> [cacheDir]');
  process.exit(2);
}
const data = readFileSync(input);
const key = createHash('sha256').update(data).digest('hex');
const cached = join(cacheDir, `${key}.br`);
mkdirSync(cacheDir, { recursive: true });
if (!existsSync(cached)) {
  const packed = brotliCompressSync(data, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_LGWIN]: 22,
      [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  });
  writeFileSync(`${cached}.tmp`, packed);
  renameSync(`${cached}.tmp`, cached);
}
mkdirSync(dirname(output), { recursive: true });
copyFileSync(cached, output);
