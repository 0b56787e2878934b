// The review inspector in chromium: the real markup and engine, the review
// wired against scripted workers and a manual clock (review-fakes.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useReviewPage } from './review-support.mjs';

const { inPage } = useReviewPage();

const SAMPLE = ['The Editor’s Test', 'Dr. Hale measured 3.14 ml on Tuesday. It was written in the lab notebook at 9 a.m.',
  'It is important to note that the samples were collected in order to facilitate subsequent analysis. We utilize approximately 5 ml per run, and the results were surprising.',
  'Friendly staff reply quickly. Really very good.', 'The the report needs tightening before Friday.'].join('\n\n');
const OFF = { spelling: false, grammar: false };

test('stepping wraps at both ends, and stepping from Write switches to Review', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, prefs: { spelling: false, grammar: false } });
    await h.analyseNow();
    const n = h.inspector.currentNotes().length;
    const positions = [h.card().position];
    for (let i = 0; i < n; i++) { h.els.nextIssue.click(); positions.push(h.card().position); }
    const selection = [h.els.editor.selectionStart, h.els.editor.selectionEnd];
    const note = h.inspector.state.activeNote;
    const mark = h.els.backdrop.querySelector('.active-mark')?.textContent;
    h.els.prevIssue.click();
    const back = h.card().position;
    const head = document.getElementById('noteCategory');
    const spoken = { role: head.getAttribute('role'), name: head.getAttribute('aria-label'), card: h.card() };
    document.body.dataset.review = 'write';
    h.api.stepIssue(1);
    return { n, positions, selection, from: note.from, to: note.to, mark, exact: note.exactText, back, spoken, views: h.state.views,
      focus: document.activeElement.id, remembered: h.state.remembered };
  }, SAMPLE);
  assert.equal(seen.n, 11);
  assert.deepEqual(seen.positions, ['1 / 11', '2 / 11', '3 / 11', '4 / 11', '5 / 11', '6 / 11', '7 / 11', '8 / 11', '9 / 11', '10 / 11', '11 / 11', '1 / 11']);
  assert.deepEqual(seen.selection, [seen.from, seen.to], 'the editor selects the note');
  assert.equal(seen.mark, seen.exact, 'the highlight marks only the active passage');
  assert.equal(seen.back, '11 / 11', 'previous on the first goes to the last');
  // The head is read as one whole, in words, with no role word before it.
  const { card } = seen.spoken;
  assert.deepEqual([seen.spoken.role, seen.spoken.name], ['img', `${card.category}, ${card.excerpt}, note 11 of 11`]);
  assert.deepEqual(seen.views, ['review']);
  // On the note's head inside the card: a new object for each note, which a screen reader reads.
  assert.equal(seen.focus, 'noteCategory');
  assert.ok(seen.remembered >= 12);
});

test('after an edit the same note stays active, nearest its old place', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, prefs: { spelling: false, grammar: false } });
    await h.analyseNow();
    const i = h.inspector.currentNotes().findIndex((n) => n.exactText === 'utilize');
    h.api.selectIssue(i);
    h.els.editor.value = `Intro line.\n\n${h.els.editor.value}`;
    h.ctx.onTextInput();
    const during = { busy: h.card().busy, applyDisabled: document.getElementById('applyNote')?.disabled, excerpt: h.card().excerpt };
    h.clock.advance(150);
    h.worker.answer(h.pipeline.currentRev);
    await h.flush();
    const active = h.inspector.state.activeNote;
    return { during, exact: active.exactText, from: active.from, card: h.card() };
  }, SAMPLE);
  assert.deepEqual(seen.during, { busy: 'true', applyDisabled: true, excerpt: 'utilize' });
  assert.equal(seen.exact, 'utilize');
  assert.equal(seen.from, SAMPLE.indexOf('utilize') + 13);
  assert.equal(seen.card.category, 'Simpler word');
  assert.equal(seen.card.busy, 'false');
});

