// A control whose shown text changes keeps, in this web view, the accessible
// name a screen reader first read: WebKit sends no change of a name drawn
// from the text, and the reader keeps what it was told of that object. A
// new element is a new accessible object, read anew. So such a control is put
// back as a new element whenever its text changed: the same attributes, the
// very same child nodes (references to them hold) and the listeners added
// through `listenKept`; the elements table follows.

const KEPT = new WeakMap();

/** Adds a listener that the control keeps when it is renewed. */
export function listenKept(el, type, fn) {
  el.addEventListener(type, fn);
  if (!KEPT.has(el)) KEPT.set(el, []);
  KEPT.get(el).push([type, fn]);
}

function renew(els, id) {
  const old = els[id];
  const fresh = old.cloneNode(false);
  fresh.append(...old.childNodes);
  const listeners = KEPT.get(old) || [];
  for (const [type, fn] of listeners) fresh.addEventListener(type, fn);
  KEPT.set(fresh, listeners);
  old.replaceWith(fresh);
  els[id] = fresh;
}

const pending = new WeakSet();

/**
 * Writes `text` into `part` (a node inside the control `els[id]`); when the
 * control's text changed, the control is renewed: at once, or, while it has
 * the focus (renewing it would drop the focus), as the focus leaves it.
 */
export function setControlText(els, id, part, text) {
  const control = els[id];
  if (part.textContent === text) return;
  part.textContent = text;
  if (!control.isConnected) return;
  if (control.ownerDocument.activeElement !== control) {
    renew(els, id);
    return;
  }
  if (pending.has(control)) return;
  pending.add(control);
  control.addEventListener('focusout', () => {
    pending.delete(control);
    if (els[id] === control && control.isConnected) renew(els, id);
  }, { once: true });
}
