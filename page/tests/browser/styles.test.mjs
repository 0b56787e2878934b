// How the styles answer the page's state: the body's attributes, the window
// width at its break points, the system colour scheme, forced colours and
// printing. Each case sets a state on the static page and reads the computed
// result.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage } from './harness.mjs';
import { openStatic } from './markup-support.mjs';

const shared = useBrowserPage();

/** Opens the static page at `width`×`height` under `media`, runs `setup` and
 *  answers what `read` (a function body over the page) returns. */
async function inPage({ width = 1180, height = 760, media = {}, setup = '', read }) {
  const { page } = await openStatic(shared.browser.context, shared.server.url, { viewport: { width, height } });
  await page.emulateMedia(media);
  try {
    return await page.evaluate(`(() => {
      const $ = (id) => document.getElementById(id);
      const css = (el, p) => getComputedStyle(typeof el === 'string' ? document.querySelector(el) : el).getPropertyValue(p);
      const box = (el) => (typeof el === 'string' ? document.querySelector(el) : el).getBoundingClientRect();
      ${setup}
      ${read}
    })()`);
  } finally {
    await page.close();
  }
}

const LIGHT_BG = 'rgb(250, 249, 247)';
const DARK_BG = 'rgb(25, 24, 22)';

const PALETTES = [
  { theme: 'system', scheme: 'light', bg: LIGHT_BG, ink: 'rgb(36, 34, 31)' },
  { theme: 'system', scheme: 'dark', bg: DARK_BG, ink: 'rgb(236, 231, 221)' },
  { theme: 'light', scheme: 'dark', bg: LIGHT_BG, ink: 'rgb(36, 34, 31)' },
  { theme: 'dark', scheme: 'light', bg: DARK_BG, ink: 'rgb(236, 231, 221)' },
];

for (const { theme, scheme, bg, ink } of PALETTES) {
  test(`theme ${theme} under a ${scheme} system draws ${bg === DARK_BG ? 'dark' : 'light'}`, async () => {
    const got = await inPage({
      media: { colorScheme: scheme },
      setup: `document.body.dataset.theme = ${JSON.stringify(theme)};`,
      read: `return { bg: css(document.body, 'background-color'), ink: css(document.body, 'color'),
        controls: css(document.documentElement, 'color-scheme') };`,
    });
    assert.equal(got.bg, bg);
    assert.equal(got.ink, ink);
    // Form controls follow the page's palette, not the system's.
    assert.equal(got.controls, theme === 'system' ? 'light dark' : theme);
  });
}

test('with the system theme the palette follows the system at once when it changes', async () => {
  const { page } = await openStatic(shared.browser.context, shared.server.url);
  const bg = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  await page.emulateMedia({ colorScheme: 'light' });
  assert.equal(await bg(), LIGHT_BG);
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.equal(await bg(), DARK_BG);
  await page.evaluate(() => { document.body.dataset.theme = 'light'; });
  assert.equal(await bg(), LIGHT_BG);
  await page.close();
});

// The inspector: bottom sheet below 1360px, right rail from 1360px.
const INSPECTOR = [
  { width: 1359, rail: false },
  { width: 1360, rail: true },
  { width: 1600, rail: true },
  { width: 800, rail: false },
];
for (const { width, rail } of INSPECTOR) {
  test(`at ${width}px the inspector is the ${rail ? 'right rail' : 'bottom sheet'}`, async () => {
    const got = await inPage({
      width,
      setup: `document.body.dataset.review = 'review'; $('reviewInspector').hidden = false;`,
      read: `const r = box('#reviewInspector');
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, shadow: css('#reviewInspector', 'box-shadow'),
          pad: css('.article-column', 'padding-bottom'), toast: css('#noticeBox', 'bottom'), columnTop: css('.article-column', 'margin-top') };`,
    });
    if (rail) {
      assert.equal(got.width, 288);
      assert.equal(got.right, width - 32);
      assert.equal(got.top, 116);
      assert.equal(got.shadow, 'none');
      assert.equal(got.pad, '48px');
      assert.equal(got.toast, '16px');
    } else {
      assert.equal(got.width, Math.min(672, width - 24));
      assert.equal(got.bottom, 760 - 12);
      assert.equal(Math.round(got.left), Math.round((width - got.width) / 2), 'centred');
      assert.notEqual(got.shadow, 'none');
      // The sheet covers 40 % of the window at most: the column keeps clear of it.
      assert.equal(got.pad, `${0.4 * 760 + 32}px`);
    }
    assert.equal(got.columnTop, '44px');
  });
}

test('in the Write view the bottom sheet makes no room: the column and toast keep their places', async () => {
  const got = await inPage({ read: `return [css('.article-column', 'padding-bottom'), css('#noticeBox', 'bottom')];` });
  assert.deepEqual(got, ['48px', '16px']);
});

