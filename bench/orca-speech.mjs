// How far behind Orca falls, read the way the Orca test reads it (what the
// speech server is handed), with and without Orca's debug log: after typing
// into the editor at 10 keys a second, the delay from the page's
// announcement to the speech server having it. The floor is the same
// announcement with nothing typed before it, in the same Orca; rounds of the
// two ways alternate.
//
//   node bench/orca-speech.mjs [rounds] [keys]     (after `make build`)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { desktopInput, newHome, startApp, startDisplay, until } from '../tests/e2e/harness.mjs';
import { startAccessibility } from '../tests/e2e/a11y-bus.mjs';

const rounds = Number(process.argv[2] || 3);
const typed = Number(process.argv[3] || 200);
const READY = `!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = Math.floor(s.length / 2);
  return s.length % 2 ? s[m] : Math.round((s[m - 1] + s[m]) / 2);
};

/** One Orca and one app; answers the announcement delays: idle (the floor) and after typing. */
async function round(display, debug) {
  const dir = mkdtempSync(join(tmpdir(), 'quorlin-orca-bench-'));
  const before = process.env.QUORLIN_ORCA_DEBUG;
  process.env.QUORLIN_ORCA_DEBUG = debug ? '1' : '0';
  const a11y = await startAccessibility({ dir, display });
  let run;
  try {
    const orca = await a11y.startOrca();
    run = await startApp(display, { home: newHome(), env: a11y.env, readyMs: 120000, ready: READY, window: true });
    const { page } = run;
    const { type } = desktopInput(() => display);
    let n = 0;
    const announce = async () => {
      n += 1;
      const text = `Marker ${n} said.`;
      const from = orca.mark();
      const t0 = Date.now();
      await page.evaluate(`window.__QUORLIN_DESKTOP__.announce(${JSON.stringify(text)}), 1`);
      await orca.waitSaid(text, (t) => t === text, { from, timeoutMs: 300000 });
      return Date.now() - t0;
    };
    await page.evaluate(`document.getElementById('editor').focus(), 1`);
    await announce();
    const idle = await announce();
    // 10 keys a second: xdotool sends a key about every delay/2 ms.
    type('the quick brown fox jumps over the lazy dog '.repeat(Math.ceil(typed / 44)).slice(0, typed), 200);
    await until('the keys typed', async () => (await page.evaluate(`document.getElementById('editor').value.length`)) >= typed, 120000);
    const busy = await announce();
    return { idle, busy };
  } finally {
    if (before === undefined) delete process.env.QUORLIN_ORCA_DEBUG; else process.env.QUORLIN_ORCA_DEBUG = before;
    await run?.finish();
    a11y.stop();
    rmSync(dir, { recursive: true, force: true });
  }
}

const display = await startDisplay();
const seen = { speech: [], debug: [] };
try {
  for (let i = 0; i < rounds; i += 1) {
    for (const debug of i % 2 ? [true, false] : [false, true]) {
      const r = await round(display.display, debug);
      seen[debug ? 'debug' : 'speech'].push(r);
      console.log(`round ${i + 1} ${debug ? 'with the debug log' : 'speech only      '}: idle ${r.idle} ms, after ${typed} keys ${r.busy} ms`);
    }
  }
} finally {
  await display.stop();
}
for (const [name, rows] of Object.entries(seen)) {
  const idle = median(rows.map((r) => r.idle));
  const busy = median(rows.map((r) => r.busy));
  console.log(`${name === 'debug' ? 'with the debug log' : 'speech only      '}: median idle ${idle} ms, after typing ${busy} ms (${(busy / idle).toFixed(2)}× its idle floor)`);
}
