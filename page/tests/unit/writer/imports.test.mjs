// The structure tools sit below the engine and the proofreader, which both
// import them: a writer module that imported either would close a loop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const writer = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'src', 'writer');
const IMPORT = /(?:^|\n)\s*(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|import\(\s*['"]([^'"]+)['"]\s*\)/g;

test('every writer module imports only writer modules', () => {
  const outside = [];
  for (const file of readdirSync(writer).filter((f) => f.endsWith('.js'))) {
    const text = readFileSync(join(writer, file), 'utf8');
    for (const m of text.matchAll(IMPORT)) {
      const spec = m[1] ?? m[2];
      if (dirname(resolve(writer, spec)) !== writer) outside.push(`${file} -> ${spec}`);
    }
  }
  assert.deepEqual(outside, []);
});
