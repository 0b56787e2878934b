// The page's look in the real web view: screenshots of the window in light
// and dark, wide and narrow (saved under build/test-artifacts/), each drawn in
// its own palette; and the highlight layer laying its text out exactly like the
// editor in the web view's own text engine.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { writeFileSync } from 'node:fs';
import { artifacts, confirmDialog, desktopInput, focusDialog, imageStats, libraryDir, libraryFiles, painted, sleep, startSession, until, x } from './harness.mjs';
import { readingTime } from '../../page/src/workspace/core/notices.js';
import { PALETTES, REVIEW_SCENE } from '../../page/tests/support/review-scene.mjs';

let display;
let app;
let page;
let win;

let session;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  session = await startSession({ ready: 'document.getElementById("editorWrap")', window: true });
  ({ display, app, page, win } = session);
});

after(async () => { await session?.stop(); });

/** Screenshot of the app's window alone. */
function shoot(name) {
  const path = join(artifacts, name);
  x(display.display, 'import', ['-window', win, path]);
  return path;
}

function pixel(path, px, py) {
  const text = execFileSync('convert', [path, '-format', `%[fx:int(255*p{${px},${py}}.r)],%[fx:int(255*p{${px},${py}}.g)],%[fx:int(255*p{${px},${py}}.b)]`, 'info:'], { encoding: 'utf8' });
  return text.trim().split(',').map(Number);
}

/** Waits until the window shows the last change. */
const settle = () => painted(page, display.display, win);

async function resize(width, height) {
  x(display.display, 'xdotool', ['windowsize', win, String(width), String(height)]);
  await until(`the page at ${width}px`, () => page.evaluate(`innerWidth === ${width}`), 10000);
  await settle();
}

for (const [size, [width, height]] of Object.entries({ wide: [1180, 760], narrow: [360, 480] })) {
  test(`real web view screenshots, ${size}: light and dark drawn in their palettes`, { timeout: 60000 }, async () => {
    await resize(width, height);
    const means = {};
    for (const scene of ['write', 'review']) {
      for (const [palette, bg] of Object.entries(PALETTES)) {
        await page.evaluate(`document.body.dataset.theme = ${JSON.stringify(palette)}`);
        if (scene === 'review') await page.evaluate(REVIEW_SCENE);
        await settle();
        const path = shoot(`webview-${palette}-${size}-${scene}.png`);
        // The masthead's left end, just below the native menu bar: page background in every scene.
        const geometry = x(display.display, 'xdotool', ['getwindowgeometry', win]).match(/Geometry: (\d+)x(\d+)/);
        const menuBar = Number(geometry[2]) - await page.evaluate('innerHeight');
        assert.deepEqual(pixel(path, 3, menuBar + 4), bg, `${path}: the page background`);
        means[`${scene}-${palette}`] = imageStats(path).mean;
      }
      assert.ok(means[`${scene}-light`] - means[`${scene}-dark`] > 0.4,
        `${size} ${scene}: light ${means[`${scene}-light`].toFixed(2)} vs dark ${means[`${scene}-dark`].toFixed(2)}`);
    }
    await page.evaluate(`document.body.dataset.review = 'write'; document.getElementById('reviewInspector').hidden = true; true`);
  });
}

// The layer's text drawn in place of the editor's must give the same pixels:
// one screenshot shows only the editor's text, the other only the layer's, in
// one colour; any difference in font, size, wrapping, tab stops or scrolling
// moves glyphs and shows up as differing pixels.
/** Width kept clear of the editor's overlay scroll bar at its right edge. */
const SCROLL_BAR_ROOM = 14;
const PARAGRAPH = 'Clear writing\tkeeps  its promises. It names the thing, says what happens to it, and stops. '
  + 'Long sentences are not wrong, yet each clause asks the reader to hold one more idea in mind before the point arrives. ';
const LONG = `${PARAGRAPH.repeat(5)}\n\n${'x'.repeat(40)}https://example.invalid/${'averyverylongpathsegment'.repeat(6)}\n${PARAGRAPH.repeat(12)}`;

