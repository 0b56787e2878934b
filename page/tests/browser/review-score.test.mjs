// The score area and the article details in chromium, drawn from real
// engine results through the review's render step.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useReviewPage } from './review-support.mjs';

const { inPage } = useReviewPage();

const SENTENCE = 'The team met on Monday to plan the new garden beside the old library building downtown.';
const words = (n) => Array.from({ length: n }, (_, i) => `word${String.fromCharCode(97 + (i % 26))}`).join(' ');

test('the three grade cases, the meter, the details and the version line', async () => {
  const texts = {
    one: 'Hello',
    few: `${words(29)}.`,
    provisional: `${SENTENCE} ${SENTENCE} ${SENTENCE}`,
    steady: Array.from({ length: 6 }, () => 'We walked to the park and sat near the pond to watch the small ducks swim by.').join(' ')
      + ' We left at noon.',
  };
  const seen = await inPage(async (R, texts) => {
    const h = R.setup({ prefs: { spelling: false, grammar: false } });
    const read = () => {
      const e = h.els;
      return {
        words: e.statusWords.textContent, sent: e.statusSent.textContent, time: e.statusTime.textContent,
        main: e.gradeMain.textContent, title: e.gradeMain.getAttribute('title'), sub: e.gradeSub.textContent, status: e.statusGrade.textContent,
        spoken: e.metricsSpoken.textContent,
        meter: e.gradeMeter.hidden, label: e.gradeMeterLbl.hidden ? null : e.gradeMeterLbl.textContent,
        fill: e.gradeFill.style.width, target: e.gradeTarget.style.left,
        details: [...e.detailsList.children].map((c) => c.textContent), version: e.versionLine.textContent,
        metrics: h.pipeline.lastAnalysis.metrics,
      };
    };
    const out = {};
    for (const name of ['steady', 'one', 'few', 'provisional']) {
      h.edit(texts[name], true);
      h.clock.advance(150);
      h.worker.answer(h.pipeline.currentRev);
      out[name] = read();
    }
    h.state.prefs.profiles = { clear: { targetGrade: 6 } };
    h.edit(texts.steady, true);
    h.clock.advance(150);
    h.worker.answer(h.pipeline.currentRev);
    out.custom = read();
    h.clock.advance(799);
    out.before = h.els.srStatus.textContent;
    out.saidBefore = h.state.spoken.length;
    h.clock.advance(1);
    out.spoken = h.els.srStatus.textContent;
    out.said = h.state.spoken.slice(out.saidBefore);
    return out;
  }, texts);

  const s = seen.steady;
  assert.equal(s.words, '106 words');
  assert.equal(s.sent, '7 sentences');
  assert.equal(s.time, '<1 min read');
  const g = s.metrics.grade;
  assert.ok(g, 'a steady grade');
  assert.equal(s.main, `Estimated reading grade: ${g.label}`);
  assert.equal(s.title, `U.S. school-grade scale (ARI ${s.metrics.rawAri.toFixed(1)}). An estimate — not a verdict.`);
  assert.equal(s.sub, 'Target: grade 8.');
  assert.equal(s.status, `Grade ${g.label}`);
  // What the dialog is described by: its lines in words.
  assert.equal(s.spoken, `Under 1 minute read. 7 sentences. Estimated reading grade ${g.label}, target grade 8.`);
  assert.equal(s.meter, false);
  assert.equal(s.label, 'Target: grade 8 marked ▼ · lower is simpler.');
  assert.ok(Math.abs(parseFloat(s.fill) - ((Math.min(16, Math.max(1, g.value)) - 1) / 15) * 100) < 0.001, s.fill);
  assert.match(s.target, /^calc\(46\.666\d*% - 1px\)$/);
  assert.deepEqual(s.details.filter((_, i) => i % 2 === 0), ['ARI (primary)', 'Flesch-Kincaid', 'Coleman-Liau', 'SMOG', 'Prose words', 'Sentences', 'Characters', 'Notes']);
  assert.match(s.details[7], /^\d+\.\d \(suppressed <30\)$/);
  assert.equal(s.version, 'Engine 0.1.3 · config v2. Syllable metrics approximate.');

  assert.equal(seen.one.words, '1 word');
  assert.equal(seen.one.sent, '1 sentence');

  assert.equal(seen.few.main, 'Too little text for a steady estimate');
  assert.equal(seen.few.title, null, 'no stale hover text without a grade');
  assert.equal(seen.few.status, '—');
  assert.equal(seen.few.meter, true);
  assert.equal(seen.few.label, null);
  assert.equal(seen.few.sub, 'Keep writing — early estimate from ~30 words, steady after 100+ prose words and 5+ sentences. Target: grade 8.');
  assert.match(seen.few.details[seen.few.details.indexOf('Notes') + 1], /Too little text for a steady estimate\./);

  const p = seen.provisional;
  assert.equal(p.metrics.grade, null);
  assert.match(p.main, /^Early estimate: (grade \d+ \(target 8\)|College\+ \(target grade 8\))$/);
  assert.match(p.status, /^~Grade /);
  assert.equal(p.meter, false);

  assert.equal(seen.custom.version, 'Engine 0.1.3 · config v2 · preset customized. Syllable metrics approximate.');
  assert.equal(seen.custom.sub, 'Target: grade 6.');
  assert.equal(seen.before, '', 'the summary waits 800 ms');
  assert.match(seen.spoken, /^grade \d+, \d+ issues?, 106 prose words\.$/);
  assert.deepEqual(seen.said, [seen.spoken], 'the host is handed the summary once, as it is written');
});

