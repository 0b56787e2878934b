// One library, one app. With a session bus, a second launch on the same home
// brings the running app's window forward and ends with status 0. Where the
// bus cannot reach the running app (no bus, or another home naming the same
// folder), the second app finds the library held: its banner says so in its
// details, and it writes nothing there, however the writer types.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  IDENTIFIER, activate, desktopInput, launchApp, libraryDir, newHome, startDisplay, until, x,
} from './harness.mjs';

const TIME = { timeout: 300000 };

let display;
before(async () => { display = await startDisplay(); });
after(async () => { await display?.stop(); });

const { type: typeText } = desktopInput(() => display.display);

/**
 * A session bus of the test's own: apps of other tests, each with its own
 * home (and bus, or none), never meet on it.
 */
async function startBus() {
  const dir = mkdtempSync(join(tmpdir(), 'quorlin-bus-'));
  const address = `unix:path=${join(dir, 'bus')}`;
  const bus = spawn('dbus-daemon', ['--session', '--nofork', `--address=${address}`, '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  await new Promise((ok, fail) => { bus.stdout.once('data', ok); bus.once('exit', () => fail(new Error('dbus-daemon ended'))); });
  bus.stdout.destroy();
  return {
    // No accessibility bridge: it would start the accessibility bus's helpers on this bus.
    env: { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: '1' },
    stop() {
      try { bus.kill('SIGKILL'); } catch { /* gone */ }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * The library's names, and every file of its articles with its bytes and
 * time of change: an article written in any way shows. (The preferences are
 * the first window's to write at any time.)
 */
function snapshot(folder) {
  const out = { names: readdirSync(folder).sort().join(' ') };
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      const st = statSync(path);
      if (st.isDirectory()) walk(path);
      else out[path.slice(folder.length)] = `${st.mtimeMs} ${readFileSync(path, 'base64')}`;
    }
  };
  walk(join(folder, 'articles'));
  return out;
}

const EDITABLE = "document.getElementById('editor') && !document.getElementById('editor').disabled";
const windows = (name) => {
  try {
    return x(display.display, 'xdotool', ['search', '--onlyvisible', '--name', name]).split('\n').filter(Boolean);
  } catch { return []; }
};

test('a second launch on the same home raises the running window; a second app the bus cannot reach leaves the library alone', TIME, async () => {
  const bus = await startBus();
  const home = newHome();
  const library = libraryDir(home);
  mkdirSync(join(library, 'articles'), { recursive: true });
  const now = new Date().toISOString();
  writeFileSync(join(library, 'articles', 'article-kept.json'), JSON.stringify({
    id: 'article-kept', title: 'Kept', body: 'The first window owns this.', modeId: 'clear',
    createdAt: now, updatedAt: now, ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
  }));
  const otherHome = newHome({ configured: false });
  mkdirSync(join(otherHome, '.config', IDENTIFIER), { recursive: true });
  writeFileSync(join(otherHome, '.config', IDENTIFIER, 'quorlin-folder.txt'), library);

  const first = await launchApp({ display: display.display, home, env: bus.env });
  const started = [first];
  let ok = false;
  try {
    await first.loadedPage(EDITABLE, 90000);
    const win = await first.windowId();
    await activate(display.display, win);
    // The first window's own start-up writes come first.
    await until('the first window\'s preferences', () => existsSync(join(library, 'prefs.json')), 20000);
    const before = snapshot(library);
    const detail = `Details: This library is open in another quorlin window: ${library}.`;
    const rows = [
      { name: 'the same home on the bus', home, env: bus.env, forward: true },
      { name: 'the same home without a bus', home, env: {} },
      { name: 'another home naming the folder, on the same bus', home: otherHome, env: bus.env },
    ];
    for (const row of rows) {
      if (row.forward) {
        // Out of sight first: coming forward must bring it back.
        x(display.display, 'xdotool', ['windowminimize', '--sync', win]);
        await until('the window hidden', () => !windows('^quorlin$').includes(win), 20000);
        const second = await launchApp({ display: display.display, home: row.home, env: row.env, inspect: false });
        started.push(second);
        const exit = await second.exitedWithin(30000);
        assert.deepEqual(exit, { code: 0, signal: null }, `${row.name}: the second launch ends at once`);
        console.log(`${row.name}: the second launch ended ${Date.now() - second.startedAt} ms after it started`);
        await until(`${row.name}: the first window shown and focused`,
          () => windows('^quorlin$').includes(win) && x(display.display, 'xdotool', ['getwindowfocus']).trim() === win, 20000);
        assert.deepEqual(windows('^quorlin$'), [win], `${row.name}: no second window`);
      } else {
        const second = await launchApp({ display: display.display, home: row.home, env: row.env });
        started.push(second);
        const page = await second.loadedPage(`${EDITABLE} && !document.getElementById('libraryRecovery').hidden`, 90000);
        const banner = await page.evaluate("document.getElementById('libraryRecoveryMessage').textContent");
        assert.ok(banner.startsWith('Library unavailable.') && banner.includes(detail), `${row.name}: ${banner}`);
        // The writer types on: nothing reaches the library.
        const secondWin = (await until('the second window', () => windows('^quorlin$').find((id) => id !== win), 20000));
        await activate(display.display, secondWin);
        await page.evaluate("(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); })()");
        typeText(' Typed in the second window.');
        await until(`${row.name}: the save refused`, async () => (await page.evaluate("document.getElementById('statusSave').textContent")) === 'Storage unavailable — export your article', 20000);
        page.close();
        await second.stop();
      }
      assert.deepEqual(snapshot(library), before, `${row.name}: the library is unchanged`);
    }
    ok = true;
  } finally {
    for (const app of started) await app.stop();
    if (!ok) console.error(first.out.stderr.slice(-3000));
    rmSync(home, { recursive: true, force: true });
    rmSync(otherHome, { recursive: true, force: true });
    bus.stop();
  }
});

/** Every entry of `folder`, links not followed: a link's target, a file's bytes and time of change. */
function everything(folder) {
  const out = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      const st = lstatSync(path);
      const key = path.slice(folder.length);
      if (st.isSymbolicLink()) out[key] = `link ${readlinkSync(path)}`;
      else if (st.isDirectory()) {
        out[key] = 'folder';
        walk(path);
      } else out[key] = `${st.mtimeMs} ${readFileSync(path, 'base64')}`;
    }
  };
  walk(folder);
  return out;
}

test('a dangling link where the library\'s claim file stands: neither of two apps takes the library, each says why, nothing changes', TIME, async () => {
  const home = newHome();
  const library = libraryDir(home);
  mkdirSync(join(library, 'articles'), { recursive: true });
  const now = new Date().toISOString();
  writeFileSync(join(library, 'articles', 'article-kept.json'), JSON.stringify({
    id: 'article-kept', title: 'Kept', body: 'Nobody overwrites this.', modeId: 'clear',
    createdAt: now, updatedAt: now, ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [],
  }));
  writeFileSync(join(library, 'prefs.json'), '{"fontSize":18}');
  const claim = join(library, '.quorlin-open');
  const target = join(home, 'nowhere', 'claim');
  symlinkSync(target, claim);
  const before = everything(library);
  const detail = `Details: This library's claim file is not a regular file: ${claim}. Nothing is saved here while it stands, `
    + 'since another quorlin window on this library would go unnoticed; remove it, then retry.';
  const started = [];
  const seen = [];
  let ok = false;
  try {
    for (const which of ['the first app', 'the second app']) {
      // No session bus: the second app is not sent to the first.
      const app = await launchApp({ display: display.display, home, env: {} });
      started.push(app);
      const page = await app.loadedPage(`${EDITABLE} && !document.getElementById('libraryRecovery').hidden`, 90000);
      const banner = await page.evaluate("document.getElementById('libraryRecoveryMessage').textContent");
      assert.ok(banner.startsWith('Library unavailable.') && banner.includes(detail), `${which}: ${banner}`);
      // The writer types on: nothing reaches the library.
      // The window of this app: the first app's stays open beside it.
      const win = await until(`${which}: its window`, () => windows('^quorlin$').find((id) => !seen.includes(id)), 20000);
      seen.push(win);
      await activate(display.display, win);
      await page.evaluate("(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); })()");
      typeText(` Typed in ${which}.`);
      await until(`${which}: the save refused`, async () => (await page.evaluate("document.getElementById('statusSave').textContent")) === 'Storage unavailable — export your article', 20000);
      page.close();
    }
    assert.deepEqual(everything(library), before, 'the library is unchanged, the link included');
    assert.ok(!existsSync(join(home, 'nowhere')), 'nothing was made through the link');
    ok = true;
  } finally {
    for (const app of started) await app.stop();
    if (!ok) for (const app of started) console.error(app.out.stderr.slice(-3000));
    rmSync(home, { recursive: true, force: true });
  }
});
