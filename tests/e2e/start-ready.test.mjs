// The first moments after start in the real window, with a 1,000-word article
// in the library: the status bar shows the article's true word count as soon
// as the article shows (never "0 words" for it while its analysis runs), the
// spoken summary waits for a result on screen, and a key typed as soon as the
// page reports ready lands in the article. One launch, whose page is started
// again with a sampler the web view runs before the page's own scripts: it
// records every state the screen passes through, from before the article loads.
// Then, in a library slow to list, keys typed while the page is still starting
// all land in the article, in order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { activate, desktopInput, launchApp, libraryDir, newHome, screenshot, startDisplay, until } from './harness.mjs';
import { analyze } from '../../page/src/engine/index.js';
import { prng } from '../../page/tests/support/prng.mjs';

const WORDS = ('the writer keeps a draft of every article and reads it again before the deadline while the editor '
  + 'checks each figure in the table twice').split(' ');

/** About 1,000 words with what the word count must get right: numbers, emoji, a heading, code and a link. */
function article() {
  const rand = prng(47);
  const paragraphs = ['# A heading of four words'];
  while (paragraphs.join(' ').split(/\s+/).length < 1000) {
    const sentences = [];
    for (let s = 0; s < 5; s++) {
      const n = 8 + Math.floor(rand() * 14);
      const words = Array.from({ length: n }, () => WORDS[Math.floor(rand() * WORDS.length)]);
      if (rand() < 0.3) words.push(String(Math.floor(rand() * 2000)));
      if (rand() < 0.1) words.push('👍');
      sentences.push(`${words.join(' ')[0].toUpperCase()}${words.join(' ').slice(1)}.`);
    }
    paragraphs.push(sentences.join(' '));
  }
  paragraphs.push('```\nconst x = 1;\n```', 'See [the notes](https://example.com/notes) for more.');
  return paragraphs.join('\n\n');
}

const BODY = article();
const ID = 'start-ready';

/** A library holding the article, opened at start, and `others` more of the same length. */
/** Stops the app and its display; a failed run leaves a screenshot and the app's last words. */
async function endRun(display, app, ok, name) {
  if (!ok) {
    try { console.error(`screenshot: ${screenshot(display.display, name)}\n${app.out.stderr.slice(-3000)}`); } catch { /* none */ }
  }
  await app.stop();
  app.removeHome();
  await display.stop();
}

function seededHome(others = 0) {
  const home = newHome();
  const library = libraryDir(home);
  mkdirSync(join(library, 'articles'), { recursive: true });
  const at = new Date(Date.UTC(2024, 0, 1)).toISOString();
  const write = (id, title, body) => writeFileSync(join(library, 'articles', `${id}.json`), JSON.stringify({
    id, title, body, modeId: 'clear', createdAt: at, updatedAt: at,
    ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
  }));
  write(ID, 'Start ready', BODY);
  for (let i = 0; i < others; i++) write(`other-${String(i).padStart(5, '0')}`, `Other ${i}`, BODY);
  writeFileSync(join(library, 'prefs.json'), JSON.stringify({ workspace: { activeId: ID, positions: {} } }));
  return home;
}

// Every change of what the writer can see or hear, sampled between the page's
// tasks (the only moments it can be painted).
// Run by the web view before any script of the page's, from the document's
// start: until the markup is there, nothing is taken.
const SAMPLER = `(() => {
  const samples = [];
  const take = () => {
    const e = document.getElementById('editor');
    if (!e || !document.getElementById('detailsList') || !document.getElementById('srStatus')) return;
    const s = {
      words: document.getElementById('statusWords')?.textContent ?? '',
      length: e.value.length,
      drawn: document.getElementById('detailsList').children.length > 0,
      spoken: document.getElementById('srStatus').textContent,
    };
    const last = samples.at(-1);
    if (!last || last.words !== s.words || last.length !== s.length || last.drawn !== s.drawn || last.spoken !== s.spoken) samples.push(s);
  };
  window.startSamples = samples;
  setInterval(take, 4);
})();`;

// What the page's own tests and benches take as ready: the interface is there and the editor takes keys.
const READY = `typeof QuorlinWorkspace === 'object' && !document.getElementById('editor').disabled`;

