// The desktop bridge the host's adapter gives the page (its ten members),
// faked for node and browser tests: every call is recorded with a copy of
// what it carried, and each answer is scripted.
//
// The function is self-contained so that a browser test can hand it to
// page.addInitScript as it is; with `install` it puts the bridge in place of
// the host's (window.__QUORLIN_DESKTOP__) and itself at window.__bridge.
//
// An answer is one of
//   { value? }        resolves with value (without one, with the value the
//                     member stands at)
//   { fail }          rejects with fail
//   { hold, value? }  waits until release(), then resolves
//   { pending }       left open: the test resolves or rejects the call's record
//   (...args) => x    (node only) resolves with x, rejects when x is an Error
// `answers` replaces the standing answer of a member (later changes hold for
// every later call); script(name, ...answers) queues answers for the next
// calls only. With `pending`, every member without an answer stays open.
// `library` gives the loaded library's fields; `loadFails` rejects the load.
// What the page hands the host to speak (announce) is kept apart, in
// `spoken`, so the calls of the other members keep their places.
export function fakeDesktopBridge(config = {}) {
  const library = config.library || {};
  const standing = {
    loadDoc: config.loadFails !== undefined ? { fail: config.loadFails } : {
      value: {
        doc: null, prefs: null, articles: [], location: '/lib', recovered: false, recoveredIds: [], unreadable: [],
        ...library,
      },
    },
    retryLibrary: { fail: 'not scripted' },
    chooseFolder: { value: null },
    saveDoc: { value: { preferencesSaved: true, preferencesError: null } },
    savePrefs: { value: null },
    clearAll: { fail: 'not scripted' },
    copyText: { value: null },
    saveFile: { value: true },
  };
  if (config.pending) for (const name of Object.keys(standing)) standing[name] = { pending: true };
  const answers = Object.assign(standing, config.answers || {});
  const queues = {};
  const calls = [];
  const held = [];

  function call(name) {
    return (...args) => new Promise((resolve, reject) => {
      const entry = { name, args: structuredClone(args) };
      // Kept off the record's own keys, so a browser test can read it whole.
      Object.defineProperties(entry, { resolve: { value: resolve }, reject: { value: reject } });
      calls.push(entry);
      const answer = (queues[name] && queues[name].length) ? queues[name].shift() : answers[name];
      if (typeof answer === 'function') {
        const out = answer(...args);
        if (out instanceof Error) reject(out); else resolve(out);
      } else if (!answer || answer.pending) {
        // The test settles it.
      } else if ('fail' in answer) {
        reject(answer.fail);
      } else {
        // Without a value of its own, an answer gives what the member stands at.
        // Each call gets its own copy, as it would from the host.
        const value = structuredClone('value' in answer ? answer.value : answers[name] && answers[name].value);
        if (answer.hold) held.push(() => resolve(value)); else resolve(value);
      }
    });
  }

  const spoken = [];
  const bridge = { library: true };
  for (const name of Object.keys(standing)) bridge[name] = call(name);
  bridge.announce = (text) => {
    spoken.push(text);
    return Promise.resolve(null);
  };
  const fake = {
    bridge,
    calls,
    spoken,
    answers,
    held,
    /** The members called so far, in order. */
    names: () => calls.map((c) => c.name),
    /** The calls of one member (or all), as recorded. */
    of: (name) => calls.filter((c) => !name || c.name === name),
    /** The calls since the last take, removed from the record. */
    take: () => calls.splice(0),
    script(name, ...next) { (queues[name] ||= []).push(...next); },
    /** Answers every held call. */
    release() { while (held.length) held.shift()(); },
  };
  if (config.install) {
    window.__QUORLIN_DESKTOP__ = bridge;
    window.__bridge = fake;
  }
  return fake;
}
