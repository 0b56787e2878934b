// The largest article the page can take: for each size, a generated text is
// imported through the article import control in the real window, then
// typed into at its end. A size over the page's limit is refused there and
// is not opened at start-up either: it is put on disk as an article of the
// library, and only the start-up (launch to an editable editor, the article
// named in the notice, not opened) is reported for it. Reported per size: the import (change event to the text in the
// editor and the save answered), the start-up (launch to an editable
// editor), the keystroke latency (a key's keydown handler to the first frame
// after it, on the page's own clock), the longest stretch the page's thread
// was held while typing (which a key arriving then waits out first), and what one article save costs the page's
// thread (its copy and hand-over to the host).
//   node bench/article-size.mjs [MB ...]   (after make build)
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import * as harness from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';
import { ARTICLE_LIMIT as LIMIT } from '../page/src/workspace/core/model.js';

const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (sizes.length === 0) sizes.push(0.1, 0.25, 0.3, 0.4, 0.5, 1);

function textOf(mb) {
  const unit = benchText(2000);
  const want = Math.round(mb * 1e6);
  let s = '';
  while (s.length < want) s += `${unit}\n\n`;
  const cut = /[\uD800-\uDBFF]/.test(s[want - 1]) ? want - 1 : want;
  // Line ends as the import leaves them, so the editor's length can be compared.
  return s.slice(0, cut).replace(/\r\n?/g, '\n');
}

async function ask(page, expression) {
  const m = await page.send('Runtime.evaluate', { expression, returnByValue: true }, 600000);
  return m.result.result.value;
}

const INSTRUMENT = `(() => {
  const bridge = window.__QUORLIN_DESKTOP__;
  window.__saves = [];
  const saveDoc = bridge.saveDoc;
  bridge.saveDoc = function (payload) {
    const t = performance.now();
    const answer = saveDoc.call(this, payload);
    const handed = performance.now() - t;
    answer.then(() => window.__saves.push({ handed, answered: performance.now() - t, length: payload.doc.body.length }), () => {});
    return answer;
  };
  window.__lat = [];
  const e = document.getElementById('editor');
  // The event's own time stamp is on another clock here; the handler's start is on the page's.
  e.addEventListener('keydown', () => {
    const t0 = performance.now();
    requestAnimationFrame(() => window.__lat.push(performance.now() - t0));
  });
})()`;

const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return Math.round(s[Math.min(s.length - 1, Math.floor(p * s.length))]); };

const display = await harness.startDisplay();
const { type } = harness.desktopInput(() => display.display);
try {
  for (const mb of sizes) {
    const text = textOf(mb);
    const home = harness.newHome();
    const library = harness.libraryDir(home);
    writeFileSync(join(library, 'prefs.json'), JSON.stringify({ spelling: false, grammar: false }));
    const viaImport = text.length <= LIMIT;
    if (!viaImport) {
      mkdirSync(join(library, 'articles'), { recursive: true });
      const now = new Date().toISOString();
      writeFileSync(harness.articlePath(library, 'big'), JSON.stringify({ id: 'big', title: 'big', body: text, createdAt: now, updatedAt: now }));
    }
    const load = loadavg()[0].toFixed(1);
    const started = Date.now();
    const app = await harness.launchApp({ display: display.display, home });
    try {
      const page = await app.loadedPage("!document.getElementById('editor').disabled && !document.getElementById('editor').readOnly", 600000);
      const startup = Date.now() - started;
      await ask(page, INSTRUMENT);
      if (!viaImport) {
        const notice = await ask(page, "document.getElementById('copyNote').textContent");
        const opened = await ask(page, "document.getElementById('editor').value.length");
        console.log(`${mb} MB (${text.length} units, load ${load}): over the limit, start-up ${startup} ms, `
          + `${opened === 0 ? 'not opened' : `OPENED (${opened} units)`}; the notice: ${notice}`);
        continue;
      }
      let imported = null;
      {
        await ask(page, 'window.__parts = []');
        for (let i = 0; i < text.length; i += 1 << 20) await ask(page, `window.__parts.push(${JSON.stringify(text.slice(i, i + (1 << 20)))})`);
        const t0 = Date.now();
        await ask(page, `(() => {
          const input = document.getElementById('filePick');
          const dt = new DataTransfer();
          dt.items.add(new File(window.__parts, 'big.txt', { type: 'text/plain' }));
          input.files = dt.files;
          input.dispatchEvent(new Event('change'));
          window.__parts = null;
        })()`);
        await harness.until('the import', () => ask(page, `document.getElementById('docTitle').value === 'big'
          && document.getElementById('editor').value.length === ${text.length} && window.__saves.length > 0`), 600000, 20);
        imported = Date.now() - t0;
      }
      const win = await app.windowId();
      await harness.activate(display.display, win);
      await ask(page, "(() => { const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(e.value.length, e.value.length); window.__saves.length = 0; window.__lat.length = 0; })()");
      await harness.sleep(3000);
      await harness.pageThread.start(page);
      // 40 keys, one every 100 ms, then the pause that saves.
      type(' steady typing at the end of it all now', 200);
      await harness.until('the save after typing', () => ask(page, 'window.__saves.length > 0'), 120000, 100);
      const held = await harness.pageThread.longest(page);
      const lat = await ask(page, 'window.__lat');
      const saves = await ask(page, 'window.__saves');
      // What a save does on the page's thread before its hand-over: the
      // article copied by a JSON round trip, and the rest of it written out
      // for the comparison after.
      const copyMs = await ask(page, `(() => {
        const doc = { id: 'big', title: 'big', body: document.getElementById('editor').value, ignoredTerms: [], personalWords: [] };
        const t = performance.now();
        const copied = JSON.parse(JSON.stringify(doc));
        JSON.stringify({ ...copied, body: null });
        return Math.round((performance.now() - t) * 10) / 10;
      })()`);
      console.log(`${mb} MB (${text.length} units, load ${load}): import ${imported} ms, `
        + `start-up ${startup} ms; keys ${lat.length}: latency median ${pct(lat, 0.5)} ms, p90 ${pct(lat, 0.9)} ms, max ${pct(lat, 1)} ms; `
        + `page thread held at most ${held} ms while typing; a save's copy ${copyMs} ms, `
        + `handed over in ${Math.round(saves[0].handed)} ms, answered in ${Math.round(saves[0].answered)} ms`);
    } finally {
      await app.stop();
      app.removeHome();
    }
  }
} finally {
  await display.stop();
}
