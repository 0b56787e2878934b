// End-to-end harness: the real executable in the real web view under a
// display of the test's own (Xvfb with a small window manager), HOME and the
// XDG folders in a temporary directory, the page driven through the web
// view's remote inspector, the desktop driven with xdotool and wmctrl.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const buildDir = process.env.QUORLIN_BUILD_DIR || join(root, 'build');
export const artifacts = join(buildDir, 'test-artifacts');

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// The bound only ends a hang: a state that comes is waited for however slowly
// a loaded machine brings it, so the default is generous.
async function until(what, fn, timeoutMs = 60000, stepMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    await sleep(stepMs);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}
export { until };

/**
 * `promise`'s value, or `fallback` once `ms` have passed: a bound on a hang,
 * whose timer goes as soon as the promise settles, so it keeps no test file
 * alive after its tests.
 */
export function within(promise, ms, fallback = null) {
  let timer;
  const bound = new Promise((ok) => { timer = setTimeout(ok, ms, fallback); });
  return Promise.race([promise, bound]).finally(() => clearTimeout(timer));
}

/**
 * A port for the app's inspector, free when asked. It is drawn from below the
 * kernel's range for ports it hands out by itself: a port the kernel gave
 * here and took back is the next one it gives to any other process's
 * listener or connection, which then holds the app's inspector port before
 * the app binds it (seen with test runs side by side).
 */
const OWN_PORTS = { from: 20000, count: 12000 };
async function freePort() {
  let port = OWN_PORTS.from + Math.floor(Math.random() * OWN_PORTS.count);
  for (let tries = 0; tries < 200; tries += 1) {
    const free = await new Promise((ok) => {
      const s = createServer();
      s.once('error', () => ok(false));
      s.listen(port, '127.0.0.1', () => s.close(() => ok(true)));
    });
    if (free) return port;
    port = OWN_PORTS.from + ((port - OWN_PORTS.from + 1) % OWN_PORTS.count);
  }
  throw new Error('no free port for the inspector');
}

/** A display of its own: Xvfb plus openbox (size hints and close requests need a window manager). */
export async function startDisplay({ width = 1600, height = 1000 } = {}) {
  // Xvfb claims a free display number itself and writes it on fd 3 once it
  // accepts connections: a number picked here could be taken by another test
  // run between the check and the claim, and then two runs share one server.
  // -noreset: a client of someone else's that reaches this display (one
  // that still held its number when its own server went) would, leaving,
  // reset the server, and a client connecting meanwhile is turned away.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-ac', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const gone = (p) => new Promise((ok) => { if (p.exitCode !== null || p.signalCode !== null) ok(); else p.once('exit', ok); });
  const claimed = new Promise((ok, fail) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) ok(text.trim());
    });
    xvfb.once('exit', (code, signal) => fail(new Error(`Xvfb ended before it claimed a display (${code ?? signal})`)));
  });
  const n = await within(claimed, 30000);
  // Read once; an open pipe would keep the test file alive after its tests.
  xvfb.stdio[3].destroy();
  if (!/^\d+$/.test(n ?? '')) {
    try { xvfb.kill('SIGKILL'); } catch { /* already gone */ }
    throw new Error('Xvfb claimed no display within 30 s');
  }
  const display = `:${n}`;
  const wm = spawn('openbox', ['--sm-disable'], {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: { ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: 'disabled:' },
  });
  let wmSaid = '';
  wm.stderr.on('data', (d) => { wmSaid = (wmSaid + d).slice(-2000); });
  // wmctrl answers only once a window manager has claimed the display.
  try {
    const claimedBy = await until('the window manager', () => {
      if (wm.exitCode !== null || wm.signalCode !== null) return 'ended';
      try {
        execFileSync('wmctrl', ['-m'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
        return 'openbox';
      } catch { return false; }
    }, 60000, 50);
    if (claimedBy === 'ended') throw new Error(`openbox ended before it claimed ${display}: ${wmSaid.trim()}`);
  } catch (e) {
    // Nothing of a display that failed is left running to keep the test file alive.
    for (const p of [wm, xvfb]) {
      try { p.kill('SIGKILL'); } catch { /* already gone */ }
    }
    await within(Promise.all([gone(wm), gone(xvfb)]), 5000);
    throw e;
  }
  return {
    display,
    async stop() {
      pixelReaders.get(display)?.kill('SIGKILL');
      pixelReaders.delete(display);
      for (const p of [wm, xvfb]) {
        try { p.kill('SIGKILL'); } catch { /* already gone */ }
      }
      await within(Promise.all([gone(wm), gone(xvfb)]), 5000);
    },
  };
}

/** The smallest environment the real web view needs here, in one place. */
export function appEnv(home, display, port) {
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: join(home, 'run'),
    DISPLAY: display,
    // No session bus: autolaunch would leave helpers running after the app.
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
    // Without a bus dconf cannot be reached; keep settings in memory instead.
    GSETTINGS_BACKEND: 'memory',
    LANG: 'C.UTF-8',
  };
  if (port) env.WEBKIT_INSPECTOR_HTTP_SERVER = `127.0.0.1:${port}`;
  return env;
}

