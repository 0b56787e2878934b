// In the real web view: the page's own QuorlinProofreader, with the real
// worker script and checker, answers a short article offline, recovers from
// a pause where the checker traps, and the page (its workers included)
// issues no request outside its own scheme and data:/blob: addresses.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { desktopInput, launchApp, startDisplay, until, x } from './harness.mjs';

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
  await app.loadedPage('typeof QuorlinProofreaderSrc === "string" && typeof QuorlinProofreader === "object"');
});

after(async () => {
  await app?.stop();
  app?.removeHome();
  await display?.stop();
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
