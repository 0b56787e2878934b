// The interface controller, script 4 of the page: it only wires. It looks up
// the elements, makes the page's parts, wires each feature in turn with what
// it names, checks that every function a feature calls was answered by one,
// and starts once the document (and the desktop adapter after this script)
// has loaded. A start-up that fails is told, never dropped. Its default
// export is the page global QuorlinWorkspace.
import { lookupElements } from './dom.js';
import { focusLinkTargets, refocusOnReturn, syncDisclosures, writingPlace } from './focus.js';
import { createParts, wireFeatures } from './wiring.js';
import { FEATURES } from './features.js';
import { NOTICE } from './notices.js';
import { STARTUP_TEXT } from '../lifecycle/startup.js';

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
refocusOnReturn(document, () => writingPlace(parts.els));

let features = null;

/**
 * In the console with its cause, and on the notice line: through the
 * notices once they are wired, else written there directly.
 */
function reportStartupFailure(error) {
  console.error('quorlin could not start:', error);
  if (typeof features?.showNotice === 'function') {
    features.showNotice(STARTUP_TEXT.stepFailed, NOTICE.failure);
    return;
  }
  parts.els.copyNote.textContent = STARTUP_TEXT.stepFailed;
  parts.els.noticeBox.hidden = false;
}

try {
  features = wireFeatures(parts, FEATURES);
} catch (error) {
  reportStartupFailure(error);
}

function start() {
  Promise.resolve().then(() => features.init()).catch(reportStartupFailure);
}
if (features) {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
}

// Without its features the page has nothing to settle, and says so by offering nothing.
export default features ? {
  /** Settles unsaved work; answers true when the application may exit now. */
  prepareClose: () => features.prepareClose(),
} : {};