test('dismissal keys: identical notes, a dismissed family and restoring one of it', async () => {
  const seen = await inPage(async (R) => {
    const text = 'It was very very good.\n\nAnother line here.';
    const h = R.setup({ text, prefs: { spelling: false, grammar: false } });
    await h.analyseNow();
    const list = () => h.inspector.currentNotes().map((n) => `${n.ruleId}@${n.from}`);
    const before = list();
    const second = h.inspector.currentNotes().findIndex((n) => n.ruleId === 'intensifier' && n.from === 12);
    h.api.selectIssue(second);
    const keyOfSecond = h.inspector.state.activeNote.fullKey;
    const baseKey = h.inspector.state.activeNote.baseKey;
    const said = h.state.spoken.length;
    h.button('Dismiss').click();
    const afterDismiss = { list: list(), keys: [...h.state.article.dismissedNotes], sr: h.els.srStatus.textContent,
      said: h.state.spoken.slice(said),
      active: `${h.inspector.state.activeNote.ruleId}@${h.inspector.state.activeNote.from}`, dirty: h.state.dirty, focus: document.activeElement.id };

    // A stored base key dismisses both; restoring one keeps the other dismissed by its full key.
    h.state.article.dismissedNotes = [baseKey];
    h.els.findingGroup.value = 'dismissed';
    h.els.findingGroup.dispatchEvent(new Event('change'));
    const dismissedGroup = list();
    h.button('Restore note').click();
    const afterRestore = { keys: [...h.state.article.dismissedNotes], sr: h.els.srStatus.textContent, said: h.state.spoken.slice(said) };
    h.els.findingGroup.value = 'remaining';
    h.els.findingGroup.dispatchEvent(new Event('change'));
    // The next result keeps both keys that name a note and drops any other.
    h.state.article.dismissedNotes.push('clarity:["adverb","gone","x","y"]|0');
    await h.analyseNow();
    return { before, keyOfSecond, baseKey, afterDismiss, dismissedGroup, afterRestore, remaining: list(), kept: [...h.state.article.dismissedNotes] };
  });
  assert.ok(seen.keyOfSecond.startsWith('clarity:["intensifier","It was very very good."'), seen.keyOfSecond);
  assert.ok(seen.keyOfSecond.endsWith('|1'));
  assert.equal(seen.keyOfSecond, `${seen.baseKey}|1`);
  assert.deepEqual(seen.before, ['intensifier@7', 'repeated@7', 'intensifier@12']);
  assert.deepEqual(seen.afterDismiss.list, ['intensifier@7', 'repeated@7']);
  assert.deepEqual(seen.afterDismiss.keys, [seen.keyOfSecond]);
  assert.equal(seen.afterDismiss.sr, 'Note dismissed.');
  assert.deepEqual(seen.afterDismiss.said, ['Note dismissed.']);
  assert.equal(seen.afterDismiss.dirty, true);
  // The note now current has the focus by its head, so that it is said.
  assert.equal(seen.afterDismiss.focus, 'noteCategory');
  // The first remaining note whose end is at or after the dismissed note's start (12).
  assert.equal(seen.afterDismiss.active, 'repeated@7');
  assert.deepEqual(seen.dismissedGroup, ['intensifier@7', 'intensifier@12']);
  // The card showed the second "very" (nearest the selection): restoring it keeps the first dismissed.
  assert.deepEqual(seen.afterRestore, { keys: [`${seen.baseKey}|0`], sr: 'Note restored.', said: ['Note dismissed.', 'Note restored.'] });
  assert.deepEqual(seen.remaining, ['repeated@7', 'intensifier@12']);
  assert.deepEqual(seen.kept, [`${seen.baseKey}|0`]);
});

test('editing inside a paragraph retires its dismissals; other paragraphs keep theirs', async () => {
  const seen = await inPage(async (R) => {
    const h = R.setup({ text: 'It ran quickly.\n\nShe spoke softly.', prefs: { spelling: false, grammar: false } });
    await h.analyseNow();
    for (const word of ['quickly', 'softly']) {
      h.api.selectIssue(h.inspector.currentNotes().findIndex((n) => n.exactText === word));
      h.button('Dismiss').click();
    }
    const both = h.inspector.currentNotes().length;
    h.edit('It ran quickly!\n\nShe spoke softly.', true);
    h.clock.advance(150);
    h.worker.answer(h.pipeline.currentRev);
    await h.flush();
    return { both, kept: h.state.article.dismissedNotes.map((k) => JSON.parse(k.slice(8, k.lastIndexOf('|')))[2]),
      remaining: h.inspector.currentNotes().map((n) => n.exactText) };
  });
  assert.equal(seen.both, 0);
  assert.deepEqual(seen.kept, ['softly']);
  assert.deepEqual(seen.remaining, ['quickly']);
});

