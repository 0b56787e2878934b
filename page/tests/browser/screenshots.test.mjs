// Screenshots of the page in chromium, light and dark, wide and narrow, saved
// under build/test-artifacts/ for a person to look at. Each is checked to be
// drawn in its own palette, so the two palettes really differ.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBrowserPage } from './harness.mjs';
import { openPage } from './markup-support.mjs';
import { PALETTES, REVIEW_SCENE } from '../support/review-scene.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const artifacts = join(process.env.QUORLIN_BUILD_DIR || join(root, 'build'), 'test-artifacts');

const SIZES = { wide: { width: 1180, height: 760 }, narrow: { width: 360, height: 480 } };
let decoder;
const shared = useBrowserPage({}, async () => {
  mkdirSync(artifacts, { recursive: true });
  decoder = await shared.browser.context.newPage();
});

/** The colour of the pixel at (x, y) of a PNG and the image's mean brightness. */
async function probe(png, x, y) {
  return decoder.evaluate(async ({ b64, x, y }) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const { data } = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += (data[i] + data[i + 1] + data[i + 2]) / 3;
    const i = (y * bitmap.width + x) * 4;
    return { pixel: [data[i], data[i + 1], data[i + 2]], mean: sum / (data.length / 4) / 255 };
  }, { b64: png.toString('base64'), x, y });
}

for (const [size, viewport] of Object.entries(SIZES)) {
  for (const scene of ['write', 'review']) {
    test(`chromium screenshots, ${size} ${scene}: light and dark are drawn in their palettes`, async () => {
      const means = {};
      // One page for both palettes: each sets its theme and draws the scene
      // anew (the styles have no transitions, the scene sets every value).
      const { page, errors } = await openPage(shared.browser.context, shared.server.url, { viewport });
      for (const [palette, bg] of Object.entries(PALETTES)) {
        await page.evaluate((t) => { document.body.dataset.theme = t; }, palette);
        if (scene === 'review') await page.evaluate(REVIEW_SCENE);
        const png = await page.screenshot();
        const path = join(artifacts, `chromium-${palette}-${size}-${scene}.png`);
        writeFileSync(path, png);
        // Just above the masthead's rule, at the left: page background.
        const { pixel, mean } = await probe(png, 2, 2);
        assert.deepEqual(pixel, bg, `${path}: the page background`);
        means[palette] = mean;
        assert.deepEqual(errors, []);
      }
      await page.close();
      assert.ok(means.light - means.dark > 0.5, `light ${means.light.toFixed(2)} vs dark ${means.dark.toFixed(2)}`);
    });
  }
}
