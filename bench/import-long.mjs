// How long a long text import holds the window: for each size, a generated
// text is imported through the article import control in the real window,
// the page is asked a trivial question every 50 ms from outside, and the
// longest wait for an answer is the freeze. The page's thread notes its long
// steps and gaps, which name what held it.
//   node bench/import-long.mjs [MB ...]   (after make build)
import * as harness from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';

const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (sizes.length === 0) sizes.push(0.25, 0.5, 1, 5, 20);

function textOf(mb) {
  const unit = benchText(2000);
  const want = Math.round(mb * 1024 * 1024);
  let s = '';
  while (s.length < want) s += `${unit}\n\n`;
  return s.slice(0, want);
}

/** An evaluation that may wait as long as the page is held. */
async function ask(page, expression) {
  const m = await page.send('Runtime.evaluate', { expression, returnByValue: true }, 600000);
  return m.result.result.value;
}

const display = await harness.startDisplay();
const app = await harness.launchApp({ display: display.display });
try {
  const page = await app.loadedPage("!document.getElementById('editor').disabled && document.getElementById('statusSave').textContent === 'Saved'", 180000);
  // Where the page's thread spends an import: the engine, the big DOM writes,
  // the worker post and JSON, each timed where it is called, and every gap of
  // more than 150 ms in a 50 ms tick (what no wrapped call covers is layout,
  // painting, collecting or reading a message).
  await page.evaluate(`(() => {
    const T = () => performance.now();
    window.__log = [];
    const note = (label, t) => { const ms = T() - t; if (ms > 30) window.__log.push([label, Math.round(t), Math.round(ms)]); };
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
    const d = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value');
    Object.defineProperty(HTMLTextAreaElement.prototype, 'value', {
      get() { const t = T(); try { return d.get.call(this); } finally { note('textarea.value get ' + this.id, t); } },
      set(v) { const t = T(); try { d.set.call(this, v); } finally { note('textarea.value set ' + this.id, t); } },
      configurable: true,
    });
    let last = T();
    setInterval(() => { const n = T(); if (n - last > 150) window.__log.push(['GAP', Math.round(last), Math.round(n - last)]); last = n; }, 50);
  })()`);
  for (const mb of sizes) {
    const text = textOf(mb);
    const name = `long-${mb}.txt`;
    const lf = text.replace(/\r\n?/g, '\n');
    // The text goes into the page in pieces (one inspector message holds only so much).
    await page.evaluate('window.__parts = []');
    for (let i = 0; i < text.length; i += 1 << 20) {
      await page.evaluate(`window.__parts.push(${JSON.stringify(text.slice(i, i + (1 << 20)))})`);
    }
    const started = Date.now();
    const t0page = await page.evaluate('window.__log.length = 0, Math.round(performance.now())');
    await page.evaluate(`(() => {
      const input = document.getElementById('filePick');
      const dt = new DataTransfer();
      dt.items.add(new File(window.__parts, ${JSON.stringify(name)}, { type: 'text/plain' }));
      input.files = dt.files;
      input.dispatchEvent(new Event('change'));
      window.__parts = null;
    })()`);
    let longest = 0;
    let arrived = 0;
    const title = name.replace(/\.txt$/, '');
    for (;;) {
      const t0 = Date.now();
      const state = await ask(page, `[document.getElementById('docTitle').value, document.getElementById('editor').value.length,
        document.getElementById('statusSave').textContent]`);
      const wait = Date.now() - t0;
      longest = Math.max(longest, wait);
      if (!arrived && state[0] === title && state[1] === lf.length) arrived = Date.now() - started;
      if (arrived && Date.now() - started > arrived + 6000) break;
      if (Date.now() - started > 120000) { console.log('gave up', state); break; }
      await harness.sleep(50);
    }
    console.log(`${mb} MB: in the editor after ${arrived} ms; longest wait for an answer ${longest} ms`);
    for (const [label, t, ms] of await ask(page, 'window.__log')) console.log(`   +${t - t0page} ms ${label}: ${ms} ms`);
  }
} finally {
  await app.stop();
  app.removeHome();
  await display.stop();
}