/** The application's own folder names under the XDG folders. */
export const IDENTIFIER = 'app.quorlin.writer';

/** The library folder a test home is configured with. */
export const libraryDir = (home) => join(home, 'Library');

/**
 * A fresh HOME. By default the library folder is already chosen (the pointer
 * file names `libraryDir(home)`), so start-up opens no folder dialog;
 * `{ configured: false }` gives a first run with nothing on disk.
 */
export function newHome({ configured = true } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'quorlin-e2e-'));
  mkdirSync(join(home, 'run'), { mode: 0o700 });
  if (configured) {
    mkdirSync(libraryDir(home), { recursive: true });
    const config = join(home, '.config', IDENTIFIER);
    mkdirSync(config, { recursive: true });
    writeFileSync(join(config, 'quorlin-folder.txt'), `${libraryDir(home)}\n`);
  }
  return home;
}

/**
 * Processes started by `pid` (the web and network processes of the app), as
 * the kernel lists them for each of its threads. Read several times a second
 * while an app runs: a pgrep there cost a tenth of a second of processor time
 * each, and held the test's own event loop for longer on a loaded machine.
 */
function children(pid) {
  let threads;
  try { threads = readdirSync(`/proc/${pid}/task`); } catch { return []; }
  return threads.flatMap((tid) => {
    try {
      return readFileSync(`/proc/${pid}/task/${tid}/children`, 'utf8').split(' ').filter(Boolean).map(Number);
    } catch {
      return [];
    }
  });
}

/**
 * Starts the application (`env` adds to its environment). Answers an object with the process, its output,
 * `exited` (a promise of {code, signal}), `page()` (an inspector session to
 * the page), `stop()`. `env` adds to or overrides the app's environment.
 */
