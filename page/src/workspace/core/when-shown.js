// Drawing a part of the page only while it shows: a part out of sight (a
// closed dialog, a tab not chosen) keeps just the latest drawing owed to it,
// and that drawing runs as the part comes into sight. Typing then rebuilds
// nothing that no one sees, and a screen reader is sent nothing of it.

const owed = new WeakMap();

/** True while `el` and every ancestor is displayed, and every dialog around it is open. */
export function isShown(el) {
  for (let n = el; n && n.nodeType === 1; n = n.parentElement) {
    if (n.hidden) return false;
    if (n.tagName === 'DIALOG' && !n.open) return false;
  }
  return true;
}

/**
 * Runs `draw` now when `el` shows, else once it does (the latest `draw`
 * owed replaces an earlier one). `draw` null drops what is owed.
 */
export function drawWhenShown(el, draw) {
  if (!draw) {
    owed.get(el)?.disconnect();
    owed.delete(el);
    return;
  }
  if (isShown(el)) {
    drawWhenShown(el, null);
    draw();
    return;
  }
  let watch = owed.get(el);
  if (!watch) {
    let pending = null;
    const observer = new MutationObserver(() => {
      if (!isShown(el)) return;
      const run = pending;
      drawWhenShown(el, null);
      run();
    });
    for (let n = el; n && n.nodeType === 1; n = n.parentElement) {
      observer.observe(n, { attributes: true, attributeFilter: ['hidden', 'open'] });
    }
    watch = { set: (fn) => { pending = fn; }, disconnect: () => observer.disconnect() };
    owed.set(el, watch);
  }
  watch.set(draw);
}
