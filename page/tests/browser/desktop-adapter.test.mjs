// The desktop adapter in chromium against a fake shell page API object: the
// bridge's members and their commands, loadDoc's strict sequence, failures
// passed through unchanged, close handling and every menu id.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { build } from 'esbuild';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve } from './harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

// The controls the adapter drives, and a log of what reaches them.
const FIXTURE = `<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8"><title>adapter</title></head><body>
<button id="btnNew">New</button><button id="btnOpen">Import</button><button id="btnDownload">Markdown</button>
<button id="viewWrite">Write</button><button id="viewReview">Review</button>
<input id="fontSize" type="range" min="13" max="24" step="1" value="16">
<select id="themeSel"><option value="system">System</option><option value="light">Light</option><option value="dark">Dark</option></select>
<input id="findInput" type="text"><textarea id="editor"></textarea><button id="other">Other</button>
<div id="layer" aria-hidden="true">Layer text</div><div id="plain">Plain text</div>
<script>
  window.__log = [];
  document.addEventListener('click', (e) => __log.push('click:' + e.target.id));
  document.addEventListener('input', (e) => __log.push('input:' + e.target.id + '=' + e.target.value));
  document.addEventListener('change', (e) => __log.push('change:' + e.target.id + '=' + e.target.value));
  window.addEventListener('quorlin-find', (e) => __log.push('quorlin-find:' + e.cancelable + ':' + (document.activeElement && document.activeElement.id)));
</script>
<script src="desktop-adapter.js"></script>
</body></html>`;

// Installed before any page script: a shell object that records each call,
// answers from a per-command queue and counts calls in flight.
function fakeShell(mode) {
  if (mode === 'absent') return;
  const fake = { calls: [], handlers: {}, answers: {}, inFlight: 0, maxInFlight: 0, returned: [] };
  window.__fake = fake;
  const invoke = (cmd, args) => {
    fake.calls.push({ cmd, keys: Object.keys(args), args });
    fake.inFlight += 1;
    fake.maxInFlight = Math.max(fake.maxInFlight, fake.inFlight);
    const queue = fake.answers[cmd] || [];
    const a = queue.length ? queue.shift() : { ok: true, value: null };
    const p = new Promise((ok, fail) => setTimeout(() => {
      fake.inFlight -= 1;
      if (a.ok) ok(a.value); else fail(a.value);
    }, a.delay || 0));
    fake.returned.push(p);
    return p;
  };
  const listen = (event, handler) => {
    (fake.handlers[event] ||= []).push(handler);
    return Promise.resolve(() => {});
  };
  window.__QUORLIN_SHELL__ = {
    core: mode === 'no-invoke' ? {} : { invoke },
    event: mode === 'no-event' ? undefined : { listen },
  };
}

let browser;
let server;
let dir;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'quorlin-adapter-'));
  writeFileSync(join(dir, 'index.html'), FIXTURE);
  const adapter = await build({
    entryPoints: [join(root, 'page', 'ui', 'desktop-adapter.js')], bundle: true, write: false, format: 'iife', logLevel: 'error',
  });
  writeFileSync(join(dir, 'desktop-adapter.js'), adapter.outputFiles[0].text);
  server = await serve(dir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(dir, { recursive: true, force: true });
});

async function open(mode = 'full') {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.addInitScript(fakeShell, mode);
  await page.goto(server.url, { waitUntil: 'load' });
  return { page, errors };
}

/** Queues answers: { cmd: [{ ok, value, delay }] }. */
const answer = (page, table) => page.evaluate((t) => {
  for (const [cmd, list] of Object.entries(t)) (window.__fake.answers[cmd] ||= []).push(...list);
}, table);
const calls = (page) => page.evaluate(() => window.__fake.calls.map((c) => [c.cmd, c.keys]));

