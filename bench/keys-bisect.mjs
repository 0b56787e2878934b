// Bisecting key-to-screen: several targets, each in a display of its own,
// typed into in interleaved rounds (the order turns each round), every one
// measured as bench/keys.mjs does and split into where the time goes:
//   to keydown  the key sent through X until the page's first keydown listener
//   edit        keydown until the input event (the page's key handlers, the
//               insertion and the layout it needs)
//   to frame    the input until the next animation frame's callback
//   frame       that callback until the end of its frame
// Ratios are against the first target. A target is one of
//   name=bare                the bare textarea page of the typing benches
//   name=app                 the app with a 10,000-word article
//   name=app:file.js         the app, then the script in file.js run in its page
//   name=app:off=input,...   the app with the editor's own listeners of those
//                            types turned off through the inspector (* for all;
//                            they stay registered)
// and bare:file.js likewise.
//
//   node bench/keys-bisect.mjs [keys per round] [rounds] target...   (after `make build`)
//   e.g. node bench/keys-bisect.mjs 80 4 bare=bare app=app fresh=app:clone-editor.js
//   QUORLIN_BENCH_CORES=2,3 to choose the cores; QUORLIN_BENCH_A11Y=0 without the accessibility bus
import { tmpdir } from 'node:os';
import { mkdtempSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchApp, sleep, startDisplay, until, x } from '../tests/e2e/harness.mjs';
import { accessibilityAvailable, startAccessibility } from '../tests/e2e/a11y-bus.mjs';
import { benchText } from './engine-text.mjs';
import { bareTextarea, pinToCores, seedHome, sendKey, stopTarget } from './session-kit.mjs';

pinToCores();
const KEYS = Number(process.argv[2] || 80);
const ROUNDS = Number(process.argv[3] || 4);
const TARGETS = process.argv.slice(4).map((arg) => {
  const eq = arg.indexOf('=');
  const rest = arg.slice(eq + 1);
  const colon = rest.indexOf(':');
  return { name: arg.slice(0, eq), kind: colon < 0 ? rest : rest.slice(0, colon), setup: colon < 0 ? null : rest.slice(colon + 1) };
});
if (!TARGETS.length || TARGETS.some((t) => !t.name || !['app', 'bare'].includes(t.kind))) {
  console.error('usage: node bench/keys-bisect.mjs [keys] [rounds] name=bare|app[:file.js|:off=type,...] ...');
  process.exit(2);
}
const A11Y = process.env.QUORLIN_BENCH_A11Y !== '0';
const PACE_MS = 100;
const TEXT = benchText(10000);
const LETTERS = 'the quick brown fox jumps over a lazy dog and writes it down ';
const PHASES = ['total', 'toKeydown', 'edit', 'toFrame', 'frame'];

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const pct = (xs, p) => { const s = sorted(xs); return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]; };
// The page's clock is coarse (whole milliseconds): the mean of the middle 80%
// tells apart differences the median rounds away.
const trimmed = (xs) => { const s = sorted(xs); const c = s.slice(Math.floor(s.length * 0.1), Math.ceil(s.length * 0.9)); return c.reduce((a, b) => a + b, 0) / c.length; };

// Per input of the field: its length, the input's time, the first keydown's
// time before it, the next frame's callback and the end of that frame.
const RECORDER = `(() => {
  const field = document.getElementById('editor');
  window.__keys = [];
  if (window.__keyRecorder) return true;
  window.__keyRecorder = true;
  const now = () => performance.timeOrigin + performance.now();
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => { const row = waiting.shift(); if (row) row.push(now()); };
  let keydown = 0;
  window.addEventListener('keydown', () => { keydown = now(); }, true);
  field.addEventListener('input', () => {
    const row = [field.value.length, now(), keydown];
    window.__keys.push(row);
    requestAnimationFrame(() => { row.push(now()); waiting.push(row); channel.port2.postMessage(0); });
  });
  return true;
})()`;

async function turnOffListeners(page, types) {
  const root = (await page.send('DOM.getDocument', {})).result.root.nodeId;
  const editor = (await page.send('DOM.querySelector', { nodeId: root, selector: '#editor' })).result.nodeId;
  const listeners = (await page.send('DOM.getEventListenersForNode', { nodeId: editor })).result.listeners;
  const off = [];
  for (const l of listeners) {
    if (l.nodeId !== editor || !(types.includes('*') || types.includes(l.type))) continue;
    await page.send('DOM.setEventListenerDisabled', { eventListenerId: l.eventListenerId, disabled: true });
    off.push(l.type);
  }
  return off;
}

