// Writes the start-up probe pages: one with a 25 MB inline script (the size of
// the proofreader worker's script, were it written into a page) and a
// one-line page.
//
//   node tools/make-probe-page.mjs <outDir>
import { mkdirSync, writeFileSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const out = process.argv[2];
mkdirSync(join(out, 'big'), { recursive: true });
mkdirSync(join(out, 'small'), { recursive: true });

// Base64-like payload in one string literal, as the checker's module is carried.
const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
let seed = 7;
const chunk = [];
for (let i = 0; i < 1 << 16; i++) {
  seed = (seed * 1103515245 + 12345) >>> 0;
  chunk.push(alphabet[seed >>> 26]);
}
const block = chunk.join('');
const payload = block.repeat(Math.ceil(25_000_000 / block.length)).slice(0, 25_000_000);
const big = `<!DOCTYPE html>\n<html lang="en"><head><meta charset="UTF-8"><title>probe</title></head>\n<body><p id="probe">big</p>\n<script>\nvar PROBE_PAYLOAD = "${payload}";\nwindow.probeLength = PROBE_PAYLOAD.length;\n</script>\n<script src="desktop-adapter.js"></script>\n</body></html>\n`;
const small = '<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8"><title>probe</title></head><body><p id="probe">small</p><script src="desktop-adapter.js"></script></body></html>\n';
const adapter = 'window.probeAdapter = true;\n';

function put(path, text) {
  if (existsSync(path) && readFileSync(path, 'utf8') === text) return;
  writeFileSync(path, text);
}
for (const [dir, page] of [['big', big], ['small', small]]) {
  put(join(out, dir, 'index.html'), page);
  put(join(out, dir, 'desktop-adapter.js'), adapter);
}
