// The outline of the article's headings and its section lengths, drawn from
// each review result; a heading takes the writer to its place in the view
// they are in.
import { scrollReadingTo } from './reading.js';
import { setBusy } from '../core/status.js';
import { handFocus } from '../core/focus.js';
import { drawWhenShown } from '../core/when-shown.js';

/**
 * @param {object} deps  the editor's els, records, and closePanel, rememberWorkspace, scrollToOffset
 */
export function createOutline(deps) {
  const { els, records } = deps;
  const { editor } = els;

  /** Drawn each time it shows, from the latest report: a hidden outline is not rebuilt at each pause. */
  function renderOutline(report) {
    if (!report) return;
    drawWhenShown(els.articleOutline, () => drawOutline(report));
    drawWhenShown(els.sectionLengths, () => drawSections(report));
  }

  function drawOutline(report) {
    const outline = els.articleOutline;
    outline.replaceChildren();
    setBusy(outline, false);
    const doc = outline.ownerDocument;
    const headings = report.headings ?? [];
    for (const h of headings) {
      const button = doc.createElement('button');
      button.type = 'button';
      button.textContent = h.text;
      button.style.marginInlineStart = `${(h.level - 1) * 12}px`;
      button.addEventListener('click', () => goToHeading(h));
      outline.appendChild(button);
    }
    if (!headings.length) outline.textContent = 'Your headings will appear here.';
  }

  function drawSections(report) {
    const doc = els.sectionLengths.ownerDocument;
    const sections = els.sectionLengths;
    sections.replaceChildren();
    for (const s of report.sections ?? []) {
      const p = doc.createElement('p');
      p.textContent = `${s.title} · ${s.words} words`;
      sections.appendChild(p);
    }
  }

  function goToHeading(h) {
    deps.closePanel('workspaceDialog');
    if (records.previewOpen) {
      scrollReadingTo(els.readingPreview, h.from);
      els.readingPreview.focus({ preventScroll: true });
    } else {
      editor.focus();
      editor.setSelectionRange(h.from, h.to);
      deps.scrollToOffset(h.from);
      handFocus(editor);
    }
    deps.rememberWorkspace();
  }

  return { renderOutline };
}
