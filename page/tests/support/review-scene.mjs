// The scene the screenshot tests draw in chromium and in the real web view:
// the page's two palettes, and the Review view as the inspector draws it, a
// note current and its passage marked.

/** Background colour of each palette, as RGB. */
export const PALETTES = { light: [250, 249, 247], dark: [25, 24, 22] };

const TEXT = '# Keeping backups\n\nA backup you have never restored is a hope, not a plan. Copy the library folder to a second disk every week, '
  + 'and once a month restore one article from it to prove that it opens.\n\nThe restore takes five minutes. It was skipped for years.';

/** A page expression that puts the static page into that Review scene. */
export const REVIEW_SCENE = `(() => {
  document.body.dataset.review = 'review';
  document.getElementById('viewWrite').setAttribute('aria-pressed', 'false');
  document.getElementById('viewReview').setAttribute('aria-pressed', 'true');
  const text = ${JSON.stringify(TEXT)};
  const from = text.indexOf('It was skipped');
  const to = from + 'It was skipped'.length;
  document.getElementById('editor').value = text;
  document.getElementById('docTitle').value = 'Backups';
  const mark = Object.assign(document.createElement('span'), { className: 'active-mark', textContent: text.slice(from, to) });
  document.getElementById('backdrop').replaceChildren(text.slice(0, from), mark, text.slice(to) + '\\u200b');
  document.getElementById('reviewInspector').hidden = false;
  document.getElementById('issuePosition').textContent = '1 / 3';
  document.getElementById('issueCount').textContent = '(3)';
  document.getElementById('issues').innerHTML = '<div class="note-category">Passive voice</div>'
    + '<p class="note-excerpt">It was skipped</p><p class="note-explanation">Possible passive voice: say who skipped it.</p>'
    + '<div class="note-actions"><button type="button">Dismiss</button><button type="button">Keep this wording</button></div>';
  return true;
})()`;
