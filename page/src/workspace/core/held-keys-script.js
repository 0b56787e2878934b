// The page's first script: holds the keys typed until start-up is ready.
import { holdKeys } from './held-keys.js';

holdKeys(window);
