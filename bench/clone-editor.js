// For bench/keys-bisect.mjs: the app's editor replaced by a fresh copy of
// itself (same attributes, text and place in the page), which the app's code
// and observers no longer reach; answers the copy's length.
(() => {
  const old = document.getElementById('editor');
  const fresh = old.cloneNode(true);
  fresh.value = old.value;
  old.replaceWith(fresh);
  fresh.focus();
  return fresh.value.length;
})()
