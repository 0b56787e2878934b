// The interface script reaches the engine only through the engine object the
// page defines before it, never through a copy of its modules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { build } from 'esbuild';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { engineGlobal } from '../../../../tools/build-page.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..');
const engineEntry = join(root, 'page/src/engine/page-engine.js');
const workspace = join(root, 'page/src/workspace');

const bundleInterface = (options) => build({
  bundle: true, write: false, metafile: true, format: 'iife', platform: 'browser', logLevel: 'silent',
  plugins: [engineGlobal(engineEntry)], ...options,
});

test('the interface bundle carries no engine or structure-tool module and reads those names off QuorlinEngine', async () => {
  const out = await bundleInterface({ entryPoints: [join(workspace, 'core', 'index.js')] });
  const carried = Object.keys(out.metafile.inputs).filter((p) => /page\/src\/(engine|writer)\//.test(p) && !p.startsWith('engine-global:'));
  assert.deepEqual(carried, []);
  const text = out.outputFiles[0].text;
  for (const name of ['MODES', 'getMode', 'exportArticle', 'articleBlocks', 'validateLibraryBackup']) {
    assert.match(text, new RegExp(`= QuorlinEngine\\.${name};`), name);
  }
});

test('an import of a name the engine object does not carry fails the build', async () => {
  const cases = [
    ['a profile helper', "import { applyOverrides } from '../engine/profiles.js'; console.log(applyOverrides);"],
    ['a style rule table', "import { STYLE_RULES } from '../engine/style-rules.js'; console.log(STYLE_RULES);"],
  ];
  for (const [what, contents] of cases) {
    await assert.rejects(bundleInterface({ stdin: { contents, resolveDir: workspace, loader: 'js' } }),
      /No matching export/, what);
  }
});
