// Review benchmark: the real executable under Xvfb, an article open in
// Review, keystrokes typed through X at 100 ms intervals. For an empty
// article (the floor), 10,000 and 100,000 words it prints, side by side:
// keystroke to the next painted frame (median, 95th percentile), the
// longest gap between frames while typing, the last keystroke of a burst to
// the rendered review with the checks off (engine notes) and with them on
// (proofreading notes rendered).
//
//   node bench/review.mjs [bursts]     (after `make build`; default 3 bursts of 20 keys)
import { launchApp, startDisplay, until, x, sleep } from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';

const bursts = Number(process.argv[2] || 3);
const KEYS = 20;
const SIZES = [['empty', 0], ['10,000 words', 10000], ['100,000 words', 100000]];

// Page side: timing of every keystroke to its next frame, the gaps between
// frames, and the moments the review and the proofreading line change.
const PROBE = `(() => {
  const b = window.__bench = { frames: [], lastKey: 0, reviewAt: 0, proofAt: 0, gaps: [], last: 0, run: true };
  const editor = document.getElementById('editor');
  editor.addEventListener('keydown', () => {
    const t = performance.now();
    b.lastKey = t;
    requestAnimationFrame(() => b.frames.push(performance.now() - t));
  }, true);
  const tick = (t) => { if (b.last) b.gaps.push(t - b.last); b.last = t; if (b.run) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  const issues = document.getElementById('issues');
  new MutationObserver(() => { if (issues.getAttribute('aria-busy') === 'false') b.reviewAt = performance.now(); })
    .observe(issues, { attributes: true, attributeFilter: ['aria-busy'], childList: true });
  const proof = document.getElementById('proofreadingStatus');
  new MutationObserver(() => { if (/checked offline\\.$/.test(proof.textContent)) b.proofAt = performance.now(); })
    .observe(proof, { childList: true, characterData: true, subtree: true });
  return true;
})()`;

const pct = (xs, p) => {
  if (!xs.length) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : '—');

async function setChecks(page, on) {
  await page.evaluate(`(() => {
    for (const id of ['optSpelling', 'optGrammar']) {
      const box = document.getElementById(id);
      if (box.checked !== ${on}) box.click();
    }
    return true;
  })()`);
}

async function measure(app, page, win, words, checks) {
  const text = words ? benchText(words) : '';
  console.error(`${words} words, checks ${checks ? 'on' : 'off'}`);
  await setChecks(page, checks);
  // The inspector takes a long expression very slowly: the text goes over in pieces.
  await page.evaluate("window.__text = ''; true");
  for (let i = 0; i < text.length; i += 40000) {
    await page.evaluate(`window.__text += ${JSON.stringify(text.slice(i, i + 40000))}; true`);
  }
  await page.evaluate(`(() => {
    const e = document.getElementById('editor');
    e.value = window.__text;
    e.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById('viewReview').click();
    e.focus();
    e.setSelectionRange(e.value.length, e.value.length);
    return true;
  })()`);
  // With the checks on, a proofreading failure or time-out also ends the wait: it is reported, not waited out.
  const first = await until('the first review', () => page.evaluate(`(() => {
    const status = document.getElementById('proofreadingStatus').textContent;
    const done = document.getElementById('issues').getAttribute('aria-busy') === 'false'
      && (${!checks} || /checked offline\\.$|could not run|took too long/.test(status));
    return done ? status : null;
  })()`), 180000, 100);
  if (checks && !/checked offline\.$/.test(first)) console.error(`  first proofreading: ${first}`);
  await page.evaluate(PROBE);
  const frames = [];
  const gaps = [];
  const review = [];
  const proof = [];
  for (let b = 0; b < bursts; b++) {
    await page.evaluate('(() => { const b = window.__bench; b.frames = []; b.gaps = []; b.reviewAt = 0; b.proofAt = 0; b.last = 0; return true; })()');
    x(app.display, 'xdotool', ['windowactivate', '--sync', win]);
    // Real input to the focused window: events sent to a window id are synthetic and GTK drops them.
    x(app.display, 'xdotool', ['key', '--delay', '100', ...Array(KEYS).fill('x')]);
    const done = await until('the review after the burst', async () => {
      const s = await page.evaluate('JSON.stringify(window.__bench)');
      const v = JSON.parse(s);
      return v.frames.length >= KEYS && v.reviewAt > v.lastKey && (!checks || v.proofAt > v.lastKey) ? v : null;
    }, 120000, 50).catch(() => null);
    if (!done) continue;
    frames.push(...done.frames);
    gaps.push(...done.gaps);
    review.push(done.reviewAt - done.lastKey);
    if (checks) proof.push(done.proofAt - done.lastKey);
    await sleep(300);
  }
  await page.evaluate('(() => { window.__bench.run = false; return true; })()');
  return { frames, gaps, review, proof };
}

const display = await startDisplay();
const rows = [];
try {
  for (const [name, words] of SIZES) {
    const app = await launchApp({ display: display.display });
    try {
      const page = await app.loadedPage('typeof QuorlinWorkspace === "object"');
      const win = await app.windowId();
      const off = await measure(app, page, win, words, false);
      const on = await measure(app, page, win, words, true);
      rows.push({ name, off, on });
    } finally {
      await app.stop();
      app.removeHome();
    }
  }
} finally {
  await display.stop();
}

console.log(`${bursts} bursts of ${KEYS} keystrokes at 100 ms per article size; checks off, then on`);
console.log('article          key→frame median  p95      longest frame gap  pause→review (checks off)  pause→proofreading notes');
for (const r of rows) {
  const frames = [...r.off.frames, ...r.on.frames];
  const gaps = [...r.off.gaps, ...r.on.gaps];
  console.log(`${r.name.padEnd(16)} ${ms(pct(frames, 0.5)).padStart(16)}  ${ms(pct(frames, 0.95)).padStart(7)}  ${ms(Math.max(...gaps)).padStart(17)}`
    + `  ${ms(pct(r.off.review, 0.5)).padStart(25)}  ${ms(pct(r.on.proof, 0.5)).padStart(24)}`);
}
const floor = rows[0];
const floorMedian = pct([...floor.off.frames, ...floor.on.frames], 0.5);
for (const r of rows.slice(1)) {
  const m = pct([...r.off.frames, ...r.on.frames], 0.5);
  console.log(`${r.name}: key→frame median ${(m / floorMedian).toFixed(2)}× the empty article's`);
}
