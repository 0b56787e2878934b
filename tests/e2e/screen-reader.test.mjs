// What a screen reader hears from the real window: the application on an
// accessibility bus of the test's own, read through AT-SPI by a small reader
// (screen-reader.py) that reports the events it hears and the focused object,
// as Orca would read them. Keys are typed through X. One application launch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { desktopInput, launchApp, startDisplay, until, x } from './harness.mjs';
import { accessibilityAvailable, startAccessibility } from './a11y-bus.mjs';

const TEXT = 'I saw teh cat on Tuesday.\n\nThe the report needs tightening before Friday.';
const skip = accessibilityAvailable() ? false : 'the accessibility bus packages are not installed';

let display;
let a11y;
let app;
let page;
let reader;
let busDir;

before(async () => {
  if (skip) return;
  display = await startDisplay();
  busDir = mkdtempSync(join(tmpdir(), 'quorlin-a11y-'));
  a11y = await startAccessibility({ dir: busDir, display: display.display });
  app = await launchApp({ display: display.display, env: a11y.env });
  page = await app.loadedPage('typeof QuorlinWorkspace === "object" && !document.getElementById("editor").disabled', 120000);
  x(display.display, 'xdotool', ['windowactivate', '--sync', await app.windowId()]);
  // Every kind of event: the typing test counts state changes too.
  reader = await a11y.startReader({ all: true });
});

after(async () => {
  await app?.stop();
  app?.removeHome();
  a11y?.stop();
  await display?.stop();
  if (busDir) rmSync(busDir, { recursive: true, force: true });
});

const { keys: key } = desktopInput(() => display.display, { keyDelay: 60 });
const dom = (expr) => page.evaluate(expr);
const focusEl = (selector) => dom(`document.querySelector(${JSON.stringify(selector)}).focus(), true`);

/** Content added to the live region `id`, as the reader hears it: the event that carries `want`. */
const heardIn = (id, want) => (e) => e.kind === 'event' && e.type.startsWith('object:children-changed:add')
  && e.source && e.source.ids[0] === id && e.source.live === 'polite' && (typeof want === 'string' ? e.data === want : want.test(e.data || ''));

async function waitReview() {
  await until('the review of the text', () => dom(`document.getElementById('issues').getAttribute('aria-busy') === 'false'
    && !!document.querySelector('#issues .note-category')`), 60000);
}

