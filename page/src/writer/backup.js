// Checks a library backup file before anything is restored from it. Only
// what the restore relies on is checked; the library workspace cleans each
// article before storing it.

const UNSUPPORTED = 'Not a supported quorlin library backup.';
const INVALID_ARTICLE = 'Backup contains an invalid or duplicate article. Nothing was imported.';
/** The backup file's identity; the writer of the file uses the same. */
export const BACKUP_APP = 'quorlin-library';
export const BACKUP_VERSION = 1;
/** An article id, and every key of the workspace memory. */
export const ID_PATTERN = /^[A-Za-z0-9-]{1,100}$/;

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// The store neither saves nor opens an article nested deeper than this (the
// article itself is the first level): restored, it could never be saved.
export const MAX_ARTICLE_NESTING = 510;

/** Whether `value` holds arrays and objects more than `limit` levels inside one another. */
function nestsDeeperThan(value, limit) {
  // A loop, not recursion: the value may nest far deeper than the stack goes.
  const open = [[value, 1]];
  while (open.length > 0) {
    const [v, depth] = open.pop();
    if (v === null || typeof v !== 'object') continue;
    if (depth > limit) return true;
    for (const key of Object.keys(v)) open.push([v[key], depth + 1]);
  }
  return false;
}

/**
 * @param {unknown} backup  the parsed backup file
 * @returns {object[]}  its "articles" array itself (not a copy)
 * @throws {Error} with one of the two messages above
 */
export function validateLibraryBackup(backup) {
  if (!isObject(backup) || backup.app !== BACKUP_APP || backup.version !== BACKUP_VERSION
      || !Array.isArray(backup.articles)) {
    throw new Error(UNSUPPORTED);
  }
  const seen = new Set();
  for (const article of backup.articles) {
    if (!isObject(article)
        || typeof article.id !== 'string' || !ID_PATTERN.test(article.id) || seen.has(article.id)
        || typeof article.body !== 'string' || typeof article.title !== 'string'
        || typeof article.createdAt !== 'string' || typeof article.updatedAt !== 'string'
        || !(article.trashedAt === undefined || article.trashedAt === null || typeof article.trashedAt === 'string')
        || nestsDeeperThan(article, MAX_ARTICLE_NESTING)) {
      throw new Error(INVALID_ARTICLE);
    }
    seen.add(article.id);
  }
  return backup.articles;
}
