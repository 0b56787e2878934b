// The engine object of the page (`QuorlinEngine`). The page build bundles this
// module once; the same text opens the analysis worker's source, so the
// worker and the main-thread fallback run identical code. The structure
// tools come first so they lead the bundle.
import {
  articleBlocks, exportArticle, structureReport, correctionForIssue, dismissalKey, validateLibraryBackup,
  BACKUP_APP, BACKUP_VERSION, ID_PATTERN,
} from '../writer/index.js';
import {
  MODES, getMode, ENGINE_VERSION, CONFIG_VERSION, READING_WPM, THRESHOLD_PAIRS, WPM_RANGE,
} from './profiles.js';
import { analyze } from './analyzer.js';
import { countWords } from './tokenizer.js';

export default {
  analyze,
  countWords,
  articleBlocks,
  exportArticle,
  structureReport,
  correctionForIssue,
  dismissalKey,
  validateLibraryBackup,
  BACKUP_APP,
  BACKUP_VERSION,
  ID_PATTERN,
  MODES,
  getMode,
  ENGINE_VERSION,
  CONFIG_VERSION,
  READING_WPM,
  THRESHOLD_PAIRS,
  WPM_RANGE,
};
