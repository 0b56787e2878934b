// The native host end to end: the real executable (with the one-line probe
// page) under a display of the test's own. Menu accelerators zoom the page
// and reach it as events, the Edit items act on the focused field, every
// close or exit request is refused and announced until the page agrees, and
// quorlin_copy reaches the X clipboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { activate, buildDir, confirmDialog, desktopInput, focusDialog, otherWindows, sleep, startApp, startDisplay, until, x } from './harness.mjs';

const exe = join(buildDir, 'quorlin-probe-small');
const adapterSource = readFileSync(join(buildDir, 'page', 'desktop-adapter.js'), 'utf8');
const TIME = { timeout: 90000 };

let display;
before(async () => {
  assert.ok(existsSync(exe), `the probe executable is built at ${exe}`);
  display = await startDisplay();
});
after(async () => {
  await shared?.finish();
  await display?.stop();
});

/** Starts the app, waits for its page and records the host's events there. */
async function start() {
  // Its window must be the only one named quorlin on the display.
  if (shared) { const run = shared; shared = null; await run.finish(); }
  const run = await startApp(display.display, { exe, readyMs: 20000, window: true });
  await run.page.evaluateAsync(`(async () => {
    window.__events = [];
    const ev = window.__QUORLIN_SHELL__.event;
    await ev.listen('quorlin-close', (e) => __events.push(['close', e.payload]));
    await ev.listen('quorlin-menu', (e) => __events.push(['menu', e.payload]));
  })()`);
  return run;
}

// The cases that neither end the app nor leave a window open share one
// launch. Each starts from what it needs: no events recorded yet and the main
// window holding the keyboard. A case that fails ends the shared app, so the
// next one starts a fresh one.
let shared = null;
async function sharedRun() {
  shared ??= await start();
  await shared.page.evaluate('window.__events = [], true');
  await activate(display.display, shared.win);
  const run = shared;
  const finish = async (ok, name) => {
    if (ok) return;
    if (shared === run) shared = null;
    await run.finish(false, name);
  };
  return { ...run, finish };
}

const { keys } = desktopInput(() => display.display);
const events = (page) => page.evaluate('window.__events');
const clipboard = () => execFileSync('xclip', ['-selection', 'clipboard', '-o'], {
  env: { ...process.env, DISPLAY: display.display }, encoding: 'utf8', maxBuffer: 64 << 20, timeout: 10000,
});
/**
 * A call the host answers only after it has handled what it was sent before:
 * whatever it announced by then has reached the page ahead of this answer.
 */
const hostAnswered = async (page) => assert.deepEqual(
  await page.evaluateAsync('window.__QUORLIN_SHELL__.core.invoke("quorlin_fence", {})'), { rejected: 'Command quorlin_fence not found' });
