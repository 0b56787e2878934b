// The interface controller, script 4 of the page: it only wires. It looks up
// the elements, builds the shared context, hands it to each feature's
// wire…(ctx), and starts once the document (and the desktop adapter after
// this script) has loaded. Its default export is the page global
// QuorlinWorkspace.
import { lookupElements, syncDisclosures } from './dom.js';
import { createContext } from './context.js';
import { wireModel } from './model.js';
import { wireStatus } from './status.js';
import { wireStore } from './store.js';
import { wireAvailability } from './availability.js';
import { wireWorkspaceMemory } from './workspace-memory.js';
import { wireSettings } from './settings-wiring.js';
import { wireEditor } from './editor.js';
import { wireFormatting } from './formatting.js';
import { wireFind } from './find.js';
import { wireExport } from './export.js';
import { wireSample } from './sample.js';
import { registerShortcuts, wireStartup } from './startup.js';
import { wireLibrary } from './library.js';
import { wireLeave } from './leave.js';
import { wireLibraryBackup } from './library-backup.js';
import { wireClose } from './close.js';
import { wireAnalysis } from './analysis.js';

/** Browser storage, or null where the page may not use it. */
function browserStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const ctx = createContext({
  els: lookupElements(document),
  window,
  document,
  storage: browserStorage(),
  randomUUID: typeof crypto?.randomUUID === 'function' ? () => crypto.randomUUID() : undefined,
});

// The page-wide keys come first, so they work even when wiring a control fails.
registerShortcuts(ctx);
syncDisclosures(document);
wireModel(ctx);
wireStatus(ctx);
wireStore(ctx);
wireAvailability(ctx);
wireWorkspaceMemory(ctx);
wireSettings(ctx);
wireEditor(ctx);
wireFormatting(ctx);
wireFind(ctx);
wireExport(ctx);
wireSample(ctx);
wireLibrary(ctx);
wireLeave(ctx);
wireLibraryBackup(ctx);
wireStartup(ctx);
wireClose(ctx);
wireAnalysis(ctx);

// Every feature has had its say: from here on a misspelt field throws
// instead of quietly becoming a new one.
Object.seal(ctx);

function start() {
  Promise.resolve().then(() => ctx.init()).catch(() => {});
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();

export default {
  /** Settles unsaved work; answers true when the application may exit now. */
  prepareClose: () => ctx.prepareClose(),
};
