// The accessibility bus for end-to-end tests: a session D-Bus of the test's
// own, the AT-SPI bus launcher on it (which starts the accessibility bus and
// its registry), and either a small screen reader (screen-reader.py) that
// reports the events it hears and the focused object, or Orca itself, whose
// speech is read from what the speech server was handed to say. Everything
// started here is stopped by process id.
import { spawn, execFileSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, openSync, readdirSync, readFileSync, readSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { root, sleep, until } from './harness.mjs';

const LAUNCHER = ['/usr/libexec/at-spi-bus-launcher', '/usr/lib/at-spi2-core/at-spi-bus-launcher']
  .find((p) => existsSync(p));

/**
 * Processes that carry this bus address in their environment: the launcher,
 * the accessibility bus it starts and the registry that bus starts (which
 * D-Bus activation re-parents away from the launcher).
 */
function onBus(address) {
  const needle = Buffer.from(`DBUS_SESSION_BUS_ADDRESS=${address}\0`);
  const pids = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || Number(name) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${name}/environ`).includes(needle)) pids.push(Number(name));
    } catch { /* gone or not ours */ }
  }
  return pids;
}

function kill(pids) {
  for (const p of pids) {
    try { process.kill(p, 'SIGKILL'); } catch { /* gone */ }
  }
}

/** True when the packages the accessibility tests need are installed. */
export function accessibilityAvailable() {
  if (!LAUNCHER || !existsSync('/usr/bin/dbus-daemon')) return false;
  try {
    execFileSync('/usr/bin/python3', ['-c', "import gi; gi.require_version('Atspi', '2.0')"], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/**
 * Starts the buses under `dir` for `display`. Answers { env, startReader(),
 * stop() }: `env` is what the application needs to speak on this bus;
 * `startReader()` starts the reader (once the application is up, so it does
 * not slow the start).
 */
export async function startAccessibility({ dir, display }) {
  mkdirSync(dir, { recursive: true });
  const address = `unix:path=${join(dir, 'session-bus')}`;
  const base = {
    PATH: process.env.PATH,
    HOME: dir,
    DISPLAY: display,
    XDG_RUNTIME_DIR: dir,
    DBUS_SESSION_BUS_ADDRESS: address,
    GSETTINGS_BACKEND: 'memory',
    LANG: 'C.UTF-8',
  };
  const started = [];
  const stop = () => {
    for (const p of started) {
      try { p.stdin?.end(); } catch { /* closed */ }
    }
    kill([...onBus(address), ...started.filter((p) => p.exitCode === null && p.signalCode === null).map((p) => p.pid)]);
  };
  try {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', `--address=${address}`, '--print-address=1'], {
      env: base, stdio: ['ignore', 'pipe', 'ignore'],
    });
    started.push(bus);
    await new Promise((ok, fail) => {
      bus.stdout.once('data', ok);
      bus.once('exit', () => fail(new Error('the session bus did not start')));
    });
    started.push(spawn(LAUNCHER, ['--launch-immediately'], { env: base, stdio: 'ignore' }));
  } catch (e) {
    stop();
    throw e;
  }
  return {
    env: { DBUS_SESSION_BUS_ADDRESS: address, GTK_MODULES: 'gail:atk-bridge' },
    /** `all`: the reader hears every kind of event (screen-reader.py's "listen all"). */
    async startReader({ all = false } = {}) {
      const reader = spawn('/usr/bin/python3', [join(root, 'tests', 'e2e', 'screen-reader.py')], {
        env: base, stdio: ['pipe', 'pipe', 'inherit'],
      });
      started.push(reader);
      const r = readerOf(reader);
      await r.waitFor('the reader to start', (e) => e.kind === 'ready');
      await r.listen(all);
      return r;
    },
    /**
     * Starts Orca on this bus (orca-run.py) once the application is up, and
     * answers what it says (`speechOf`). `echo`: Orca says each character typed.
     */
    async startOrca({ echo = false } = {}) {
      const spoken = join(dir, 'spoken.txt');
      speechServer(dir, spoken);
      // Orca's debug log only on request, to diagnose: writing it slows Orca
      // with each event of this page, until it falls seconds behind.
      const debugLog = process.env.QUORLIN_ORCA_DEBUG === '1' ? [join(dir, 'orca-debug.log')] : [];
      const orca = spawn('/usr/bin/python3', [join(root, 'tests', 'e2e', 'orca-run.py'), join(dir, 'orca-prefs'), ...debugLog], {
        env: { ...base, QUORLIN_ORCA_ECHO: echo ? '1' : '0' }, stdio: ['ignore', 'ignore', 'pipe'],
      });
      started.push(orca);
      let errors = '';
      orca.stderr.on('data', (d) => { errors = (errors + d).slice(-4000); });
      const speech = speechOf(spoken, () => orca.exitCode !== null || orca.signalCode !== null, () => errors);
      // Orca greets once its listeners are registered.
      await speech.waitSaid('Orca to start', (t) => t === 'Screen reader on.', { timeoutMs: 60000 });
      return speech;
    },
    stop,
  };
}

/**
 * Speech-dispatcher's set-up for Orca under `home` (Orca starts the server
 * with this folder's configuration): no packaged synthesiser, whose wait for
 * a sound device this machine lacks stalls Orca at its first utterance, but
 * one generic module that appends each utterance, whole, as one line of
 * `spoken`; its sound goes to libao's null device. What the tests read is
 * what Orca handed the server to say, with no cost to Orca itself.
 */
function speechServer(home, spoken) {
  const conf = join(home, '.config', 'speech-dispatcher');
  mkdirSync(join(conf, 'modules'), { recursive: true });
  writeFileSync(join(home, '.libao'), 'default_driver=null\n');
  writeFileSync(join(conf, 'speechd.conf'), [
    'AddModule "capture" "sd_generic" "capture.conf"',
    'DefaultModule capture',
    'LanguageDefaultModule "en" "capture"',
    'AudioOutputMethod "libao"',
    '',
  ].join('\n'));
  writeFileSync(join(conf, 'modules', 'capture.conf'), [
    // The module puts the text between single quotes, its own quotes escaped.
    `GenericExecuteSynth "printf '%s\\\\n' '$DATA' >> ${spoken}"`,
    // One utterance, one line: no cutting at sentence marks (a delimiter no
    // text holds), and every mark kept.
    'GenericMaxChunkLength 100000',
    'GenericDelimiters "\x1f"',
    'GenericStripPunctChars ""',
    'GenericLanguage "en" "en" "utf-8"',
    'AddVoice "en" "MALE1" "en"',
    '',
  ].join('\n'));
}

/** The speech server's text of an utterance as Orca gave it: its marks of reference decoded. */
const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
const plainUtterance = (line) => line.replace(/&(amp|lt|gt|quot|apos);/g, (_, e) => ENTITIES[e]);

/**
 * What Orca says: each line of `spoken` is one utterance as the speech server
 * was handed it.
 */
function speechOf(spoken, ended, errors) {
  const said = [];
  let offset = 0;
  let rest = '';
  const read = () => {
    let size;
    try { size = statSync(spoken).size; } catch { return; }
    if (size <= offset) return;
    const buf = Buffer.alloc(size - offset);
    const fd = openSync(spoken, 'r');
    try { readSync(fd, buf, 0, buf.length, offset); } finally { closeSync(fd); }
    offset = size;
    const lines = (rest + buf.toString('utf8')).split('\n');
    rest = lines.pop();
    for (const line of lines) if (line.trim()) said.push(plainUtterance(line).trim());
  };
  const speech = {
    said,
    /** Index to wait from: only what is said after this point counts. */
    mark: () => { read(); return said.length; },
    /** What was said since `from`. */
    since: (from) => { read(); return said.slice(from); },
    /**
     * Waits for an utterance `pred` accepts (from `from` on), answers it;
     * the failure lists everything said since.
     */
    async waitSaid(what, pred, { from = 0, timeoutMs = 20000 } = {}) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        read();
        const hit = said.slice(from).find(pred);
        if (hit !== undefined) return hit;
        if (Date.now() > end || ended()) {
          const heard = said.slice(from);
          throw new Error(`Orca did not say ${what}; it said ${heard.length ? heard.map((t) => JSON.stringify(t)).join(', ') : 'nothing'}`
            + (ended() ? `\nOrca ended: ${errors()}` : ''));
        }
        await sleep(50);
      }
    },
  };
  return speech;
}

/** What the tests ask of a running reader. */
function readerOf(reader) {
  const events = [];
  const focusAnswers = [];
  const barAnswers = [];
  let wake = () => {};
  createInterface({ input: reader.stdout }).on('line', (line) => {
    let msg;
    try { msg = JSON.parse(line); } catch { return; }
    if (msg.kind === 'focus') focusAnswers.push(msg);
    else if (msg.kind === 'info bars') barAnswers.push(msg.names);
    else events.push(msg);
    wake();
  });
  const changed = () => new Promise((ok) => { wake = ok; });

  /** The first record from index `from` on that satisfies `pred`, as it arrives. */
  async function waitFor(what, pred, { from = 0, timeoutMs = 30000 } = {}) {
    const end = Date.now() + timeoutMs;
    let i = from;
    for (;;) {
      for (; i < events.length; i += 1) if (pred(events[i])) return events[i];
      const left = end - Date.now();
      if (left <= 0 || reader.exitCode !== null) {
        const heard = events.slice(from).filter((e) => e.kind === 'event')
          .map((e) => `${e.type} ${JSON.stringify(e.data)} [${e.source ? e.source.ids.join(' < ') : ''}]`);
        throw new Error(`no ${what} came over the accessibility bus; heard since:\n${heard.slice(-40).join('\n')}`);
      }
      let timer;
      await Promise.race([changed(), new Promise((ok) => { timer = setTimeout(ok, left); })]);
      clearTimeout(timer);
    }
  }

  return {
    events,
    waitFor,
    /** Index to wait from: only what is heard after this point counts. */
    mark: () => events.length,
    /** Registers the reader's listeners; answers once they are. */
    async listen(all = false) {
      const from = events.length;
      reader.stdin.write(all ? 'listen all\n' : 'listen\n');
      await waitFor('the reader to listen', (e) => e.kind === 'listening', { from });
    },
    /** The object that has the focus now, as the reader reads it. */
    async focus() {
      const n = focusAnswers.length;
      reader.stdin.write('focus\n');
      await until('the reader to answer', () => focusAnswers.length > n || reader.exitCode !== null, 10000, 20);
      return focusAnswers[n];
    },
    /** The names of the info bars showing now, read afresh. */
    async infoBars() {
      const n = barAnswers.length;
      reader.stdin.write('info bars\n');
      await until('the reader to answer', () => barAnswers.length > n || reader.exitCode !== null, 10000, 20);
      return barAnswers[n];
    },
    /** Waits until the focus lands on an object `pred` accepts; answers that object. */
    async focusWhere(what, pred, opts) {
      const e = await waitFor(what, (m) => m.kind === 'event' && m.type.startsWith('object:state-changed:focused')
        && m.detail1 === 1 && m.source && pred(m.source), opts);
      return e.source;
    },
  };
}