test('a summary due while a question is open in a dialog is written to its region and not handed to the host', async () => {
  const seen = await inPage(async (R) => {
    const h = R.setup({ text: 'Hello there.', prefs: { spelling: false, grammar: false } });
    const out = {};
    const pause = async (text) => {
      h.edit(text, true);
      h.clock.advance(150);
      h.worker.answer(h.pipeline.currentRev);
      const said = h.state.spoken.length;
      h.clock.advance(800);
      return { region: h.els.srStatus.textContent, said: h.state.spoken.slice(said) };
    };
    const dialog = document.getElementById('leaveDialog');
    dialog.showModal();
    out.open = await pause('We walked to the park and sat near the pond.');
    dialog.close();
    out.closed = await pause('We walked to the park and sat near the old pond.');
    return out;
  });
  assert.match(seen.open.region, /^.+, \d+ issues?, 10 prose words\.$/);
  assert.deepEqual(seen.open.said, [], 'the host says nothing over the question');
  assert.match(seen.closed.region, /^.+, \d+ issues?, 11 prose words\.$/);
  assert.deepEqual(seen.closed.said, [seen.closed.region], 'once the dialog is closed, the summary is spoken again');
});

test('the word count and All notes are new elements when their text changed, with their listeners and parts, and not while focused', async () => {
  const seen = await inPage(async (R) => {
    const h = R.setup({ text: 'Hello there.', prefs: { spelling: false, grammar: false } });
    const clicks = [];
    R.listenKept(h.els.openMetrics, 'click', () => clicks.push('metrics'));
    R.listenKept(h.els.allNotes, 'click', () => clicks.push('all'));
    const count = h.els.statusWords;
    const before = { metrics: h.els.openMetrics, all: h.els.allNotes };
    const analyse = async (text) => { h.edit(text, true); await h.analyseNow(); };
    await analyse('It was very very good.');
    const renewed = {
      metrics: before.metrics !== h.els.openMetrics && !before.metrics.isConnected,
      all: before.all !== h.els.allNotes && !before.all.isConnected,
      lookedUp: document.getElementById('openMetrics') === h.els.openMetrics && document.getElementById('allNotes') === h.els.allNotes,
      part: h.els.openMetrics.firstElementChild === count,
      text: h.els.openMetrics.textContent,
      type: h.els.openMetrics.getAttribute('type'),
    };
    h.els.openMetrics.click();
    h.els.allNotes.click();
    // The same text again leaves the element alone.
    const kept = h.els.openMetrics;
    await analyse('It was very very good!');
    const unchanged = kept === h.els.openMetrics;
    // Focused: kept until the focus leaves, then renewed.
    kept.focus();
    await analyse('It was very very good indeed.');
    const whileFocused = { same: kept === h.els.openMetrics, focused: document.activeElement === kept, text: kept.textContent };
    h.els.editor.focus();
    const afterBlur = { renewed: kept !== h.els.openMetrics && h.els.openMetrics.isConnected, text: h.els.openMetrics.textContent };
    h.els.openMetrics.click();
    return { renewed, clicks, unchanged, whileFocused, afterBlur };
  });
  assert.deepEqual(seen.renewed, { metrics: true, all: true, lookedUp: true, part: true, text: '5 words', type: 'button' });
  assert.equal(seen.unchanged, true);
  assert.deepEqual(seen.whileFocused, { same: true, focused: true, text: '6 words' });
  assert.deepEqual(seen.afterBlur, { renewed: true, text: '6 words' });
  assert.deepEqual(seen.clicks, ['metrics', 'all', 'metrics']);
});