export async function launchApp({ exe = join(buildDir, 'quorlin'), display, home = newHome(), inspect = true, cwd, env = {} } = {}) {
  const port = inspect ? await freePort() : 0;
  if (display) releaseKeys(display);
  const startedAt = Date.now();
  const proc = spawn(exe, [], { env: { ...appEnv(home, display, port), ...env }, stdio: ['ignore', 'pipe', 'pipe'], cwd });
  const out = { stdout: '', stderr: '' };
  proc.stdout.on('data', (d) => { out.stdout += d; });
  proc.stderr.on('data', (d) => { out.stderr += d; });
  const exited = new Promise((ok) => proc.on('exit', (code, signal) => ok({ code, signal })));
  let known = new Set();
  const track = setInterval(() => { for (const c of children(proc.pid)) known.add(c); }, 200);
  // An app that quits by itself must not leave this timer keeping the test file alive.
  exited.then(() => clearInterval(track));
  let session = null;
  const app = {
    proc, home, port, display, out, exited, startedAt,
    /** The exit's { code, signal }, or null when the app still runs after `ms`. */
    exitedWithin: (ms = 30000) => within(exited, ms),
    async page() {
      if (!session) session = await connectInspector(port);
      return session;
    },
    /**
     * The inspector session once the application's own page has loaded (the
     * blank document the web view shows first also reads "complete"), and
     * `also`, a page expression, holds.
     */
    async loadedPage(also = 'true', timeoutMs = 60000) {
      const page = await app.page();
      let loaded = false;
      try {
        await until('the page to load', async () => {
          loaded = await page.evaluate(`location.href === 'quorlin://app/index.html' && document.readyState === 'complete'`);
          return loaded && page.evaluate(`!!(${also})`);
        }, timeoutMs);
      } catch (e) {
        // A page that loaded but never came to the state asked for is told as such.
        if (loaded) throw new Error(`the page loaded, but this did not hold within ${timeoutMs} ms: ${also}`);
        throw e;
      }
      return page;
    },
    /** Window id of the app's main window (by title). */
    async windowId() {
      return until('the window', () => {
        const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^quorlin$'], {
          env: { ...process.env, DISPLAY: display }, encoding: 'utf8',
        }).split('\n').filter(Boolean);
        return ids[0];
      }, 20000, 200);
    },
    async stop() {
      clearInterval(track);
      for (const c of children(proc.pid)) known.add(c);
      if (session) session.close();
      try { proc.kill('SIGKILL'); } catch { /* gone */ }
      for (const c of known) {
        try { process.kill(c, 'SIGKILL'); } catch { /* gone */ }
      }
      await within(exited, 3000);
    },
    removeHome() { rmSync(home, { recursive: true, force: true }); },
  };
  return app;
}

/** The app's web processes (children of the UI process), by id. */
export function webProcesses(app) {
  return children(app.proc.pid).filter((pid) => {
    try { return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'); } catch { return false; }
  });
}

// Asked once, and only by a file that measures processor time.
let ticksPerSecond;

/** Processor time (user and system, ms) a process has used so far. */
export function cpuMs(pid) {
  ticksPerSecond ??= Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The name in parentheses may hold blanks; the fields after it are fixed.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / ticksPerSecond;
}

/**
 * Lets go of every key left held down on the display (x-keys.py says why a
 * key stays down) and answers their keycodes. Every launch does it first, so
 * an app never starts with a key repeating into its window.
 */
export function releaseKeys(display) {
  return x(display, 'python3', [join(root, 'tests', 'e2e', 'x-keys.py')]).trim().split(' ').filter(Boolean).map(Number);
}

/** Runs a desktop tool against the test's display. */
export function x(display, cmd, args) {
  return execFileSync(cmd, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
}

/**
 * Activates a window and waits until it holds the keyboard focus: the window
 * manager may answer the activation before the focus moves, and keys sent
 * in between go to the window that had it.
 */
export async function activate(display, id) {
  x(display, 'xdotool', ['windowactivate', '--sync', id]);
  await until(`the keyboard focus on window ${id}`, () => x(display, 'xdotool', ['getwindowfocus']).trim() === id, 60000, 20);
}

export function screenshot(display, name) {
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, name.endsWith('.png') ? name : `${name}.png`);
  x(display, 'import', ['-window', 'root', path]);
  return path;
}

/** A screenshot of window `win` alone, kept under the artifacts folder as `name`. */
export function windowShot(display, win, name) {
  mkdirSync(artifacts, { recursive: true });
  const path = join(artifacts, name);
  x(display, 'import', ['-window', win, path]);
  return path;
}

/**
 * How far below the window's top edge the page starts (the menu bar lies
 * above it), from the page's `innerHeight`.
 */
export function pageTop(display, win, innerHeight) {
  return Number(x(display, 'xdotool', ['getwindowgeometry', win]).match(/Geometry: \d+x(\d+)/)[1]) - innerHeight;
}

/** The mean colour, [r, g, b] from 0 to 255, of a box of the image at `path`. */
export function boxMean(path, { left, top, width, height }) {
  const box = `${Math.round(width)}x${Math.round(height)}+${Math.round(left)}+${Math.round(top)}`;
  return execFileSync('convert', [path, '-crop', box, '-colorspace', 'RGB', '-format', '%[fx:mean.r*255],%[fx:mean.g*255],%[fx:mean.b*255]', 'info:'],
    { encoding: 'utf8' }).trim().split(',').map(Number);
}

// One pixel reader (x-pixels.py) per display, started at its first use and
// ended with the display.
const pixelReaders = new Map();

function pixelReader(display) {
  let reader = pixelReaders.get(display);
  if (reader) return reader;
  reader = spawn('python3', [join(root, 'tests', 'e2e', 'x-pixels.py')], {
    env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'inherit'],
  });
  const waiting = [];
  let text = '';
  // Held only while an answer is awaited: an idle reader keeps no test file alive.
  const hold = () => { if (waiting.length) reader.stdout.ref(); else reader.stdout.unref(); };
  reader.stdout.on('data', (d) => {
    text += d;
    for (let end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n')) {
      const line = text.slice(0, end);
      text = text.slice(end + 1);
      waiting.shift()?.ok(JSON.parse(line));
    }
    hold();
  });
  const ended = (why) => {
    if (pixelReaders.get(display) === reader) pixelReaders.delete(display);
    for (const w of waiting.splice(0)) w.fail(new Error(`the pixel reader ${why}`));
  };
  reader.once('exit', () => ended('ended'));
  reader.once('error', (e) => ended(`could not run: ${e.message}`));
  // A request written after the reader ended fails through 'exit', not here.
  reader.stdin.on('error', () => {});
  reader.ask = (request) => new Promise((ok, fail) => {
    waiting.push({ ok, fail });
    hold();
    reader.stdin.write(`${request}\n`);
  });
  reader.unref();
  reader.stdin.unref?.();
  hold();
  pixelReaders.set(display, reader);
  return reader;
}

