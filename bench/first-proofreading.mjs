// First-proofreading benchmark: launches the real executable under Xvfb with
// a one-article library, and times exec -> the first proofreading answer
// (the status line leaving "Checking…"), counting the launches whose first
// check failed. Run it beside a busy machine to see the slow path.
//
//   node bench/first-proofreading.mjs [launches] [executable]   (after `make build`)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir, launchApp, newHome, startDisplay, until } from '../tests/e2e/harness.mjs';

const launches = Number(process.argv[2] || 5);
const exe = process.argv[3] || join(buildDir, 'quorlin');
const IDENTIFIER = 'app.quorlin.writer';
const BODY = 'The library opens the article written last. Writers often recieve feedback they did not expect.\n\n'
  + 'Each paragraph here is short. The review counts its words and sentences once the editor is ready.';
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

const display = await startDisplay();
const rows = [];
try {
  for (let i = 0; i < launches; i += 1) {
    const app = await launchApp({ display: display.display, home: home() });
    try {
      const page = await app.page();
      const answer = await until('the first proofreading answer', () => page.evaluate(`(() => {
        const s = document.getElementById('proofreadingStatus');
        const t = s ? s.textContent : '';
        return t && t !== ${JSON.stringify(CHECKING)} && t !== 'Review will update after this edit.'
          && document.getElementById('editor').value !== '' ? JSON.stringify({ t, at: Date.now() }) : null;
      })()`), 180000, 50).then(JSON.parse, () => ({ t: 'no answer in 180 s', at: null }));
      rows.push({ ms: answer.at ? answer.at - app.startedAt : null, status: answer.t });
    } finally {
      await app.stop();
      app.removeHome();
    }
    console.log(`${String(i + 1).padStart(3)}  ${String(rows.at(-1).ms ?? '-').padStart(7)} ms  ${rows.at(-1).status}`);
  }
} finally {
  await display.stop();
}
const ok = rows.filter((r) => r.status === 'Spelling and grammar checked offline.').map((r) => r.ms).sort((a, b) => a - b);
console.log(`${exe}: ${ok.length} of ${rows.length} first checks answered; median ${ok[Math.floor(ok.length / 2)] ?? '-'} ms, `
  + `max ${ok.at(-1) ?? '-'} ms; ${rows.length - ok.length} failed`);
