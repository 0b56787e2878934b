// Layout of the page: nothing overflows sideways at the window's default and
// minimum sizes, and the highlight layer lays its text out exactly like the
// editor, so a marked passage sits under the same characters.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage } from './harness.mjs';
import { openStatic } from './markup-support.mjs';

// Scroll bars shown: a classic scroll bar narrows the editor's lines, which
// the highlight layer must allow for.
let decoder;
const shared = useBrowserPage({ showScrollbars: true }, async () => {
  decoder = await shared.browser.context.newPage();
});

// ---- Horizontal overflow ----

// What is on screen in each case; every hidden region is revealed by its case.
const SCENES = {
  'write view': '',
  'review view with the inspector and a note': `
    document.body.dataset.review = 'review';
    show('reviewInspector');
    document.getElementById('issues').innerHTML = '<div class="note-category">Wordiness</div><p class="note-excerpt">' + 'in order to '.repeat(12) + '</p>' +
      '<p class="note-explanation">A shorter phrase says the same.</p><div class="note-actions"><button>Apply</button><button>Dismiss</button><button>Keep the word</button></div>' +
      '<div class="correction-preview"><span>Before</span><p>' + 'averyveryverylongwordwithoutbreaks'.repeat(3) + '</p><span>After</span><p>to</p></div>';
    document.getElementById('issuePosition').textContent = '12 / 240';
    document.getElementById('issueCount').textContent = '(240)';`,
  'find bar, recovery banner, notice and toast': `
    show('findBar'); show('libraryRecovery'); show('docNotice');
    document.getElementById('findCount').textContent = '12 of 345';
    document.getElementById('libraryRecoveryMessage').textContent = 'The library could not be read: ' + '/home/writer/averyveryverylongfoldernamewithoutanybreaks/'.repeat(3);
    document.getElementById('docNotice').textContent = 'Restored from a backup.';
    document.getElementById('copyNote').textContent = 'Copied the article to the clipboard.';`,
  'More menu open': `document.getElementById('moreMenu').open = true;
    for (const d of document.querySelectorAll('#moreMenu details')) d.open = true;`,
  'Read view': `
    show('readingPreview'); document.getElementById('editorWrap').hidden = true; document.body.dataset.preview = 'true';
    document.getElementById('readingPreview').innerHTML = '<h1>A title</h1><h2>Part</h2><p>' + 'averyveryverylongwordwithoutbreaks'.repeat(4) + '</p>' +
      '<pre>' + 'const x = 1; '.repeat(30) + '</pre><blockquote><p>Quoted.</p></blockquote><div class="image-placeholder">Image omitted</div>' +
      '<p><details class="source-link" open><summary>a link</summary><span>https://example.invalid/' + 'segment/'.repeat(20) + '</span></details></p>';`,
  ...Object.fromEntries(['workspaceDialog', 'preferencesDialog', 'metricsDialog', 'reviewOptionsDialog', 'leaveDialog'].map((id) => [id, `
    const d = document.getElementById('${id}');
    for (const el of d.querySelectorAll('[hidden]:not([type="file"])')) el.hidden = false;
    for (const el of d.querySelectorAll('details')) el.open = true;
    show('${id}'); d.showModal();`])),
};

for (const [width, height] of [[1180, 760], [360, 480]]) {
  for (const [scene, script] of Object.entries(SCENES)) {
    test(`${width}×${height}, ${scene}: nothing overflows horizontally`, async () => {
      const { page } = await openStatic(shared.browser.context, shared.server.url, { viewport: { width, height } });
      const result = await page.evaluate(`(() => {
        const show = (id) => { document.getElementById(id).hidden = false; };
        ${script}
        const vw = document.documentElement.clientWidth;
        const wide = [];
        for (const el of document.querySelectorAll('body *')) {
          if (el.closest('.sr-only, .skip, #printDoc')) continue;
          const r = el.getBoundingClientRect();
          if (r.width === 0 || r.height === 0) continue;
          if (r.left < -0.5 || r.right > vw + 0.5) wide.push((el.id || el.localName + '.' + el.className) + ' ' + Math.round(r.left) + '..' + Math.round(r.right));
        }
        return { scrollWidth: document.documentElement.scrollWidth, vw, wide: wide.slice(0, 10) };
      })()`);
      assert.deepEqual(result.wide, [], `elements beyond the ${result.vw}px window`);
      assert.ok(result.scrollWidth <= result.vw, `page scrolls sideways: ${result.scrollWidth} > ${result.vw}`);
      await page.close();
    });
  }
}

