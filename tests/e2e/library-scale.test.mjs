// A library at the sizes the app accepts, in the real window: 2,000 generated
// articles of about 1,000 words. "Your articles" opens, the title search
// follows each key and another article opens, each within a bound a busy
// machine keeps (about three times what a quiet one takes); then a backup
// near the 50 MB a restore reads is restored into it, the line saying that it
// is working, and the page answering all the while.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { confirmDialog, desktopInput, focusDialog, libraryDir, newHome, pageThread, startApp, startDisplay, until } from './harness.mjs';
import { FRAME, fixtureTitle, searchTypingScript, seedLibrary, writeBackup } from './library-fixture.mjs';

const TIME = { timeout: 480000 };
const COUNT = 2000;
const BOUND = { open: 900, key: 300, switch: 900, stall: 750 };

let display;
before(async () => { display = await startDisplay(); });
after(async () => { await display?.stop(); });

const { keys, type } = desktopInput(() => display.display);

/** A page promise's value; its rejection thrown. */
async function pageValue(page, expression, ms = 60000) {
  const r = await page.evaluateAsync(expression, ms);
  if (r && 'rejected' in r) throw new Error(`page: ${r.rejected}`);
  return r.value;
}

const listTitles = (page) => page.evaluate("[...document.querySelectorAll('#libraryList .article-entry strong')].map((s) => s.textContent)");

test('2,000 articles: the list opens, the search follows its keys, another article opens; a 49 MB backup restores with the page answering', TIME, async () => {
  const home = newHome();
  seedLibrary(home, COUNT, { open: 0 });
  const backup = join(home, 'quorlin-library.json');
  const bytes = writeBackup(backup, 196, 249000);
  assert.ok(bytes > 49e6 && bytes < 50e6, `the backup is ${bytes} bytes`);
  const run = await startApp(display.display, {
    home, window: true, readyMs: 180000,
    ready: `document.getElementById('docTitle').value === ${JSON.stringify(fixtureTitle(0))} && !document.getElementById('editor').readOnly`,
  });
  let ok = false;
  try {
    const { page } = run;
    // The floor, in this run: the dialog opened with the search narrowing
    // the list to one entry, the second time (the first lays the dialog out
    // for the first time). Where the machine is so loaded that even this
    // takes longer than a quiet one takes (about 100 ms), every bound grows
    // by as much.
    const floorMs = await pageValue(page, `(async () => {
      const times = [];
      for (const round of [1, 2]) {
        document.getElementById('librarySearch').value = ${JSON.stringify(fixtureTitle(1))};
        const t0 = performance.now();
        document.getElementById('openArticles').click();
        await ${FRAME};
        times.push(performance.now() - t0);
        document.getElementById('workspaceDialog').close();
        document.getElementById('librarySearch').value = '';
        await ${FRAME};
      }
      return times[1];
    })()`);
    const load = Math.max(1, floorMs / 100);
    const bound = (key) => Math.round(BOUND[key] * load);
    console.log(`floor: the one-entry list opened in ${Math.round(floorMs)} ms; bounds ×${load.toFixed(2)}`);
    const open = await pageValue(page, `(async () => {
      const t0 = performance.now();
      document.getElementById('openArticles').click();
      await ${FRAME};
      return { ms: performance.now() - t0, heading: document.getElementById('workspaceHeading').textContent, focus: document.activeElement.id };
    })()`);
    assert.deepEqual([open.heading, open.focus], ['Your articles', 'librarySearch']);
    assert.ok(open.ms <= bound('open'), `"Your articles" took ${Math.round(open.ms)} ms to show`);
    // Every article comes, newest first.
    await until('the whole list', () => page.evaluate(`document.querySelectorAll('#libraryList > li').length === ${COUNT}`), 60000);
    assert.deepEqual((await listTitles(page)).slice(0, 2), [fixtureTitle(COUNT - 1), fixtureTitle(COUNT - 2)]);

    const search = 'PLAN 19';
    const keyMs = await pageValue(page, searchTypingScript(search));
    assert.ok(Math.max(...keyMs) <= bound('key'), `the list followed the keys in ${keyMs.join(', ')} ms`);
    const matches = Array.from({ length: COUNT }, (_, i) => COUNT - 1 - i).map(fixtureTitle)
      .filter((t) => t.toLowerCase().includes(search.toLowerCase()));
    assert.equal(matches.length, 22);
    await until('only the matches listed', async () => JSON.stringify(await listTitles(page)) === JSON.stringify(matches), 20000);

    const target = matches[0];
    const switched = await pageValue(page, `(async () => {
      const b = [...document.querySelectorAll('#libraryList .article-entry')].find((e) => e.querySelector('strong').textContent === ${JSON.stringify(target)});
      const t0 = performance.now();
      b.click();
      const d = document.getElementById('workspaceDialog');
      while (!(document.getElementById('docTitle').value === ${JSON.stringify(target)} && !d.open)) await ${FRAME};
      await ${FRAME};
      return { ms: performance.now() - t0, body: document.getElementById('editor').value.slice(-20), focus: document.activeElement.id };
    })()`);
    assert.ok(switched.body.endsWith(`Article ${target.split(' ').at(-1)}.`), switched.body);
    assert.equal(switched.focus, 'editor');
    assert.ok(switched.ms <= bound('switch'), `opening ${target} took ${Math.round(switched.ms)} ms`);

    // The restore, chosen in the real file chooser. Every text its line
    // shows is kept, however briefly it shows.
    await page.evaluate(`(() => {
      const line = document.getElementById('importStatus');
      window.__lines = [];
      new MutationObserver(() => window.__lines.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
      document.getElementById('openArticles').click();
    })()`);
    await page.send('Runtime.evaluate', { expression: "document.getElementById('libraryRestore').click()", emulateUserGesture: true });
    await focusDialog(display.display, run.win);
    keys('ctrl+l');
    type(backup);
    await pageThread.start(page);
    assert.ok(await confirmDialog(display.display, run.win), 'the file chooser closed');
    await until('the restore choices', () => page.evaluate("!document.getElementById('restoreChoices').hidden"), 120000, 50);
    assert.equal(await page.evaluate("document.getElementById('restoreSummary').textContent"),
      '196 articles. 0 existing IDs. Settings are included; choose whether to restore them.');
    await page.evaluate("document.getElementById('restoreConfirm').click()");
    const done = 'Import complete. 196 articles imported; 0 skipped. Current preferences retained.';
    await until('the restore to end', async () => (await page.evaluate("document.getElementById('importStatus').textContent")) === done, 300000, 100);
    const stall = await pageThread.longest(page);
    const lines = await page.evaluate('window.__lines');
    assert.ok(lines.includes('Reading the backup…'), lines.slice(0, 5).join(' | '));
    assert.ok(lines.includes('Importing articles…') && lines.includes('Importing articles… 98 of 196 done.'), lines.slice(0, 5).join(' | '));
    console.log(`2,000 articles: list ${Math.round(open.ms)} ms, keys ${keyMs.join('/')} ms, opening ${Math.round(switched.ms)} ms; `
      + `restore longest stall ${stall} ms`);
    assert.ok(stall <= bound('stall'), `the page did not answer for ${stall} ms during the restore`);
    assert.equal(await page.evaluate("document.getElementById('docTitle').value"), target, 'a restore leaves the open article alone');
    assert.equal(readdirSync(join(libraryDir(home), 'articles')).filter((n) => /^restored-\d+\.json$/.test(n)).length, 196);
    ok = true;
  } finally {
    await run.finish(ok, 'library-scale');
  }
});
