// A small seeded generator (mulberry32), so every run of a property test or a
// benchmark sees the same inputs. Plain code: it also runs bundled in the page.

/** Answers a function giving numbers in [0, 1) from the seed. */
export function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
