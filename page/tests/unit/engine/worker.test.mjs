import test from 'node:test';
import assert from 'node:assert/strict';
import { createWorkerHandler, installWorker, describeError } from '../../../src/engine/worker.js';

// A stand-in engine that records what the handler asks of it.
function fakeEngine() {
  const calls = [];
  return {
    calls,
    analyze(request) {
      calls.push(['analyze', request]);
      if (request.text === 'boom') throw new Error('Invalid config: readingWpm 100–400');
      if (request.text === 'string-throw') throw 'plain failure'; // eslint-disable-line no-throw-literal
      return { textRevision: request.textRevision ?? 99, config: { paragraphWords: request.mode === 'essay' ? 180 : 120 } };
    },
    structureReport(text, paragraphWords, hasTitle) {
      calls.push(['structureReport', text, paragraphWords, hasTitle]);
      return { headings: [], sections: [], issues: [], text, paragraphWords, hasTitle };
    },
  };
}

test('replies carry ok, rev and the result with its structure report', () => {
  const engine = fakeEngine();
  const handle = createWorkerHandler(engine);
  const reply = handle({ text: 'Body', mode: 'essay', textRevision: 4, title: 'T' });
  assert.deepEqual(Object.keys(reply), ['ok', 'rev', 'result']);
  assert.equal(reply.ok, true);
  assert.equal(reply.rev, 4);
  assert.deepEqual(reply.result.structure, {
    headings: [], sections: [], issues: [], text: 'Body', paragraphWords: 180, hasTitle: true,
  });
});

test('structure report inputs: text, the merged paragraph threshold, whether a title exists', () => {
  const cases = [
    { request: { text: 'x' }, expect: ['x', 120, false] },
    { request: { text: 'x', title: '' }, expect: ['x', 120, false] },
    { request: { text: 'x', title: ' ' }, expect: ['x', 120, true] },
    { request: { title: 'Only a title' }, expect: ['', 120, true] },
    { request: { text: null, mode: 'essay' }, expect: ['', 180, false] },
    { request: { text: 42 }, expect: ['42', 120, false] },
  ];
  for (const { request, expect } of cases) {
    const engine = fakeEngine();
    createWorkerHandler(engine)(request);
    assert.deepEqual(engine.calls.at(-1).slice(1), expect, JSON.stringify(request));
  }
});

test('rev is left out when the request carries no revision; 0 is kept', () => {
  const handle = createWorkerHandler(fakeEngine());
  for (const [request, hasRev] of [[{}, false], [{ textRevision: null }, false], [{ textRevision: 0 }, true]]) {
    const reply = handle(request);
    assert.equal('rev' in reply, hasRev, JSON.stringify(request));
    if (hasRev) assert.equal(reply.rev, 0);
  }
});

test('a message without data counts as an empty request', () => {
  const engine = fakeEngine();
  const reply = createWorkerHandler(engine)(undefined);
  assert.equal(reply.ok, true);
  assert.deepEqual(engine.calls[0], ['analyze', {}]);
});

test('a failure answers ok false with the message, and the next request is answered normally', () => {
  const handle = createWorkerHandler(fakeEngine());
  const failed = handle({ text: 'boom', textRevision: 7 });
  assert.deepEqual(failed, { ok: false, rev: 7, error: 'Invalid config: readingWpm 100–400' });
  assert.deepEqual(handle({ text: 'string-throw' }), { ok: false, error: 'plain failure' });
  const next = handle({ text: 'fine', textRevision: 8 });
  assert.equal(next.ok, true);
  assert.equal(next.rev, 8);
});

test('a failing structure report is a failure reply too', () => {
  const engine = fakeEngine();
  engine.structureReport = () => { throw new TypeError('bad text'); };
  assert.deepEqual(createWorkerHandler(engine)({ text: 'x', textRevision: 3 }), { ok: false, rev: 3, error: 'bad text' });
});

test('describeError prefers the message and falls back to the value as text', () => {
  const cases = [[new Error('m'), 'm'], ['s', 's'], [42, '42'], [null, 'null'], [{ message: 'obj' }, 'obj']];
  for (const [err, text] of cases) assert.equal(describeError(err), text);
});

test('installed on a scope: one reply per message, in order, the failure in its place', () => {
  const posted = [];
  const scope = { postMessage: (m) => posted.push(m) };
  installWorker(scope, fakeEngine());
  scope.onmessage({ data: { text: 'a', textRevision: 1 } });
  scope.onmessage({ data: { text: 'boom', textRevision: 2 } });
  scope.onmessage({ data: { text: 'c', textRevision: 3 } });
  assert.deepEqual(posted.map((m) => [m.ok, m.rev]), [[true, 1], [false, 2], [true, 3]]);
});

test('a reply that cannot be posted still answers its request', () => {
  const posted = [];
  let first = true;
  const scope = {
    postMessage(m) {
      if (first) { first = false; throw new Error('could not be cloned'); }
      posted.push(m);
    },
  };
  installWorker(scope, fakeEngine());
  scope.onmessage({ data: { text: 'a', textRevision: 5 } });
  assert.deepEqual(posted, [{ ok: false, rev: 5, error: 'could not be cloned' }]);
});