test('Apply: inserts through the undoable command, refuses a changed passage and a refused command', async () => {
  const seen = await inPage(async (R, text) => {
    // The result is told once the editor has been handed the focus, a few frames on.
    const told = async (h, n = h.state.notices.length) => {
      for (let i = 0; i < 100 && h.state.notices.length === n; i += 1) await new Promise((ok) => requestAnimationFrame(ok));
    };
    const out = {};
    const h = R.setup({ text, prefs: { spelling: false, grammar: false } });
    await h.analyseNow();
    const pick = (exact) => h.api.selectIssue(h.inspector.currentNotes().findIndex((n) => n.exactText === exact));
    pick('The the');
    const preview = [...h.els.issues.querySelectorAll('.correction-preview span')].map((s) => s.textContent);
    const shown = h.state.notices.length;
    h.button('Apply change').click();
    await told(h, shown);
    out.applied = { text: h.els.editor.value.slice(h.els.editor.value.lastIndexOf('\n') + 1), notice: h.state.notices.at(-1), preview,
      busy: h.card().busy };
    // The edit entered the editor's own undo history.
    document.execCommand('undo');
    out.undone = h.els.editor.value === text;

    // A setting change raises the revision but leaves the old card: its Apply is refused.
    h.clock.advance(150);
    h.worker.answer(h.pipeline.currentRev);
    await h.flush();
    pick('utilize');
    h.api.runAnalysis();
    h.button('Apply change').click();
    out.stale = { notice: h.state.notices.at(-1), same: h.els.editor.value === text };

    // A deletion takes the following blank with it, and the preview shows it.
    h.worker.answer(h.pipeline.currentRev);
    await h.flush();
    pick('approximately');
    out.deletePreview = [...h.els.issues.querySelectorAll('.correction-preview span')].map((s) => s.textContent);
    h.button('Apply change').click();
    out.deleted = h.els.editor.value.includes('utilize 5 ml');
    return out;
  }, SAMPLE);
  assert.equal(seen.applied.text, 'The report needs tightening before Friday.');
  assert.equal(seen.applied.notice, 'Applied. Undo with Ctrl+Z if the meaning changed.');
  assert.deepEqual(seen.applied.preview, ['Original', 'The the', 'Proposed', 'The']);
  assert.equal(seen.applied.busy, 'true');
  assert.equal(seen.undone, true);
  assert.deepEqual(seen.stale, { notice: 'Text changed — change not applied. Review the passage again.', same: true });
  assert.deepEqual(seen.deletePreview, ['Original', 'approximately ', 'Proposed', '(Remove this text)']);
  assert.equal(seen.deleted, true);

  const refused = await inPage(async (R, text) => {
    // The result is told once the editor has been handed the focus, a few frames on.
    const told = async (h, n = h.state.notices.length) => {
      for (let i = 0; i < 100 && h.state.notices.length === n; i += 1) await new Promise((ok) => requestAnimationFrame(ok));
    };
    const h = R.setup({ text, prefs: { spelling: false, grammar: false }, exec: () => false, platform: 'MacIntel' });
    await h.analyseNow();
    h.api.selectIssue(h.inspector.currentNotes().findIndex((n) => n.exactText === 'utilize'));
    h.els.editor.setSelectionRange(3, 5);
    h.els.editor.scrollTop = 0;
    h.els.issues.focus();
    const ok = h.inspector.applyFix(h.inspector.state.activeNote, h.pipeline.currentRev);
    const a = { ok, notice: h.state.notices.at(-1), same: h.els.editor.value === text,
      selection: [h.els.editor.selectionStart, h.els.editor.selectionEnd] };
    const mac = R.setup({ text, prefs: { spelling: false, grammar: false }, platform: 'MacIntel' });
    await mac.analyseNow();
    mac.api.selectIssue(0);
    const macShown = mac.state.notices.length;
    mac.inspector.applyFix(mac.inspector.currentNotes().find((n) => n.exactText === 'utilize'), mac.pipeline.currentRev);
    await told(mac, macShown);
    return { a, mac: mac.state.notices.at(-1) };
  }, SAMPLE);
  assert.deepEqual(refused.a, { ok: false, notice: 'This editor could not apply an undoable change. You can edit the passage manually.', same: true,
    selection: [3, 5] });
  assert.equal(refused.mac, 'Applied. Undo with Cmd+Z if the meaning changed.');
});

const proofNotes = (text, entries) => entries.map(([word, replacements, category = 'spelling']) => {
  const from = text.indexOf(word);
  return { id: `p@${from}`, ruleId: 'scrivet:SpellCheck', category, severity: 'review', from, to: from + word.length, exactText: word,
    explanation: `Did you mean “${replacements[0]}”?`, fix: { replacement: replacements[0], replacements, consumeAdjacentSpace: false }, source: 'offline' };
});