async function startTarget(target) {
  const display = await startDisplay();
  const dir = mkdtempSync(join(tmpdir(), 'quorlin-keys-bus-'));
  const a11y = A11Y && accessibilityAvailable() ? await startAccessibility({ dir, display: display.display }) : null;
  let app;
  let page;
  if (target.kind === 'app') {
    const { home } = seedHome(1, TEXT);
    app = await launchApp({ display: display.display, home, env: a11y?.env ?? {} });
    page = await app.loadedPage(`typeof QuorlinWorkspace === "object" && !document.getElementById("editor").disabled
      && document.getElementById('editor').value.length > ${TEXT.length / 2}`, 300000);
    await until('the first review', () => page.evaluate(`!/^0 words/.test(document.getElementById('statusWords').textContent)`), 120000);
  } else {
    ({ app, page } = await bareTextarea({
      display: display.display, env: a11y?.env ?? {}, text: TEXT, bodyMargin: false,
      style: 'display:block;box-sizing:border-box;width:760px;height:900px;margin:40px auto;padding:24px;font:18px/1.65 Georgia, serif;',
    }));
  }
  if (target.setup?.startsWith('off=')) {
    console.log(`${target.name}: turned off the editor's ${(await turnOffListeners(page, target.setup.slice(4).split(','))).join(' ')}`);
  } else if (target.setup) {
    console.log(`${target.name}: ${target.setup} answered ${JSON.stringify(await page.evaluate(readFileSync(target.setup, 'utf8')))}`);
  }
  const win = await app.windowId();
  x(display.display, 'xdotool', ['windowactivate', '--sync', win]);
  await page.evaluate(RECORDER);
  const reader = a11y ? await a11y.startReader({ all: true }) : null;
  return {
    ...target, display, app, page, win, reader,
    stop: () => stopTarget({ app, a11y, display, dir }),
  };
}

async function typeKeys(t, n, offset) {
  x(t.display.display, 'xdotool', ['windowactivate', '--sync', t.win]);
  const start = await t.page.evaluate(`(() => { const e = document.getElementById('editor'); e.focus();
    e.setSelectionRange(e.value.length, e.value.length); window.__keys = []; return e.value.length; })()`);
  const sent = [];
  const t0 = Date.now();
  for (let i = 0; i < n; i++) {
    const wait = t0 + i * PACE_MS - Date.now();
    if (wait > 0) await sleep(wait);
    sent.push(sendKey(t.display.display, LETTERS[(offset + i) % LETTERS.length]));
  }
  const at = await Promise.all(sent);
  await until('the keys drawn', () => t.page.evaluate(`(() => { const k = window.__keys;
    return k.length > 0 && k.at(-1)[0] >= ${start + n} && k.at(-1).length === 5; })()`), 60000, 100).catch(() => null);
  const out = Object.fromEntries(PHASES.map((p) => [p, []]));
  for (const [len, input, keydown, frame, drawn] of await t.page.evaluate('window.__keys')) {
    const i = len - start - 1;
    if (i < 0 || i >= n || !drawn) continue;
    out.total.push(drawn - at[i]);
    out.toKeydown.push(keydown - at[i]);
    out.edit.push(input - keydown);
    out.toFrame.push(frame - input);
    out.frame.push(drawn - frame);
  }
  return out;
}

/** Waits until an app's review and proofreading are done, so that no round types while a worker checks on the same cores. */
async function settle(t) {
  if (t.kind !== 'app') return;
  await until('the proofreading done', () => t.page.evaluate(`!/Checking|Review will update/.test(document.getElementById('proofreadingStatus').textContent)`), 60000, 100).catch(() => null);
}

const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const targets = [];
try {
  for (const t of TARGETS) targets.push(await startTarget(t));
  console.log(`cores ${process.env.QUORLIN_BENCH_PINNED}; accessibility bus ${A11Y ? 'on' : 'off'}; load ${load()}`);
  const rows = Object.fromEntries(targets.map((t) => [t.name, Object.fromEntries(PHASES.map((p) => [p, []]))]));
  for (let round = 0; round < ROUNDS; round++) {
    for (const t of round % 2 ? [...targets].reverse() : targets) {
      await sleep(1000);
      for (const o of targets) await settle(o);
      const r = await typeKeys(t, KEYS, round * KEYS);
      for (const p of PHASES) rows[t.name][p].push(...r[p]);
      console.log(`round ${round + 1} ${t.name.padEnd(10)} median ${median(r.total).toFixed(0)} ms, p95 ${pct(r.total, 95).toFixed(0)} ms${r.total.length < KEYS ? `, ${KEYS - r.total.length} keys not seen` : ''}`);
    }
  }
  const floor = rows[targets[0].name].total;
  console.log(`key to screen, ratios against ${targets[0].name} (load ${load()}):`);
  for (const t of targets) {
    const r = rows[t.name];
    console.log(`  ${t.name.padEnd(10)} median ${median(r.total).toFixed(0)} ms ${(median(r.total) / median(floor)).toFixed(2)}x, p95 ${pct(r.total, 95).toFixed(0)} ms ${(pct(r.total, 95) / pct(floor, 95)).toFixed(2)}x,`
      + ` mean of the middle 80% ${trimmed(r.total).toFixed(1)} ms ${(trimmed(r.total) / trimmed(floor)).toFixed(2)}x`
      + ` | to keydown ${trimmed(r.toKeydown).toFixed(1)}, edit ${trimmed(r.edit).toFixed(1)}, to frame ${trimmed(r.toFrame).toFixed(1)}, frame ${trimmed(r.frame).toFixed(1)} ms (${r.total.length} keys)`);
  }
} finally {
  for (const t of targets) await t.stop();
}