// The narrow layout: at most 560px.
for (const { width, narrow } of [{ width: 560, narrow: true }, { width: 561, narrow: false }, { width: 360, narrow: true }]) {
  test(`at ${width}px the narrow layout ${narrow ? 'applies' : 'does not apply'}`, async () => {
    const got = await inPage({
      width,
      height: 600,
      setup: `document.body.dataset.review = 'review'; $('reviewInspector').hidden = false;`,
      read: `return { masthead: box('.masthead').height, wordmark: css('.wordmark', 'display'), title: css('#docTitle', 'font-size'),
        columnTop: css('.article-column', 'margin-top'), sheetBottom: css('#reviewInspector', 'bottom'), toggleGap: css('.view-toggle', 'column-gap') };`,
    });
    assert.deepEqual(got, narrow
      ? { masthead: 64, wordmark: 'none', title: '26px', columnTop: '28px', sheetBottom: '8px', toggleGap: '0px' }
      : { masthead: 72, wordmark: 'block', title: '30px', columnTop: '44px', sheetBottom: '12px', toggleGap: '2px' });
  });
}

test('the narrow settings dialog stacks its section buttons in a row above the content', async () => {
  const got = await inPage({
    width: 360,
    height: 480,
    setup: `const d = $('preferencesDialog'); d.hidden = false; d.showModal();`,
    read: `const nav = [...document.querySelectorAll('.settings-nav button')].map((b) => box(b));
      return { sameRow: nav.every((r) => Math.abs(r.top - nav[0].top) < 1), equal: nav.every((r) => Math.abs(r.width - nav[0].width) < 1),
        navAbove: nav[0].bottom <= box('.settings-content').top, pressedBar: css('#settingsAppearance', 'box-shadow') };`,
  });
  assert.deepEqual({ ...got, pressedBar: /inset/.test(got.pressedBar) && /0px -3px/.test(got.pressedBar) },
    { sameRow: true, equal: true, navAbove: true, pressedBar: true });
});

test('the editor font follows data-font, and the text size moves editor, layer and Read view together', async () => {
  const got = await inPage({
    read: `const out = {};
      for (const font of [null, 'serif', 'system', 'mono']) {
        if (font) document.body.dataset.font = font;
        out[font || 'unset'] = [css('#editor', 'font-family').split(',')[0], css('#backdrop', 'font-family') === css('#editor', 'font-family'),
          css('#readingPreview', 'font-family') === css('#editor', 'font-family')];
      }
      document.documentElement.style.setProperty('--ed-font', '21px');
      document.documentElement.style.setProperty('--ed-lh', '2.1');
      out.size = ['#editor', '#backdrop', '#readingPreview', '#docTitle'].map((s) => css(s, 'font-size'));
      out.lineHeight = ['#editor', '#backdrop', '#readingPreview'].map((s) => css(s, 'line-height'));
      return out;`,
  });
  assert.deepEqual(got.unset, ['Georgia', true, true]);
  assert.deepEqual(got.serif, ['Georgia', true, true]);
  assert.deepEqual(got.system, ['-apple-system', true, true]);
  assert.deepEqual(got.mono, ['ui-monospace', true, true]);
  assert.deepEqual(got.size, ['21px', '21px', '21px', '30px']);
  assert.deepEqual(got.lineHeight, ['44.1px', '44.1px', '44.1px']);
});

test('the Read view hides the title and the inspector', async () => {
  const got = await inPage({
    setup: `document.body.dataset.review = 'review'; $('reviewInspector').hidden = false;`,
    read: `const before = [css('#docTitle', 'display'), css('#reviewInspector', 'display')];
      document.body.dataset.preview = 'true';
      const during = [css('#docTitle', 'display'), css('#reviewInspector', 'display')];
      document.body.dataset.preview = 'false';
      return { before, during, after: [css('#docTitle', 'display'), css('#reviewInspector', 'display')] };`,
  });
  // At this width the inspector is the bottom sheet, laid out as a grid.
  assert.deepEqual(got, { before: ['block', 'grid'], during: ['none', 'none'], after: ['block', 'grid'] });
});

test('an empty toast takes no space and shows no border; a filled one shows', async () => {
  const got = await inPage({
    read: `const empty = [css('#noticeBox', 'display'), box('#noticeBox').height];
      $('noticeBox').hidden = false;
      $('copyNote').textContent = 'Copied.';
      return { empty, filled: [css('#noticeBox', 'display'), box('#noticeBox').height > 0, css('#noticeBox', 'border-top-width')] };`,
  });
  assert.deepEqual(got, { empty: ['none', 0], filled: ['flex', true, '1px'] });
});

