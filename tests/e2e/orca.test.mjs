// What Orca itself says: the real screen reader (Debian's orca, started by
// orca-run.py) on the test's own display and accessibility bus, the app
// driven by keys, and each step's words read from Orca's speech. A step that
// Orca meets with silence fails. One application launch, one Orca.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifacts, desktopInput, screenshot, startApp, startDisplay, until } from './harness.mjs';
import { accessibilityAvailable, startAccessibility } from './a11y-bus.mjs';

const TEXT = 'I saw teh cat on Tuesday.\n\nThe the report needs tightening before Friday.';
const skip = accessibilityAvailable() && existsSync('/usr/lib/python3/dist-packages/orca/orca.py')
  ? false : 'Orca or the accessibility bus packages are not installed';

let display;
let a11y;
let orca;
let run;
let page;
let busDir;

before(async () => {
  if (skip) return;
  display = await startDisplay();
  busDir = mkdtempSync(join(tmpdir(), 'quorlin-orca-'));
  a11y = await startAccessibility({ dir: busDir, display: display.display });
  // Orca runs first, as it would from the writer's login.
  orca = await a11y.startOrca();
  run = await startApp(display.display, {
    env: a11y.env, window: true, readyMs: 120000,
    ready: `!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'`,
  });
  page = run.page;
});

after(async () => {
  await run?.finish();
  a11y?.stop();
  await display?.stop();
  if (busDir) rmSync(busDir, { recursive: true, force: true });
});

const { keys, type } = desktopInput(() => display.display, { keyDelay: 60 });
const dom = (expr) => page.evaluate(expr);
const focusEl = (selector) => dom(`document.querySelector(${JSON.stringify(selector)}).focus(), true`);
const said = (what, pred, from, timeoutMs) => orca.waitSaid(what, pred, { from, timeoutMs });

/** Runs a step; a failure leaves a screenshot behind. */
async function step(name, fn) {
  try {
    await fn();
  } catch (e) {
    console.error(`screenshot: ${screenshot(display.display, `orca-${name}`)}`);
    mkdirSync(artifacts, { recursive: true });
    const log = join(artifacts, `orca-${name}-debug.log`);
    copyFileSync(join(busDir, 'orca-debug.log'), log);
    console.error(`Orca's log: ${log}`);
    throw e;
  }
}

test('Review, then F2: Orca says the note the card shows', { skip, timeout: 120000 }, () => step('review', async () => {
  await dom(`(() => { const e = document.getElementById('editor'); e.value = ${JSON.stringify(TEXT)};
    e.setSelectionRange(0, 0); e.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
  let from = orca.mark();
  await focusEl('#viewReview');
  await said('the Review button', (t) => t.startsWith('Review toggle button'), from);
  keys('Return');
  await until('the Review view', () => dom(`document.body.dataset.review === 'review'`), 10000);
  await until('the review of the text', () => dom(`document.getElementById('issues').getAttribute('aria-busy') === 'false'
    && !!document.querySelector('#issues .note-category')`), 60000);
  from = orca.mark();
  keys('F2');
  // Orca names the regions it enters, then the note's head with the note itself.
  const heard = await said('the note after F2', (t) => / note \d+ of \d+/.test(t), from);
  const category = await dom(`document.querySelector('#issues .note-category').textContent`);
  assert.ok(heard.toLowerCase().includes(category.trim().toLowerCase()), `the category "${category}" of the note shown`);
}));

test('F2 and Shift+F2 with the focus on the note each speak the new note and its position', { skip, timeout: 90000 }, () => step('stepping', async () => {
  for (const [press, label] of [['F2', 'F2'], ['F2', 'F2 again'], ['shift+F2', 'Shift+F2']]) {
    const from = orca.mark();
    keys(press);
    const heard = await said(`the note after ${label}`, (t) => / note \d+ of \d+/.test(t), from);
    const shown = await dom(`(() => { const i = document.getElementById('issues');
      return [i.querySelector('.note-category').textContent, i.querySelector('.note-excerpt').textContent,
        document.getElementById('issuePosition').textContent]; })()`);
    const [n, total] = shown[2].split(' / ');
    assert.ok(heard.toLowerCase().includes(`${shown[0]}: ${shown[1]}, note ${n} of ${total}`.toLowerCase()),
      `${label}: Orca said ${JSON.stringify(heard)} for the note shown, ${JSON.stringify(shown)}`);
  }
}));

test('the Reviewer select is spoken with its value', { skip, timeout: 60000 }, () => step('reviewer', async () => {
  const from = orca.mark();
  await focusEl('#reviewerSel');
  const value = await dom(`document.getElementById('reviewerSel').selectedOptions[0].textContent`);
  await said('the Reviewer select', (t) => t.startsWith('Reviewer combo box'), from);
  await said(`the Reviewer's value "${value}"`, (t) => t === `${value}.` || t.includes(`combo box ${value}`) || t.includes(`combo box. ${value}`), from);
}));

// Orca keeps the name it first read for the button and WebKit sends no change
// of it: in about one run of three it still says "0 words". A known fault,
// reported as such until the button's name reaches Orca as it changes.
test('the word count is spoken as it shows', { skip, todo: 'Orca may speak the first count it read', timeout: 60000 }, () => step('words', async () => {
  const from = orca.mark();
  await focusEl('#openMetrics');
  const shown = await dom(`document.getElementById('statusWords').textContent`);
  await said(`the word count "${shown}"`, (t) => t.includes(`${shown} push button`), from);
}));
