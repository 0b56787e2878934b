// Start-up never hangs on a page holding a 25 MB inline script: it reaches
// DOMContentLoaded with the web process spending within 3x the one-line
// page's processor time (at least 15 s), over ten consecutive launches and
// after a reload. The slow road is the parser copying the
// script's text over and over, a minute and more of processor time; counting
// the process's own time keeps a loaded machine, which stretches every
// launch's wall time, from looking like it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { buildDir, cpuMs, launchApp, startDisplay, until, webProcesses } from './harness.mjs';

// Pages handed over in one piece have no navigation entry; the legacy timing
// record still holds the absolute time of DOMContentLoaded.
// The web view may show its first, empty document to the inspector before the
// app's page replaces it: only the app's own document counts.
const dclSince = "location.protocol === 'quorlin:' && performance.timing.domContentLoadedEventEnd";

async function timeLaunch(display, exe) {
  const app = await launchApp({ display, exe });
  try {
    const page = await app.page();
    const at = await until('DOMContentLoaded', () => page.evaluate(dclSince), 60000, 50);
    const [web] = webProcesses(app);
    return { ms: at - app.startedAt, cpu: cpuMs(web), web, app, page };
  } catch (e) {
    await app.stop();
    app.removeHome();
    throw e;
  }
}

test('ten launches of a 25 MB inline script page each stay within 3x the one-line page', { timeout: 600000 }, async () => {
  const display = await startDisplay();
  try {
    const floors = [];
    for (let i = 0; i < 3; i++) {
      const r = await timeLaunch(display.display, join(buildDir, 'quorlin-probe-small'));
      floors.push(r.cpu);
      await r.app.stop();
      r.app.removeHome();
    }
    const floor = [...floors].sort((a, b) => a - b)[1];  // the median of three
    // Parsing 25 MB costs a second or two of processor time, however little
    // the one-line page takes: the bound never falls below 15 s.
    const bound = Math.max(3 * floor, 15000);
    const times = [];
    const walls = [];
    for (let i = 0; i < 10; i++) {
      const r = await timeLaunch(display.display, join(buildDir, 'quorlin-probe-big'));
      times.push(r.cpu);
      walls.push(r.ms);
      assert.equal(await r.page.evaluate('window.probeLength'), 25000000);
      if (i === 0) {
        // A reload must take the same one-piece road.
        const before = await r.page.evaluate('performance.timing.navigationStart');
        const cpu0 = cpuMs(r.web);
        await r.page.evaluate('location.reload(), 1');
        await until('the reload', async () => (await r.page.evaluate('performance.timing.navigationStart')) !== before
          && (await r.page.evaluate(dclSince)) > 0, 60000, 50);
        assert.deepEqual(webProcesses(r.app), [r.web], 'the reload stays in the same web process');
        const reloadCpu = cpuMs(r.web) - cpu0;
        assert.ok(reloadCpu < bound, `the reload took ${reloadCpu} ms of processor time, over ${bound} ms`);
        assert.equal(await r.page.evaluate('window.probeLength'), 25000000);
      }
      await r.app.stop();
      r.app.removeHome();
    }
    console.log(`web process time to DOMContentLoaded: one-line page ${floors.join(', ')} ms; 25 MB page ${times.join(', ')} ms (wall ${walls.join(', ')} ms)`);
    for (const t of times) assert.ok(t <= bound, `a launch took ${t} ms of processor time, over ${bound} ms (3x the floor of ${floor} ms, at least 15 s)`);
  } finally {
    await display.stop();
  }
});
