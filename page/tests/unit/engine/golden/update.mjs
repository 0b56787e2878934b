// Rewrites the golden analysis results. Run only on purpose, after checking
// that a changed result is the intended one:
//   node page/tests/unit/engine/golden/update.mjs --write
import { writeFileSync } from 'node:fs';
import { analyze } from '../../../../src/engine/analyzer.js';
import { GOLDEN, requestFor } from './articles.mjs';

if (!process.argv.includes('--write')) {
  console.error('refusing to overwrite the golden results without --write');
  process.exit(2);
}
for (const g of GOLDEN) {
  writeFileSync(g.resultPath, `${JSON.stringify(analyze(requestFor(g)), null, 2)}\n`);
  console.log(`wrote ${g.name}.json`);
}
