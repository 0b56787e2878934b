// What the analysis and the proofreader are asked: the request for the
// current text, the article and the preferences, fields in the engine's
// order, with the profile overrides in their precedence.

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const list = (v) => (Array.isArray(v) ? v.slice() : []);

/**
 * The profile overrides for the analysis, lowest precedence first: the active
 * profile's stored entry, the article's legacy rule switches, the reading
 * speed, and the block-quote switch.
 */
export function buildOverrides(prefs = {}, article = {}) {
  const id = prefs.activeProfile || 'clear';
  const entry = isRecord(prefs.profiles) && isRecord(prefs.profiles[id]) ? prefs.profiles[id] : {};
  const out = JSON.parse(JSON.stringify(entry));
  if (isRecord(article.ruleOverrides)) Object.assign(out, JSON.parse(JSON.stringify(article.ruleOverrides)));
  out.readingWpm = prefs.wpm;
  if (prefs.includeQuotes) out.excludeQuotes = false;
  return out;
}

/** The analysis request for the current text, fields in the engine's order. */
export function buildRequest({ text, title, prefs = {}, article = {} }, revision) {
  return {
    text,
    title,
    mode: prefs.activeProfile || 'clear',
    overrides: buildOverrides(prefs, article),
    ignoredTerms: list(article.ignoredTerms),
    personalWords: list(article.personalWords),
    ignoredRuleIds: list(article.ignoredRuleIds),
    textRevision: revision,
  };
}

/** The proofreading request for the current text. */
export function buildProofRequest({ text, prefs = {}, article = {} }) {
  return {
    text,
    dialect: prefs.proofreadingDialect,
    spelling: prefs.spelling !== false,
    grammar: prefs.grammar !== false,
    personalWords: list(article.personalWords),
    ignoredTerms: list(article.ignoredTerms),
    ignoredRuleIds: list(article.ignoredRuleIds),
    includeQuotes: Boolean(prefs.includeQuotes),
  };
}
