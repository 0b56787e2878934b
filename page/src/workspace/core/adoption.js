// Adopting what the store holds, written once for start-up, the library's
// retry and a backup's restore: the library's articles (each cleaned, those
// too long to open held apart by their ids) and the stored preferences.
import { isRecord, sanitizePrefs, splitOverlong } from './model.js';

/**
 * The library's articles become the stored ones, each cleaned by `clean`;
 * answers those too long to open, which stay out of the list, known by id.
 */
export function adoptArticles(records, articles, tooLong, clean) {
  const { kept, held } = splitOverlong(articles.filter(isRecord), tooLong);
  records.overlongIds = held.map((h) => h.id);
  records.articles.splice(0, records.articles.length, ...kept.map((a) => clean(a)));
  return held;
}

/** The stored preferences, cleaned over `base`, become the ones in force. */
export function adoptPrefs(records, stored, base) {
  records.prefs = sanitizePrefs(stored, base);
}

/**
 * Preferences not yet stored (a backup's), cleaned over `base`, are handed to
 * `store` and become the ones in force only once stored: when storing them
 * fails, the ones in force stay and the failure is thrown.
 */
export async function adoptOnceStored(records, given, base, store) {
  const cleaned = sanitizePrefs(given, base);
  await store(cleaned);
  records.prefs = cleaned;
}

/** The view the preferences open the page in. */
export const viewOf = (prefs) => (prefs.review === 'review' ? 'review' : 'write');