test('a failed save and a failed preferences save stand out', async () => {
  const got = await inPage({
    read: `const before = [css('#statusSave', 'font-weight'), css('#preferencesStatus', 'font-weight')];
      $('statusSave').dataset.failed = 'true';
      $('preferencesStatus').dataset.failed = 'true';
      return { before, after: [css('#statusSave', 'font-weight'), css('#statusSave', 'border-bottom-width'),
        css('#statusSave', 'color') === css(document.body, 'color'), css('#preferencesStatus', 'font-weight')] };`,
  });
  assert.deepEqual(got, { before: ['400', '400'], after: ['600', '2px', true, '600'] });
});

test('printing shows the print layout alone, even with a dialog and the inspector open', async () => {
  const got = await inPage({
    media: { media: 'print' },
    setup: `document.body.dataset.review = 'review'; $('reviewInspector').hidden = false;
      const d = $('preferencesDialog'); d.hidden = false; d.showModal();
      $('printDoc').innerHTML = '<h1>Title</h1><p>Body text.</p><div class="image-placeholder">Image omitted</div>';`,
    read: `return {
      hidden: ['.page', '#reviewInspector', '#preferencesDialog', '#srStatus', '.skip'].map((s) => css(s, 'display')),
      print: [css('#printDoc', 'display'), css('#printDoc', 'font-size'), css('#printDoc', 'font-family').split(',')[0], css('#printDoc', 'color')],
      heading: [css('#printDoc h1', 'font-size'), css('#printDoc h1', 'break-after')],
      placeholder: [css('#printDoc .image-placeholder', 'border-top-style'), css('#printDoc .image-placeholder', 'border-top-color')],
    };`,
  });
  assert.deepEqual(got.hidden, ['none', 'none', 'none', 'none', 'none']);
  assert.deepEqual(got.print, ['block', '16px', 'Georgia', 'rgb(0, 0, 0)']);
  assert.deepEqual(got.heading, ['26.6667px', 'avoid']);
  assert.deepEqual(got.placeholder, ['dashed', 'rgb(119, 119, 119)']);
});

test('on screen the print layout is never displayed', async () => {
  const got = await inPage({ setup: `$('printDoc').innerHTML = '<p>Body</p>';`, read: `return css('#printDoc', 'display');` });
  assert.equal(got, 'none');
});

test('forced colours give the panels system-coloured borders and mark the current note and pressed buttons', async () => {
  const got = await inPage({
    media: { forcedColors: 'active' },
    setup: `document.body.dataset.review = 'review'; $('reviewInspector').hidden = false;
      $('backdrop').innerHTML = 'a <span class="active-mark">marked</span> passage';
      const probe = document.createElement('div'); probe.id = 'probe'; probe.style.color = 'CanvasText'; document.body.append(probe);`,
    read: `return {
      text: css('#probe', 'color'),
      inspector: [css('#reviewInspector', 'border-top-style'), css('#reviewInspector', 'border-top-color')],
      mark: [css('.active-mark', 'outline-style'), css('.active-mark', 'outline-width')],
      pressed: css('#viewWrite', 'text-decoration-line'),
      section: [css('#settingsAppearance', 'outline-style'), css('#settingsAppearance', 'outline-offset')],
    };`,
  });
  assert.deepEqual(got.inspector, ['solid', got.text]);
  assert.deepEqual(got.mark, ['solid', '1px']);
  assert.equal(got.pressed, 'underline');
  assert.deepEqual(got.section, ['solid', '-2px']);
});

test('a focused skip link shows at the top left above everything; unfocused it is clipped away', async () => {
  const { page } = await openStatic(shared.browser.context, shared.server.url);
  const read = () => page.evaluate(() => {
    const a = document.querySelector('a.skip');
    const r = a.getBoundingClientRect();
    return { top: r.top, left: r.left, wide: r.width > 20, z: getComputedStyle(a).zIndex };
  });
  const before = await read();
  assert.equal(before.wide, false);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Skip to article');
  assert.deepEqual(await read(), { top: 5, left: 8, wide: true, z: '100' });
  await page.close();
});

test('the keyboard focus ring, and the ring on the clear confirmation\'s Cancel however it got focus', async () => {
  const { page } = await openStatic(shared.browser.context, shared.server.url);
  const ring = (id) => page.evaluate((i) => {
    const s = getComputedStyle(document.getElementById(i));
    return `${s.outlineStyle} ${s.outlineWidth} ${s.outlineOffset}`;
  }, id);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'openArticles');
  assert.equal(await ring('openArticles'), 'solid 2px 2px');
  // A pointer click gives no keyboard ring, except on Cancel.
  await page.evaluate(() => {
    const d = document.getElementById('preferencesDialog');
    d.hidden = false;
    document.getElementById('clearConfirmDialog').hidden = false;
    d.showModal();
  });
  await page.click('#settingsReview');
  assert.match(await ring('settingsReview'), /^none /);
  await page.click('#clearCancel');
  assert.equal(await ring('clearCancel'), 'solid 2px 2px');
  await page.close();
});
