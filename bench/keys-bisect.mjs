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
import { readFileSync } from 'node:fs';
import { sleep, until } from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';
import { pinToCores, startTypingTarget, typeInto } from './session-kit.mjs';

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
const PHASES = ['total', 'toKeydown', 'edit', 'toFrame', 'frame'];

const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const pct = (xs, p) => { const s = sorted(xs); return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]; };
// The page's clock is coarse (whole milliseconds): the mean of the middle 80%
// tells apart differences the median rounds away.
const trimmed = (xs) => { const s = sorted(xs); const c = s.slice(Math.floor(s.length * 0.1), Math.ceil(s.length * 0.9)); return c.reduce((a, b) => a + b, 0) / c.length; };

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
  const t = await startTypingTarget(target.kind, {
    text: TEXT,
    a11y: A11Y,
    async prepare(page) {
      if (target.setup?.startsWith('off=')) {
        console.log(`${target.name}: turned off the editor's ${(await turnOffListeners(page, target.setup.slice(4).split(','))).join(' ')}`);
      } else if (target.setup) {
        console.log(`${target.name}: ${target.setup} answered ${JSON.stringify(await page.evaluate(readFileSync(target.setup, 'utf8')))}`);
      }
    },
  });
  return { ...t, ...target };
}

async function typeKeys(t, n, offset) {
  const out = Object.fromEntries(PHASES.map((p) => [p, []]));
  for (const [at, [, input, keydown, frame, drawn]] of await typeInto(t, n, { offset, paceMs: PACE_MS })) {
    out.total.push(drawn - at);
    out.toKeydown.push(keydown - at);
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
