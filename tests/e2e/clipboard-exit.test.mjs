// A copy made through quorlin_copy outlives the application: on exit the
// host hands the clipboard to the desktop's clipboard manager (the
// CLIPBOARD_MANAGER / SAVE_TARGETS hand-over). xfce4-clipman plays the
// manager here; it keeps only what an exiting owner hands over, which the
// last test shows with xclip, an owner that never does. It never reports a
// hand-over finished, so GTK waits its full ten seconds before the exit.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { activate, buildDir, launchApp, newHome, screenshot, startDisplay, until, x } from './harness.mjs';

const exe = join(buildDir, 'quorlin-probe-small');
const adapterSource = readFileSync(join(buildDir, 'page', 'desktop-adapter.js'), 'utf8');

let display;
let bus;
let tray;
let manager;
let managerHome;

// Whether the CLIPBOARD_MANAGER selection has an owner (what GTK checks
// before it hands anything over); no command-line tool answers that.
const OWNER_PY = `import ctypes
x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
print(x.XGetSelectionOwner(d, x.XInternAtom(d, b'CLIPBOARD_MANAGER', 0)))`;
const managerRunning = () => x(display.display, 'python3', ['-c', OWNER_PY]).trim() !== '0';

before(async () => {
  assert.ok(existsSync(exe), `the probe executable is built at ${exe}`);
  display = await startDisplay();
  managerHome = newHome();
  const env = {
    PATH: process.env.PATH, HOME: managerHome, DISPLAY: display.display,
    XDG_CONFIG_HOME: join(managerHome, '.config'), XDG_DATA_HOME: join(managerHome, '.local', 'share'),
    XDG_CACHE_HOME: join(managerHome, '.cache'), XDG_RUNTIME_DIR: join(managerHome, 'run'),
    GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1',
  };
  // The manager reads its settings over a session bus and takes the
  // selection only once it has them: a bus of its own, never the app's.
  bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'], env });
  let address = '';
  bus.stdout.on('data', (d) => { address += d; });
  await until('the session bus', () => address.includes('\n'), 10000, 50);
  // Without a tray to hold its icon the manager quits after a minute.
  tray = spawn('trayer', [], { stdio: 'ignore', env: { ...env, DBUS_SESSION_BUS_ADDRESS: 'disabled:' } });
  await until('the tray', () => x(display.display, 'xdotool', ['search', '--class', 'trayer']).trim(), 20000, 200);
  manager = spawn('xfce4-clipman', [], { stdio: 'ignore', env: { ...env, DBUS_SESSION_BUS_ADDRESS: address.trim() } });
  await until('the clipboard manager to take its selection', managerRunning, 30000, 200);
});
after(async () => {
  // The bus starts the manager's settings service as its own child.
  const started = bus ? x(display.display, 'sh', ['-c', `pgrep -P ${bus.pid} || true`]).split('\n').filter(Boolean) : [];
  for (const p of [manager, tray, bus]) {
    try { p?.kill('SIGKILL'); } catch { /* gone */ }
  }
  for (const pid of started) {
    try { process.kill(Number(pid), 'SIGKILL'); } catch { /* gone */ }
  }
  if (managerHome) rmSync(managerHome, { recursive: true, force: true });
  await display?.stop();
});

/** The clipboard's text, or null when no owner serves text. */
function clipboard() {
  const r = spawnSync('xclip', ['-selection', 'clipboard', '-o'], {
    env: { ...process.env, DISPLAY: display.display }, encoding: 'utf8', timeout: 10000, maxBuffer: 16 << 20,
  });
  return r.status === 0 ? r.stdout : null;
}

test('quorlin_copy survives the application\'s exit', { timeout: 150000 }, async () => {
  const app = await launchApp({ exe, display: display.display });
  let ok = false;
  try {
    const page = await app.loadedPage('true', 30000);
    const text = 'Kept after exit — «quoted»\nsecond line ✓';
    assert.deepEqual(await page.evaluateAsync(
      `window.__QUORLIN_SHELL__.core.invoke('quorlin_copy', ${JSON.stringify({ text })})`), { value: null });
    assert.equal(clipboard(), text);

    // Quit the way a writer does, with the page agreeing to close.
    await page.evaluate('window.QuorlinWorkspace = { prepareClose: () => Promise.resolve(true) }');
    await page.evaluate(adapterSource);
    const win = await app.windowId();
    await activate(display.display, win);
    x(display.display, 'xdotool', ['key', '--clearmodifiers', 'ctrl+q']);
    const end = await app.exitedWithin(30000);
    assert.deepEqual(end, { code: 0, signal: null });

    // The manager takes the selection over as the app's window goes.
    let seen;
    await until('the clipboard manager to serve the copy', () => (seen = clipboard()) === text, 10000)
      .catch((e) => assert.fail(`${e.message}; the clipboard holds ${JSON.stringify(seen)}`));
    ok = true;
  } finally {
    if (!ok) console.error(`screenshot: ${screenshot(display.display, 'clipboard-exit')}`);
    await app.stop();
    app.removeHome();
  }
});

// Run last: once an owner has gone without handing over, this manager
// takes no later hand-over either.
test('an owner that exits without handing over loses its copy', { timeout: 30000 }, async () => {
  const owner = spawn('xclip', ['-selection', 'clipboard', '-i', '-quiet'], {
    stdio: ['pipe', 'ignore', 'ignore'], env: { ...process.env, DISPLAY: display.display },
  });
  owner.stdin.end('held only by its owner');
  await until('xclip to own the clipboard', () => clipboard() === 'held only by its owner', 10000);
  owner.kill('SIGKILL');
  await new Promise((ok) => owner.once('exit', ok));
  await until('the copy to be gone', () => clipboard() !== 'held only by its owner', 10000);
});