test('the chooser offers every replacement and Apply inserts the chosen one; Keep this word and its limit', async () => {
  const text = 'I saw teh cat and a dgo.';
  const notes = proofNotes(text, [['teh', ['the', 'tea', 'ten']], ['dgo', ['dog']]]);
  const seen = await inPage(async (R, { text, notes }) => {
    const h = R.setup({ text });
    await h.analyseNow(notes);
    const card = h.card();
    const select = document.getElementById('correctionChoice');
    const options = [...select.options].map((o) => o.textContent);
    select.selectedIndex = 1;
    select.dispatchEvent(new Event('change'));
    const focus = document.activeElement.id;
    h.button('Apply change').click();
    const applied = h.els.editor.value;

    const k = R.setup({ text });
    await k.analyseNow(notes);
    const rev = k.pipeline.currentRev;
    k.button('Keep this word').click();
    const kept = { words: [...k.state.article.personalWords], field: k.els.personalWords.value, dirty: k.state.dirty, saves: k.state.saves,
      analysed: k.pipeline.currentRev > rev, focus: document.activeElement.id };

    const full = Array.from({ length: 300 }, (_, i) => `word${i}`);
    const l = R.setup({ text, article: { personalWords: full } });
    await l.analyseNow(notes);
    l.button('Keep this word').click();
    return { card, options, focus, applied, kept, limit: { notice: l.state.notices.at(-1), size: l.state.article.personalWords.length } };
  }, { text, notes });
  assert.equal(seen.card.category, 'Spelling');
  assert.deepEqual(seen.card.buttons, ['Apply change', 'Show passage', 'Keep this word', 'Dismiss']);
  assert.deepEqual(seen.options, ['the', 'tea', 'ten']);
  assert.equal(seen.focus, 'correctionChoice');
  assert.equal(seen.applied, 'I saw tea cat and a dgo.');
  assert.deepEqual(seen.kept, { words: ['teh'], field: 'teh', dirty: true, saves: 1, analysed: true, focus: 'issues' });
  assert.deepEqual(seen.limit, { notice: 'Your article already has 300 voice words. Edit the list in Settings → Review before adding another.', size: 300 });
});

test('All notes pages by 50 and focuses the first new entry', async () => {
  const words = Array.from({ length: 120 }, (_, i) => `Q${i}z`);
  const text = words.map((w, i) => `${w}${i % 10 === 9 ? '.' : ''}`).join(' ');
  let at = 0;
  const notes = words.map((word, i) => {
    const from = text.indexOf(word, at);
    at = from + word.length;
    return { id: `p${i}`, ruleId: 'scrivet:SpellCheck', category: 'spelling', from, to: from + word.length, exactText: word, explanation: 'e', fix: null };
  });
  const seen = await inPage(async (R, { text, notes }) => {
    const h = R.setup({ text });
    await h.analyseNow(notes);
    const entries = () => h.els.findingsList.querySelectorAll('button').length;
    h.els.allNotes.click();
    const out = { first: entries(), more: !h.els.loadMoreNotes.hidden, cardHidden: h.els.issues.hidden, focus: document.activeElement.id,
      current: h.els.findingsList.querySelector('[aria-current="true"]')?.id, count: h.els.issueCount.textContent };
    h.els.loadMoreNotes.click();
    out.second = entries();
    out.focus2 = document.activeElement.id;
    h.els.loadMoreNotes.click();
    out.third = entries();
    out.focus3 = document.activeElement.id;
    out.moreAtEnd = !h.els.loadMoreNotes.hidden;
    document.getElementById('finding-60').click();
    out.picked = { position: h.card().position, viewHidden: h.els.findingsView.hidden };
    return out;
  }, { text, notes });
  assert.deepEqual(seen, { first: 50, more: true, cardHidden: true, focus: 'findingGroup', current: 'finding-0', count: '(120)',
    second: 100, focus2: 'finding-50', third: 120, focus3: 'finding-100', moreAtEnd: false,
    picked: { position: '61 / 120', viewHidden: true } });
});

