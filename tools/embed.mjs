// Emits the assembler file that links one compressed resource set into the
// executable, and the adapter's script hash as a C string literal.
//
//   node tools/embed.mjs <resourceDir> <out.S> <out-hash.inc>
//
// <resourceDir> holds index.html.br, desktop-adapter.js.br and desktop-adapter.js.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { resolve, join } from 'node:path';

const [dir, asmOut, hashOut] = process.argv.slice(2).map((p) => resolve(p));
const entries = [
  ['quorlin_res_index', join(dir, 'index.html.br')],
  ['quorlin_res_adapter', join(dir, 'desktop-adapter.js.br')],
];
let asm = '';
for (const [sym, file] of entries) {
  if (/["\\\n]/.test(file)) throw new Error(`unsupported build path: ${file}`);
  asm += `  .section .rodata.${sym},"a"\n  .balign 16\n  .global ${sym}\n  .type ${sym}, @object\n${sym}:\n  .incbin "${file}"\n  .global ${sym}_end\n${sym}_end:\n  .byte 0\n`;
}
asm += '  .section .note.GNU-stack,"",@progbits\n';
const adapter = readFileSync(join(dir, 'desktop-adapter.js'));
const hash = `'sha256-${createHash('sha256').update(adapter).digest('base64')}'`;
const inc = `// generated: script hash of the served desktop adapter\n#define QUORLIN_ADAPTER_HASH "${hash}"\n`;
for (const [path, text] of [[asmOut, asm], [hashOut, inc]]) {
  if (!existsSync(path) || readFileSync(path, 'utf8') !== text) writeFileSync(path, text);
}
