// The score area: the word count in the status bar, the "Article details"
// dialog (reading time, sentences, grade with its target, the grade meter,
// the four readability scores), the engine version line, and the short
// summary read to screen readers after each result.
import { setControlText } from '../core/fresh-name.js';

const DEFAULT_TARGET = 8;
const METER_MIN = 1;
const METER_MAX = 16;

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;
const fixed1 = (v) => (typeof v === 'number' && Number.isFinite(v) ? v.toFixed(1) : '—');
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** The fraction of the meter a grade value fills (grades above 16 sit at 16). */
export function meterFraction(value) {
  return (clamp(value, METER_MIN, METER_MAX) - METER_MIN) / (METER_MAX - METER_MIN);
}

// What the marks of the shown texts mean, in words a screen reader says as words.
const STEADY_AFTER = 'Steady estimate after 100 or more prose words and 5 or more sentences.';

/** The reading time in words: "<1 min" as "Under 1 minute". */
function spokenTime(readingTime) {
  const minutes = /^(\d+) min$/.exec(readingTime ?? '');
  if (minutes) return `${plural(Number(minutes[1]), 'minute', 'minutes')} read`;
  return 'Under 1 minute read';
}

/**
 * The grade texts of one result: one of the three cases, steady, provisional
 * or none; `spoken` says the grade lines in words, for the dialog's description.
 */
export function gradeTexts(r) {
  const m = r.metrics || {};
  const target = num(r.config && r.config.targetGrade) ?? DEFAULT_TARGET;
  const grade = m.grade;
  if (grade) {
    const label = String(grade.label);
    const ari = num(m.rawAri);
    return {
      case: 'steady',
      main: label === 'College+' ? 'College+ reading level' : `Estimated reading grade: ${label}`,
      title: `U.S. school-grade scale (ARI${ari === null ? '' : ` ${ari.toFixed(1)}`}). An estimate — not a verdict.`,
      sub: `Target: grade ${target}.`,
      status: `Grade ${label}`,
      spoken: label === 'College+' ? `College plus reading level, target grade ${target}.`
        : `Estimated reading grade ${label}, target grade ${target}.`,
      meter: num(grade.value) ?? num(Number(label)) ?? target,
      target,
      label,
    };
  }
  const ari = num(m.rawAri);
  if (m.provisionalGrade && ari !== null && (m.eligibleWords ?? 0) >= 30) {
    const p = m.provisionalGrade;
    const label = p && p.label !== undefined && p.label !== null ? String(p.label) : String(Math.max(1, Math.ceil(ari)));
    return {
      case: 'provisional',
      main: label === 'College+'
        ? `Early estimate: College+ (target grade ${target})`
        : `Early estimate: grade ${label} (target ${target})`,
      title: `Early estimate from ~30 words (ARI ${ari.toFixed(1)}). Steady after 100+ prose words and 5+ sentences.`,
      sub: `Early estimate — target grade ${target}. Steady estimate after 100+ words and 5+ sentences.`,
      status: `~Grade ${label}`,
      spoken: `Early estimate, ${label === 'College+' ? 'College plus' : `grade ${label}`}, target grade ${target}. ${STEADY_AFTER}`,
      meter: num(p && p.value) ?? ari,
      target,
      label,
    };
  }
  return {
    case: 'none',
    main: 'Too little text for a steady estimate',
    title: '',
    sub: `Keep writing — early estimate from ~30 words, steady after 100+ prose words and 5+ sentences. Target: grade ${target}.`,
    status: '—',
    spoken: `Too little text for a steady estimate. Keep writing, early estimate from about 30 words. ${STEADY_AFTER} Target grade ${target}.`,
    meter: null,
    target,
    label: null,
  };
}