test('after start: the true word count at once, the summary only for a result on screen, and the first key kept', { timeout: 240000 }, async () => {
  const expected = analyze({ text: BODY }).metrics.totalWords;
  assert.ok(expected > 990, `the article has its thousand words (${expected})`);
  const display = await startDisplay();
  const app = await launchApp({ display: display.display, home: seededHome() });
  let ok = false;
  try {
    const page = await app.page();
    // The page is started again with the sampler in before it, so that the
    // sampler sees it from its first state however soon the article loads.
    for (const [method, params] of [['Page.enable', {}], ['Page.setBootstrapScript', { source: SAMPLER }]]) {
      assert.equal((await page.send(method, params)).error, undefined, `the inspector's ${method}`);
    }
    await until('the page\'s first start to end', () => page.evaluate(`location.protocol === 'quorlin:' && ${READY}`), 120000);
    await page.send('Page.reload', {});
    await until('the page started again with the sampler', () => page.evaluate(`Array.isArray(window.startSamples)`).catch(() => false), 120000, 5);
    const win = await app.windowId();
    await activate(display.display, win);
    await until('the page ready', () => page.evaluate(READY), 120000, 5);
    desktopInput(() => display.display).keys('Z');
    await until('the key in the article', () => page.evaluate(
      `document.getElementById('editor').value.length === ${BODY.length + 1}`), 30000);
    const value = await page.evaluate(`document.getElementById('editor').value`);
    assert.equal(value.replace('Z', ''), BODY, 'the key went into the article, which is otherwise as stored');

    await until('the summary spoken', () => page.evaluate(`document.getElementById('srStatus').textContent !== ''`), 120000);
    const samples = await page.evaluate('JSON.stringify(window.startSamples)').then(JSON.parse);
    const shown = samples.filter((s) => s.length === BODY.length);
    assert.ok(shown.length > 0, 'the article was seen before the key');
    assert.ok(samples[0].length === 0, 'the sampler started before the article loaded, so its first count was seen');
    for (const s of shown) assert.equal(s.words, `${expected} words`, `the count shown with the article: ${JSON.stringify(samples)}`);
    const spokenBeforeResult = samples.filter((s) => s.spoken !== '' && !s.drawn);
    assert.deepEqual(spokenBeforeResult, [], 'a summary spoken with no result on screen');
    const summary = samples.find((s) => s.spoken !== '').spoken;
    assert.match(summary, /\d+ issues?, \d+ prose words?\.$/);
    assert.doesNotMatch(summary, /\b0 prose words/);
    ok = true;
  } finally {
    await endRun(display, app, ok, 'start-ready');
  }
});

test('keys typed while the page starts all land in the article, in order', { timeout: 240000 }, async () => {
  const TYPED = 'Held keys land.';
  const display = await startDisplay();
  // Some 12 MB of articles to list keep the page starting for a while after its scripts run.
  const app = await launchApp({ display: display.display, home: seededHome(2000) });
  let ok = false;
  try {
    await activate(display.display, await app.windowId());
    const page = await app.page();
    // The page's key holder is its first script; from then on a key reaches the
    // page. The page's own record of each key notes whether it was ready then.
    await until('the page\'s first script', () => page.evaluate(`location.protocol === 'quorlin:' && typeof QuorlinHeldKeys === 'object'`), 120000, 5);
    await page.evaluate(`(() => {
      window.keyLog = [];
      window.addEventListener('keydown', (e) => window.keyLog.push({ key: e.key, ready: ${READY} }), true);
      return true;
    })()`);
    desktopInput(() => display.display).type(TYPED, 15);
    await until('the keys in the article', () => page.evaluate(
      `document.getElementById('editor').value.length === ${BODY.length + TYPED.length}`), 120000);
    const log = await page.evaluate('JSON.stringify(window.keyLog)').then(JSON.parse);
    assert.equal(log.filter((k) => k.key.length === 1).map((k) => k.key).join(''), TYPED, 'the page heard each key once');
    assert.ok(log.some((k) => !k.ready), `no key reached the page before it was ready: ${JSON.stringify(log)}`);
    const value = await page.evaluate(`document.getElementById('editor').value`);
    assert.ok(value.includes(TYPED), `the keys in order: ${JSON.stringify(value.slice(0, 80))}`);
    assert.equal(value.replace(TYPED, ''), BODY, 'the article is otherwise as stored');
    ok = true;
  } finally {
    await endRun(display, app, ok, 'start-held-keys');
  }
});