// Announcements: what the page writes to its live regions reaches the reader.
const ANNOUNCED = [
  {
    name: 'entering Review and writing: the summary of the review is announced',
    async act() {
      await focusEl('#viewReview');
      key('Return');
      await until('the Review view', () => dom(`document.body.dataset.review === 'review'`), 10000);
      await focusEl('#editor');
      await dom(`(() => { const e = document.getElementById('editor'); e.value = ${JSON.stringify(TEXT)};
        e.setSelectionRange(0, 0); e.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
    },
    region: 'srStatus',
    hear: /^(grade .+|College plus|no steady grade yet), \d+ issues?, \d+ prose words?\.$/,
  },
  {
    name: 'Dismiss: "Note dismissed." is announced',
    async act() {
      await waitReview();
      await focusEl('#dismissNote');
      key('Return');
    },
    region: 'srStatus',
    hear: 'Note dismissed.',
  },
  {
    name: 'a save: the save status is heard changing to "Saved"',
    async act() {
      await focusEl('#editor');
      await dom(`(() => { const e = document.getElementById('editor'); e.setSelectionRange(e.value.length, e.value.length); return true; })()`);
      key('End', 'space', 'o', 'k');
    },
    region: 'statusSave',
    // An earlier save may still be heard: the edit's own comes after "Editing…".
    after: 'Editing…',
    hear: 'Saved',
  },
  {
    name: 'a notice: "Copy article" is heard on the notice line',
    async act() {
      await dom(`document.getElementById('moreMenu').open = true`);
      await focusEl('#btnCopy');
      key('Return');
    },
    region: 'copyNote',
    hear: /./,
  },
];

for (const c of ANNOUNCED) {
  test(c.name, { skip, timeout: 120000 }, async () => {
    let from = reader.mark();
    await c.act();
    if (c.after) from = reader.events.indexOf(await reader.waitFor(`"${c.after}" in ${c.region}`, heardIn(c.region, c.after), { from, timeoutMs: 60000 })) + 1;
    const e = await reader.waitFor(`"${c.hear}" in ${c.region}`, heardIn(c.region, c.hear), { from, timeoutMs: 60000 });
    assert.equal(e.data, await dom(`document.getElementById(${JSON.stringify(c.region)}).textContent`),
      'the reader hears the text the region shows');
  });
}

// A screen reader on a loaded machine comes to an announcement's event
// seconds after it, and reads the text then: texts handed over one after
// another must all still be there to read.
test('announcements made in a row are each still readable when a screen reader comes to them late', { skip, timeout: 60000 }, async () => {
  const texts = Array.from({ length: 6 }, (_, i) => `Announcement ${i + 1} of a burst.`);
  const from = reader.mark();
  for (const t of texts) await page.evaluateAsync(`window.__QUORLIN_DESKTOP__.announce(${JSON.stringify(t)})`);
  // Every text has been shown by the time the last one is heard shown.
  await reader.waitFor('the last text shown', (e) => e.kind === 'event' && e.type.startsWith('object:state-changed:showing')
    && e.detail1 === 1 && e.source && e.source.role === 'info bar' && e.source.name === texts.at(-1), { from, timeoutMs: 30000 });
  const readable = await reader.infoBars();
  assert.deepEqual(texts.filter((t) => !readable.includes(t)), [], `read now: ${JSON.stringify(readable)}`);
});

// What F2 and Shift+F2 say is asserted on Orca's speech (orca.test.mjs).
test("a card button is described by the note it acts on", { skip, timeout: 120000 }, async () => {
  await waitReview();
  await focusEl('#editor');
  key('F2');
  await until('the focus on the note', () => dom(`document.activeElement.id === 'noteCategory'`), 30000);
  const from = reader.mark();
  key('Tab');
  const button = await reader.focusWhere('a card button', (s) => s.role === 'push button', { from, timeoutMs: 30000 });
  const note = await dom(`document.getElementById('noteCategory').getAttribute('aria-label')`);
  assert.equal(button.description, note, `${button.name} is described by its note`);
});

// Controls that open a menu or a dialog are push buttons, not combo boxes.
const BUTTONS = [
  { selector: '#moreMenu > summary', name: 'More', expands: true },
  { selector: '#openArticles', name: 'Articles' },
  { selector: '#openMetrics', name: /^\d+ words?$/ },
  { selector: '#reviewOptions', name: 'Options' },
];

test('"More", "Articles", the word count and "Options" are push buttons; "More" reports it expands', { skip, timeout: 120000 }, async () => {
  await dom(`document.getElementById('moreMenu').open = false`);
  for (const b of BUTTONS) {
    const from = reader.mark();
    await focusEl(b.selector);
    const f = await reader.focusWhere(b.selector, (s) => (typeof b.name === 'string' ? s.name === b.name : b.name.test(s.name)), { from, timeoutMs: 30000 });
    assert.equal(f.role, 'push button', b.selector);
    assert.equal(f.hasPopup, false, `${b.selector} does not claim a popup, which makes it a combo box here`);
    if (b.expands) {
      assert.equal(f.expandable, true, `${b.selector} is expandable`);
      const before = reader.mark();
      key('Return');
      await reader.waitFor('"More" expanded', (e) => e.kind === 'event' && e.type.startsWith('object:state-changed:expanded')
        && e.detail1 === 1 && e.source && e.source.name === 'More', { from: before, timeoutMs: 30000 });
      key('Escape');
      await until('the menu closed', () => dom(`!document.getElementById('moreMenu').open`), 10000);
    }
  }
});

test('Tab goes round the controls and back to the first, with a name at every stop', { skip, timeout: 300000 }, async () => {
  await dom(`document.querySelectorAll('details[open]').forEach((d) => { d.open = false; }), true`);
  let from = reader.mark();
  await focusEl('a.skip');
  const first = await reader.focusWhere('the first control', (s) => s.name === 'Skip to article', { from, timeoutMs: 30000 });
  const stops = [first];
  for (let i = 0; i < 80; i++) {
    from = reader.mark();
    key('Tab');
    const f = await reader.focusWhere(`the focus after Tab ${i + 1}`, () => true, { from, timeoutMs: 30000 });
    if (f.name === first.name && f.role === first.role) break;
    stops.push(f);
    assert.notEqual(f.name, '', `Tab ${i + 1} stops on a ${f.role} without a name, after ${stops.slice(-3, -1).map((s) => s.name).join(', ')}`);
  }
  assert.ok(stops.length < 80, 'Tab comes back to the first control');
  assert.ok(stops.some((s) => s.name === 'Document body. Plain text, Markdown friendly.'), 'the round passes the editor');
  assert.ok(stops.some((s) => s.ids[0] === 'dismissNote'), 'and the card');
});

test('the native Save As dialog has a title', { skip, timeout: 120000 }, async () => {
  const from = reader.mark();
  await focusEl('#editor');
  key('ctrl+s');
  const e = await reader.waitFor('a new window', (m) => m.kind === 'event' && m.type.startsWith('window:create')
    && m.source && m.source.role !== 'frame', { from, timeoutMs: 60000 });
  assert.equal(e.source.name, 'Save As', `the new ${e.source.role} is named`);
  const find = () => { try { return x(display.display, 'xdotool', ['search', '--name', '^Save As$']).trim(); } catch { return ''; } };
  const dialog = await until('the dialog window', () => find().split('\n')[0], 30000);
  x(display.display, 'xdotool', ['windowactivate', '--sync', dialog]);
  key('Escape');
  await until('the dialog closed', () => !find(), 30000);
});

// What typing sends a screen reader besides the editor's own change: no state
// change of an object out of sight (the outline in its closed dialog, the
// card in Write), and a live region written only with a text other than the
// one it holds. Typed in bursts, each with the pause that has its review drawn.
test('typing 200 characters changes no state of a hidden element and writes a live region only when its text changes', { skip, timeout: 300000 }, async () => {
  x(display.display, 'xdotool', ['windowactivate', '--sync', await app.windowId()]);
  await dom(`document.querySelectorAll('dialog[open]').forEach((d) => d.close()), true`);
  const words = () => dom(`document.getElementById('statusWords').textContent`);
  // Each live region's text after each write of it, as the page makes them.
  await dom(`(() => {
    window.__liveWrites = {};
    for (const region of document.querySelectorAll('[aria-live], [role=status]')) {
      if (!region.id) continue;
      const texts = (window.__liveWrites[region.id] = [region.textContent]);
      new MutationObserver(() => texts.push(region.textContent)).observe(region, { childList: true, characterData: true, subtree: true });
    }
    return true;
  })()`);
  const from = reader.mark();
  const burst = 'and the cat sat down ';
  let typed = 0;
  // The main window's own: a dialog of an earlier step may still be going.
  const heardFrom = (at) => reader.events.slice(at).filter((e) => e.kind === 'event' && e.source?.window?.role === 'frame');
  const where = (e) => `${e.type} ${e.detail1} [${e.source.ids.join(' < ') || `${e.source.role} "${e.source.name}"`}]`;
  const hidden = [];
  for (const view of ['viewWrite', 'viewReview']) {
    await focusEl(`#${view}`);
    key('Return');
    await until(view, () => dom(`document.body.dataset.review === ${JSON.stringify(view === 'viewReview' ? 'review' : 'write')}`), 10000);
    await focusEl('#editor');
    await dom(`(() => { const e = document.getElementById('editor'); e.setSelectionRange(e.value.length, e.value.length); return true; })()`);
    const typingFrom = reader.mark();
    for (let i = 0; i < 5; i++, typed += burst.length) {
      const before = await words();
      x(display.display, 'xdotool', ['type', '--delay', '40', burst]);
      await until('the burst in the editor and its review drawn', async () => (await dom(`document.getElementById('editor').value.endsWith(${JSON.stringify(burst.repeat(i + 1))})`))
        && (await words()) !== before, 60000);
    }
    // Out of sight in this view by the page itself, which the web view does
    // not always tell (the outline in its closed dialog reads as showing).
    // The focus moves only where the test puts it, an object removed or
    // hidden says so, and one just added (an announcement) tells whether it
    // has a tooltip: none is a state the page changes.
    const states = heardFrom(typingFrom).filter((e) => e.type.startsWith('object:state-changed')
      && !/:(showing|visible|defunct|focused|has-tooltip)/.test(e.type));
    const ids = [...new Set(states.map((e) => e.source.ids[0]).filter(Boolean))];
    const unseen = new Set(await dom(`${JSON.stringify(ids)}.filter((id) => {
      const el = document.getElementById(id); return !!el && el.getClientRects().length === 0; })`));
    hidden.push(...states.filter((e) => e.source.showing === false || unseen.has(e.source.ids[0])).map((e) => `${view}: ${where(e)}`));
  }
  assert.ok(typed >= 200, `${typed} characters typed`);
  assert.deepEqual(hidden, [], 'no state of an object out of sight changes');
  await until('the typing saved', async () => (await dom(`document.getElementById('statusSave').textContent`)) === 'Saved', 60000);
  // The last write of a region has reached the reader once it shows its text.
  await until('the reader to hear the save', () => reader.events.slice(from).some(heardIn('statusSave', 'Saved')), 30000);
  // What the page wrote in each live region, write by write (a write is a
  // mutation of the region), none the same as the text before it; and what
  // the reader heard added there is a text the page wrote. The web view
  // sends the changes of one frame together, so the reader alone cannot
  // tell a rewrite from a state passed through and back. (An object added
  // may be one part of what was written, and styles may set its case.)
  const wrote = await dom('window.__liveWrites');
  const again = [];
  for (const [id, texts] of Object.entries(wrote)) {
    texts.forEach((t, i) => { if (i > 0 && texts[i - 1] === t) again.push(`${id}: "${t}"`); });
  }
  const unknown = heardFrom(from).filter((e) => e.source.live && e.source.ids[0] && wrote[e.source.ids[0]]
    && /^object:children-changed:add/.test(e.type) && e.data && !wrote[e.source.ids[0]].some((t) => t.toLowerCase().includes(e.data.toLowerCase())))
    .map((e) => `${e.source.ids[0]}: "${e.data}"`);
  assert.deepEqual(unknown, [], 'the reader hears in a live region the texts the page wrote there');
  assert.deepEqual(again, [], 'a live region is written only with a new text');
});