/** The details list as term and value pairs. */
export function detailRows(r) {
  const m = r.metrics || {};
  const smog = num(m.rawSmog) === null ? '—'
    : `${m.rawSmog.toFixed(1)}${(m.proseSentences ?? 0) < 30 ? ' (suppressed <30)' : ''}`;
  const rows = [
    ['ARI (primary)', fixed1(m.rawAri)],
    ['Flesch-Kincaid', fixed1(m.rawFk)],
    ['Coleman-Liau', fixed1(m.rawCl)],
    ['SMOG', smog],
    ['Prose words', String(m.eligibleWords ?? 0)],
    ['Sentences', String(m.proseSentences ?? 0)],
    ['Characters', String(m.charCount ?? 0)],
  ];
  const warnings = Array.isArray(r.warnings) ? r.warnings : [];
  if (warnings.length) rows.push(['Notes', warnings.map((w) => w.message).join(' ')]);
  return rows;
}

/** The spoken summary of a result whose current list holds `count` notes. */
export function announcement(r, count) {
  const m = r.metrics || {};
  const grade = m.grade;
  const part = !grade ? 'no steady grade yet' : String(grade.label) === 'College+' ? 'College plus' : `grade ${grade.label}`;
  return `${part}, ${plural(count, 'issue', 'issues')}, ${plural(m.eligibleWords ?? 0, 'prose word', 'prose words')}.`;
}

/**
 * @param {object} els  statusWords, statusSent, statusTime, gradeMain, gradeSub, statusGrade,
 *   metricsSpoken, detailsList, gradeMeter, gradeFill, gradeTarget, gradeMeterLbl, versionLine
 */
export function createScore(els) {
  /** The word count in the status bar, from a result or counted at a load. */
  function showWordCount(n) {
    setControlText(els, 'openMetrics', els.statusWords, plural(n, 'word', 'words'));
  }

  function renderScore(r) {
    const m = r.metrics || {};
    showWordCount(m.totalWords ?? 0);
    els.statusSent.textContent = plural(m.proseSentences ?? 0, 'sentence', 'sentences');
    els.statusTime.textContent = `${m.readingTime ?? '<1 min'} read`;
    const g = gradeTexts(r);
    els.gradeMain.textContent = g.main;
    // Without a grade the hover text of an earlier grade would mislead.
    if (g.title) els.gradeMain.title = g.title;
    else els.gradeMain.removeAttribute('title');
    els.gradeSub.textContent = g.sub;
    els.statusGrade.textContent = g.status;
    els.metricsSpoken.textContent = `${spokenTime(m.readingTime)}. ${els.statusSent.textContent}. ${g.spoken}`;
    if (g.meter === null) {
      els.gradeMeter.hidden = true;
      els.gradeMeterLbl.hidden = true;
    } else {
      els.gradeFill.style.width = `${meterFraction(g.meter) * 100}%`;
      els.gradeTarget.style.left = `calc(${meterFraction(g.target) * 100}% - 1px)`;
      els.gradeMeterLbl.textContent = `Target: grade ${g.target} marked ▼ · lower is simpler.`;
      els.gradeMeter.hidden = false;
      els.gradeMeterLbl.hidden = false;
    }
    const doc = els.detailsList.ownerDocument;
    const items = [];
    for (const [term, value] of detailRows(r)) {
      items.push(Object.assign(doc.createElement('dt'), { textContent: term }));
      items.push(Object.assign(doc.createElement('dd'), { textContent: value }));
    }
    els.detailsList.replaceChildren(...items);
    const customized = r.config && r.config.customized ? ' · preset customized' : '';
    els.versionLine.textContent = `Engine ${r.engineVersion} · config v${r.configVersion}${customized}. Syllable metrics approximate.`;
  }

  /** The unavailable state: every measured figure emptied, the meter hidden. */
  function clearScore() {
    for (const name of ['gradeMain', 'gradeSub', 'statusGrade', 'statusSent', 'statusTime', 'metricsSpoken', 'detailsList', 'versionLine']) {
      els[name].textContent = '';
    }
    els.gradeMeter.hidden = true;
    els.gradeMeterLbl.hidden = true;
  }

  return { renderScore, clearScore, showWordCount };
}
