// The web view never leaves the application's own page, and its browser
// storage survives a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { IDENTIFIER, buildDir, launchApp, newHome, sleep, startDisplay, until } from './harness.mjs';

// Prints the committed value of a key of one local storage file (its values
// are UTF-16 text), or nothing.
const READ_COMMITTED = `import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=5)
row = db.execute('SELECT value FROM ItemTable WHERE key = ?', (sys.argv[2],)).fetchone()
print(row[0].decode('utf-16-le') if row else '', end='')`;

/**
 * The value of `key` committed to the web view's local storage files under
 * `home`, read with SQLite as the web view's next start reads it; null while
 * no committed row holds it.
 */
function committed(home, key) {
  const folder = join(home, '.local', 'share', IDENTIFIER, 'webview', 'localstorage');
  if (!existsSync(folder)) return null;
  for (const name of readdirSync(folder).filter((n) => n.endsWith('.localstorage'))) {
    const value = execFileSync('python3', ['-c', READ_COMMITTED, join(folder, name), key], { encoding: 'utf8' });
    if (value) return value;
  }
  return null;
}

test('navigation away from the page opens nothing; storage persists across runs', { timeout: 120000 }, async () => {
  const display = await startDisplay();
  const home = newHome();
  const exe = join(buildDir, 'quorlin-probe-small');
  try {
    let app = await launchApp({ display: display.display, exe, home });
    let page = await app.loadedPage();
    // A refused navigation leaves no trace to wait for: the page is still the
    // application's own a moment after each attempt.
    for (const target of ['https://example.com/', 'file:///etc/passwd', 'data:text/html,<p>x</p>']) {
      await page.evaluate(`location.href = ${JSON.stringify(target)}, 1`);
      await sleep(500);
      assert.equal(await page.evaluate('location.href'), 'quorlin://app/index.html', target);
    }
    await page.evaluate(`(() => { const a = document.createElement('a'); a.href = 'https://example.com/'; a.target = '_blank'; document.body.append(a); a.click(); return 1; })()`);
    await sleep(500);
    assert.equal(await page.evaluate('document.getElementById("probe").textContent'), 'small');
    await page.evaluate('localStorage.setItem("quorlin.test", "kept"), 1');
    // The web view commits a write to its storage file half a second later; a
    // process that ends before then ends with it uncommitted. What this test
    // holds is that committed storage outlives a clean exit and a new start.
    await until('the write committed to the storage file', () => committed(home, 'quorlin.test') === 'kept', 30000);
    // A clean exit through the close command, as the page ends a session.
    await page.evaluate('setTimeout(() => window.__QUORLIN_SHELL__.core.invoke("quorlin_close", {}), 200), 1');
    const end = await app.exitedWithin(10000);
    assert.deepEqual(end, { code: 0, signal: null });
    await app.stop();

    app = await launchApp({ display: display.display, exe, home });
    page = await app.loadedPage();
    assert.equal(await page.evaluate('localStorage.getItem("quorlin.test")'), 'kept');
    await app.stop();
  } finally {
    await display.stop();
  }
});
