// Helpers shared by the markup, accessibility and layout tests: open the built
// page with or without its scripts, read accessible names from chromium's own
// accessibility tree, and make every region visible for inspection.
import { openPage } from './harness.mjs';

// The built page without its scripts, made once per address: fetching the
// 22 MB page through the browser and cutting it costs seconds on a busy
// machine, and every open of a file's tests needs the same markup.
const staticPages = new Map();
function staticPage(route, url) {
  if (!staticPages.has(url)) {
    staticPages.set(url, (async () => {
      const response = await route.fetch();
      const headers = { ...response.headers() };
      delete headers['content-length'];
      const body = (await response.text()).replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, '');
      return { status: response.status(), headers, body };
    })());
  }
  return staticPages.get(url);
}

/**
 * Opens the built page with every script element left out, so the DOM is
 * exactly the static markup as it stands at load, and no page script (nor its
 * megabytes of parsing) is involved. Tests still evaluate their own code.
 */
export async function openStatic(context, url, options = {}) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  if (options.viewport) await page.setViewportSize(options.viewport);
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.route(url, async (route) => route.fulfill(await staticPage(route, url)));
  await page.goto(url, { waitUntil: 'load' });
  return { page, cdp, requests };
}

export { openPage };

/** Removes every hidden attribute and opens every dialog and disclosure, so
 *  that the accessibility tree holds every element of the markup. */
export async function revealAll(page) {
  await page.evaluate(() => {
    for (const el of document.querySelectorAll('[hidden]')) el.removeAttribute('hidden');
    for (const el of document.querySelectorAll('dialog, details')) el.setAttribute('open', '');
  });
}

/** Answers { role, name } of the element that `selector` finds, as chromium's
 *  accessibility tree computes them (null when it has no such element). */
export async function axNode(cdp, selector) {
  const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  if (!nodeId) return null;
  const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
  const node = nodes[0];
  return { role: node?.role?.value ?? null, name: node?.name?.value ?? '', ignored: !!node?.ignored };
}
