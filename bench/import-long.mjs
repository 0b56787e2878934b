// How long a long text import holds the window: for each size, a generated
// text is imported through the article import control in the real window.
// Two clocks: the page's own thread notes every stretch of more than 100 ms
// in which its 20 ms timer could not run (what the writer feels in the
// editor), and from outside the page is asked a trivial question every 50 ms
// (an answer also waits for the host's main thread, which draws the window).
// Each hold is reported in the phase it fell in: until the article file is
// whole on disk, until the text is in the editor, and the 6 s after. The
// page's big steps (engine, DOM writes, worker post, JSON, the editor's
// value) are timed where they are called, so a hold names what made it.
//   node bench/import-long.mjs [MB ...]   (after make build)
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import * as harness from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';

const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
// The page takes articles up to 250,000 characters; a longer text is refused.
if (sizes.length === 0) sizes.push(0.05, 0.1, 0.23);

function textOf(mb) {
  const unit = benchText(2000);
  const want = Math.round(mb * 1024 * 1024);
  let s = '';
  while (s.length < want) s += `${unit}\n\n`;
  // Never cut a surrogate pair: a lone half is stored as U+FFFD, and the file would never match.
  const cut = /[\uD800-\uDBFF]/.test(s[want - 1]) ? want - 1 : want;
  return s.slice(0, cut);
}

/** An evaluation that may wait as long as the page is held. */
async function ask(page, expression) {
  const m = await page.send('Runtime.evaluate', { expression, returnByValue: true }, 600000);
  return m.result.result.value;
}

/** Whether the library holds an article titled `title` with exactly `body` (read only once the file is big enough). */
function stored(library, title, body) {
  const dir = join(library, 'articles');
  if (!existsSync(dir)) return false;
  for (const name of readdirSync(dir)) {
    if (!/^[A-Za-z0-9-]+\.json$/.test(name)) continue;
    const path = join(dir, name);
    if (statSync(path).size < body.length) continue;
    const article = harness.readJsonIf(path);
    if (article && article.title === title && article.body === body) return true;
  }
  return false;
}

