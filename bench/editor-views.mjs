// Find and Read on a 100,000-word article, in the built page under chromium
// and in the real web view: find of a common word (time to the first count)
// against a bare lower-case-and-indexOf loop over the same text, and opening
// Read (time to the drawn, laid-out view) against a bare build of one
// paragraph of text nodes per block of the same text. Goals: each within 3×
// its floor.
//
//   node bench/editor-views.mjs [words] [chromium|webview]     (after `make build`)
import { launchApp, newHome, startDisplay } from '../tests/e2e/harness.mjs';
import { builtPageDir, launch, openPage, serve } from '../page/tests/browser/harness.mjs';

const WORDS = Number(process.argv[2] || 100000);
const ROUNDS = 7;
const WHERE = process.argv[3] || 'both';

// Runs in the page: builds the article, then times each step ROUNDS times.
const MEASURE = `(async (words, rounds) => {
  let seed = 7;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const vocab = ['the', 'writer', 'reads', 'a', 'clear', 'sentence', 'about', 'the', 'river', 'and', 'its', 'banks',
    'quietly', 'measured', 'every', 'morning', 'with', 'care', 'The', 'report', 'was', 'written', 'in', 'plain', 'words'];
  const parts = [];
  let n = 0;
  let para = [];
  while (n < words) {
    para.push(vocab[Math.floor(rnd() * vocab.length)]);
    n += 1;
    if (para.length >= 60 || n === words) {
      const k = parts.length;
      const text = para.join(' ') + '.';
      parts.push(k % 25 === 0 ? '## Section ' + k + ' ' + text.slice(0, 20) : k % 11 === 0 ? '- ' + text : text);
      para = [];
    }
  }
  const body = parts.join('\\n\\n');
  const editor = document.getElementById('editor');
  editor.value = body;
  editor.dispatchEvent(new Event('input', { bubbles: true }));
  const frame = () => new Promise((ok) => requestAnimationFrame(() => ok()));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const out = { units: body.length, find: [], findFloor: [], read: [], readFloor: [] };
  await frame();
  const field = document.getElementById('findInput');
  for (let i = 0; i < rounds; i++) {
    // Find: opening the bar with the query in its field searches at once,
    // without the typing pause.
    editor.setSelectionRange(0, 0);
    field.value = 'the';
    let t = performance.now();
    window.dispatchEvent(new Event('quorlin-find'));
    if (!/^1 of /.test(document.getElementById('findCount').textContent)) throw new Error('find gave no count');
    void document.body.offsetHeight;
    out.find.push(performance.now() - t);
    document.getElementById('findClose').click();

    t = performance.now();
    const hay = editor.value.toLowerCase();
    const found = [];
    let at = hay.indexOf('the');
    while (at !== -1 && found.length < 1000) { found.push(at); at = hay.indexOf('the', at + 3); }
    document.getElementById('findCount').textContent = '1 of ' + found.length;
    void document.body.offsetHeight;
    out.findFloor.push(performance.now() - t);
    document.getElementById('findCount').textContent = '';
    await frame();

    // Read: the view drawn and laid out.
    t = performance.now();
    document.getElementById('viewPreview').click();
    void document.getElementById('readingPreview').offsetHeight;
    out.read.push(performance.now() - t);
    document.getElementById('viewWrite').click();
    await frame();

    t = performance.now();
    const view = document.createElement('article');
    view.className = 'reading-preview';
    for (const block of editor.value.split('\\n\\n')) {
      const p = document.createElement('p');
      p.appendChild(document.createTextNode(block));
      view.appendChild(p);
    }
    editor.closest('.article-column').appendChild(view);
    void view.offsetHeight;
    out.readFloor.push(performance.now() - t);
    view.remove();
    await frame();
  }
  return { units: out.units, find: median(out.find), findFloor: median(out.findFloor), read: median(out.read), readFloor: median(out.readFloor) };
})`;

function print(where, r) {
  const row = (name, ms, floor) => {
    const ratio = ms / floor;
    console.log(`${name.padEnd(6)} ${ms.toFixed(2).padStart(9)} ms   floor ${floor.toFixed(2).padStart(9)} ms   ${ratio.toFixed(2)}×${ratio > 3 ? '  over the 3× goal' : ''}`);
  };
  console.log(`\n${where}: ${WORDS} words, ${r.units} UTF-16 units (medians of ${ROUNDS})`);
  row('find', r.find, r.findFloor);
  row('read', r.read, r.readFloor);
}

async function chromiumRun() {
  const server = await serve(builtPageDir());
  const browser = await launch();
  try {
    const { page } = await openPage(browser.context, server.url);
    await page.waitForFunction(() => !document.getElementById('editor').disabled);
    print('chromium', await page.evaluate(`${MEASURE}(${WORDS}, ${ROUNDS})`));
  } finally {
    await browser.close();
    await server.close();
  }
}

async function webViewRun() {
  const display = await startDisplay();
  const home = newHome();
  const app = await launchApp({ display: display.display, home });
  try {
    const page = await app.loadedPage("!document.getElementById('editor').disabled", 90000);
    const r = await page.evaluateAsync(`${MEASURE}(${WORDS}, ${ROUNDS})`, 300000);
    if (!r || r.rejected) throw new Error(`the web view run failed: ${r && r.rejected}`);
    print('web view', r.value);
  } finally {
    await app.stop();
    app.removeHome();
    await display.stop();
  }
}

if (WHERE !== 'webview') await chromiumRun();
if (WHERE !== 'chromium') await webViewRun();