// ---- The highlight layer under the editor ----

// Enough text to make the editor scroll (so its scroll bar is present), with
// tabs, runs of spaces, a word too long for a line and a blank line.
const PARAGRAPH = 'Clear writing\tkeeps  its promises. It names the thing, says what happens to it, and stops. '
  + 'Long sentences are not wrong, yet each clause asks the reader to hold one more idea in mind before the point arrives. ';
const TEXT = `${PARAGRAPH.repeat(6)}\n\n${'x'.repeat(40)}https://example.invalid/${'averyverylongpathsegment'.repeat(6)}\n${PARAGRAPH.repeat(8)}\nThe marked words sit here, well down the page, after the editor has scrolled. ${PARAGRAPH.repeat(6)}`;

/** Ranges to mark: words in the middle of a line, a passage that wraps over
 *  several lines, and part of the unbreakable word. */
function ranges() {
  const mid = TEXT.indexOf('marked words');
  const long = TEXT.indexOf('averyverylong');
  return [
    { label: 'mid-line words', from: mid, to: mid + 'marked words'.length },
    { label: 'passage over lines', from: mid, to: mid + 400 },
    { label: 'inside a long word', from: long + 30, to: long + 90 },
  ];
}

/** Lays the text into the editor and the layer with `from`–`to` marked and
 *  selected in the editor, scrolls both as the inspector does, and answers the
 *  mark's line boxes in the layer, relative to the editor's container. */
async function markInBoth(page, { font, size, from, to }) {
  return page.evaluate(({ font, size, text, from, to }) => {
    document.body.dataset.review = 'review';
    document.body.dataset.font = font;
    document.documentElement.style.setProperty('--ed-font', `${size}px`);
    const editor = document.getElementById('editor');
    const layer = document.getElementById('backdrop');
    editor.value = text;
    const mark = document.createElement('span');
    mark.className = 'active-mark';
    mark.textContent = text.slice(from, to);
    layer.replaceChildren(text.slice(0, from), mark, `${text.slice(to)}\u200b`);
    // Selecting scrolls the editor by itself: scroll after it.
    editor.focus();
    editor.setSelectionRange(from, to);
    editor.scrollTop = Math.max(0, mark.offsetTop - 120);
    layer.scrollTop = editor.scrollTop;
    const box = document.getElementById('editorWrap').getBoundingClientRect();
    // Merge the mark's fragments into one box per line.
    const lines = [];
    for (const r of mark.getClientRects()) {
      if (r.width < 0.5) continue;
      const line = lines.find((l) => Math.abs(l.mid - (r.top + r.bottom) / 2) < 2);
      if (line) { line.left = Math.min(line.left, r.left); line.right = Math.max(line.right, r.right); }
      else lines.push({ mid: (r.top + r.bottom) / 2, left: r.left, right: r.right });
    }
    return {
      scrolled: editor.scrollTop,
      layerScrolled: layer.scrollTop,
      editorWidth: editor.clientWidth,
      layerWidth: layer.clientWidth,
      scrollbar: editor.offsetWidth - editor.clientWidth,
      lineHeight: parseFloat(getComputedStyle(editor).lineHeight),
      lines: lines.map((l) => ({ mid: l.mid - box.top, left: l.left - box.left, right: l.right - box.left })),
    };
  }, { font, size, text: TEXT, from, to });
}

/** Finds the editor's selection in a screenshot of its container: for each
 *  row of pixels, the extent of the selection colour in it (null for none). */
async function selectionRows(png) {
  return decoder.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const { data, width, height } = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    const rows = [];
    for (let y = 0; y < height; y++) {
      let left = -1;
      let right = -1;
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        if (data[i] < 40 && data[i + 1] > 215 && data[i + 2] < 40) { if (left < 0) left = x; right = x + 1; }
      }
      rows.push(left < 0 ? null : { left, right });
    }
    return rows;
  }, png.toString('base64'));
}

