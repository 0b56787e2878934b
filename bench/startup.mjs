// Start-up benchmark: the real executable against the shell serving a
// one-line page (the floor), under Xvfb, side by side in one run.
//
//   node bench/startup.mjs [launches]     (after `make build`)
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir, launchApp, startDisplay, until, sleep } from '../tests/e2e/harness.mjs';

const launches = Number(process.argv[2] || 5);

function webProcessRss(pid) {
  let kids = [];
  try { kids = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).split('\n').filter(Boolean); } catch { return null; }
  for (const k of kids) {
    const status = readFileSync(`/proc/${k}/status`, 'utf8');
    if (/^Name:\s*WebKitWebProces/m.test(status)) return Number(status.match(/^VmRSS:\s*(\d+)/m)[1]) / 1024;
  }
  return null;
}

async function measure(display, exe) {
  const app = await launchApp({ display, exe });
  try {
    const page = await app.page();
    const at = await until('DOMContentLoaded', () => page.evaluate('performance.timing.domContentLoadedEventEnd'), 60000, 20);
    await sleep(1500);
    return { dcl: at - app.startedAt, rss: webProcessRss(app.proc.pid) };
  } finally {
    await app.stop();
    app.removeHome();
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const display = await startDisplay();
try {
  const decode = JSON.parse(execFileSync(join(buildDir, 'quorlin-bench-decode'), { encoding: 'utf8' }));
  const rows = { page: [], floor: [] };
  for (let i = 0; i < launches; i++) {
    rows.floor.push(await measure(display.display, join(buildDir, 'quorlin-probe-small')));
    rows.page.push(await measure(display.display, join(buildDir, 'quorlin')));
  }
  const pageDcl = median(rows.page.map((r) => r.dcl));
  const floorDcl = median(rows.floor.map((r) => r.dcl));
  console.log(`page: ${decode.stored} bytes stored, ${decode.served} served; Brotli decode best ${decode.best_ms} ms, mean ${decode.mean_ms} ms`);
  console.log('launch  exec->DCL page  exec->DCL floor  web RSS page  web RSS floor');
  rows.page.forEach((r, i) => console.log(`${String(i + 1).padStart(6)}  ${String(r.dcl).padStart(11)} ms  ${String(rows.floor[i].dcl).padStart(12)} ms  ${(r.rss ?? 0).toFixed(0).padStart(9)} MB  ${(rows.floor[i].rss ?? 0).toFixed(0).padStart(10)} MB`));
  console.log(`median: page ${pageDcl} ms, floor ${floorDcl} ms, ratio ${(pageDcl / floorDcl).toFixed(2)}x`);
} finally {
  await display.stop();
}
