// Brotli-compresses one page resource (quality 11, 22-bit window).
//
//   node tools/compress.mjs <input> <output> [cacheDir]
//
// Quality 11 on the full page takes a minute and more of processor time, so
// results are kept in a cache keyed by the settings and the input's SHA-256:
// an unchanged page is never recompressed. The cache is the user's (or
// QUORLIN_BROTLI_CACHE), not the build folder's, so that a fresh clone of an
// unchanged page does not compress it again; an entry is used only when it
// decodes to the input.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { dirname, join } from 'node:path';
import { brotliCompressSync, brotliDecompressSync, constants } from 'node:zlib';

const userCache = () => process.env.QUORLIN_BROTLI_CACHE
  || join(process.env.XDG_CACHE_HOME || join(homedir(), '.cache'), 'quorlin', 'brotli');
const [input, output, cacheDir = userCache()] = process.argv.slice(2);
if (!input || !output) {
  console.error('usage: compress.mjs <input> <output> [cacheDir]');
  process.exit(2);
}
const SETTINGS = { quality: 11, window: 22, mode: 'text' };
const data = readFileSync(input);
const key = createHash('sha256').update(JSON.stringify(SETTINGS)).update(data).digest('hex');
const cached = join(cacheDir, `${key}.br`);

/** The cached stream, when there is one and it decodes to the input. */
function fromCache() {
  if (!existsSync(cached)) return null;
  try {
    const packed = readFileSync(cached);
    return brotliDecompressSync(packed).equals(data) ? packed : null;
  } catch {
    return null;
  }
}

let packed = fromCache();
if (!packed) {
  packed = brotliCompressSync(data, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: SETTINGS.quality,
      [constants.BROTLI_PARAM_LGWIN]: SETTINGS.window,
      [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  });
  try {
    mkdirSync(cacheDir, { recursive: true });
    const tmp = `${cached}.${process.pid}.tmp`;
    writeFileSync(tmp, packed);
    renameSync(tmp, cached);
  } catch {
    // A cache that cannot be written only costs the next build the time.
  }
}
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, packed);
