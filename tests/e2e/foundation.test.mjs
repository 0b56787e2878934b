// The real application in the real web view, one launch for the file (none
// of these cases needs a fresh start): it opens its one window, serves its
// page and answers page calls through the bridge with the allow-list in
// force; the page gets the desktop bridge from its served adapter; the
// analysis worker started from the page's worker source through a Blob
// address answers exactly as the engine object on the main thread, with the
// platform's sentence segmentation in both, and both give the golden results
// that the sources give under node; the page's own QuorlinProofreader, with
// the real worker script (served beside the page) and checker, answers a
// short article offline and recovers from a pause where the checker traps;
// and over the whole session
// the page (its workers included) issues no request outside its own scheme
// and data:/blob: addresses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { desktopInput, imageStats, launchApp, screenshot, startDisplay, until, x } from './harness.mjs';
import { GOLDEN, requestFor } from '../../page/tests/unit/engine/golden/articles.mjs';

const ARTICLE = 'A short article.\n\nI recieved the letter yesterday. She have a red car.\n';

let display;
let app;
let page;
const requests = [];

before(async () => {
  display = await startDisplay();
  app = await launchApp({ display: display.display });
  page = await app.page();
  // With the Worker domain on, the workers' requests are reported as the
  // page's too; each new worker waits for its go-ahead.
  page.onMessage((m) => {
    if (m.method === 'Network.requestWillBeSent') requests.push(m.params.request.url);
    if (m.method === 'Worker.workerCreated') page.send('Worker.initialized', { workerId: m.params.workerId }).catch(() => {});
  });
  await page.send('Network.enable', {});
  await page.send('Worker.enable', {});
  await app.loadedPage(`typeof QuorlinWorkerSrc === "string" && typeof QuorlinEngine === "object"
    && typeof QuorlinProofreader === "object"`);
});

after(async () => {
  await app?.stop();
  app?.removeHome();
  await display?.stop();
});

const geometry = (id) => {
  const out = x(display.display, 'xdotool', ['getwindowgeometry', id]);
  const [, w, h] = out.match(/Geometry: (\d+)x(\d+)/);
  return { width: Number(w), height: Number(h) };
};

test('exactly one window titled "quorlin" opens at 1180x760', async () => {
  const id = await app.windowId();
  const ids = x(display.display, 'xdotool', ['search', '--onlyvisible', '--name', '^quorlin$']).split('\n').filter(Boolean);
  assert.equal(ids.length, 1, `visible windows titled quorlin: ${ids.length}`);
  assert.deepEqual(geometry(id), { width: 1180, height: 760 });
  assert.equal(x(display.display, 'xdotool', ['getwindowname', id]).trim(), 'quorlin');
});

test('the page is served and rendered', async () => {
  assert.equal(await page.evaluate('document.title'), 'quorlin — offline writing clarity');
  assert.equal(await page.evaluate('location.href'), 'quorlin://app/index.html');
  const shot = screenshot(display.display, 'foundation-window.png');
  const { sd } = imageStats(shot);
  assert.ok(sd > 0.05, `the screenshot looks blank (spread ${sd}); see ${shot}`);
  // The adapter and the proofreader worker's script come through the scheme
  // with the page; the page itself no longer carries that script.
  for (const name of ['desktop-adapter.js', 'proofreader-worker.js']) {
    const served = await page.evaluateAsync(`fetch('${name}').then(r => r.headers.get('content-type') + ' ' + r.status)`);
    assert.equal(served.value, 'text/javascript 200', name);
  }
  assert.equal(await page.evaluate('typeof QuorlinProofreaderSrc'), 'undefined');
});

test('page calls: unknown commands, the allow-list and malformed messages are refused', async () => {
  const cases = [
    ['window.__QUORLIN_SHELL__.core.invoke("quorlin_nope", {})', { rejected: 'Command quorlin_nope not found' }],
    ['window.__QUORLIN_SHELL__.core.invoke("QUORLIN_LOAD", {})', { rejected: 'Command QUORLIN_LOAD not found' }],
    ['window.__QUORLIN_SHELL__.app.version()', { value: '1.2.1' }],
    ['window.__QUORLIN_SHELL__.window.title()', { value: 'quorlin' }],
    ['window.__QUORLIN_SHELL__.clipboard.readText()', /not allowed/],
    ['window.__QUORLIN_SHELL__.window.close()', /not allowed/],
    ['window.__QUORLIN_SHELL__.image.fromPath({ path: "/etc/passwd" })', /image\.from_path is not available/],
    ['window.webkit.messageHandlers.quorlin.postMessage(JSON.stringify({ cmd: "quorlin_load" })).then(JSON.parse)',
      { value: { ok: false, error: 'invalid page call: missing or wrong key' } }],
    ['window.webkit.messageHandlers.quorlin.postMessage(JSON.stringify({ key: 5, cmd: "quorlin_load" })).then(JSON.parse)',
      { value: { ok: false, error: 'invalid page call: missing or wrong key' } }],
    ['window.webkit.messageHandlers.quorlin.postMessage("[1,2]").then(JSON.parse)',
      { value: { ok: false, error: 'invalid page call: the message is not an object' } }],
    ['window.webkit.messageHandlers.quorlin.postMessage(42).then(JSON.parse)',
      { value: { ok: false, error: 'invalid page call: the message is not an object' } }],
  ];
  for (const [expr, want] of cases) {
    const got = await page.evaluateAsync(expr);
    if (want instanceof RegExp) assert.match(got.rejected ?? '', want, expr);
    else assert.deepEqual(got, want, expr);
  }
  // The host is still answering after all of that.
  assert.deepEqual(await page.evaluateAsync('window.__QUORLIN_SHELL__.app.name()'), { value: 'quorlin' });
});

