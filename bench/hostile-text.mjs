// The hostile texts of bench/hostile.mjs: each kind filled to a size in
// UTF-16 units (a surrogate pair is never cut).
import { prng } from '../page/tests/support/prng.mjs';

const SENTENCE = 'The quick review of this article really shows that the plan was very clearly written by the team. ';
const FOREIGN = ('el la los las de que y en un una por con para como pero más muy todo esta este cuando donde '
  + 'porque siempre nunca ciudad tiempo mundo gente trabajo escribir leer artículo palabra frase verano invierno '
  + 'und der die das nicht mit sich auch auf für ist eine wird oder wenn noch schon über nach').split(' ');
const ADVERBS = ('really quickly slowly carefully clearly simply badly happily sadly quietly loudly easily '
  + 'finally usually rarely honestly openly deeply barely nearly mostly truly fully largely strongly').split(' ');
const PLAIN = ['the', 'plan', 'was', 'written', 'by', 'a', 'team', 'that', 'read', 'each', 'draft', 'twice'];
const MIXED = ['😀', '👍🏽', '🇫🇷', '👨‍👩‍👧', 'Привет', 'мир', 'Γειά', 'σου', '你好', '世界', 'مرحبا', 'שלום', 'नमस्ते',
  'こんにちは', '한국어', 'ไทย', 'café', 'e\u0301lan', '✨', '1️⃣'];

function fill(size, next) {
  let s = '';
  while (s.length < size) s += next();
  const cut = /[\uD800-\uDBFF]/.test(s[size - 1]) ? size - 1 : size;
  return s.slice(0, cut);
}

function madeUp(rand) {
  const c = 'bcdfghjklmnpqrstvwxz';
  const v = 'aeiouy';
  let w = '';
  const n = 2 + Math.floor(rand() * 3);
  for (let i = 0; i < n; i++) w += c[Math.floor(rand() * c.length)] + v[Math.floor(rand() * v.length)];
  return w + c[Math.floor(rand() * c.length)];
}

const pick = (rand, xs) => xs[Math.floor(rand() * xs.length)];

/** Sentences of `words` from `word(rand)`, a paragraph break every `per` sentences. */
function sentences(size, word, per = 6) {
  const rand = prng(size);
  let n = 0;
  return fill(size, () => {
    const k = 8 + Math.floor(rand() * 12);
    const ws = Array.from({ length: k }, () => word(rand));
    ws[0] = ws[0][0].toUpperCase() + ws[0].slice(1);
    n += 1;
    return `${ws.join(' ')}.${n % per === 0 ? '\n\n' : ' '}`;
  });
}

export const KINDS = {
  unknown: (size) => sentences(size, madeUp),
  foreign: (size) => sentences(size, (r) => pick(r, FOREIGN)),
  sentence: (size) => fill(size, () => SENTENCE),
  word: (size) => fill(size, () => 'review '),
  paragraph: (size) => sentences(size, (r) => pick(r, PLAIN), Infinity),
  nospace: (size) => fill(size, () => 'abcdefghij'),
  lines: (size) => { let i = 0; return fill(size, () => `word${i++ % 97}\n`); },
  headings: (size) => { let i = 0; return fill(size, () => `## Heading number ${++i}\n\nA short line under it.\n\n`); },
  list: (size) => { let i = 0; return fill(size, () => `- item ${++i} of the list\n`); },
  adverbs: (size) => sentences(size, (r) => pick(r, ADVERBS)),
  punctuation: (size) => fill(size, () => '.,;:!?-—()[]{}"\'…/\\*&^%$#@~'),
  emoji: (size) => sentences(size, (r) => pick(r, MIXED)),
};

export function hostileText(kind, size) {
  const make = KINDS[kind];
  if (!make) throw new Error(`no such kind: ${kind} (${Object.keys(KINDS).join(', ')})`);
  return make(size);
}