test('in the real web view the highlight layer draws its text exactly where the editor does', { timeout: 120000 }, async () => {
  await resize(1180, 760);
  await page.evaluate(`(() => {
    document.body.dataset.review = 'review';
    document.body.dataset.theme = 'light';
    const style = document.createElement('style');
    style.id = 'probeStyle';
    document.head.append(style);
    document.getElementById('docTitle').value = '';
    return true;
  })()`);
  const failures = [];
  for (const font of ['system', 'serif', 'mono']) {
    for (const size of [13, 16, 24]) {
      await page.evaluate(`(() => {
        document.body.dataset.font = ${JSON.stringify(font)};
        document.documentElement.style.setProperty('--ed-font', '${size}px');
        const editor = document.getElementById('editor');
        const layer = document.getElementById('backdrop');
        editor.blur();
        editor.value = ${JSON.stringify(LONG)};
        layer.textContent = editor.value + '\\u200b';
        editor.scrollTop = editor.scrollHeight / 3;
        layer.scrollTop = editor.scrollTop;
        return true;
      })()`);
      const scrolled = await page.evaluate(`[document.getElementById('editor').scrollTop, document.getElementById('backdrop').scrollTop]`);
      assert.ok(scrolled[0] > 0 && scrolled[0] === scrolled[1], `${font} ${size}px: both scrolled alike (${scrolled})`);
      const paths = [];
      for (const [who, css] of [
        ['editor', '#editor { color: #c00000 !important; caret-color: transparent; } .backdrop { color: transparent !important; }'],
        ['layer', '#editor { color: transparent !important; caret-color: transparent; } .backdrop { color: #c00000 !important; }'],
      ]) {
        await page.evaluate(`document.getElementById('probeStyle').textContent = ${JSON.stringify(css)}; true`);
        await settle();
        paths.push(shoot(`webview-text-${who}-${font}-${size}.png`));
      }
      // Only the editor's text box is compared: overlay scroll bars (the
      // editor's at its right edge, the window's) fade on their own clock
      // after a scroll or a reflow and can show in one shot but not the other.
      const box = await page.evaluate(`(() => {
        const r = document.getElementById('editor').getBoundingClientRect();
        return [r.left, r.top, r.width, r.height].map(Math.round);
      })()`);
      const geometry = x(display.display, 'xdotool', ['getwindowgeometry', win]).match(/Geometry: (\d+)x(\d+)/);
      const menuBar = Number(geometry[2]) - await page.evaluate('innerHeight');
      const crop = `${box[2] - SCROLL_BAR_ROOM}x${box[3]}+${box[0]}+${box[1] + menuBar}`;
      const texts = paths.map((p) => {
        const out = p.replace(/\.png$/, '-text.png');
        execFileSync('convert', [p, '-crop', crop, '+repage', out]);
        return out;
      });
      // compare prints the count of differing pixels on stderr and exits 1 when they differ.
      let differing;
      try {
        execFileSync('compare', ['-metric', 'AE', '-fuzz', '8%', ...texts, 'null:'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
        differing = 0;
      } catch (e) {
        differing = Number(String(e.stderr).trim().split(/\s+/)[0]);
      }
      if (!(differing <= 20)) failures.push(`${font} ${size}px: ${differing} pixels differ (${paths.join(' vs ')})`);
    }
  }
  await page.evaluate(`document.getElementById('probeStyle').remove(); document.body.dataset.review = 'write'; true`);
  assert.deepEqual(failures, []);
});

// Notices in the real window: a confirmation ("Article copied.", through the
// real clipboard command) goes after its reading time, and at once when
// another article opens; over the bottom sheet it lies on the sheet, not on
// the article; a failure (a file that is not text, through the real file
// chooser) outlasts any confirmation's time and goes with Escape.
test('notices: a confirmation goes after its time and when another article opens; a failure stays until closed', { timeout: 180000 }, async () => {
  await resize(1180, 760);
  const { keys, type } = desktopInput(() => display.display);
  const note = () => page.evaluate(`document.getElementById('copyNote').textContent`);
  const act = async (expression) => {
    const m = await page.send('Runtime.evaluate', { expression, returnByValue: true, emulateUserGesture: true });
    if (m.error || m.result.wasThrown) throw new Error(`page action failed: ${JSON.stringify(m.error || m.result.result)}`);
    return m.result.result.value;
  };
  await page.evaluate(`(() => {
    document.getElementById('probeStyle')?.remove();
    document.body.dataset.theme = 'light';
    document.body.dataset.font = 'serif';
    document.documentElement.style.removeProperty('--ed-font');
    return true;
  })()`);
  // Two articles in the library, the second one open.
  await page.evaluate(`(() => {
    const e = document.getElementById('editor');
    e.value = 'The first article.';
    e.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  })()`);
  await until('the first article saved', () => Object.keys(libraryFiles(libraryDir(app.home)).articles).length === 1, 20000);
  await act(`document.getElementById('openArticles').click()`);
  await act(`document.getElementById('libraryNew').click()`);
  await until('two articles listed', () => page.evaluate(`document.querySelectorAll('#libraryList .article-entry').length === 2`), 20000);
  await act(`document.querySelector('[data-close=workspaceDialog]').click()`);
  await page.evaluate(`(() => {
    const e = document.getElementById('editor');
    e.value = 'The second article. ' + 'Its words run on for a while. '.repeat(60);
    e.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  })()`);

  // Goes after its time, not before.
  await act(`document.getElementById('btnCopy').click()`);
  await until('the copy confirmed', async () => (await note()) === 'Article copied.', 20000, 20);
  const shown = Date.now();
  await settle();
  shoot('notice-write-shown.png');
  await until('the confirmation gone', async () => (await note()) === '', 30000, 50);
  const lasted = Date.now() - shown;
  assert.ok(lasted >= readingTime('Article copied.') - 250, `gone after ${lasted} ms`);
  assert.equal(await page.evaluate(`getComputedStyle(document.getElementById('noticeBox')).display`), 'none');

  // Over the bottom sheet it lies just above the sheet's top edge, clear of the
  // sheet's rows (Options, the note navigation) and below the masthead.
  await act(`document.getElementById('viewReview').click()`);
  await until('the sheet measured', () => page.evaluate(`document.body.dataset.sheet === 'bottom'`), 20000);
  await act(`document.getElementById('btnCopy').click()`);
  await until('the copy confirmed again', async () => (await note()) === 'Article copied.', 20000, 20);
  const boxes = await page.evaluate(`(() => {
    const r = (id) => { const b = document.getElementById(id).getBoundingClientRect(); return { top: b.top, bottom: b.bottom }; };
    const m = document.querySelector('.masthead').getBoundingClientRect();
    return { toast: r('noticeBox'), sheet: r('reviewInspector'), masthead: { top: m.top, bottom: m.bottom } };
  })()`);
  await settle();
  shoot('notice-review-shown.png');
  assert.ok(boxes.toast.bottom <= boxes.sheet.top && boxes.toast.top >= boxes.masthead.bottom, JSON.stringify(boxes));

  // Another article opens: the confirmation about the last one goes at once.
  await act(`document.getElementById('viewWrite').click()`);
  await act(`document.getElementById('openArticles').click()`);
  const before = await page.evaluate(`document.getElementById('docTitle').value + '|' + document.getElementById('editor').value.length`);
  await act(`document.querySelector('#libraryList .article-entry[aria-current="false"]').click()`);
  await until('the other article open', async () => (await page.evaluate(`document.getElementById('docTitle').value + '|' + document.getElementById('editor').value.length`)) !== before, 20000, 20);
  assert.equal(await note(), '', 'gone with the article it was about');

  // A failure stays past any confirmation's time, then goes with Escape.
  const file = join(artifacts, 'not-text.md');
  writeFileSync(file, Buffer.from([0x00, 0x01, 0x02, 0x03, 0xff, 0x00]));
  await act(`document.getElementById('btnOpen').click()`);
  await focusDialog(display.display, win);
  keys('ctrl+l');
  type(file);
  assert.ok(await confirmDialog(display.display, win), 'the file chooser closed');
  const failure = 'Could not import not-text.md: it is not a text file. Current writing was kept.';
  await until('the failure shown', async () => (await note()) === failure, 20000);
  assert.equal(await page.evaluate(`document.getElementById('noticeClose').hidden`), false, 'it offers its close button');
  // Longer than the longest a confirmation stays: a bound on the timer, not a wait for a state.
  await sleep(readingTime('x'.repeat(10000)) + 1000);
  assert.equal(await note(), failure);
  await settle();
  shoot('notice-failure-standing.png');
  x(display.display, 'xdotool', ['windowactivate', '--sync', win]);
  keys('Escape');
  await until('the failure closed', async () => (await note()) === '', 10000);
  assert.equal(await page.evaluate(`document.getElementById('noticeClose').hidden`), true);
});
