// The worker's network guard on a stand-in worker scope, and its message
// handler.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { binaryInlined } from 'harper.js/binaryInlined';
import { installNetworkGuard, OFFLINE_MESSAGE } from '../../../src/proofreader/engine.js';
import { handleMessage, failureText } from '../../../src/proofreader/worker.js';

const WASM = 'data:application/wasm;base64,AGFzbQEAAAA=';

/** A worker-like scope whose own network functions record what got through. */
function fakeScope() {
  const through = [];
  class Own {
    constructor(url) { through.push(['new', String(url)]); }
  }
  return {
    through,
    location: { href: 'blob:http://127.0.0.1:1/3c1c1c1c' },
    fetch(input) { through.push(['fetch', input]); return Promise.resolve('own'); },
    XMLHttpRequest: class { open(method, url) { through.push(['xhr', String(url)]); } },
    WebSocket: Own,
    EventSource: Own,
    importScripts(...urls) { through.push(['import', ...urls]); },
  };
}

test('fetch: only the inline module passes, by text, URL object or request object', async () => {
  const scope = fakeScope();
  installNetworkGuard(scope);
  const refused = [
    'https://example.com/harper.wasm',
    'data:application/wasm,AGFzbQ',
    'data:text/plain;base64,aGk=',
    `blob:x/${WASM}`,
    ' data:application/wasm;base64,AA',
    new URL('https://example.com/'),
    { url: 'https://example.com/' },
    undefined,
    { href: 42 },
  ];
  for (const input of refused) {
    await assert.rejects(scope.fetch(input), { message: OFFLINE_MESSAGE }, String(input?.url ?? input));
  }
  assert.deepEqual(scope.through, []);
  const allowed = [WASM, new URL(WASM), { url: WASM }, new Request(WASM)];
  for (const input of allowed) assert.equal(await scope.fetch(input), 'own');
  assert.deepEqual(scope.through.map(([, input]) => input), allowed);
});

test('the inline module is answered from its own data URL without the network', async () => {
  const scope = { ...fakeScope(), Response, atob };
  installNetworkGuard(scope);
  const wasm = readFileSync(new URL('../../../../node_modules/harper.js/dist/harper_wasm_bg.wasm', import.meta.url));
  for (const input of [binaryInlined.url, new Request(binaryInlined.url)]) {
    const response = await scope.fetch(input);
    assert.equal(response.headers.get('Content-Type'), 'application/wasm');
    assert.ok(Buffer.from(await response.arrayBuffer()).equals(wasm), 'the very module the package ships');
  }
  assert.deepEqual(new Uint8Array(await (await scope.fetch(WASM)).arrayBuffer()), new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]));
  assert.deepEqual(scope.through, []);
  // A data URL that does not decode is left to the worker's own fetch.
  assert.equal(await scope.fetch(`${WASM}*not base64*`), 'own');
  await assert.rejects(scope.fetch('https://example.com/'), { message: OFFLINE_MESSAGE });
});

test('XMLHttpRequest, WebSocket, EventSource and importScripts: only data: and blob: addresses', () => {
  const cases = [
    { url: 'https://example.com/x', allowed: false },
    { url: 'ws://127.0.0.1:1/', allowed: false },
    { url: 'file:///etc/hosts', allowed: false },
    { url: 'relative.js', allowed: false },
    { url: '//example.com/x.js', allowed: false },
    { url: 'data:text/javascript,1', allowed: true },
    { url: 'DATA:text/plain,1', allowed: true },
    { url: 'blob:http://127.0.0.1:1/abc', allowed: true },
  ];
  for (const { url, allowed } of cases) {
    const scope = fakeScope();
    installNetworkGuard(scope);
    const attempts = [
      () => new scope.XMLHttpRequest().open('GET', url),
      () => new scope.WebSocket(url),
      () => new scope.EventSource(url),
      () => scope.importScripts(url),
    ];
    for (const attempt of attempts) {
      if (allowed) attempt();
      else assert.throws(attempt, { message: OFFLINE_MESSAGE }, url);
    }
    assert.equal(scope.through.length, allowed ? 4 : 0, url);
  }
  const scope = fakeScope();
  installNetworkGuard(scope);
  assert.throws(() => scope.importScripts('data:text/javascript,1', 'https://example.com/x.js'), { message: OFFLINE_MESSAGE });
  assert.deepEqual(scope.through, [], 'one refused address stops the whole import');
});

test('a scope without some of the network functions is still guarded', async () => {
  const scope = {};
  installNetworkGuard(scope);
  await assert.rejects(scope.fetch(WASM), { message: OFFLINE_MESSAGE });
  assert.deepEqual(Object.keys(scope), ['fetch']);
});

test('the handler answers each message with its id', async () => {
  const cases = [
    { data: { id: 3, request: { text: 'x' } }, check: async (r) => [r.text], reply: { id: 3, ok: true, issues: ['x'], uncheckedParagraphs: 0 } },
    { data: { id: 4 }, check: async (r) => [r], reply: { id: 4, ok: true, issues: [undefined], uncheckedParagraphs: 0 } },
    {
      data: { id: 8, request: {} },
      check: async () => Object.defineProperty(['n'], 'uncheckedParagraphs', { value: 2 }),
      reply: { id: 8, ok: true, issues: ['n'], uncheckedParagraphs: 2 },
    },
    { data: { id: 5, request: {} }, check: async () => { throw new Error(OFFLINE_MESSAGE); }, reply: { id: 5, ok: false, error: OFFLINE_MESSAGE } },
    { data: { id: 6, request: {} }, check: async () => { throw 'plain text'; }, reply: { id: 6, ok: false, error: 'plain text' } },
    { data: { id: 7, request: {} }, check: () => { throw new Error(''); }, reply: { id: 7, ok: false, error: 'Error' } },
    { data: null, check: async () => [], reply: { id: undefined, ok: true, issues: [], uncheckedParagraphs: 0 } },
  ];
  for (const { data, check, reply } of cases) {
    const posted = [];
    await handleMessage({ postMessage: (m) => posted.push(m) }, data, check);
    assert.deepEqual(posted, [reply]);
  }
  // The checker's creation is reported ahead of the reply.
  const posted = [];
  await handleMessage({ postMessage: (m) => posted.push(m) }, { id: 9, request: {} }, async (r, progress) => {
    progress.creating();
    progress.ready();
    return [];
  });
  assert.deepEqual(posted, [{ id: 9, checker: 'creating' }, { id: 9, checker: 'ready' }, { id: 9, ok: true, issues: [], uncheckedParagraphs: 0 }]);
  assert.equal(failureText({ message: 'm' }), 'm');
  assert.equal(failureText(42), '42');
});

test('a warm message makes the checker without a check and says when it is ready, once', async () => {
  const cases = [
    { prepare: async (progress) => { progress.ready(); }, posted: [{ warm: true, checker: 'ready' }] },
    { prepare: async () => {}, posted: [] },  // already made: nothing to say
    { prepare: async () => { throw new Error('no memory'); }, posted: [{ warm: true, checker: 'failed' }] },
  ];
  for (const { prepare, posted } of cases) {
    const seen = [];
    let checked = 0;
    await handleMessage({ postMessage: (m) => seen.push(m) }, { warm: true }, async () => { checked += 1; return []; }, prepare);
    assert.deepEqual(seen, posted);
    assert.equal(checked, 0, 'no check is run');
  }
});
