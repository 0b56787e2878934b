// A key left down on the display by an earlier run (a typing tool killed
// between a key's press and its release) is let go before the next app
// starts: otherwise the server repeats it into the new window for good, so
// the editor fills with it and a start that waits for "Saved" never ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startDisplay, startApp, until, x } from './harness.mjs';

test('a key held down before the launch types nothing into the new app', { timeout: 120000 }, async () => {
  const display = await startDisplay();
  let run = null;
  let ok = false;
  try {
    x(display.display, 'xdotool', ['keydown', 'w']);
    run = await startApp(display.display, { window: true, ready: '!document.getElementById("editor").disabled' });
    const { page } = run;
    await page.evaluate(`(() => {
      const e = document.getElementById('editor');
      e.focus();
      window.__keys = [];
      addEventListener('keydown', (k) => window.__keys.push(k.key), true);
    })()`);
    await until('the editor to hold the focus', () => page.evaluate("document.hasFocus() && document.activeElement.id === 'editor'"), 20000);
    // A held key repeats some 25 times a second: a second of the page's own
    // time with the focus in the editor would take many of them.
    await page.evaluateAsync('new Promise((ok) => setTimeout(() => ok(true), 1000))');
    x(display.display, 'xdotool', ['type', '--delay', '30', 'zq']);
    await until('the typed keys', () => page.evaluate("document.getElementById('editor').value.endsWith('zq')"), 20000);
    assert.deepEqual(await page.evaluate('window.__keys'), ['z', 'q'], 'only the typed keys reach the page');
    assert.equal(await page.evaluate("document.getElementById('editor').value"), 'zq');
    ok = true;
  } finally {
    await run?.finish(ok, 'held-key');
    await display.stop();
  }
});