test('without the shell object, or without its invoke function, nothing is defined', async () => {
  for (const mode of ['absent', 'no-invoke']) {
    const { page, errors } = await open(mode);
    assert.equal(await page.evaluate(() => '__QUORLIN_DESKTOP__' in window), false, mode);
    if (mode === 'no-invoke') assert.deepEqual(await page.evaluate(() => Object.keys(window.__fake.handlers)), []);
    assert.deepEqual(errors, []);
    await page.close();
  }
  // Without the event subscription the bridge still stands.
  const { page } = await open('no-event');
  assert.equal(await page.evaluate(() => window.__QUORLIN_DESKTOP__.library), true);
  await page.close();
});

test('members in order, their commands and argument keys, the shell\'s promise returned as is', async () => {
  const { page, errors } = await open();
  const keys = await page.evaluate(() => Object.keys(window.__QUORLIN_DESKTOP__));
  assert.deepEqual(keys, ['loadDoc', 'retryLibrary', 'library', 'chooseFolder', 'saveDoc', 'savePrefs', 'clearAll',
    'copyText', 'announce', 'saveFile']);
  assert.equal(await page.evaluate(() => window.__QUORLIN_DESKTOP__.library), true);
  assert.deepEqual(await page.evaluate(() => Object.keys(window.__fake.handlers)), ['quorlin-close', 'quorlin-menu', 'quorlin-menu-closed']);

  const rows = [
    ['retryLibrary', [], 'quorlin_library_retry', {}],
    ['chooseFolder', [], 'quorlin_choose_folder', {}],
    ['saveDoc', [{ doc: { id: 'a' }, prefs: { theme: 'dark' }, other: 1 }], 'quorlin_library_save',
      { doc: { id: 'a' }, prefs: { theme: 'dark' } }],
    ['savePrefs', [{ fontSize: 18 }], 'quorlin_save_prefs', { prefs: { fontSize: 18 } }],
    ['clearAll', [], 'quorlin_clear', {}],
    ['copyText', ['Hello'], 'quorlin_copy', { text: 'Hello' }],
    ['announce', ['Note dismissed.'], 'quorlin_announce', { text: 'Note dismissed.' }],
    ['saveFile', ['notes.md', '# Notes'], 'quorlin_save_as', { name: 'notes.md', content: '# Notes' }],
  ];
  for (const [member, args, cmd, sent] of rows) {
    const reply = { answered: member, nested: [1, 2] };
    await answer(page, { [cmd]: [{ ok: true, value: reply }] });
    const seen = await page.evaluate(async ([m, a]) => {
      const before = window.__fake.returned.length;
      const p = window.__QUORLIN_DESKTOP__[m](...a);
      const same = p === window.__fake.returned[before];
      const last = window.__fake.calls[window.__fake.calls.length - 1];
      return { same, value: await p, cmd: last.cmd, keys: last.keys, args: last.args };
    }, [member, args]);
    assert.equal(seen.same, true, `${member} returns the shell's own promise`);
    assert.equal(seen.cmd, cmd, member);
    assert.deepEqual(seen.keys, Object.keys(sent), member);
    assert.deepEqual(seen.args, sent, member);
    assert.deepEqual(seen.value, reply, member);

    // A failure text reaches the caller unchanged.
    await answer(page, { [cmd]: [{ ok: false, value: `failed: ${member}` }] });
    const reason = await page.evaluate(([m, a]) => window.__QUORLIN_DESKTOP__[m](...a).then(() => 'resolved', (e) => e),
      [member, args]);
    assert.equal(reason, `failed: ${member}`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

const STATE = (over = {}) => ({ doc: null, prefs: { theme: 'light' }, recovered: false, needs_folder: false,
  location: '/lib/one', ...over });
const LISTING = (over = {}) => ({ articles: [{ id: 'a' }], recovered: [], ...over });

test('loadDoc runs one command after the other and answers the load result', async () => {
  const cases = [
    {
      name: 'a library folder is set',
      answers: { quorlin_load: [{ ok: true, value: STATE({ doc: { body: 'old' } }), delay: 20 }],
        quorlin_library_load: [{ ok: true, value: LISTING(), delay: 5 }] },
      calls: ['quorlin_load', 'quorlin_library_load'],
      result: { doc: null, prefs: { theme: 'light' }, articles: [{ id: 'a' }], location: '/lib/one', recovered: false, recoveredIds: [], unreadable: [], tooLong: [], viewRestarted: false },
    },
    {
      name: 'no folder yet: the dialog comes first, the second load replaces the first',
      answers: {
        quorlin_load: [{ ok: true, value: STATE({ needs_folder: true, recovered: true }), delay: 5 },
          { ok: true, value: STATE({ prefs: null, location: '/lib/chosen' }), delay: 5 }],
        quorlin_choose_folder: [{ ok: true, value: '/lib/chosen', delay: 40 }],
        quorlin_library_load: [{ ok: true, value: LISTING({ articles: [] }) }],
      },
      calls: ['quorlin_load', 'quorlin_choose_folder', 'quorlin_load', 'quorlin_library_load'],
      result: { doc: null, prefs: null, articles: [], location: '/lib/chosen', recovered: false, recoveredIds: [], unreadable: [], tooLong: [], viewRestarted: false },
    },
    {
      name: 'the folder dialog cancelled: the default library is listed',
      answers: {
        quorlin_load: [{ ok: true, value: STATE({ needs_folder: true }) }, { ok: true, value: STATE({ location: '/default' }) }],
        quorlin_choose_folder: [{ ok: true, value: null }],
        quorlin_library_load: [{ ok: true, value: LISTING() }],
      },
      calls: ['quorlin_load', 'quorlin_choose_folder', 'quorlin_load', 'quorlin_library_load'],
      result: { doc: null, prefs: { theme: 'light' }, articles: [{ id: 'a' }], location: '/default', recovered: false, recoveredIds: [], unreadable: [], tooLong: [], viewRestarted: false },
    },
    {
      name: 'one recovered article id, unreadable and too large files',
      answers: { quorlin_load: [{ ok: true, value: STATE() }],
        quorlin_library_load: [{ ok: true, value: LISTING({ recovered: ['a'], unreadable: ['b', 'c'], tooLong: [{ id: 'd', size: 5000001 }] }) }] },
      calls: ['quorlin_load', 'quorlin_library_load'],
      result: { doc: null, prefs: { theme: 'light' }, articles: [{ id: 'a' }], location: '/lib/one', recovered: true,
        recoveredIds: ['a'], unreadable: ['b', 'c'], tooLong: [{ id: 'd', size: 5000001 }], viewRestarted: false },
    },
    {
      name: 'the legacy draft came from a backup',
      answers: { quorlin_load: [{ ok: true, value: STATE({ recovered: true }) }],
        quorlin_library_load: [{ ok: true, value: LISTING() }] },
      calls: ['quorlin_load', 'quorlin_library_load'],
      result: { doc: null, prefs: { theme: 'light' }, articles: [{ id: 'a' }], location: '/lib/one', recovered: true,
        recoveredIds: [], unreadable: [], tooLong: [], viewRestarted: false },
    },
    {
      name: 'the page came back after its view process ended: the host tells the first load only',
      answers: {
        quorlin_load: [{ ok: true, value: STATE({ needs_folder: true, view_restarted: true }) },
          { ok: true, value: STATE({ location: '/lib/chosen' }) }],
        quorlin_choose_folder: [{ ok: true, value: '/lib/chosen' }],
        quorlin_library_load: [{ ok: true, value: LISTING() }],
      },
      calls: ['quorlin_load', 'quorlin_choose_folder', 'quorlin_load', 'quorlin_library_load'],
      result: { doc: null, prefs: { theme: 'light' }, articles: [{ id: 'a' }], location: '/lib/chosen', recovered: false,
        recoveredIds: [], unreadable: [], tooLong: [], viewRestarted: true },
    },
    {
      name: 'the first load fails',
      answers: { quorlin_load: [{ ok: false, value: 'Permission denied (os error 13)' }] },
      calls: ['quorlin_load'],
      rejected: 'Permission denied (os error 13)',
    },
    {
      name: 'the folder cannot be used',
      answers: { quorlin_load: [{ ok: true, value: STATE({ needs_folder: true }) }],
        quorlin_choose_folder: [{ ok: false, value: 'the folder cannot be read' }] },
      calls: ['quorlin_load', 'quorlin_choose_folder'],
      rejected: 'the folder cannot be read',
    },
    {
      name: 'the listing fails',
      answers: { quorlin_load: [{ ok: true, value: STATE() }],
        quorlin_library_load: [{ ok: false, value: 'poisoned lock: another task failed inside' }] },
      calls: ['quorlin_load', 'quorlin_library_load'],
      rejected: 'poisoned lock: another task failed inside',
    },
  ];
  for (const c of cases) {
    const { page, errors } = await open();
    await answer(page, c.answers);
    const out = await page.evaluate(() => window.__QUORLIN_DESKTOP__.loadDoc()
      .then((value) => ({ value, keys: Object.keys(value) }), (reason) => ({ reason })));
    await page.waitForTimeout(60);  // nothing further may start after a failure
    assert.deepEqual((await calls(page)).map(([cmd]) => cmd), c.calls, c.name);
    assert.ok((await calls(page)).every(([, keys]) => keys.length === 0), c.name);
    assert.equal(await page.evaluate(() => window.__fake.maxInFlight), 1, `${c.name}: one command at a time`);
    if (c.rejected) {
      assert.equal(out.reason, c.rejected, c.name);
    } else {
      assert.deepEqual(out.value, c.result, c.name);
      assert.deepEqual(out.keys, ['doc', 'prefs', 'articles', 'location', 'recovered', 'recoveredIds', 'unreadable', 'tooLong', 'viewRestarted'], c.name);
    }
    assert.deepEqual(errors, [], c.name);
    await page.close();
  }
});

/** Fires a host event at the adapter's handlers. */
const fire = (page, event, payload) => page.evaluate(([e, p]) => {
  for (const h of window.__fake.handlers[e] || []) h({ event: e, payload: p });
}, [event, payload]);

/**
 * Once a focus hand-over begun now has ended: it takes at most two of the
 * page's turns (a frame and the task after it), and these are run after the
 * page's own, in order.
 */
const handedOver = (page) => page.evaluate(async () => {
  for (let i = 0; i < 3; i += 1) await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
});

test('"quorlin-close" runs close preparation and exits only when it answers true', async () => {
  const cases = [
    { name: 'prepared', workspace: 'true', closes: 1, prepared: 1 },
    { name: 'stays open', workspace: 'false', closes: 0, prepared: 1 },
    { name: 'a truthy answer that is not true', workspace: '"yes"', closes: 0, prepared: 1 },
    { name: 'preparation fails', workspace: 'reject', closes: 0, prepared: 1 },
    { name: 'preparation throws', workspace: 'throw', closes: 0, prepared: 1 },
    { name: 'no workspace', workspace: null, closes: 0, prepared: 0 },
  ];
  for (const c of cases) {
    const { page } = await open();
    await page.evaluate((w) => {
      window.__prepared = 0;
      if (w === null) return;
      window.QuorlinWorkspace = {
        prepareClose() {
          window.__prepared += 1;
          if (w === 'throw') throw new Error('broken');
          if (w === 'reject') return Promise.reject(new Error('broken'));
          return new Promise((ok) => setTimeout(() => ok(JSON.parse(w)), 10));
        },
      };
    }, c.workspace);
    await fire(page, 'quorlin-close', null);
    await page.waitForTimeout(80);
    const seen = await calls(page);
    assert.equal(await page.evaluate(() => window.__prepared), c.prepared, c.name);
    assert.deepEqual(seen, Array(c.closes).fill(['quorlin_close', []]), c.name);
    await page.close();
  }

  // Two requests in quick succession: one preparation each; the workspace
  // answers the second with false while the first runs.
  const { page } = await open();
  await page.evaluate(() => {
    let busy = false;
    window.__prepared = 0;
    window.QuorlinWorkspace = {
      prepareClose() {
        window.__prepared += 1;
        if (busy) return Promise.resolve(false);
        busy = true;
        return new Promise((ok) => setTimeout(() => ok(true), 30));
      },
    };
  });
  await fire(page, 'quorlin-close', null);
  await fire(page, 'quorlin-close', null);
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => window.__prepared), 2);
  assert.deepEqual(await calls(page), [['quorlin_close', []]]);
  await page.close();
});

test('"quorlin-menu" ids act on their controls; other ids do nothing', async () => {
  // The third column: where the focus is after the item (the control a
  // menu-only item concerns, else where it was).
  const rows = [
    ['new', ['click:btnNew'], 'editor'],
    ['open', ['click:btnOpen'], 'editor'],
    ['save-as', ['click:btnDownload'], 'editor'],
    ['view-write', ['click:viewWrite'], 'editor'],
    ['view-review', ['click:viewReview'], 'viewReview'],
    ['find', ['quorlin-find:false:editor'], 'findInput'],
    ['font-inc', ['input:fontSize=17'], 'editor'],
    ['font-dec', ['input:fontSize=15'], 'editor'],
    ['theme-system', ['change:themeSel=system'], 'editor'],
    ['theme-light', ['change:themeSel=light'], 'editor'],
    ['theme-dark', ['change:themeSel=dark'], 'editor'],
    ['about', [], 'editor'],
    ['zoom-in', [], 'editor'],
    ['New', [], 'editor'],
    ['theme-', [], 'editor'],
    ['toString', [], 'editor'],
    ['', [], 'editor'],
    [null, [], 'editor'],
    [{ id: 'new' }, [], 'editor'],
  ];
  const { page, errors } = await open();
  for (const [id, log, focused] of rows) {
    await page.evaluate(() => {
      window.__log.length = 0;
      document.getElementById('fontSize').value = '16';
      document.getElementById('themeSel').value = 'light';
      document.getElementById('editor').focus();
    });
    await fire(page, 'quorlin-menu', id);
    await handedOver(page);
    assert.deepEqual(await page.evaluate(() => window.__log), log, `menu id ${JSON.stringify(id)}`);
    assert.equal(await page.evaluate(() => document.activeElement.id), focused, `the focus after menu id ${JSON.stringify(id)}`);
  }
  assert.deepEqual(await calls(page), [], 'menu ids call no command');
  assert.deepEqual(errors, []);
  await page.close();
});

test('"quorlin-menu-closed" hands the focus back where it was (the editor with its selection when nothing had it)', async () => {
  const { page, errors } = await open();
  await page.evaluate(() => {
    window.__focused = [];
    document.addEventListener('focusin', (e) => window.__focused.push(e.target.id));
  });
  for (const [start, focused] of [['other', 'other'], ['editor', 'editor'], ['findInput', 'findInput'], [null, 'editor']]) {
    await page.evaluate((id) => {
      const editor = document.getElementById('editor');
      editor.value = 'one two three';
      editor.focus();
      editor.setSelectionRange(4, 7);
      if (id) document.getElementById(id).focus();
      else editor.blur();
      window.__focused.length = 0;
    }, start);
    await fire(page, 'quorlin-menu-closed', null);
    await handedOver(page);
    // Given again, so that it is said again.
    assert.deepEqual(await page.evaluate(() => [document.activeElement.id, window.__focused]), [focused, [focused]], `from ${start}`);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('editor').selectionStart, document.getElementById('editor').selectionEnd]), [4, 7]);
  }
  assert.deepEqual(await calls(page), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('during a menu item\'s hand-over, typed keys land in the field and a focus moved elsewhere stays there', async () => {
  const { page, errors } = await open();
  const start = () => page.evaluate(() => {
    const find = document.getElementById('findInput');
    find.value = '';
    document.getElementById('editor').focus();
  });
  await start();
  // The keys come while the hand-over is under way, before its first frame.
  await page.evaluate(() => window.__fake.handlers['quorlin-menu'].forEach((h) => h({ payload: 'find' })));
  await page.keyboard.type('ab');
  await handedOver(page);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.getElementById('findInput').value]), ['findInput', 'ab']);

  // Meanwhile the caret waits in plain text that a screen reader is shown.
  await start();
  const parked = await page.evaluate(() => {
    window.__fake.handlers['quorlin-menu'].forEach((h) => h({ payload: 'find' }));
    return document.getSelection().anchorNode?.parentElement?.id;
  });
  assert.equal(parked, 'plain');
  await handedOver(page);

  // A selection the page sets meanwhile is the one the field ends with.
  await start();
  await page.evaluate(() => {
    const find = document.getElementById('findInput');
    find.value = 'abcdef';
    find.setSelectionRange(0, 0);
    window.__fake.handlers['quorlin-menu'].forEach((h) => h({ payload: 'find' }));
    find.setSelectionRange(2, 4);
  });
  await handedOver(page);
  assert.deepEqual(await page.evaluate(() => {
    const find = document.getElementById('findInput');
    return [document.activeElement.id, find.selectionStart, find.selectionEnd];
  }), ['findInput', 2, 4]);

  await start();
  await page.evaluate(() => {
    window.__fake.handlers['quorlin-menu'].forEach((h) => h({ payload: 'find' }));
    document.getElementById('other').focus();
  });
  await handedOver(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'other');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the text size holds at the ends of its range and still fires "input"', async () => {
  const { page, errors } = await open();
  const step = async (start, id) => {
    await page.evaluate((v) => { window.__log.length = 0; document.getElementById('fontSize').value = v; }, start);
    await fire(page, 'quorlin-menu', id);
    return page.evaluate(() => [document.getElementById('fontSize').value, window.__log]);
  };
  assert.deepEqual(await step('24', 'font-inc'), ['24', ['input:fontSize=24']]);
  assert.deepEqual(await step('13', 'font-dec'), ['13', ['input:fontSize=13']]);
  assert.deepEqual(await step('23', 'font-inc'), ['24', ['input:fontSize=24']]);

  // A value that is not a decimal integer counts as 16.
  await page.evaluate(() => {
    const text = document.createElement('input');
    text.type = 'text';
    document.getElementById('fontSize').replaceWith(text);
    text.id = 'fontSize';
  });
  for (const [value, expected] of [['abc', '17'], ['18.5', '17'], ['', '17'], ['20', '21']]) {
    assert.deepEqual(await step(value, 'font-inc'), [expected, [`input:fontSize=${expected}`]], `from "${value}"`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('missing controls are skipped without a message; find falls back to the editor', async () => {
  const { page, errors } = await open();
  await page.evaluate(() => {
    for (const id of ['btnNew', 'fontSize', 'themeSel', 'findInput']) document.getElementById(id).remove();
    document.getElementById('other').focus();
  });
  for (const id of ['new', 'font-inc', 'font-dec', 'theme-dark']) {
    await page.evaluate(() => { window.__log.length = 0; });
    await fire(page, 'quorlin-menu', id);
    assert.deepEqual(await page.evaluate(() => window.__log), [], id);
  }
  await fire(page, 'quorlin-menu', 'find');
  await handedOver(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'editor');
  assert.deepEqual(errors, []);
  await page.close();
});