test('every empty state of the card and the list', async () => {
  const seen = await inPage(async (R, text) => {
    const out = {};
    const choose = (h, id, value) => { h.els[id].value = value; h.els[id].dispatchEvent(new Event('change')); };
    const plain = R.setup({ text: 'Plain words here.', prefs: { spelling: false, grammar: false } });
    await plain.analyseNow();
    out.none = plain.card().muted;
    choose(plain, 'findingGroup', 'prompts');
    out.noPrompts = plain.card().muted;
    choose(plain, 'findingGroup', 'dismissed');
    out.noDismissed = plain.card().muted;
    plain.els.allNotes.click();
    out.emptyList = plain.els.findingsList.textContent;

    const s = R.setup({ text: '### Deep heading\n\nOpening words of the piece.', prefs: { spelling: false, grammar: false } });
    await s.analyseNow();
    choose(s, 'reviewerSel', 'structure');
    out.structure = { category: s.card().category, buttons: s.card().buttons };
    choose(s, 'categoryFilter', 'passive');
    out.filtered = s.card().muted;
    choose(s, 'categoryFilter', 'all');
    s.button('Self-review prompts (1)').click();
    out.prompt = { category: s.card().category, group: s.els.findingGroup.value };

    const d = R.setup({ text: 'It ran quickly.', prefs: { spelling: false, grammar: false } });
    await d.analyseNow();
    d.button('Dismiss').click();
    out.noRemaining = d.card().muted;
    out.position = d.card().position;
    out.navDisabled = [d.els.prevIssue.disabled, d.els.nextIssue.disabled];
    return out;
  });
  assert.equal(seen.none, 'No findings detected. This is not a judgment of the article’s meaning.');
  assert.equal(seen.noPrompts, 'No self-review prompts for this article.');
  assert.equal(seen.noDismissed, 'No dismissed notes.');
  assert.equal(seen.emptyList, 'No notes in this group.');
  assert.equal(seen.structure.category, 'Structure');
  assert.ok(seen.structure.buttons.includes('Self-review prompts (1)'), seen.structure.buttons.join('|'));
  assert.equal(seen.filtered, 'No notes in this category. Change the filter in Options.');
  assert.deepEqual(seen.prompt, { category: 'Self-review prompt', group: 'prompts' });
  assert.equal(seen.noRemaining, 'No remaining findings. Your dismissed notes are kept separately.');
  assert.equal(seen.position, '');
  assert.deepEqual(seen.navDisabled, [true, true]);
});

test('writer text reaches the card, the list and the highlight only as text', async () => {
  const text = 'We <b>utilize</b> <img src=x onerror="window.hit=1"> tools.';
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, prefs: { spelling: false, grammar: false } });
    await h.analyseNow();
    h.els.allNotes.click();
    return { hit: window.hit ?? null, tags: [...h.els.issues.querySelectorAll('b, img'), ...h.els.backdrop.querySelectorAll('b, img'),
      ...h.els.findingsList.querySelectorAll('b, img')].length, backdrop: h.els.backdrop.textContent };
  }, text);
  assert.deepEqual(seen, { hit: null, tags: 0, backdrop: `${text}` + (seen.backdrop.endsWith('\u200b') ? '\u200b' : '') });
});

test('scrollToOffset puts the offset 35 % down the editor and the layer follows', async () => {
  const seen = await inPage(async (R) => {
    const lines = Array.from({ length: 200 }, (_, i) => `Line ${i} of a long article that keeps going.`);
    const h = R.setup({ text: lines.join('\n'), prefs: { spelling: false, grammar: false } });
    const e = h.els.editor;
    e.style.height = '300px';
    h.els.backdrop.style.height = '300px';
    h.api.renderBackdrop();
    const offset = e.value.indexOf('Line 120 ');
    const y = h.api.offsetY(offset);
    h.api.scrollToOffset(offset);
    const atMiddle = { scroll: e.scrollTop, want: y - 0.35 * e.clientHeight, layer: h.els.backdrop.scrollTop };
    h.api.scrollToOffset(0);
    const atStart = e.scrollTop;
    h.api.scrollToOffset(e.value.length);
    return { atMiddle, atStart, atEnd: e.scrollTop, max: e.scrollHeight - e.clientHeight,
      lineHeight: parseFloat(getComputedStyle(e).lineHeight), y0: h.api.offsetY(0), y1: h.api.offsetY(e.value.indexOf('Line 1 ')) };
  });
  assert.ok(Math.abs(seen.atMiddle.scroll - seen.atMiddle.want) <= 1, JSON.stringify(seen.atMiddle));
  assert.ok(seen.atMiddle.want > 1000, 'the offset lies far down the text');
  assert.equal(seen.atMiddle.layer, seen.atMiddle.scroll);
  assert.equal(seen.atStart, 0, 'clamped at the top');
  assert.ok(Math.abs(seen.atEnd - seen.max) <= 1, 'clamped at the bottom');
  assert.ok(Math.abs(seen.y1 - seen.y0 - seen.lineHeight) < 1, 'one line down is one line height');
});