/** The selection's extent over the middle rows of one line box. */
function extentAround(rows, mid, lineHeight) {
  let left = Infinity;
  let right = -Infinity;
  for (let y = Math.ceil(mid - lineHeight / 4); y <= Math.floor(mid + lineHeight / 4); y++) {
    if (!rows[y]) continue;
    left = Math.min(left, rows[y].left);
    right = Math.max(right, rows[y].right);
  }
  return { left, right };
}

const FONTS = ['system', 'serif', 'mono'];
const SIZES = [13, 16, 24];

for (const font of FONTS) {
  for (const size of SIZES) {
    test(`highlight layer under the editor: ${font} font at ${size}px`, async () => {
      const { page } = await openStatic(shared.browser.context, shared.server.url, { viewport: { width: 1180, height: 760 } });
      // Paint the editor's selection in a colour the test can find, and the
      // layer's mark not at all, so the screenshot shows the editor alone.
      await page.addStyleTag({ content: '#editor::selection { background: #00ff00; color: #000; } #editor { caret-color: transparent; }'
        + ' .active-mark { background: none !important; text-decoration: none !important; }' });
      for (const range of ranges()) {
        const layer = await markInBoth(page, { font, size, ...range });
        const where = `${font} ${size}px, ${range.label}`;
        assert.ok(layer.scrolled > 0, `${where}: the editor scrolled`);
        assert.equal(layer.layerScrolled, layer.scrolled, `${where}: the layer scrolled with the editor`);
        assert.equal(layer.layerWidth, layer.editorWidth, `${where}: same text width`);
        assert.ok(layer.scrollbar > 0, `${where}: the editor shows a scroll bar`);
        const rows = await selectionRows(await page.locator('#editorWrap').screenshot());
        const top = rows.findIndex(Boolean);
        const bottom = rows.length - [...rows].reverse().findIndex(Boolean);
        const lh = layer.lineHeight;
        const first = layer.lines[0];
        const last = layer.lines.at(-1);
        assert.ok(top >= 0, `${where}: the editor's selection is on screen`);
        assert.equal(Math.round((bottom - top) / lh), layer.lines.length,
          `${where}: the editor's selection spans ${((bottom - top) / lh).toFixed(2)} lines, the mark ${layer.lines.length}`);
        assert.ok(Math.abs(top - (first.mid - lh / 2)) <= 1.5, `${where}: selection starts at row ${top}, mark's line at ${(first.mid - lh / 2).toFixed(1)}`);
        assert.ok(Math.abs(bottom - (last.mid + lh / 2)) <= 1.5, `${where}: selection ends at row ${bottom}, mark's line at ${(last.mid + lh / 2).toFixed(1)}`);
        for (const [i, line] of layer.lines.entries()) {
          const sel = extentAround(rows, line.mid, lh);
          const at = `${where}, line ${i + 1}`;
          assert.ok(Math.abs(sel.left - line.left) <= 1.5, `${at}: mark starts at ${line.left.toFixed(1)}, selection at ${sel.left}`);
          // The selection also paints the space a line wraps at; the mark's box may not.
          if (line === last) {
            assert.ok(Math.abs(sel.right - line.right) <= 1.5, `${at}: mark ends at ${line.right.toFixed(1)}, selection at ${sel.right}`);
          }
        }
      }
      await page.close();
    });
  }
}

test('the layer is not displayed outside Review, and the title keeps its size when the text size changes', async () => {
  const { page } = await openStatic(shared.browser.context, shared.server.url);
  const state = await page.evaluate(() => {
    const layer = document.getElementById('backdrop');
    const title = document.getElementById('docTitle');
    const editor = document.getElementById('editor');
    const read = () => ({
      // No box at all, so a result drawn into it in Write costs no layout.
      layer: [getComputedStyle(layer).display, layer.getClientRects().length],
      title: getComputedStyle(title).fontSize,
      editor: getComputedStyle(editor).fontSize,
      layerFont: getComputedStyle(layer).fontSize,
    });
    const write = read();
    document.body.dataset.review = 'review';
    document.documentElement.style.setProperty('--ed-font', '24px');
    return { write, review: read() };
  });
  assert.deepEqual(state.write, { layer: ['none', 0], title: '30px', editor: '17px', layerFont: '17px' });
  assert.deepEqual(state.review, { layer: ['block', 1], title: '30px', editor: '24px', layerFont: '24px' });
  await page.close();
});
