// The review of a hostile text in the real window: an article of one
// sentence pasted over and over to 100,000 characters, opened at start-up,
// is analysed, proofread and drawn with the web process's memory bounded and
// the page answering throughout; a note of it is dismissed at once. Then a
// text with no spaces at all, which the checker is not given to read.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { articlePath, clickRecordingSaid, libraryDir, newHome, pageThread, startSession, until, untilSaid, webProcesses } from './harness.mjs';

const SENTENCE = 'The quick review of this article really shows that the plan was very clearly written by the team. ';
const BODY = SENTENCE.repeat(Math.ceil(100000 / SENTENCE.length)).slice(0, 100000);
const CHECKED = 'Spelling and grammar checked offline.';
// Loose enough for a busy machine: the memory a little over the 1.2 GB goal,
// four times the quarter-second goal for a stall (the sentence held the
// page 2.8 s at a time, and the web process near 2 GB, before its bounds).
const RSS_LIMIT_MB = 1536;
const STALL_LIMIT_MS = 1000;

let session;
let page;
let peak = 0;
let sampler;

function seededHome() {
  const home = newHome();
  const library = libraryDir(home);
  mkdirSync(join(library, 'articles'), { recursive: true });
  const at = new Date(Date.UTC(2024, 0, 1)).toISOString();
  writeFileSync(articlePath(library, 'pasted'), JSON.stringify({ id: 'pasted', title: 'Pasted', body: BODY, modeId: 'clear',
    createdAt: at, updatedAt: at, ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [] }));
  writeFileSync(join(library, 'prefs.json'), JSON.stringify({ review: 'review', workspace: { activeId: 'pasted', positions: {} } }));
  return home;
}

const rssMb = (pid) => {
  try { return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024; } catch { return 0; }
};

before(async () => {
  session = await startSession({ home: seededHome(), ready: `typeof QuorlinWorkspace === "object"
    && document.getElementById('editor').value.length === ${BODY.length}` });
  ({ page } = session);
  sampler = setInterval(() => { for (const pid of webProcesses(session.app)) peak = Math.max(peak, rssMb(pid)); }, 100);
  await pageThread.start(page);
});

after(async () => {
  clearInterval(sampler);
  await session?.stop();
});

const text = (id) => page.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);

test('a sentence repeated to 100,000 characters is reviewed and proofread, memory bounded, the page answering', { timeout: 240000 }, async () => {
  await until('the review and its proofreading', async () => (await text('proofreadingStatus')) === CHECKED
    && (await page.evaluate(`document.getElementById('issues').getAttribute('aria-busy') === 'false'`)), 120000);
  const [, total] = (await text('issuePosition')).split(' / ').map(Number);
  assert.ok(total > 2000, `every sentence has its notes: ${await text('issuePosition')}`);
  assert.equal(await text('issueCount'), `(${total})`);

  // A dismissal keys the whole text's notes again. What the live region says
  // is recorded: the review's own announcement may follow and replace it.
  await clickRecordingSaid(page, 'dismissNote');
  await until('the dismissal', async () => (await text('issueCount')) === `(${total - 1})`, 30000);
  await untilSaid(page, '"Note dismissed." said', 'Note dismissed.');

  const stall = await pageThread.longest(page);
  assert.ok(stall < STALL_LIMIT_MS, `the page's thread was held ${stall} ms at a time`);
  assert.ok(peak > 0 && peak < RSS_LIMIT_MB, `the web process peaked at ${Math.round(peak)} MB`);
});

test('a text of 100,000 characters without a space: proofreading says the paragraph was not read, memory bounded', { timeout: 240000 }, async () => {
  peak = 0;
  await pageThread.longest(page);
  await page.evaluate(`(() => {
    const e = document.getElementById('editor');
    e.focus();
    e.value = ${JSON.stringify('abcdefghij'.repeat(10000))};
    e.setSelectionRange(0, 0);
    e.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  })()`);
  await until('the proofreading line', async () => (await text('proofreadingStatus'))
    === 'Spelling and grammar checked offline, except one paragraph the checker could not read.', 120000);
  const stall = await pageThread.longest(page);
  assert.ok(stall < STALL_LIMIT_MS, `the page's thread was held ${stall} ms at a time`);
  assert.ok(peak > 0 && peak < RSS_LIMIT_MB, `the web process peaked at ${Math.round(peak)} MB`);
});
