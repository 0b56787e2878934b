// The esbuild plugin that gives a bundle the page's form of
// page/src/proofreader/checker-copies.js.
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

/**
 * The checker's package module as a function that evaluates it anew on every
 * call: the page's form of page/src/proofreader/checker-copies.js. Each
 * checker the proofreader creates gets code and a WebAssembly instance of
 * its own, so one that trapped can be dropped whole.
 */
function checkerCopiesSource() {
  const index = join(root, 'node_modules', 'harper.js', 'dist', 'index.js');
  const name = /from "(\.\/BinaryModule-[^"]+\.js)"/.exec(readFileSync(index, 'utf8'));
  const code = name ? readFileSync(join(dirname(index), name[1]), 'utf8') : '';
  const list = /\nexport \{([^}]*)\};?\s*$/.exec(code);
  if (!list || /^\s*import[\s{*]/m.test(code)) throw new Error('the checker module does not have the expected shape');
  const fields = list[1].split(',').map((e) => e.trim()).filter(Boolean).map((e) => {
    const [local, exported] = e.split(/\s+as\s+/);
    return `${exported ?? local}: ${local}`;
  });
  return `export function freshCheckerCode() {\n  return Promise.resolve((function () {\n${code.slice(0, list.index)}\n`
    + `return { ${fields.join(', ')} };\n  })());\n}\n`;
}

export const checkerCopies = {
  name: 'checker-copies',
  setup(b) {
    b.onLoad({ filter: /[\\/]proofreader[\\/]checker-copies\.js$/ }, () => ({ contents: checkerCopiesSource(), loader: 'js' }));
  },
};

