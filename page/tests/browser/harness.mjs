// Browser-only test harness: Debian's chromium driven by playwright-core,
// the built page served from a local static server, and every request the
// page makes recorded so a test can require that nothing left the page.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { fakeDesktopBridge } from '../support/desktop-bridge.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json' };

/** Builds the page into a folder of its own (once per process) and answers it. */
let built;
export function builtPageDir() {
  if (!built) {
    const dir = process.env.QUORLIN_PAGE_DIR || join(root, 'build', 'page');
    if (!process.env.QUORLIN_PAGE_DIR) execFileSync(process.execPath, [join(root, 'tools', 'build-page.mjs'), dir], { stdio: 'inherit' });
    built = dir;
  }
  return built;
}

/** Serves a folder on 127.0.0.1 as it is when first asked; answers { url, close }. */
export async function serve(dir) {
  // The page is over 20 MB and most tests open it several times: each file is
  // read once, and chromium may keep it in its cache for the tab after.
  const files = new Map();
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^([/\\])+/, '');
    const file = join(dir, path || 'index.html');
    if (!file.startsWith(dir) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    if (!files.has(file)) files.set(file, readFileSync(file));
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'max-age=3600' });
    res.end(files.get(file));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((ok) => server.close(ok)) };
}

/** Launches headless chromium with a fresh profile; answers { browser, close }.
 *  `showScrollbars` keeps classic scroll bars, which headless mode hides. */
export async function launch({ showScrollbars = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'quorlin-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    ...(showScrollbars ? { ignoreDefaultArgs: ['--hide-scrollbars'] } : {}),
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
  // The built page is over 20 MB (the checker is inside it); a loaded machine
  // can take well over playwright's 30 s to parse and run it. The bound is
  // there to end a hang, not to time the page.
  context.setDefaultNavigationTimeout(120000);
  return {
    context,
    async close() { await context.close(); rmSync(profile, { recursive: true, force: true }); },
  };
}

/**
 * Opens the built page (or `url`) in a new tab. Answers { page, requests,
 * foreign() } where foreign() lists requests that were not the page's own
 * origin, data: or blob:.
 */
export async function openPage(context, url, { viewport = { width: 1180, height: 760 } } = {}) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: 'load' });
  const origin = new URL(url).origin;
  return {
    page,
    requests,
    errors,
    foreign: () => requests.filter((u) => !u.startsWith(origin + '/') && !u.startsWith('data:') && !u.startsWith('blob:')),
  };
}

/**
 * Serves the built page and launches chromium around a test file's tests.
 * The answer's `server` and `browser` are set once the tests start; options
 * go to launch(), and `setup` (given the answer) runs right after, in the
 * same hook, for a file's own preparations.
 */
export function useBrowserPage(options = {}, setup = async () => {}) {
  const shared = { server: null, browser: null };
  before(async () => {
    shared.server = await serve(builtPageDir());
    shared.browser = await launch(options);
    await setup(shared);
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

/**
 * Puts a stand-in in place of the proofreader's checker on every page of
 * `context`: the worker script the page asks for answers each check at once
 * with no notes. Every page load starts the real checker (its 21 MB script,
 * then decoding and compiling its WebAssembly), seconds of processor time on
 * a busy two-core machine, and the page draws each review only once it is
 * proofread. Only for files whose assertions do not depend on proofreading.
 */
export function standInChecker(context) {
  return standInWorker(context, 'self.onmessage = ({ data }) => self.postMessage({ id: data.id, ok: true, issues: [], uncheckedParagraphs: 0 });');
}

/** Answers the proofreader worker's script with `source` on every page of `context`. */
export function standInWorker(context, source) {
  return context.route('**/proofreader-worker.js', (route) => route.fulfill({ contentType: 'text/javascript', body: source }));
}

/**
 * Puts the recording desktop bridge (support/desktop-bridge.mjs) in place of
 * the host's before any page script runs; `config` as that fake takes it.
 */
export function installBridge(page, config = {}) {
  return page.addInitScript(fakeDesktopBridge, { ...config, install: true });
}

/** The bridge calls of one member (or all) so far, as { name, args }. */
export const bridgeCalls = (page, name) => page.evaluate((n) => window.__bridge.of(n), name ?? null);
/** The bridge calls since the last take, removed from the record. */
export const takeBridgeCalls = (page) => page.evaluate(() => window.__bridge.take());
/** Queues answers for the next calls of one bridge member. */
export const scriptBridge = (page, name, ...answers) => page.evaluate(([n, a]) => window.__bridge.script(n, ...a), [name, answers]);
/** Answers every held bridge call. */
export const releaseBridge = (page) => page.evaluate(() => window.__bridge.release());

/**
 * Opens the page with `init(config)` run before its scripts, over the
 * recording bridge when `config.bridge` gives its set-up, waits until the
 * editor is enabled, runs `body` with it, requires that the page threw
 * nothing, and closes it. With `config.clock` the page's timers run on
 * Playwright's controlled clock, so a test can bring a timer due at will.
 */
export async function withScriptedPage(shared, init, config, body) {
  const page = await shared.browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    if (config.clock) await page.clock.install();
    if (config.bridge) await installBridge(page, config.bridge);
    if (init) await page.addInitScript(init, config);
    await page.goto(shared.server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => !document.getElementById('editor').disabled, null, { timeout: 60000 });
    await body(page);
    assert.deepEqual(errors, [], 'no page errors');
  } finally {
    await page.close();
  }
}