/**
 * A region of window `win` (negative `left` or `top` count from the right or
 * bottom edge): { rgb } of its top-left pixel and { darkest }, its lowest
 * luma from 0 to 1. Throws when the window cannot be read.
 */
export async function windowPixels(display, win, left, top, width = 1, height = 1) {
  const answer = await pixelReader(display).ask(`${win} ${left} ${top} ${width} ${height}`);
  if (answer.error) throw new Error(`window ${win}: ${answer.error}`);
  return answer;
}

let paints = 0;
/**
 * Waits until the window `win` shows the page as it is now. The page draws
 * a mark of a new colour after its last change (a 2 px square at its
 * bottom-left corner, which no check reads) and the window is read until
 * the mark shows: frames reach the screen in order, so the change before
 * it is drawn too. The mark stays in place between calls.
 */
export async function painted(page, display, win) {
  paints += 1;
  const rgb = [255, paints % 256, Math.floor(paints / 256) % 256];
  // A popover shown anew lies above everything, a modal dialog's backdrop included.
  await page.evaluate(`(() => {
    let mark = document.getElementById('paintMark');
    if (!mark) {
      mark = document.createElement('div');
      mark.id = 'paintMark';
      mark.popover = 'manual';
      mark.style.cssText = 'position: fixed; inset: auto auto 0 0; margin: 0; border: 0; padding: 0; width: 2px; height: 2px; pointer-events: none';
      document.body.append(mark);
    }
    mark.style.background = 'rgb(${rgb.join(', ')})';
    if (mark.matches(':popover-open')) mark.hidePopover();
    mark.showPopover();
    return true;
  })()`);
  await until('the window to show the page as it is now',
    async () => (await windowPixels(display, win, 0, -1)).rgb.join(',') === rgb.join(','), 30000, 20);
}

/** Mean and spread of a screenshot's pixels, to tell a page from a blank. */
export function imageStats(path) {
  const text = execFileSync('convert', [path, '-colorspace', 'gray', '-format', '%[fx:mean] %[fx:standard_deviation]', 'info:'], { encoding: 'utf8' });
  const [mean, sd] = text.trim().split(/\s+/).map(Number);
  return { mean, sd };
}

