// The analysis engine's entry module: one flat list of re-exports.
export { scanDocument, mergeRanges } from './scanner.js';
export { tokenize, countWords, isWord, countLettersDigits, countGraphemes, WORD_RE, NUMERIC_RE, EMOJI_RE } from './tokenizer.js';
export { countSyllables, countSimple, EXCEPTIONS, SILENT_ED_EXCEPTIONS } from './syllables.js';
export { segmentSentences, segmentWithIntl, fallbackSegment, protectSpans, shouldMerge, inSpans, ABBREVS } from './segmenter.js';
export { ari, fleschKincaid, colemanLiau, smog, displayGrade, shouldSuppressGrade, sentenceMark } from './readability.js';
export { MODES, getMode, validateConfig, applyOverrides, ENGINE_VERSION, CONFIG_VERSION, CONFIG_SCHEMA_VERSION } from './profiles.js';
export {
  findPhrases, inRanges, findPassive, findAdverbs, findRepeated, preserveCase, severityRank, makeIssue, dedupeSort,
  BE_FORMS, GET_FORMS, ADVERB_SKIP, IRREGULAR, ADJECTIVE_EXCLUSIONS, INTENSIFIERS, SELECTED_VAGUE, LY_EXCEPTIONS,
  WORDINESS, HEDGES, FILLER_OPENINGS, SIMPLER, TODO_PATTERNS,
} from './rules.js';
export { structureNote, proofreadingNote } from '../writer/notes.js';
export { STYLE_RULES, ruleDefaults, ruleOn } from './style-rules.js';
export { analyze, detectLanguage } from './analyzer.js';
