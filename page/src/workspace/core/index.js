// The interface controller, script 4 of the page: it only wires. It looks up
// the elements, makes the page's parts, wires each feature in turn with what
// it names, checks that every function a feature calls was answered by one,
// and starts once the document (and the desktop adapter after this script)
// has loaded. Its default export is the page global QuorlinWorkspace.
import { lookupElements } from './dom.js';
import { focusLinkTargets, syncDisclosures } from './focus.js';
import { createParts, wireFeatures } from './wiring.js';
import { FEATURES } from './features.js';

/** Browser storage, or null where the page may not use it. */
function browserStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const parts = createParts({
  els: lookupElements(document),
  window,
  document,
  storage: browserStorage(),
  randomUUID: typeof crypto?.randomUUID === 'function' ? () => crypto.randomUUID() : undefined,
});
// A misspelt record throws instead of quietly becoming a new one.
Object.seal(parts.records);
syncDisclosures(document);
focusLinkTargets(document);

const features = wireFeatures(parts, FEATURES);

function start() {
  Promise.resolve().then(() => features.init()).catch(() => {});
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();

export default {
  /** Settles unsaved work; answers true when the application may exit now. */
  prepareClose: () => features.prepareClose(),
};