/** The share of pixels that differ between two screenshots of one size, past a small fuzz for antialiasing. */
export function differingShare(a, b) {
  // compare prints the count on stderr and exits 1 when the images differ.
  const r = spawnSync('compare', ['-metric', 'AE', '-fuzz', '8%', a, b, 'null:'], { encoding: 'utf8' });
  const count = Number.parseFloat(r.stderr);
  if (!Number.isFinite(count)) throw new Error(`compare ${a} ${b}: ${r.stderr}`);
  const [w, h] = execFileSync('identify', ['-format', '%w %h', a], { encoding: 'utf8' }).trim().split(' ').map(Number);
  return count / (w * h);
}

/**
 * An inspector session to the page. evaluate() answers the value of an
 * expression; evaluateAsync() awaits a promise-valued expression.
 */
export async function connectInspector(port) {
  await until('the inspector', async () => {
    const body = await fetch(`http://127.0.0.1:${port}/`).then((r) => r.text());
    return body.includes('/socket/1/1/WebPage');
  }, 30000, 200);
  const ws = new WebSocket(`ws://127.0.0.1:${port}/socket/1/1/WebPage`);
  await new Promise((ok, fail) => { ws.once('open', ok); ws.once('error', fail); });
  let targetId = null;
  let outer = 1;
  let inner = 1;
  const pending = new Map();
  const listeners = [];
  ws.on('message', (raw) => {
    const msg = JSON.parse(raw.toString());
    if (msg.method === 'Target.targetCreated') {
      targetId = msg.params.targetInfo.targetId;
    } else if (msg.method === 'Target.dispatchMessageFromTarget') {
      const m = JSON.parse(msg.params.message);
      if (m.id && pending.has(m.id)) {
        pending.get(m.id)(m);
        pending.delete(m.id);
      } else {
        for (const l of listeners) l(m);
      }
    }
  });
  await until('the page target', () => targetId, 20000, 50);
  function send(method, params, timeoutMs = 30000) {
    const id = inner++;
    const message = JSON.stringify({ id, method, params });
    ws.send(JSON.stringify({ id: outer++, method: 'Target.sendMessageToTarget', params: { targetId, message } }));
    return new Promise((ok, fail) => {
      const timer = setTimeout(() => { pending.delete(id); fail(new Error(`inspector: ${method} timed out`)); }, timeoutMs);
      pending.set(id, (m) => { clearTimeout(timer); ok(m); });
    });
  }
  function unwrap(m) {
    if (m.error) throw new Error(`inspector: ${m.error.message}`);
    const r = m.result;
    if (r.wasThrown) throw new Error(`page threw: ${r.result && (r.result.description || r.result.value)}`);
    return r.result;
  }
  return {
    send,
    onMessage: (fn) => listeners.push(fn),
    async evaluate(expression) {
      const r = unwrap(await send('Runtime.evaluate', { expression, returnByValue: true }));
      return r.value;
    },
    /** Awaits the promise the expression gives; a rejection answers { rejected }. */
    async evaluateAsync(expression, timeoutMs = 30000) {
      const wrapped = `Promise.resolve().then(() => (${expression})).then((value) => ({ value }), (e) => ({ rejected: (e && e.message) || String(e) }))`;
      const r = unwrap(await send('Runtime.evaluate', { expression: wrapped }));
      const m = await send('Runtime.awaitPromise', { promiseObjectId: r.objectId, returnByValue: true }, timeoutMs);
      const v = unwrap(m).value;
      return v;
    },
    close() { try { ws.close(); } catch { /* closed */ } },
  };
}

export function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

/** Parsed JSON of a file, or null when it is missing or not JSON. */
export function readJsonIf(path) {
  try { return readJson(path); } catch { return null; }
}

// The library folder as the store lays it out: "articles/<id>.json" for each
// article, its numbered backups "<id>.backup.<n>.json" beside it, and
// "prefs.json" at the top.
const ARTICLE_NAME = /^([A-Za-z0-9-]{1,100})\.json$/;
const BACKUP_NAME = /^([A-Za-z0-9-]{1,100})\.backup\.(\d+)\.json$/;
export const articlePath = (library, id) => join(library, 'articles', `${id}.json`);

