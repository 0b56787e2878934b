// The analysis worker's message handler. In the page it is appended to the
// engine bundle inside the worker source and reads the engine global that
// bundle defines, so the worker runs exactly the main thread's engine text.

/**
 * Builds the handler that turns one request into one reply.
 * @param {{analyze: Function, structureReport: Function}} engine
 * @returns {(data: any) => object}
 */
export function createWorkerHandler(engine) {
  return function handle(data) {
    const request = data ?? {};
    const reply = {};
    const rev = request.textRevision;
    try {
      const result = engine.analyze(request);
      const text = request.text == null ? '' : String(request.text);
      const hasTitle = request.title != null && String(request.title) !== '';
      result.structure = engine.structureReport(text, result.config.paragraphWords, hasTitle);
      reply.ok = true;
      if (rev != null) reply.rev = rev;
      reply.result = result;
    } catch (err) {
      reply.ok = false;
      if (rev != null) reply.rev = rev;
      reply.error = describeError(err);
    }
    return reply;
  };
}

/** The error's message, or the thrown value itself as text when it has none. */
export function describeError(err) {
  if (err !== null && typeof err === 'object' && typeof err.message === 'string') return err.message;
  try {
    return String(err);
  } catch {
    return 'Analysis failed.';
  }
}

/**
 * Installs the handler on a worker scope: one reply per message, in order.
 * @param {any} scope the worker's global scope
 * @param {{analyze: Function, structureReport: Function}} engine
 */
export function installWorker(scope, engine) {
  const handle = createWorkerHandler(engine);
  scope.onmessage = (event) => {
    const reply = handle(event.data);
    try {
      scope.postMessage(reply);
    } catch (err) {
      // A reply that cannot be cloned still answers its request.
      const failure = { ok: false };
      if (reply.rev !== undefined) failure.rev = reply.rev;
      failure.error = describeError(err);
      scope.postMessage(failure);
    }
  };
}

/* global QuorlinEngine, WorkerGlobalScope */
if (typeof WorkerGlobalScope !== 'undefined' && typeof self !== 'undefined' && self instanceof WorkerGlobalScope
  && typeof QuorlinEngine !== 'undefined') {
  installWorker(self, QuorlinEngine);
}
