// Emits the assembler file that links one compressed resource set into the
// executable, the set's resource table and the adapter's script hash as a C
// string literal.
//
//   node tools/embed.mjs <resourceDir> <out.S> <out-hash.inc> <out-table.inc> <file>...
//
// Each <file> is a resource of <resourceDir>, served as "/<file>" from
// <file>.br; the set holds index.html and desktop-adapter.js at least.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { resolve, join } from 'node:path';

const [dir, asmOut, hashOut, tableOut] = process.argv.slice(2, 6).map((p) => resolve(p));
const files = process.argv.slice(6);
for (const needed of ['index.html', 'desktop-adapter.js']) {
  if (!files.includes(needed)) throw new Error(`the resource set has no ${needed}`);
}
const entries = files.map((name, i) => {
  if (!/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(name)) throw new Error(`unsupported resource name: ${name}`);
  return { name, sym: `quorlin_res_${i}`, file: join(dir, `${name}.br`) };
});
let asm = '';
for (const { sym, file } of entries) {
  if (/["\\\n]/.test(file)) throw new Error(`unsupported build path: ${file}`);
  asm += `  .section .rodata.${sym},"a"\n  .balign 16\n  .global ${sym}\n  .type ${sym}, @object\n${sym}:\n  .incbin "${file}"\n  .global ${sym}_end\n${sym}_end:\n  .byte 0\n`;
}
asm += '  .section .note.GNU-stack,"",@progbits\n';
const table = ['// generated: the resource set linked into this executable', 'extern "C" {',
  ...entries.map(({ sym }) => `extern const std::uint8_t ${sym}[];\nextern const std::uint8_t ${sym}_end[];`),
  '}', '#define QUORLIN_RESOURCE_ENTRIES \\',
  entries.map(({ name, sym }) => `  {"/${name}", ${sym}, static_cast<std::size_t>(${sym}_end - ${sym})}`).join(', \\\n'),
  ''].join('\n');
const adapter = readFileSync(join(dir, 'desktop-adapter.js'));
const hash = `'sha256-${createHash('sha256').update(adapter).digest('base64')}'`;
const inc = `// generated: script hash of the served desktop adapter\n#define QUORLIN_ADAPTER_HASH "${hash}"\n`;
for (const [path, text] of [[asmOut, asm], [hashOut, inc], [tableOut, table]]) {
  if (!existsSync(path) || readFileSync(path, 'utf8') !== text) writeFileSync(path, text);
}