/** Whether a window is a popup menu (the window manager's type for it). */
const isMenu = (id) => x(display.display, 'xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).includes('_NET_WM_WINDOW_TYPE_POPUP_MENU');
const menuShown = () => x(display.display, 'xdotool', ['search', '--onlyvisible', '--maxdepth', '1', '--class', ''])
  .split('\n').filter(Boolean).some((id) => { try { return isMenu(id); } catch { return false; } });
const alive = (app) => app.proc.exitCode === null && app.proc.signalCode === null;

test('menu accelerators step the page zoom and forward the other ids to the page', TIME, async () => {
  const { app, page, finish } = await sharedRun();
  let ok = false;
  try {
    // The page's CSS width shrinks as the zoom grows: 1180 px at 100 %.
    const zoom = async () => Math.round((1180 / (await page.evaluate('innerWidth'))) * 100);
    assert.equal(await zoom(), 100);
    const steps = [
      ['ctrl+plus', 110], ['ctrl+equal', 125], ['ctrl+KP_Add', 150], ['ctrl+minus', 125],
      ['ctrl+KP_Subtract', 110], ['ctrl+0', 100], ['ctrl+minus', 90],
    ];
    for (const [key, level] of steps) {
      keys(key);
      await until(`${key} to give ${level} %`, async () => (await zoom()) === level, 5000);
    }
    assert.deepEqual(await events(page), [], 'zoom ids never reach the page');
    keys('ctrl+0');
    await until('the zoom back at 100 %', async () => (await zoom()) === 100, 5000);

    for (const key of ['ctrl+f', 'ctrl+n', 'ctrl+o', 'ctrl+s']) keys(key);
    await until('four menu events', async () => (await events(page)).length === 4, 5000);
    assert.deepEqual(await events(page), [['menu', 'find'], ['menu', 'new'], ['menu', 'open'], ['menu', 'save-as']]);
    assert.equal(app.out.stdout, '');
    ok = true;
  } finally {
    await finish(ok, 'host-zoom');
  }
});

test('the Edit accelerators act on the page\'s focused field', TIME, async () => {
  const { app, page, finish } = await sharedRun();
  let ok = false;
  try {
    await page.evaluate(`(() => {
      for (const id of ['a', 'b']) {
        document.getElementById(id)?.remove();
        const t = document.createElement('textarea');
        t.id = id;
        document.body.append(t);
      }
      document.getElementById('a').focus();
    })()`);
    x(display.display, 'xdotool', ['type', '--delay', '20', 'plain words']);
    await until('the typed text', async () => (await page.evaluate('document.getElementById("a").value')) === 'plain words', 5000);
    keys('ctrl+a');
    keys('ctrl+c');
    await until('the copy on the clipboard', () => clipboard() === 'plain words', 5000);
    keys('ctrl+x');
    await until('the cut', async () => (await page.evaluate('document.getElementById("a").value')) === '', 5000);
    await page.evaluate('document.getElementById("b").focus()');
    keys('ctrl+v');
    await until('the paste', async () => (await page.evaluate('document.getElementById("b").value')) === 'plain words', 5000);
    assert.deepEqual(await events(page), [], 'the Edit items raise no menu event');
    ok = true;
  } finally {
    await finish(ok, 'host-edit');
  }
});

test('quorlin_copy puts the text on the X clipboard; bad calls answer and the app runs on', TIME, async () => {
  const { app, page, finish } = await sharedRun();
  let ok = false;
  try {
    const invoke = (cmd, argsExpr) => page.evaluateAsync(
      `window.__QUORLIN_SHELL__.core.invoke(${JSON.stringify(cmd)}, ${argsExpr})`);
    const text = 'Grüße — «quoted»\nsecond line\t✓';
    assert.deepEqual(await invoke('quorlin_copy', JSON.stringify({ text })), { value: null });
    assert.equal(clipboard(), text);

    // A lone surrogate arrives as U+FFFD.
    assert.deepEqual(await invoke('quorlin_copy', '{ text: "a\\ud800b" }'), { value: null });
    assert.equal(clipboard(), 'a\ufffdb');

    // A large text.
    assert.deepEqual(await invoke('quorlin_copy', '{ text: "x".repeat(3 << 20) }'), { value: null });
    assert.equal(clipboard().length, 3 << 20);

    const failures = [
      ['quorlin_copy', '{ text: 5 }', 'invalid args `text` for command `quorlin_copy`: type must be string, but is number'],
      ['quorlin_copy', '{}', 'invalid args `text` for command `quorlin_copy`: command quorlin_copy missing required key text'],
      ['Quorlin_copy', '{ text: "a" }', 'Command Quorlin_copy not found'],
      ['quorlin_save_as', '{ name: "a.md" }',
        'invalid args `content` for command `quorlin_save_as`: command quorlin_save_as missing required key content'],
    ];
    for (const [cmd, args, message] of failures) {
      assert.deepEqual(await invoke(cmd, args), { rejected: message }, `${cmd} ${args}`);
    }
    // Nesting deeper than the bridge accepts is refused, not followed.
    const deep = await invoke('quorlin_save_prefs', '{ prefs: JSON.parse("[".repeat(100000) + "]".repeat(100000)) }');
    assert.ok(deep.rejected, JSON.stringify(deep));
    assert.equal(clipboard().length, 3 << 20, 'failed copies leave the clipboard as it was');

    // Still answering.
    assert.deepEqual(await invoke('quorlin_copy', '{ text: "after" }'), { value: null });
    assert.equal(clipboard(), 'after');
    assert.ok(alive(app));
    assert.equal(app.out.stdout, '');
    ok = true;
  } finally {
    await finish(ok, 'host-copy');
  }
});

test('the native file dialogs: save at the typed path, open it back, Escape cancels', TIME, async () => {
  const { app, page, win, finish } = await sharedRun();
  let ok = false;
  try {
    const pending = (cmd, args) => page.evaluate(`(() => {
      window.__answer = undefined;
      window.__QUORLIN_SHELL__.core.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})
        .then((value) => { window.__answer = { value }; }, (e) => { window.__answer = { rejected: String(e) }; });
    })()`);
    const answered = () => until('the answer', () => page.evaluate('window.__answer'), 15000);
    const confirm = async () => assert.ok(await confirmDialog(display.display, win), 'the dialog closed');

    const target = join(app.home, 'saved.md');
    await pending('quorlin_save_as', { name: 'Draft one.md', content: '# Saved\r\nline ✓' });
    await focusDialog(display.display, win, 15000);
    // The main loop keeps answering the page while the dialog is open.
    assert.deepEqual(await page.evaluateAsync('window.__QUORLIN_SHELL__.core.invoke("quorlin_copy", { text: "meanwhile" })'),
      { value: null });
    keys('ctrl+a');
    x(display.display, 'xdotool', ['type', '--delay', '15', target]);
    await confirm();
    // The answer names the file written, not the name suggested.
    assert.deepEqual(await answered(), { value: 'saved.md' });
    assert.equal(readFileSync(target, 'utf8'), '# Saved\r\nline ✓');

    writeFileSync(join(app.home, 'notes.markdown'), 'from disk\n');
    await pending('quorlin_open_file', {});
    await focusDialog(display.display, win, 15000);
    keys('ctrl+l');
    x(display.display, 'xdotool', ['type', '--delay', '15', join(app.home, 'notes.markdown')]);
    await confirm();
    assert.deepEqual(await answered(), { value: { name: 'notes.markdown', content: 'from disk\n' } });

    for (const [cmd, args, cancelled] of [['quorlin_open_file', {}, null], ['quorlin_save_as', { name: 'x.txt', content: 'x' }, false]]) {
      await pending(cmd, args);
      await focusDialog(display.display, win, 15000);
      keys('Escape');
      assert.deepEqual(await answered(), { value: cancelled }, cmd);
    }
    assert.ok(!existsSync(join(app.home, 'x.txt')));
    assert.ok(alive(app));
    ok = true;
  } finally {
    await finish(ok, 'host-dialogs');
  }
});

test('close and exit requests are refused and announced until the page has settled its work', TIME, async () => {
  const { app, page, win, finish } = await start();
  let ok = false;
  try {
    const windowOpen = () => x(display.display, 'xdotool', ['search', '--onlyvisible', '--name', '^quorlin$']).includes(win);
    // The window's close button (the window manager's delete request), File > Close and Quit.
    x(display.display, 'wmctrl', ['-i', '-c', win]);
    await until('the first announcement', async () => (await events(page)).length === 1, 5000);
    keys('ctrl+w');
    await until('the second announcement', async () => (await events(page)).length === 2, 5000);
    keys('ctrl+q');
    await until('the third announcement', async () => (await events(page)).length === 3, 5000);
    await hostAnswered(page);
    assert.deepEqual(await events(page), [['close', null], ['close', null], ['close', null]]);
    assert.ok(alive(app), 'the application is still running');
    assert.ok(windowOpen(), 'the window is still open');

    // The page's close preparation answers false: the application stays.
    await page.evaluate(`(() => {
      window.__prepared = 0;
      window.__answer = false;
      window.QuorlinWorkspace = { prepareClose: () => { window.__prepared += 1; return Promise.resolve(window.__answer); } };
    })()`);
    await page.evaluate(adapterSource);
    assert.equal(await page.evaluate('typeof window.__QUORLIN_DESKTOP__.loadDoc'), 'function');
    x(display.display, 'wmctrl', ['-i', '-c', win]);
    await until('a close preparation', async () => (await page.evaluate('window.__prepared')) === 1, 5000);
    // A refusal sends the host nothing, so there is no answer to wait for:
    // the app must simply still be there a moment later.
    await sleep(700);
    assert.ok(alive(app) && windowOpen(), 'a refused preparation leaves the window open');

    // Answering true ends the process with status 0.
    await page.evaluate('window.__answer = true');
    x(display.display, 'wmctrl', ['-i', '-c', win]);
    const end = await app.exitedWithin(15000);
    assert.deepEqual(end, { code: 0, signal: null });
    assert.equal(app.out.stdout, '', 'the host writes nothing to standard output');
    ok = true;
  } finally {
    await finish(ok, 'host-close');
  }
});

test('Quit goes through the same close preparation and exits with status 0', TIME, async () => {
  const { app, page, finish } = await start();
  let ok = false;
  try {
    await page.evaluate('window.QuorlinWorkspace = { prepareClose: () => Promise.resolve(true) }');
    await page.evaluate(adapterSource);
    keys('ctrl+q');
    const end = await app.exitedWithin(15000);
    assert.deepEqual(end, { code: 0, signal: null });
    ok = true;
  } finally {
    await finish(ok, 'host-quit');
  }
});

test('About opens the standard About window and raises no menu event', TIME, async () => {
  const { app, page, win, finish } = await start();
  let ok = false;
  try {
    keys('F10');  // opens the menu bar at the application menu
    // The menu takes the keys that follow once it holds the keyboard, as it is shown.
    await until('the application menu', menuShown, 15000);
    keys('Return');
    keys('Return');  // its first item, About
    // By name: the menu is a window too, until the item's activation closes it.
    await until('the About window', () => otherWindows(display.display, win)
      .some((id) => x(display.display, 'xdotool', ['getwindowname', id]).trim() === 'About quorlin'), 15000, 200);
    assert.deepEqual(await events(page), []);
    ok = true;
  } finally {
    await finish(ok, 'host-about');
  }
});
