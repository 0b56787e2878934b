// The proofreader worker: a classic script started by the proofreader client
// from the page's QuorlinProofreaderSrc. One reply for each request, with the
// same id.
import { checkEnglish, installNetworkGuard } from './engine.js';

/** A failure's message, or the failure itself as text when it has none. */
export function failureText(err) {
  if (err && typeof err.message === 'string' && err.message !== '') return err.message;
  return String(err);
}

/** Answers one client message on `scope`. */
export async function handleMessage(scope, data, check = checkEnglish) {
  const id = data ? data.id : undefined;
  try {
    // Creating a checker may take long: the client bounds it apart from the check.
    const progress = {
      creating: () => scope.postMessage({ id, checker: 'creating' }),
      ready: () => scope.postMessage({ id, checker: 'ready' }),
    };
    const issues = await check(data ? data.request : undefined, progress);
    const unchecked = Number.isInteger(issues.uncheckedParagraphs) ? issues.uncheckedParagraphs : 0;
    scope.postMessage({ id, ok: true, issues, uncheckedParagraphs: unchecked });
  } catch (err) {
    scope.postMessage({ id, ok: false, error: failureText(err) });
  }
}

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  installNetworkGuard(self);
  self.onmessage = (event) => handleMessage(self, event.data);
}
