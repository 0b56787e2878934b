// What a hostile or broken page can do to the shell, in the real window:
// bad arguments to the built-ins are refused by name and the app runs on,
// nothing reaches the network (a local listener hears nothing, an invented
// host name is never looked up), and Save As keeps to the folder it shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { buildDir, confirmDialog, focusDialog, newHome, screenshot, sleep, startSession, until, x } from './harness.mjs';

const exe = join(buildDir, 'quorlin-probe-small');
const TIME = { timeout: 120000 };

let session;
let display;
let app;
let page;
let home;
let shown;

before(async () => {
  home = newHome();
  // The documents folder, where a save dialog opens, two levels down: a
  // relative suggestion would climb out of it.
  shown = join(home, 'papers', 'deep');
  mkdirSync(shown, { recursive: true });
  writeFileSync(join(home, '.config', 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/papers/deep"\n');
  session = await startSession({ exe, home });
  ({ display, app, page } = session);
});

after(async () => { await session?.stop(); });

const alive = () => app.proc.exitCode === null && app.proc.signalCode === null;
const shellCall = (expr) => page.evaluateAsync(`window.__QUORLIN_SHELL__.${expr}`);

test('bad arguments to the built-ins are refused by key and the app runs on', TIME, async () => {
  const cases = [
    ['dialog.open({ directory: "yes" })', 'options.directory'],
    ['dialog.open({ title: 5 })', 'options.title'],
    ['dialog.open({ filters: [{ name: 5, extensions: ["md"] }] })', 'options.filters[0].name'],
    ['dialog.save({ defaultPath: 7 })', 'options.defaultPath'],
    ['window.monitorFromPoint({ x: "a", y: 0 })', 'x'],
    ['window.setTitle({ title: 42 })', 'title'],
    ['window.setTitle({ title: "t".repeat(16 << 20) })', 'title'],
    ['event.emitTo(5, "e", null)', 'target'],
  ];
  for (const [expr, key] of cases) {
    const got = await shellCall(expr);
    assert.ok(got.rejected && got.rejected.startsWith(`invalid args \`${key}\` `), `${expr}: ${JSON.stringify(got)}`);
  }
  assert.ok(alive(), 'the application is still running');
  assert.deepEqual(await shellCall('window.title()'), { value: 'quorlin' });
  const win = await app.windowId();
  assert.equal(x(display.display, 'xdotool', ['getwindowname', win]).trim(), 'quorlin');
  // A title at the limit is taken.
  assert.deepEqual(await shellCall('window.setTitle({ title: "q".repeat(4096) })'), { value: null });
  assert.deepEqual(await shellCall('window.setTitle({ title: "quorlin" })'), { value: null });
});

/** The process ids of the app's web view helpers. */
function helpers() {
  try {
    return execFileSync('pgrep', ['-P', String(app.proc.pid)], { encoding: 'utf8' }).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

test('the page reaches no network: a local listener hears nothing, an invented host is never looked up', TIME, async () => {
  const heard = [];
  const listener = createServer((socket) => { heard.push(socket.remoteAddress); socket.destroy(); });
  await new Promise((ok) => listener.listen(0, '127.0.0.1', ok));
  const { port } = listener.address();
  const host = 'quorlin-nowhere-7f3a.example';
  // Every helper's name look-ups show as reads of the resolver's files or
  // packets to port 53.
  const traceFile = join(home, 'trace.txt');
  const pids = helpers();
  assert.ok(pids.length > 0, 'the web view runs its helper processes');
  const tracer = spawn('strace', ['-f', '-qq', '-e', 'trace=openat,connect,sendto,sendmsg,sendmmsg', '-o', traceFile,
    ...pids.flatMap((p) => ['-p', p])], { stdio: 'ignore' });
  // Attached once the kernel names the tracer for every helper.
  const tracedBy = (pid) => Number(/^TracerPid:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  await until('the tracer to attach', () => pids.every((pid) => tracedBy(pid) === tracer.pid), 20000);
  try {
    const local = `http://127.0.0.1:${port}`;
    const outcome = await page.evaluateAsync(`(async () => {
      const settle = (p, ms = 4000) => Promise.race([p.then(() => 'loaded', () => 'refused'),
        new Promise((ok) => setTimeout(() => ok('timeout'), ms))]);
      const image = (src) => new Promise((ok, fail) => { const i = new Image(); i.onload = ok; i.onerror = fail; i.src = src; });
      const socket = (url) => new Promise((ok, fail) => {
        try { const w = new WebSocket(url); w.onopen = ok; w.onerror = fail; w.onclose = fail; } catch (e) { fail(e); }
      });
      const worker = new Worker(URL.createObjectURL(new Blob([
        'fetch(${JSON.stringify(local)} + "/worker").then(() => postMessage("loaded"), () => postMessage("refused"));',
      ], { type: 'text/javascript' })));
      const fromWorker = new Promise((ok, fail) => { worker.onmessage = (e) => (e.data === 'loaded' ? ok() : fail()); });
      const link = document.createElement('a');
      link.href = 'http://${host}/linked';
      link.textContent = 'a link to prefetch';
      document.body.append(link);
      let beacon = false;
      try { beacon = navigator.sendBeacon(${JSON.stringify(local)} + '/beacon', 'x'); } catch (e) { beacon = false; }
      return {
        fetch: await settle(fetch(${JSON.stringify(local)} + '/fetch')),
        image: await settle(image(${JSON.stringify(local)} + '/image.png')),
        socket: await settle(socket('ws://127.0.0.1:${port}/socket')),
        worker: await settle(fromWorker),
        invented: await settle(fetch('http://${host}/x')),
        inventedSecure: await settle(fetch('https://${host}/x')),
        beacon,
      };
    })()`, 60000);
    assert.ok(outcome.value, JSON.stringify(outcome));
    for (const key of ['fetch', 'image', 'socket', 'worker', 'invented', 'inventedSecure'])
      assert.notEqual(outcome.value[key], 'loaded', `${key}: ${JSON.stringify(outcome.value)}`);
    // The page's own scheme and data: still load.
    assert.deepEqual(await page.evaluateAsync(`Promise.all([fetch('desktop-adapter.js').then((r) => r.status),
      fetch('data:text/plain,ok').then((r) => r.text())])`), { value: [200, 'ok'] });
    // Nothing to wait for when nothing is sent: a stray request, if one were
    // made, gets this long to reach the listener or the tracer.
    await sleep(1500);
  } finally {
    tracer.kill('SIGINT');
    await new Promise((ok) => { tracer.on('exit', ok); setTimeout(ok, 5000); });
    listener.close();
  }
  const trace = readFileSync(traceFile, 'utf8');
  assert.ok(trace.length > 0, 'the tracer saw the helpers work');
  const lookups = trace.split('\n').filter((l) => /resolv\.conf|\/etc\/hosts|nsswitch|htons\(53\)|nscd/.test(l));
  assert.deepEqual({ heard, lookups }, { heard: [], lookups: [] }, 'the listener heard nothing and no name was looked up');
  assert.ok(alive());
});

test('Save As is given only the last component of the suggested name', TIME, async () => {
  const win = await app.windowId();
  let ok = false;
  try {
    for (const [name, file] of [['../../climbed.md', 'climbed.md'], ['~/homed.txt', 'homed.txt']]) {
      await page.evaluate(`(() => {
        window.__answer = undefined;
        window.__QUORLIN_SHELL__.core.invoke('quorlin_save_as', { name: ${JSON.stringify(name)}, content: 'kept here' })
          .then((value) => { window.__answer = { value }; }, (e) => { window.__answer = { rejected: String(e) }; });
      })()`);
      await focusDialog(display.display, win, 15000);
      // Accepts the name the dialog was given, as it stands.
      assert.ok(await confirmDialog(display.display, win), 'the save dialog closed');
      assert.deepEqual(await until('the answer', () => page.evaluate('window.__answer'), 15000), { value: file }, name);
      // The file is in the folder the dialog opened on, under its last component only.
      assert.equal(readFileSync(join(shown, file), 'utf8'), 'kept here', `${name} saved as ${file} in the dialog's folder`);
    }
    assert.ok(!existsSync(join(home, 'climbed.md')), 'nothing climbed out of the folder');
    assert.ok(!existsSync(join(home, 'homed.txt')) && !existsSync(join(shown, '~')), 'nothing went to HOME or a "~" folder');
    assert.deepEqual(readdirSync(join(home, 'papers')).sort(), ['deep']);
    ok = true;
  } finally {
    if (!ok) console.error(`screenshot: ${screenshot(display.display, 'hostile-save-as')}`);
  }
});