test('the window cannot be made smaller than 360x480 and keeps its title', async () => {
  const id = await app.windowId();
  x(display.display, 'xdotool', ['windowsize', id, '200', '200']);
  await until('the resize to settle', () => {
    const g = geometry(id);
    return g.width !== 1180 || g.height !== 760;
  }, 3000).catch(() => {});
  const g = geometry(id);
  assert.ok(g.width >= 360 && g.height >= 480, `window resized to ${g.width}x${g.height}`);
  x(display.display, 'xdotool', ['windowsize', id, '1180', '760']);
  assert.equal(x(display.display, 'xdotool', ['getwindowname', id]).trim(), 'quorlin');
  assert.equal(app.out.stdout, '', 'the host writes nothing to standard output');
});

test('the real page gets the desktop bridge from its served adapter', async () => {
  assert.deepEqual(await page.evaluate('Object.keys(window.__QUORLIN_DESKTOP__)'), ['loadDoc', 'retryLibrary',
    'library', 'chooseFolder', 'saveDoc', 'savePrefs', 'clearAll', 'copyText', 'announce', 'saveFile']);
  assert.deepEqual(await page.evaluateAsync('window.__QUORLIN_DESKTOP__.announce("Note dismissed.")'), { value: null });
  assert.deepEqual(await page.evaluateAsync('window.__QUORLIN_DESKTOP__.announce("  ")'),
    { rejected: 'invalid args `text` for command `quorlin_announce`: the text is empty' });
  assert.deepEqual(await page.evaluateAsync('window.__QUORLIN_DESKTOP__.copyText("from the bridge")'), { value: null });
  const clipboard = execFileSync('xclip', ['-selection', 'clipboard', '-o'], {
    env: { ...process.env, DISPLAY: display.display }, encoding: 'utf8', timeout: 10000,
  });
  assert.equal(clipboard, 'from the bridge');
});

const goldenRequests = GOLDEN.map((g, i) => ({ ...requestFor(g), textRevision: 100 + i }));
const names = GOLDEN.map((g) => g.name);

test('the worker from QuorlinWorkerSrc equals QuorlinEngine.analyze in the web view', { timeout: 120000 }, async () => {
  const expression = `new Promise((resolve, reject) => {
    const reqs = ${JSON.stringify(goldenRequests)};
    const url = URL.createObjectURL(new Blob([QuorlinWorkerSrc], { type: 'text/javascript' }));
    const worker = new Worker(url);
    const got = [];
    worker.onerror = (e) => reject(new Error(e.message || 'worker error'));
    worker.onmessage = (e) => {
      got.push(e.data);
      if (got.length < reqs.length) return;
      worker.terminate();
      URL.revokeObjectURL(url);
      resolve(JSON.stringify({
        replies: got,
        main: reqs.map((r) => QuorlinEngine.analyze(r)),
        structures: reqs.map((r) => QuorlinEngine.structureReport(r.text, QuorlinEngine.getMode(r.mode).paragraphWords, Boolean(r.title))),
        segmenter: typeof Intl.Segmenter,
      }));
    };
    for (const r of reqs) worker.postMessage(r);
  })`;
  const answer = await page.evaluateAsync(expression, 60000);
  assert.equal(answer.rejected, undefined, answer.rejected);
  const seen = JSON.parse(answer.value);
  assert.equal(seen.segmenter, 'function');
  for (let i = 0; i < goldenRequests.length; i++) {
    const reply = seen.replies[i];
    assert.equal(reply.ok, true, `${names[i]}: ${reply.error}`);
    assert.equal(reply.rev, 100 + i);
    const { structure, ...result } = reply.result;
    assert.deepEqual(result, seen.main[i], names[i]);
    assert.deepEqual(structure, seen.structures[i], `${names[i]} structure`);
    for (const warnings of [result.warnings, seen.main[i].warnings]) {
      assert.ok(!warnings.some((w) => w.code === 'segmenter-fallback'), `${names[i]}: the platform segmenter is used`);
    }
    // The page's engine in the web view gives the checked-in results of the sources under node.
    const golden = JSON.parse(readFileSync(GOLDEN[i].resultPath, 'utf8'));
    assert.deepEqual(seen.main[i], { ...golden, textRevision: 100 + i }, `${names[i]} golden result`);
  }
});

