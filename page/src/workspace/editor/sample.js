// The first-run sample article and "Learn from a sample", which suggests
// profile changes from a piece of writing the writer likes.
import { getMode } from '../../engine/profiles.js';
import { PERSONAL_WORDS_LIMIT } from '../core/model.js';
import { CHANGE } from '../core/changes.js';
import { isBusy } from '../core/state.js';
import { askBlocking } from '../core/focus.js';

export const SAMPLE_TITLE = 'Sample';
export const SAMPLE = [
  'The Editor\u2019s Test',
  'Dr. Hale measured 3.14 ml on Tuesday. It was written in the lab notebook at 9 a.m.',
  'It is important to note that the samples were collected in order to facilitate subsequent analysis. We utilize approximately 5 ml per run, and the results were surprising.',
  'Friendly staff reply quickly. Really very good.',
  'The the report needs tightening before Friday.',
].join('\n\n');

const SAMPLE_QUESTION = 'Load the labelled sample? This replaces the current draft.';

const COMMON = new Set(('that this with from have were your about there their which would could should these those '
  + 'will into when what they them then than been also very just some more most such each over under after before '
  + 'because while where').split(' '));
const MAX_CANDIDATES = 12;

/**
 * Repeated words and the average sentence length of a sample.
 * @param {string} raw
 * @returns {{text: string, candidates: string[], average: number|null}}
 */
export function learnFromSample(raw) {
  const text = String(raw ?? '').trim();
  const lower = text.toLowerCase();
  const counts = new Map();
  for (const [word] of lower.matchAll(/[a-z]{4,}/g)) {
    if (!COMMON.has(word)) counts.set(word, (counts.get(word) ?? 0) + 1);
  }
  // Map keeps first-occurrence order, and the sort is stable.
  const candidates = [...counts].filter(([, n]) => n >= 2).sort((a, b) => b[1] - a[1])
    .slice(0, MAX_CANDIDATES).map(([w]) => w);
  // Counted in the lower-cased text, so capitals do not split or hide words.
  const words = (lower.match(/[a-z]+/g) ?? []).length;
  const sentences = text.split(/[.!?]+/).filter((piece) => piece !== '').length;
  const average = words && sentences ? Math.floor(words / sentences + 0.5) : null;
  return { text, candidates, average };
}

/** The personal words with `added` appended, no duplicates, at most 300. */
export function mergeWords(current, added) {
  const out = [];
  const seen = new Set();
  for (const w of [...(current ?? []), ...added]) {
    if (seen.has(w)) continue;
    seen.add(w);
    out.push(w);
  }
  return out.slice(0, PERSONAL_WORDS_LIMIT);
}

/** The suggested yellow threshold: the average within 10–100 and at most red. */
export function suggestedYellow(average, redWords) {
  const clamped = Math.min(100, Math.max(10, average));
  return Number.isFinite(redWords) ? Math.min(clamped, redWords) : clamped;
}

/** Wires "Try a sample" and "Learn from a sample". Offers loadSample and updateSampleVisibility. */
export function wireSample(deps) {
  const { els, records } = deps;
  const doc = els.editor.ownerDocument;
  const win = doc.defaultView;

  async function loadSample() {
    if (isBusy(records)) return false;
    if (els.editor.value !== '' && !askBlocking(doc, () => win.confirm(SAMPLE_QUESTION))) return false;
    // Leaving first saves (or asks about) the current article, so neither its
    // unsaved edits nor a pending save of it meet the sample.
    records.transitioning = true;
    deps.setWorkspaceBusy(true);
    try {
      if (!(await deps.leaveArticle())) return false;
      const fresh = deps.freshDoc();
      fresh.title = SAMPLE_TITLE;
      fresh.body = SAMPLE;
      deps.loadDocIntoUI(fresh, { view: 'write' });
      if (records.state !== fresh || els.editor.value !== SAMPLE) {
        // Loading is the library's; the sample must be in the editor either way.
        records.state = fresh;
        els.editor.value = SAMPLE;
        els.docTitle.value = SAMPLE_TITLE;
        updateSampleVisibility();
        deps.runAnalysis();
      }
      records.dirty = true;
    } finally {
      records.transitioning = false;
      deps.setWorkspaceBusy(false);
    }
    return deps.store.save();
  }

  function text(tag, content) {
    const el = doc.createElement(tag);
    el.textContent = content;
    return el;
  }

  function checkbox(label, checked) {
    const wrap = doc.createElement('label');
    const box = doc.createElement('input');
    box.type = 'checkbox';
    box.checked = checked;
    wrap.append(box, label);
    return { wrap, box };
  }

  function suggest() {
    const out = els.learnSuggestions;
    const r = learnFromSample(els.learnSample.value);
    out.replaceChildren();
    if (!r.text || (!r.candidates.length && r.average === null)) {
      out.textContent = 'Add a longer sample to get useful suggestions.';
      return;
    }
    out.append(text('p', 'Review these local suggestions before applying:'));
    const words = checkbox(` Add repeated sample words to My voice words: ${r.candidates.join(', ')}`, true);
    out.append(words.wrap);
    let avg = null;
    if (r.average !== null) {
      avg = checkbox(` Set yellow sentence threshold near sample average (${r.average} words)`, false);
      out.append(avg.wrap);
    }
    const apply = text('button', 'Apply selected suggestions');
    apply.type = 'button';
    apply.addEventListener('click', () => applySuggestions(r, words.box.checked, !!avg?.box.checked));
    out.append(apply);
  }

  const activeId = () => (records.prefs.activeProfile === 'essay' ? 'essay' : 'clear');
  const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

  function redWordsInForce() {
    const entry = records.prefs.profiles?.[activeId()];
    return isRecord(entry) && Number.isFinite(entry.redWords) ? entry.redWords : getMode(activeId()).redWords;
  }

  /** Stored as a typed threshold is: the profile entry, the fields and the note. */
  function storeYellow(value) {
    if (typeof deps.persistProfileField === 'function') deps.persistProfileField('yellowWords', value);
    else {
      if (!isRecord(records.prefs.profiles)) records.prefs.profiles = {};
      const id = activeId();
      if (!isRecord(records.prefs.profiles[id])) records.prefs.profiles[id] = {};
      records.prefs.profiles[id].yellowWords = value;
    }
    deps.renderProfileControls();
    deps.updateCustomNote();
  }

  function applySuggestions(r, addWords, setYellow) {
    if (addWords) {
      records.state.personalWords = mergeWords(records.state.personalWords, r.candidates);
      records.dirty = true;
    }
    if (setYellow && r.average !== null) storeYellow(suggestedYellow(r.average, redWordsInForce()));
    els.personalWords.value = (records.state.personalWords ?? []).join(', ');
    els.learnSuggestions.textContent = 'Selected sample suggestions applied.';
    deps.runAnalysis();
    deps.scheduleSave();
  }

  deps.actions.define('sample', { run: loadSample });
  deps.actions.bind(els.btnSample, 'sample');
  els.btnLearnSample.addEventListener('click', suggest);
  /** The sample button shows only while the editor is empty. */
  function updateSampleVisibility() {
    // Written only when it changes: each key of the writer passes here.
    const hide = els.editor.textLength > 0;
    if (els.btnSample.hidden !== hide) els.btnSample.hidden = hide;
  }
  deps.changes.on(CHANGE.text, updateSampleVisibility);
  deps.changes.on(CHANGE.article, updateSampleVisibility, 'sample');

  return { loadSample, updateSampleVisibility };
}
