// Accessibility of the page: axe-core on the page at load in each palette, on
// each panel as it shows, and an accessible name on every control.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { useBrowserPage } from './harness.mjs';
import { axNode, openPage, openStatic, revealAll } from './markup-support.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The system palette is checked under both system colour schemes.
const PALETTES = [
  { theme: 'light', scheme: 'light' },
  { theme: 'dark', scheme: 'dark' },
  { theme: 'system', scheme: 'light' },
  { theme: 'system', scheme: 'dark' },
];

const shared = useBrowserPage();

/** Runs axe in the page; answers its serious and critical violations in short. */
async function seriousViolations(page) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations;
  });
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function setPalette(page, { theme, scheme }) {
  await page.emulateMedia({ colorScheme: scheme });
  await page.evaluate((t) => { document.body.dataset.theme = t; }, theme);
}

// One page at load serves every palette: each row sets the whole palette
// (the scheme and the theme) itself, and axe changes nothing in the page.
let atLoad;
const pageAtLoad = () => { atLoad ??= openPage(shared.browser.context, shared.server.url); return atLoad; };

for (const palette of PALETTES) {
  test(`axe finds nothing serious at load: theme ${palette.theme}, system ${palette.scheme}`, async () => {
    const { page } = await pageAtLoad();
    await setPalette(page, palette);
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(bg, palette.scheme === 'dark' ? 'rgb(25, 24, 22)' : 'rgb(250, 249, 247)', 'palette applied');
    assert.deepEqual(await seriousViolations(page), []);
  });
}

// Each panel shown as it would be: the inspector in Review, the dialogs open,
// with every part inside them revealed (library, restore choices, all settings
// sections, the clear confirmation, the meter) and every disclosure open.
const PANELS = [
  { name: 'review inspector', show: `document.body.dataset.review = 'review'; reveal(document.getElementById('reviewInspector'));` },
  { name: 'find bar and notices', show: `reveal(document.getElementById('findBar')); reveal(document.getElementById('libraryRecovery')); reveal(document.getElementById('docNotice')); document.getElementById('docNotice').textContent = 'Notice'; reveal(document.getElementById('noticeBox')); document.getElementById('copyNote').textContent = 'Copied.';` },
  ...['workspaceDialog', 'preferencesDialog', 'metricsDialog', 'reviewOptionsDialog', 'leaveDialog'].map((id) => ({
    // Opened non-modally: axe cannot judge contrast through the modal backdrop.
    name: id, show: `const d = document.getElementById('${id}'); reveal(d); d.show();`,
  })),
];

for (const panel of PANELS) {
  for (const scheme of ['light', 'dark']) {
    test(`axe finds nothing serious in the ${panel.name} (${scheme})`, async () => {
      const { page } = await openStatic(shared.browser.context, shared.server.url);
      await setPalette(page, { theme: scheme, scheme });
      await page.evaluate(`(() => {
        const reveal = (root) => {
          root.hidden = false;
          for (const el of root.querySelectorAll('[hidden]:not([type="file"])')) el.hidden = false;
          for (const el of root.querySelectorAll('details')) el.open = true;
        };
        ${panel.show}
      })()`);
      assert.deepEqual(await seriousViolations(page), []);
      await page.close();
    });
  }
}

test('every control has an accessible name', async () => {
  const { page, cdp } = await openStatic(shared.browser.context, shared.server.url);
  await revealAll(page);
  // File inputs are never shown: their buttons open them by script.
  const selectors = await page.evaluate(() => {
    const controls = document.querySelectorAll('button, input:not([type="file"]), select, textarea, summary, a[href]');
    return [...controls].map((el, i) => {
      el.setAttribute('data-probe', String(i));
      return { sel: `[data-probe="${i}"]`, label: el.id || el.outerHTML.slice(0, 60) };
    });
  });
  assert.ok(selectors.length > 80, `found ${selectors.length} controls`);
  const unnamed = [];
  for (const { sel, label } of selectors) {
    const node = await axNode(cdp, sel);
    if (!node || node.ignored || !node.name.trim()) unnamed.push(label);
  }
  assert.deepEqual(unnamed, []);
  await page.close();
});