const check = async (request) => {
  const answer = await page.evaluateAsync(
    `QuorlinProofreader.check(${JSON.stringify(request)}).then((notes) => JSON.stringify(notes))`, 60000);
  assert.equal(answer.rejected, undefined, answer.rejected);
  return JSON.parse(answer.value);
};

test('a misspelling and a grammar error come back with their ranges and suggestions', { timeout: 90000 }, async () => {
  const notes = await check({ text: ARTICLE });
  const misspelled = ARTICLE.indexOf('recieved');
  const verb = ARTICLE.indexOf('have');
  assert.deepEqual(notes.map((n) => [n.category, n.from, n.to, n.exactText, n.fix && n.fix.replacement]), [
    ['spelling', misspelled, misspelled + 8, 'recieved', 'received'],
    ['grammar', verb, verb + 4, 'have', 'has'],
  ]);
});

test('British English accepts "colour"; a personal word silences its note', { timeout: 60000 }, async () => {
  const text = 'The colour of the Flurbix.';
  assert.deepEqual((await check({ text })).map((n) => n.exactText).sort(), ['Flurbix', 'colour']);
  assert.deepEqual((await check({ text, dialect: 'british' })).map((n) => n.exactText), ['Flurbix']);
  assert.deepEqual(await check({ text, dialect: 'british', personalWords: ['FLURBIX'] }), []);
});

const FAILED = 'Offline spelling and grammar could not run. Edit the article to retry, or turn these checks off in Settings.';
const CHECKED = 'Spelling and grammar checked offline.';
const status = () => page.evaluate(`document.getElementById('proofreadingStatus').textContent`);
const card = () => page.evaluate(`(() => {
  const c = document.querySelector('#issues .note-category'), e = document.querySelector('#issues .note-excerpt');
  return { category: c && c.textContent, excerpt: e && e.textContent };
})()`);

test('typing a pause where the checker traps, then a misspelling: the note comes back, checked offline', { timeout: 240000 }, async () => {
  await until('the editor', () => page.evaluate(`typeof QuorlinWorkspace === 'object' && !document.getElementById('editor').disabled`), 60000);
  await page.evaluate(`(() => {
    const e = document.getElementById('editor');
    e.value = '';
    e.dispatchEvent(new Event('input', { bubbles: true }));
    e.focus();
    return true;
  })()`);
  x(display.display, 'xdotool', ['windowactivate', '--sync', await app.windowId()]);
  const { type, keys } = desktopInput(() => display.display, { typeDelay: 40 });
  type('She barely b');
  await until('the checker to fail on the pause', async () => (await status()) === FAILED, 90000)
    .catch(async (e) => { throw new Error(`${e.message}; proofreading reads "${await status()}"`); });
  // The writer selects it all and types on: the next edit checks again.
  keys('ctrl+a');
  type('I recieved the letter.');
  await until('the misspelling checked', async () => (await status()) === CHECKED, 90000)
    .catch(async (e) => { throw new Error(`${e.message}; proofreading reads "${await status()}"`); });
  assert.equal(await page.evaluate(`document.getElementById('editor').value`), 'I recieved the letter.');
  assert.deepEqual(await card(), { category: 'Spelling', excerpt: 'recieved' });
});

test('the page made no request outside its own scheme and data/blob addresses', async () => {
  const href = await page.evaluate('location.href');
  const own = new URL(href).protocol;
  // The recorder sees a worker's requests: a probe worker asks its own scheme.
  const probeUrl = new URL('recorder-probe', href).href;
  await page.evaluateAsync(`new Promise((ok) => {
    const probe = 'fetch(${JSON.stringify(probeUrl)}).catch(() => {}).then(() => postMessage(1));';
    const w = new Worker(URL.createObjectURL(new Blob([probe], { type: 'text/javascript' })));
    w.onmessage = () => { w.terminate(); ok(1); };
  })`);
  await until('the probe request', () => requests.some((u) => u.endsWith('/recorder-probe')), 10000);
  const resources = await page.evaluate('performance.getEntriesByType("resource").map((e) => e.name)');
  const seen = [...requests, ...resources];
  assert.ok(seen.some((u) => u.startsWith('blob:')), `the worker's start is recorded: ${JSON.stringify(seen)}`);
  const foreign = seen.filter((u) => !u.startsWith(own) && !u.startsWith('data:') && !u.startsWith('blob:'));
  assert.deepEqual(foreign, []);
});
