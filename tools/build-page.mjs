// Builds the page: bundles the engine, the workers and the interface into the
// five scripts and composes index.html in the order the page needs.
//
//   node tools/build-page.mjs [outDir]      (default: build/page)
//
// Writes index.html, desktop-adapter.js, proofreader-worker.js (the
// proofreader worker's script, served beside the page rather than inline:
// its 21 MB would otherwise be parsed before the page can take a key) and
// adapter-hash.txt (the CSP form of the adapter's SHA-256). A file is rewritten only when its content changed,
// so the compression step after it can skip unchanged resources.
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve, sep } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { checkerCopies } from './checker-copies.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const outDir = resolve(process.argv[2] || join(root, 'build', 'page'));
const src = (p) => join(root, p);

/** Bundles one ES module entry into a classic script. With `global`, the
 *  entry's default export becomes that page global. */
async function bundle(entry, global, extra = {}) {
  const result = await build({
    entryPoints: [entry],
    bundle: true,
    write: false,
    format: 'iife',
    platform: 'browser',
    target: 'es2022',
    charset: 'utf8',
    legalComments: 'inline',
    logLevel: 'error',
    ...(global ? { globalName: global, footer: { js: `${global} = ${global}.default;` } } : {}),
    ...extra,
  });
  return result.outputFiles[0].text;
}

/**
 * The interface's door to the engine. Its modules import the engine's and the
 * structure tools' modules by path, which node's tests run directly; in the
 * page, script 1 has already defined those names on `QuorlinEngine`, so each
 * such import becomes a read of that one object instead of a second copy of
 * the rules and profiles in script 4. Only names the engine object carries
 * as the very same value are offered, so any other import fails the build.
 */
export function engineGlobal(engineEntry) {
  const shared = ['page/src/engine', 'page/src/writer'].map((d) => src(d) + sep);
  const inShared = (path) => shared.some((d) => path.startsWith(d));
  return {
    name: 'engine-global',
    setup(b) {
      b.onResolve({ filter: /^\.\.?\// }, (args) => {
        const path = resolve(args.resolveDir, args.path);
        if (inShared(args.importer) || !inShared(path)) return undefined;
        return { path, namespace: 'engine-global' };
      });
      b.onLoad({ filter: /.*/, namespace: 'engine-global' }, async (args) => {
        const engine = (await import(pathToFileURL(engineEntry).href)).default;
        const mod = await import(pathToFileURL(args.path).href);
        const names = Object.keys(mod).filter((n) => n !== 'default' && n in engine && engine[n] === mod[n]);
        // `export {}` keeps it a module even with no name, so a missing one is an error.
        const lines = ['export {};', ...names.map((n) => `export const ${n} = QuorlinEngine.${n};`)];
        return { contents: lines.join('\n'), loader: 'js' };
      });
    },
  };
}

/** A string literal that is safe inside an inline script element. */
function scriptLiteral(text) {
  return JSON.stringify(text).replace(/<\//g, '<\\/').replace(/<!--/g, '<\\!--')
    .replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
}

/**
 * One string written as a sum of literals of at most 1 MB each. A single
 * literal of many megabytes costs chromium's script compiler three to four
 * times as much as the same text in pieces; the value is the same.
 */
export function scriptString(text, piece = 1 << 20) {
  const parts = [];
  for (let at = 0; at < text.length || !parts.length; at += piece) parts.push(scriptLiteral(text.slice(at, at + piece)));
  return parts.join(' +\n');
}

function inline(code, what) {
  if (/<\/script/i.test(code)) throw new Error(`${what} contains a closing script tag`);
  return `<script>\n${code}\n</script>`;
}

function readPart(path) {
  return readFileSync(entry(path), 'utf8');
}

/** An entry module that must exist: a page without it is a broken page. */
function entry(path) {
  const full = src(path);
  if (!existsSync(full)) throw new Error(`missing entry module ${path}`);
  return full;
}

async function main() {
  // Every entry is checked before any bundling, so a missing one fails fast.
  const entries = {
    engine: entry('page/src/engine/page-engine.js'),
    worker: entry('page/src/engine/worker.js'),
    proofWorker: entry('page/src/proofreader/worker.js'),
    proofClient: entry('page/src/proofreader/client.js'),
    workspace: entry('page/src/workspace/core/index.js'),
    heldKeys: entry('page/src/workspace/core/held-keys-script.js'),
  };
  for (const part of ['page/ui/styles.css', 'page/ui/body.html', 'page/ui/desktop-adapter.js']) entry(part);

  // Script 1 and the worker share one engine bundle, so they cannot drift.
  const engine = await bundle(entries.engine, 'QuorlinEngine');
  const workerHandler = await bundle(entries.worker);
  const workerSrc = `${engine}\n${workerHandler}`;

  const proofWorker = await bundle(entries.proofWorker, undefined, { external: ['fs'], plugins: [checkerCopies] });
  const proofClient = await bundle(entries.proofClient, 'QuorlinProofreader');

  const app = await bundle(entries.workspace, 'QuorlinWorkspace', { plugins: [engineGlobal(entries.engine)] });
  const heldKeys = await bundle(entries.heldKeys);

  const styles = readPart('page/ui/styles.css');
  const body = readPart('page/ui/body.html');
  const adapter = await bundle(entry('page/ui/desktop-adapter.js'));

  const page = [
    '<!DOCTYPE html>',
    '<html lang="en">',
    '<head>',
    '<meta charset="UTF-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
    '<meta name="color-scheme" content="light dark">',
    '<meta name="description" content="Write, paste, and review clear prose offline with quorlin. Choose Clear or Essay and personalize your checks.">',
    '<title>quorlin — offline writing clarity</title>',
    `<style>\n${styles}\n</style>`,
    '</head>',
    '<body data-review="write" data-theme="system">',
    // Before the markup and the big scripts: keys typed from the first moment are kept.
    inline(heldKeys, 'the key holder'),
    body,
    inline(engine, 'the engine'),
    inline(`var QuorlinWorkerSrc = ${scriptString(workerSrc)};`, 'the analysis worker'),
    inline(proofClient, 'the proofreader'),
    inline(app, 'the interface'),
    '<script src="desktop-adapter.js"></script>',
    '</body>',
    '</html>',
    '',
  ].join('\n');

  const hash = `'sha256-${createHash('sha256').update(adapter, 'utf8').digest('base64')}'`;
  mkdirSync(outDir, { recursive: true });
  writeIfChanged(join(outDir, 'index.html'), page);
  writeIfChanged(join(outDir, 'desktop-adapter.js'), adapter);
  writeIfChanged(join(outDir, 'proofreader-worker.js'), proofWorker);
  writeIfChanged(join(outDir, 'adapter-hash.txt'), hash);
}

function writeIfChanged(path, text) {
  if (existsSync(path) && readFileSync(path, 'utf8') === text) return;
  writeFileSync(path, text);
}

// Run as a command; imported (by tests), it only offers its pieces.
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((err) => {
    console.error(`page build failed: ${err.message}`);
    process.exit(1);
  });
}
