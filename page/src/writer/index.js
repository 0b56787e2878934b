// Article structure tools shared by the analysis engine and the interface.
export { articleBlocks } from './blocks.js';
export { structureReport } from './structure.js';
export { correctionForIssue } from './correction.js';
export { dismissalKey } from './dismissal.js';
export { validateLibraryBackup, BACKUP_APP, BACKUP_VERSION, ID_PATTERN } from './backup.js';
export { exportArticle } from './export.js';
