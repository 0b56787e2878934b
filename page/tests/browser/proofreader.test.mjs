// The offline proofreader in the built page, in chromium: the real worker
// script (the page's proofreader-worker.js) and checker behind the page's
// QuorlinProofreader.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openPage, useBrowserPage } from './harness.mjs';

const checker = JSON.parse(readFileSync(new URL('../../../node_modules/harper.js/package.json', import.meta.url), 'utf8'));
const licence = readFileSync(new URL('../../../node_modules/harper.js/LICENSE', import.meta.url), 'utf8');

const ARTICLE = 'A short article.\n\nI recieved the letter yesterday. She have a red car.\n';

let tab;
const shared = useBrowserPage({}, async () => {
  tab = await openPage(shared.browser.context, shared.server.url);
  // Requests of the page's workers are reported to the page as well; the
  // context's record also catches anything outside the tab.
  shared.browser.context.on('request', (r) => tab.requests.push(r.url()));
});

const check = (request) => tab.page.evaluate((r) => window.QuorlinProofreader.check(r), request);

test('a misspelling and a grammar error come back as notes with their ranges and suggestions', async () => {
  // The worker's script is the page's resource beside it, not a text in the page.
  assert.equal(await tab.page.evaluate(() => typeof QuorlinProofreaderSrc), 'undefined');
  const notes = await check({ text: ARTICLE, dialect: 'american' });
  const spelling = notes.find((n) => n.category === 'spelling');
  const grammar = notes.find((n) => n.category === 'grammar');
  assert.ok(spelling && grammar, JSON.stringify(notes));

  const misspelled = ARTICLE.indexOf('recieved');
  assert.deepEqual([spelling.from, spelling.to, spelling.exactText], [misspelled, misspelled + 8, 'recieved']);
  assert.equal(spelling.fix.replacement, 'received');
  assert.equal(spelling.id, `${spelling.ruleId}@${spelling.from}-${spelling.to}`);
  assert.match(spelling.ruleId, /^scrivet:/);

  const verb = ARTICLE.indexOf('have');
  assert.deepEqual([grammar.from, grammar.to, grammar.exactText], [verb, verb + 4, 'have']);
  assert.equal(grammar.fix.replacement, 'has');
  assert.deepEqual(notes.map((n) => n.exactText), ['recieved', 'have']);
});

test('British English accepts "colour"; a personal word silences its note', async () => {
  const text = 'The colour of the Flurbix.';
  const american = await check({ text, dialect: 'american' });
  assert.deepEqual(american.map((n) => n.exactText).sort(), ['Flurbix', 'colour']);
  const british = await check({ text, dialect: 'british' });
  assert.deepEqual(british.map((n) => n.exactText), ['Flurbix']);
  const personal = await check({ text, dialect: 'british', personalWords: ['flurbix'] });
  assert.deepEqual(personal, []);
});

test('a text that traps the checker fails only its own check; a trapping paragraph costs only itself', async () => {
  const seen = await tab.page.evaluate(async () => {
    const P = window.QuorlinProofreader;
    const trap = await P.check({ text: 'She barely b' }).then(() => 'answered', (e) => e.message);
    const after = await P.check({ text: 'I recieved it.' });
    const mixed = await P.check({ text: 'I recieved it.\n\nShe barely b\n\nTeh end.\n' });
    return { trap, after: after.map((n) => n.exactText), mixed: mixed.map((n) => [n.exactText, n.from]), unchecked: mixed.uncheckedParagraphs };
  });
  assert.notEqual(seen.trap, 'answered');
  assert.deepEqual(seen.after, ['recieved']);
  assert.deepEqual(seen.mixed, [['recieved', 2], ['Teh', 30]]);
  assert.equal(seen.unchecked, 1);
});

test('the client answers superseded and reset checks in the page', async () => {
  const outcome = await tab.page.evaluate(async () => {
    const P = window.QuorlinProofreader;
    const settle = (p) => p.then((v) => `ok ${v.length}`, (e) => e.message);
    const first = settle(P.check({ text: 'Teh one.' }));
    const second = settle(P.check({ text: 'Teh two.' }));
    const third = settle(P.check({ text: 'Teh three.' }));
    const done = await Promise.all([first, second, third]);
    const pending = settle(P.check({ text: 'Teh four.' }));
    P.reset();
    done.push(await pending);
    done.push(await settle(P.check({ text: 'Teh five.' })));
    return done;
  });
  assert.deepEqual(outcome, ['ok 1', 'Superseded proofreading request.', 'ok 1', 'Proofreading reset.', 'ok 1']);
});

test('About names the checker with its version, and the notices carry its licence', async () => {
  const about = await tab.page.evaluate(() => ({
    text: document.querySelector('.settings-about > p.muted').textContent,
    notices: document.querySelector('.settings-about .third-party-notices').textContent,
  }));
  assert.match(about.text, /^English-first, entirely offline\. .+ Harper /);
  assert.ok(about.text.includes(`Harper ${checker.version}`), about.text);
  assert.equal(checker.license, 'Apache-2.0');
  assert.ok(about.notices.includes(licence.trim()), 'the full licence text');
  assert.ok(about.notices.includes(`harper.js`) && about.notices.includes(checker.version));
  const source = await tab.page.evaluate(() => QuorlinProofreader.check({ text: 'Teh end.' }).then((n) => n[0].source));
  assert.ok(source.includes(checker.version), source);
});

test('the page made no network request', async () => {
  // The record sees a worker's requests: a probe worker asks the page's own server.
  const probe = new URL('recorder-probe', shared.server.url).href;
  await tab.page.evaluate((url) => new Promise((ok) => {
    const w = new Worker(URL.createObjectURL(new Blob([`fetch(${JSON.stringify(url)}).catch(() => {}).then(() => postMessage(1));`])));
    w.onmessage = () => { w.terminate(); ok(); };
  }), probe);
  assert.ok(tab.requests.includes(probe), 'requests of workers are recorded');
  assert.deepEqual(tab.foreign(), []);
});
