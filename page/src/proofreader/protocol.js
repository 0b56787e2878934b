// What the proofreader, its client and the page share: the prefix of the
// proofreader's rule ids, and the codes its failures carry, so a caller
// tells one failure from another by code and never by wording.

/** Every rule id the proofreader gives starts with this. */
export const RULE_PREFIX = 'scrivet:';

/** The English varieties the proofreader checks in, as the writer's preference names them. */
export const DIALECT_NAMES = Object.freeze(['american', 'british', 'australian', 'canadian', 'indian']);

export const FAILURE = Object.freeze({
  superseded: 'superseded',
  tooLong: 'too-long',
  workerFailed: 'worker-failed',
  checkFailed: 'check-failed',
  reset: 'reset',
});

export const TOO_LONG = 'Offline proofreading took too long.';

/** An Error with its message and its code. */
export function failure(code, message) {
  const error = new Error(message);
  error.code = code;
  return error;
}