/**
 * The library's files, parsed (null where a file is not JSON):
 * { articles: { id: article }, backups: { id: { n: article } }, prefs }, with
 * prefs undefined when there is no prefs.json.
 */
export function libraryFiles(library) {
  const files = { articles: {}, backups: {}, prefs: undefined };
  const dir = join(library, 'articles');
  if (existsSync(dir)) {
    for (const name of readdirSync(dir).sort()) {
      const article = ARTICLE_NAME.exec(name);
      const backup = BACKUP_NAME.exec(name);
      if (article) files.articles[article[1]] = readJsonIf(join(dir, name));
      else if (backup) (files.backups[backup[1]] ||= {})[backup[2]] = readJsonIf(join(dir, name));
    }
  }
  const prefs = join(library, 'prefs.json');
  if (existsSync(prefs)) files.prefs = readJsonIf(prefs);
  return files;
}

/**
 * Real keyboard input on a display (`displayOf` answers it, so a file can
 * make its helpers before its display starts): keys(...names) presses each
 * key or chord, type(text, delay) types text. Keys go to the focused window;
 * events sent to a window id are synthetic and GTK drops them.
 */
export function desktopInput(displayOf, { keyDelay = null, typeDelay = 15 } = {}) {
  const delay = keyDelay === null ? [] : ['--delay', String(keyDelay)];
  return {
    keys: (...k) => x(displayOf(), 'xdotool', ['key', '--clearmodifiers', ...delay, ...k]),
    type: (text, ms = typeDelay) => x(displayOf(), 'xdotool', ['type', '--delay', String(ms), text]),
  };
}

/** The visible windows of a display other than `main` (native dialogs). A
 *  window that goes away during the search makes xdotool fail with BadWindow;
 *  the list is then read again, since the display has not settled yet. */
export function otherWindows(display, main) {
  for (let attempt = 0; ; attempt += 1) {
    try {
      return x(display, 'xdotool', ['search', '--onlyvisible', '--name', '.']).split('\n').filter((id) => id && id !== main);
    } catch (e) {
      // xdotool exits 1 with no output when nothing matches.
      if (e.status === 1 && !String(e.stderr || '').trim()) return [];
      if (attempt >= 20) throw e;
    }
  }
}

/**
 * Counts, inside the page, the longest stretch its thread could not run a
 * timer: a measure of the page holding the window, which the inspector's own
 * round trips (slow on a loaded machine) do not disturb. `start` begins a
 * watch; `longest` answers the longest gap in ms since then (or since the
 * turn) and starts again.
 *
 * With `turn`, a page expression, the watch is split where it first holds:
 * the stretch that ended there, with the layout the page's new state needs
 * (forced at once, so that it falls into this stretch and no later one), is
 * set aside, and `turned` answers { before, turn } in ms, or null until then.
 */
export const pageThread = {
  start: (page, { turn = null } = {}) => page.evaluate(`(() => {
    clearInterval(window.__beat?.timer);
    const beat = { last: performance.now(), longest: 0, turned: null };
    const turned = ${turn === null ? 'null' : `() => !!(${turn})`};
    beat.timer = setInterval(() => {
      let now = performance.now();
      if (turned && !beat.turned && turned()) {
        document.body.getBoundingClientRect();
        const laidOut = performance.now();
        beat.turned = { before: Math.round(beat.longest), turn: Math.round(laidOut - beat.last) };
        beat.longest = 0;
        now = laidOut;
      } else {
        beat.longest = Math.max(beat.longest, now - beat.last);
      }
      beat.last = now;
    }, 20);
    window.__beat = beat;
  })()`),
  longest: (page) => page.evaluate(`(() => {
    const beat = window.__beat;
    const now = performance.now();
    const longest = Math.max(beat.longest, now - beat.last);
    beat.longest = 0;
    beat.last = now;
    return Math.round(longest);
  })()`),
  turned: (page) => page.evaluate('window.__beat.turned'),
};

/** A visible window other than the main one (a native dialog), focused, once it is there. */
export async function focusDialog(display, main, timeoutMs = 20000) {
  const id = await until('a dialog window', () => otherWindows(display, main)[0], timeoutMs, 200);
  await activate(display, id);
  return id;
}

