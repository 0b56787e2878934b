// Keys typed while the page starts. The window takes keys as soon as it shows,
// well before the interface has loaded the article and made the editor
// writable; a writer who starts typing at once would lose those keys. A small
// script that runs before the rest of the page holds them, and start-up types
// them into the editor at the writer's place once it is ready.

/** The most text held: start-up that never comes must not grow it for ever. */
export const HELD_MAX = 4096;

/**
 * The held text after one key: a character is added, Return adds a line
 * break and Backspace takes back the last held character. Any other key, and
 * any chord with Ctrl, Alt or Meta, is not held (null).
 */
export function holdKey(held, { key, ctrlKey, altKey, metaKey }) {
  if (ctrlKey || altKey || metaKey || typeof key !== 'string') return null;
  if (key === 'Enter') return held.length < HELD_MAX ? `${held}\n` : held;
  if (key === 'Backspace') return [...held].slice(0, -1).join('');
  if ([...key].length !== 1) return null;
  return held.length + key.length <= HELD_MAX ? held + key : held;
}

/**
 * Starts holding the keys `win` hears with nothing writable focused: the body,
 * or the editor while the document is still being read (whatever it holds
 * then is replaced by the article). Installs `win.QuorlinHeldKeys`, whose
 * take() stops holding and answers the text held.
 */
export function holdKeys(win) {
  const doc = win.document;
  let held = '';
  let holding = true;
  const heldHere = () => {
    const focused = doc.activeElement;
    if (!focused || focused === doc.body || focused === doc.documentElement) return true;
    return focused.id === 'editor' && doc.readyState === 'loading';
  };
  const onKey = (event) => {
    if (!holding || event.isComposing || event.defaultPrevented || !heldHere()) return;
    const next = holdKey(held, event);
    if (next === null) return;
    held = next;
    event.preventDefault();
  };
  win.addEventListener('keydown', onKey, true);
  win.QuorlinHeldKeys = {
    take() {
      holding = false;
      win.removeEventListener('keydown', onKey, true);
      const text = held;
      held = '';
      return text;
    },
  };
}

/** Stops holding and answers what was held ('' where nothing held keys). */
export function takeHeldKeys(win) {
  const holder = win && win.QuorlinHeldKeys;
  if (!holder || typeof holder.take !== 'function') return '';
  try {
    const text = holder.take();
    return typeof text === 'string' ? text : '';
  } catch {
    return '';
  }
}
