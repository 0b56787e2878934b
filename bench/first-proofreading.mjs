// First-proofreading benchmark: launches the real executable under Xvfb with
// a one-article library of 10,000 words, and times exec -> the first proofreading answer
// (the status line leaving "Checking…"), counting the launches whose first
// check failed, with the moment the check was asked for (the first analysis
// back, "Checking…" shown) as its first part. With more executables (an
// older build, say, last) all run in the same rounds, interleaved, and each
// is given as a ratio to the last. Run it beside a busy machine to see the slow path.
//
//   node bench/first-proofreading.mjs [launches] [executable] [other executables…]   (after `make build`)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir, launchApp, newHome, startDisplay, until } from '../tests/e2e/harness.mjs';
import { benchText } from './engine-text.mjs';

const launches = Number(process.argv[2] || 5);
const exe = process.argv[3] || join(buildDir, 'quorlin');
const exes = [exe, ...process.argv.slice(4)];
const IDENTIFIER = 'app.quorlin.writer';
// The 10,000-word article the goal is set on, with a misspelling at its head.
const BODY = `Writers often recieve feedback they did not expect.\n\n${benchText(10000)}`;
const CHECKING = 'Checking spelling and grammar offline…';

function home() {
  const dir = newHome();
  const library = `${dir}/library`;
  mkdirSync(`${library}/articles`, { recursive: true });
  const at = new Date(Date.UTC(2024, 0, 1)).toISOString();
  writeFileSync(`${library}/articles/only.json`, JSON.stringify({ body: BODY, createdAt: at, id: 'only', ignoredRuleIds: [],
    ignoredTerms: [], modeId: 'clear', personalWords: [], ruleOverrides: {}, title: 'Only', updatedAt: at }));
  writeFileSync(`${library}/prefs.json`, JSON.stringify({ workspace: { activeId: 'only', positions: {} } }));
  mkdirSync(`${dir}/.config/${IDENTIFIER}`, { recursive: true });
  writeFileSync(`${dir}/.config/${IDENTIFIER}/quorlin-folder.txt`, library);
  return dir;
}

/** One launch: exec -> "Checking…" first seen, and exec -> the first answer. */
async function launch(display, executable) {
  const app = await launchApp({ display, exe: executable, home: home() });
  try {
    const page = await app.page();
    let asked = null;
    const answer = await until('the first proofreading answer', async () => {
      const seen = JSON.parse(await page.evaluate(`(() => {
        const s = document.getElementById('proofreadingStatus');
        const t = s ? s.textContent : '';
        return JSON.stringify({ t, at: Date.now(), text: document.getElementById('editor').value !== '' });
      })()`));
      if (asked === null && seen.t === CHECKING) asked = seen.at;
      return seen.t && seen.t !== CHECKING && seen.t !== 'Review will update after this edit.' && seen.text ? seen : null;
    }, 180000, 50).catch(() => ({ t: 'no answer in 180 s', at: null }));
    return { ms: answer.at ? answer.at - app.startedAt : null, asked: asked === null ? null : asked - app.startedAt, status: answer.t };
  } finally {
    await app.stop();
    app.removeHome();
  }
}

const display = await startDisplay();
const rows = exes.map(() => []);
try {
  for (let i = 0; i < launches; i += 1) {
    for (const [k, e] of exes.entries()) {
      rows[k].push(await launch(display.display, e));
      const r = rows[k].at(-1);
      console.log(`${String(i + 1).padStart(3)}  ${e}: asked ${String(r.asked ?? '-').padStart(6)} ms, answered ${String(r.ms ?? '-').padStart(7)} ms  ${r.status}`);
    }
  }
} finally {
  await display.stop();
}
const medians = rows.map((list, k) => {
  const ok = list.filter((r) => r.status === 'Spelling and grammar checked offline.').map((r) => r.ms).sort((a, b) => a - b);
  const asked = list.map((r) => r.asked).filter((v) => v !== null).sort((a, b) => a - b);
  const m = ok[Math.floor(ok.length / 2)] ?? null;
  console.log(`${exes[k]}: ${ok.length} of ${list.length} first checks answered; median ${m ?? '-'} ms (asked at ${asked[Math.floor(asked.length / 2)] ?? '-'} ms), `
    + `max ${ok.at(-1) ?? '-'} ms; ${list.length - ok.length} failed`);
  return m;
});
for (let k = 0; k < medians.length - 1; k += 1) {
  if (medians[k] && medians.at(-1)) console.log(`${exes[k]}: median ${(medians[k] / medians.at(-1)).toFixed(2)}x the last executable's`);
}
