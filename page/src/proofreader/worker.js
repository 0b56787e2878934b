// The proofreader worker: a classic script started by the proofreader client
// from the page's resource proofreader-worker.js. One reply for each request,
// with the same id.
import { checkEnglish, getLinter, installNetworkGuard } from './engine.js';

/** A failure's message, or the failure itself as text when it has none. */
export function failureText(err) {
  if (err && typeof err.message === 'string' && err.message !== '') return err.message;
  return String(err);
}

/**
 * Answers one client message on `scope`. A message `{ warm: true }` only
 * creates the checker ahead of the first check and answers, without an id,
 * `{ warm: true, checker: 'ready' }` once it is ready (or 'failed'; the
 * next check then tries again); nothing when one was already made.
 */
export async function handleMessage(scope, data, check = checkEnglish, prepare = getLinter) {
  if (data && data.warm === true) {
    let made = false;
    try {
      await prepare({ ready: () => { made = true; } });
      if (made) scope.postMessage({ warm: true, checker: 'ready' });
    } catch {
      scope.postMessage({ warm: true, checker: 'failed' });
    }
    return;
  }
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