/**
 * Whether a file chooser's accept button (Open, Save, Select) is drawn
 * enabled. The chooser dims it until it has taken in a typed location (on a
 * timer of its own after the last key) and drops a Return that comes before.
 * Read off the window: the button sits in its bottom-right corner, and only
 * an enabled label is drawn dark.
 */
async function acceptEnabled(display, id) {
  return (await windowPixels(display, id, -114, -54, 110, 50)).darkest < 0.4;
}

/**
 * Presses Return once in the open file chooser, once its accept button is
 * enabled; answers whether the dialog then goes.
 */
export async function confirmDialog(display, main, timeoutMs = 20000) {
  // The dialog holds the focus; its path completion's list is a window of its own.
  const id = x(display, 'xdotool', ['getwindowfocus']).trim();
  if (id !== main) await until("the dialog's accept button to be enabled", () => acceptEnabled(display, id), timeoutMs, 50);
  x(display, 'xdotool', ['key', '--clearmodifiers', 'Return']);
  return until('the dialog to close', () => otherWindows(display, main).length === 0, timeoutMs)
    .then(() => true, () => false);
}

/**
 * The app on a display already running, with a fresh HOME (or `launch.home`):
 * its page once `ready` (a page expression) holds within `readyMs` and, with
 * `window`, its main window's id, activated so that keys reach it. Answers
 * { app, page, win, finish(ok, name) }; finish leaves a screenshot named
 * `name` (and the app's last output) when `ok` is false, stops the app and
 * removes its home. A start that fails cleans up the same way.
 */
export async function startApp(display, { ready = 'true', readyMs, window = false, ...launch } = {}) {
  const app = await launchApp({ display, ...launch });
  const run = { app, page: null, win: null };
  run.finish = async (ok = true, name = 'app') => {
    if (!ok) {
      try {
        console.error(`screenshot: ${screenshot(display, name)}\n${app.out.stderr.slice(-3000)}`);
      } catch (e) {
        console.error(`no screenshot: ${e.message}`);
      }
    }
    await app.stop();
    app.removeHome();
  };
  try {
    run.page = await app.loadedPage(ready, readyMs);
    if (window) {
      run.win = await app.windowId();
      await activate(display, run.win);
    }
    return run;
  } catch (e) {
    await run.finish(false, 'app-start');
    throw e;
  }
}

/**
 * A session of its own for a test file: a display and `startApp` on it
 * (the same options, with `size` for the display). Answers { display, app,
 * page, win, stop() }; stop() ends the app, removes its home and stops the
 * display, whatever of them started.
 */
export async function startSession({ size, ...options } = {}) {
  const session = { display: null, app: null, page: null, win: null, run: null };
  session.stop = async () => {
    await session.run?.finish();
    await session.display?.stop();
  };
  try {
    session.display = await startDisplay(size);
    session.run = await startApp(session.display.display, options);
    Object.assign(session, { app: session.run.app, page: session.run.page, win: session.run.win });
    return session;
  } catch (e) {
    await session.stop();
    throw e;
  }
}

/**
 * Clicks the page's control `id` with every text the live region takes from then on recorded:
 * the review's own announcement may follow and replace a text, as a screen reader hears both.
 */
export function clickRecordingSaid(page, id) {
  return page.evaluate(`(() => {
    const said = window.__said = [];
    const live = document.getElementById('srStatus');
    new MutationObserver(() => said.push(live.textContent)).observe(live, { childList: true, characterData: true, subtree: true });
    document.getElementById(${JSON.stringify(id)}).click();
    return true;
  })()`);
}

/** Waits until the live region was heard saying `text` since clickRecordingSaid. */
export function untilSaid(page, what, text, ms = 10000) {
  return until(what, () => page.evaluate(`window.__said.includes(${JSON.stringify(text)})`), ms)
    .catch(async (e) => { throw new Error(`${e.message}; the live region said ${JSON.stringify(await page.evaluate('window.__said'))}`); });
}