const display = await harness.startDisplay();
const app = await harness.launchApp({ display: display.display });
const library = harness.libraryDir(app.home);
try {
  const page = await app.loadedPage("!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'", 180000);
  await page.evaluate(`(() => {
    const T = () => performance.timeOrigin + performance.now();
    window.__log = [];
    const note = (label, t, always = false) => { const ms = T() - t; if (always || ms > 30) window.__log.push([label, Math.round(t), Math.round(ms)]); };
    const wrap = (obj, name, label) => {
      const f = obj[name];
      obj[name] = function (...a) { const t = T(); try { return f.apply(this, a); } finally { note(label, t); } };
    };
    wrap(QuorlinEngine, 'analyze', 'engine.analyze');
    wrap(QuorlinEngine, 'structureReport', 'engine.structureReport');
    wrap(Element.prototype, 'replaceChildren', 'replaceChildren');
    wrap(Worker.prototype, 'postMessage', 'worker.postMessage');
    wrap(JSON, 'parse', 'JSON.parse');
    wrap(JSON, 'stringify', 'JSON.stringify');
    for (const [proto, key] of [[HTMLTextAreaElement.prototype, 'value'], [Node.prototype, 'textContent']]) {
      const d = Object.getOwnPropertyDescriptor(proto, key);
      Object.defineProperty(proto, key, {
        get() { const t = T(); try { return d.get.call(this); } finally { note(key + ' get ' + (this.id || this.nodeName), t); } },
        set(v) { const t = T(); try { d.set.call(this, v); } finally { note(key + ' set ' + (this.id || this.nodeName), t, this.id === 'editor'); } },
        configurable: true,
      });
    }
    // The save's hand-over to the host and its answer, and the editor's new text, are marked whatever they cost.
    const bridge = window.__QUORLIN_DESKTOP__;
    const saveDoc = bridge.saveDoc;
    bridge.saveDoc = function (payload) {
      const t = T();
      const answer = saveDoc.call(this, payload);
      window.__log.push(['save handed to the host', Math.round(t), Math.round(T() - t)]);
      answer.then(() => window.__log.push(['save answered', Math.round(T()), 0]), () => {});
      return answer;
    };
    // A worker's answer: reading its data (the copy out of the worker) and the handler.
    const onmessage = Object.getOwnPropertyDescriptor(Worker.prototype, 'onmessage');
    Object.defineProperty(Worker.prototype, 'onmessage', {
      get() { return onmessage.get.call(this); },
      set(f) {
        onmessage.set.call(this, typeof f !== 'function' ? f : function (event) {
          let t = T();
          const data = event.data;
          note('worker answer read', t);
          t = T();
          try { return f.call(this, { data }); } finally { note('worker answer handled', t); }
        });
      },
      configurable: true,
    });
    const text = Blob.prototype.text;
    Blob.prototype.text = function () {
      const t = T();
      window.__log.push(['file read started', Math.round(t), 0]);
      return text.call(this).then((v) => { window.__log.push(['file read', Math.round(t), Math.round(T() - t)]); return v; });
    };
    let last = T();
    setInterval(() => { const n = T(); if (n - last > 100) window.__log.push(['HOLD', Math.round(last), Math.round(n - last)]); last = n; }, 20);
  })()`);
  // Start-up work (the workers are built from the page's own sources) is no
  // import's: the first import waits until the page has run 3 s without a hold.
  await harness.until('the page to settle', () => ask(page, `(() => {
    const log = window.__log.filter(([label]) => label === 'HOLD');
    const now = performance.timeOrigin + performance.now();
    return now - (log.length ? log[log.length - 1][1] + log[log.length - 1][2] : performance.timeOrigin) > 3000;
  })()`), 180000, 500);
  for (const mb of sizes) {
    const text = textOf(mb);
    const name = `long-${mb}.txt`;
    const title = name.replace(/\.txt$/, '');
    const lf = text.replace(/\r\n?/g, '\n');
    // The text goes into the page in pieces (one inspector message holds only so much).
    await ask(page, 'window.__parts = []');
    for (let i = 0; i < text.length; i += 1 << 20) {
      await ask(page, `window.__parts.push(${JSON.stringify(text.slice(i, i + (1 << 20)))})`);
    }
    const load = loadavg()[0].toFixed(1);
    await ask(page, 'window.__log.length = 0');
    const started = Date.now();
    await ask(page, `(() => {
      const input = document.getElementById('filePick');
      const dt = new DataTransfer();
      dt.items.add(new File(window.__parts, ${JSON.stringify(name)}, { type: 'text/plain' }));
      input.files = dt.files;
      input.dispatchEvent(new Event('change'));
      window.__parts = null;
    })()`);
    let longest = 0;
    let saved = 0;
    let shown = 0;
    for (;;) {
      const t0 = Date.now();
      const state = await ask(page, `[document.getElementById('docTitle').value, document.getElementById('editor').value.length]`);
      longest = Math.max(longest, Date.now() - t0);
      if (!saved && stored(library, title, lf)) saved = Date.now();
      if (!shown && state[0] === title && state[1] === lf.length) shown = Date.now();
      if (saved && shown && Date.now() > Math.max(saved, shown) + 6000) break;
      if (Date.now() - started > 600000) { console.log('gave up', state, { saved, shown }); break; }
      await harness.sleep(50);
    }
    const log = await ask(page, 'window.__log');
    // The phases by the page's own marks: until the host answered the save
    // (the file is written by then), the stretch in which the editor took the
    // text (its layout), and the rest.
    const holds = log.filter(([label]) => label === 'HOLD');
    const mark = (label) => (log.find(([l]) => l === label) || [0, Infinity])[1];
    const answered = mark('save answered');
    const put = mark('value set editor');
    const layout = holds.find(([, t, ms]) => t <= put && t + ms >= put) || [0, put, 0];
    const laidOut = layout[1] + layout[2];
    const worst = (from, to) => Math.max(0, ...holds.filter(([, t, ms]) => t >= from && t + ms <= to).map(([, , ms]) => ms));
    console.log(`${mb} MB (load ${load}): save answered after ${Math.round(answered - started)} ms, the text laid out in the editor `
      + `after ${Math.round(laidOut - started)} ms (that stretch ${layout[2]} ms); the page's thread held at most `
      + `${worst(started, answered)} ms until the save was answered and ${worst(laidOut, Infinity)} ms after the layout; `
      + `file seen whole from outside after ${saved - started} ms; longest answer from outside ${longest} ms`);
    for (const [label, t, ms] of log) console.log(`   +${t - started} ms ${label}: ${ms} ms`);
  }
} finally {
  await app.stop();
  app.removeHome();
  await display.stop();
}
