// The analysis pipeline in chromium, with the real markup and engine and a
// scripted worker, a scripted proofreader and a manual clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useReviewPage } from './review-support.mjs';

const { inPage } = useReviewPage({ noForeignRequests: true });

const PROSE = 'The the report needs tightening before Friday. We utilize many tools.';

test('typing with short pauses posts one request 150 ms after the last key; a stale answer is dropped', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup();
    for (const ch of text.slice(0, 5)) { h.edit(ch); h.clock.advance(100); }
    const postedWhileTyping = h.worker.posted.length;
    h.clock.advance(50);
    const first = h.worker.posted.map((p) => p.textRevision);
    h.edit(text.slice(5), false); // the writer types again before the answer
    h.worker.answer(first[0]);
    await h.flush();
    const afterStale = { shown: h.pipeline.lastAnalysis, proofAsked: h.proofreader.requests.length, busy: h.card().busy };
    h.clock.advance(150);
    const second = h.worker.posted[1].textRevision;
    h.worker.answer(second);
    h.proofreader.last().resolve([]);
    await h.flush();
    return { postedWhileTyping, first, afterStale, second, rev: h.pipeline.currentRev, shown: h.pipeline.lastAnalysis?.textRevision,
      posted: h.worker.posted.length, text: h.worker.posted[1].text, card: h.card() };
  }, PROSE);
  assert.equal(seen.postedWhileTyping, 0);
  assert.equal(seen.first.length, 1);
  assert.deepEqual(seen.afterStale, { shown: null, proofAsked: 0, busy: 'true' });
  assert.equal(seen.shown, seen.second);
  assert.equal(seen.posted, 2);
  assert.equal(seen.text, PROSE);
  assert.equal(seen.card.busy, 'false');
  assert.equal(seen.card.category, 'Repeated word');
});

test('an analysis on the page\'s thread first hands a waiting save to the host, and runs in the next task', async () => {
  const seen = await inPage(async (R, text) => {
    const out = {};
    for (const [name, pending] of [['waiting', true], ['none', false]]) {
      const h = R.setup({ text, prefs: { spelling: false, grammar: false } });
      h.state.pendingSave = pending;
      h.api.runAnalysis();
      h.clock.advance(2000); // the worker stays silent: the watchdog gives the analysis to the page's thread
      const atWatchdog = [...h.state.order];
      h.clock.advance(0);
      out[name] = { atWatchdog, after: [...h.state.order], shown: h.pipeline.lastAnalysis?.textRevision === h.pipeline.currentRev };
    }
    return out;
  }, PROSE);
  assert.deepEqual(seen.waiting, { atWatchdog: ['save', 'analyse'], after: ['save', 'analyse'], shown: true });
  assert.deepEqual(seen.none, { atWatchdog: ['analyse'], after: ['analyse'], shown: true });
});

test('after a worker error every analysis runs on the main thread; an error for an old request fails nothing', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text, prefs: { spelling: false, grammar: false } });
    h.api.runAnalysis();
    h.edit(' More.'); // the request in flight is now obsolete
    h.worker.error();
    const afterOldError = { shown: h.pipeline.lastAnalysis, unavailable: h.card().muted };
    h.clock.advance(150); // the new request runs on the main thread, the worker is not asked
    const r1 = h.pipeline.lastAnalysis?.textRevision;
    h.api.runAnalysis();
    return { afterOldError, r1, r2: h.pipeline.lastAnalysis?.textRevision, rev: h.pipeline.currentRev, posted: h.worker.posted.length,
      status: h.els.proofreadingStatus.textContent };
  }, PROSE);
  assert.deepEqual(seen.afterOldError, { shown: null, unavailable: null });
  assert.equal(seen.posted, 1, 'nothing posted after the error');
  assert.equal(seen.r2, seen.rev);
  assert.ok(seen.r1 < seen.r2);
  assert.equal(seen.status, 'Spelling and grammar checks are off.');
});

test('a worker error for the last posted revision analyses it on the main thread; a throwing post falls back at once', async () => {
  const seen = await inPage(async (R, text) => {
    const a = R.setup({ text, proofreader: null });
    a.api.runAnalysis();
    a.worker.error();
    const errorPath = { shown: a.pipeline.lastAnalysis?.textRevision, rev: a.pipeline.currentRev, status: a.els.proofreadingStatus.textContent };
    const b = R.setup({ text, proofreader: null });
    b.worker.throwOnPost = true;
    b.api.runAnalysis();
    const throwPath = { shown: b.pipeline.lastAnalysis?.textRevision, rev: b.pipeline.currentRev };
    b.worker.throwOnPost = false;
    b.api.runAnalysis();
    return { errorPath, throwPath, laterPosts: b.worker.posted.length, shownLater: b.pipeline.lastAnalysis?.textRevision === b.pipeline.currentRev };
  }, PROSE);
  assert.equal(seen.errorPath.shown, seen.errorPath.rev);
  assert.equal(seen.errorPath.status, 'Spelling and grammar are unavailable in this build.');
  assert.equal(seen.throwPath.shown, seen.throwPath.rev);
  assert.equal(seen.laterPosts, 0, 'the worker is not used again');
  assert.equal(seen.shownLater, true);
});

test('no analysis starts during a composition; its end starts one 150 ms later', async () => {
  const seen = await inPage(async (R) => {
    const h = R.setup({ text: 'Plain words here.' });
    h.els.editor.dispatchEvent(new CompositionEvent('compositionstart'));
    h.edit('にほ');
    h.clock.advance(1000);
    const during = { posted: h.worker.posted.length, busy: h.card().busy };
    h.els.editor.dispatchEvent(new CompositionEvent('compositionend'));
    h.clock.advance(149);
    const before = h.worker.posted.length;
    h.clock.advance(1);
    return { during, before, after: h.worker.posted.length };
  });
  assert.deepEqual(seen, { during: { posted: 0, busy: 'true' }, before: 0, after: 1 });
});

test('the watchdog: a silent worker is replaced after 2,000 ms, a slow proofreader is not, nor a worker busy with a long text', async () => {
  const seen = await inPage(async (R, text) => {
    // The worker answered; proofreading is slow: no second analysis, one request.
    const slow = R.setup({ text });
    slow.api.runAnalysis();
    slow.worker.answer(slow.pipeline.currentRev);
    slow.clock.advance(5000);
    const slowSeen = { asked: slow.proofreader.requests.length, shown: slow.pipeline.lastAnalysis, mainRuns: slow.state.mainThreadRuns,
      status: slow.els.proofreadingStatus.textContent };
    slow.proofreader.last().resolve([]);
    await slow.flush();
    slowSeen.shownAfter = slow.pipeline.lastAnalysis?.textRevision === slow.pipeline.currentRev;
    slowSeen.statusAfter = slow.els.proofreadingStatus.textContent;

    // The worker is silent: the main thread analyses the same request; its late answer changes nothing.
    const silent = R.setup({ text });
    silent.api.runAnalysis();
    const rev = silent.pipeline.currentRev;
    silent.clock.advance(1999);
    const early = silent.proofreader.requests.length;
    silent.clock.advance(1);
    const mainRuns = silent.state.mainThreadRuns;
    const asked = silent.proofreader.requests.length;
    silent.proofreader.last().resolve([]);
    await silent.flush();
    const shown = silent.pipeline.lastAnalysis;
    silent.worker.answer(rev);
    await silent.flush();

    // A long text: the busy worker is waited for, the page's thread never takes it on; its answer shows.
    const long = R.setup({ text: `${text} `.repeat(Math.ceil(100001 / (text.length + 1))) });
    long.api.runAnalysis();
    const longRev = long.pipeline.currentRev;
    long.clock.advance(10000);
    const longSeen = { mainRuns: long.state.mainThreadRuns, asked: long.proofreader.requests.length };
    long.worker.answer(longRev);
    longSeen.askedAfter = long.proofreader.requests.length;
    long.proofreader.last().resolve([]);
    await long.flush();
    longSeen.shown = long.pipeline.lastAnalysis?.textRevision === longRev;
    return { slowSeen, early, asked, mainRuns, shownRev: shown?.textRevision, rev, longSeen,
      sameObject: silent.pipeline.lastAnalysis === shown, askedAfterLate: silent.proofreader.requests.length };
  }, PROSE);
  assert.deepEqual(seen.longSeen, { mainRuns: 0, asked: 0, askedAfter: 1, shown: true });
  assert.deepEqual(seen.slowSeen, { asked: 1, shown: null, mainRuns: 0, status: 'Checking spelling and grammar offline…', shownAfter: true,
    statusAfter: 'Spelling and grammar checked offline.' });
  assert.equal(seen.early, 0);
  assert.equal(seen.mainRuns, 1);
  assert.equal(seen.asked, 1);
  assert.equal(seen.shownRev, seen.rev);
  assert.equal(seen.sameObject, true);
  assert.equal(seen.askedAfterLate, 1);
});

test('a proofreading failure keeps the engine review and reports only in the status line', async () => {
  const seen = await inPage(async (R, text) => {
    const out = {};
    // The client's failures carry a code; the page tells a time-out by it, never by the wording.
    for (const [name, message, code] of [['timeout', 'Offline proofreading took too long.', 'too-long'], ['failure', 'The offline proofreading worker could not run.', 'worker-failed']]) {
      const h = R.setup({ text });
      h.api.runAnalysis();
      h.worker.answer(h.pipeline.currentRev);
      h.proofreader.last().reject(Object.assign(new Error(message), { code }));
      await h.flush();
      out[name] = { status: h.els.proofreadingStatus.textContent, card: h.card(), shown: !!h.pipeline.lastAnalysis,
        grade: h.els.statusWords.textContent };
    }
    // A rejection for a revision that is no longer current changes nothing.
    const h = R.setup({ text });
    h.api.runAnalysis();
    h.worker.answer(h.pipeline.currentRev);
    h.edit(' x');
    h.proofreader.last().reject(new Error('Superseded proofreading request.'));
    await h.flush();
    out.stale = { status: h.els.proofreadingStatus.textContent, card: h.card().muted };
    return out;
  }, PROSE);
  assert.equal(seen.timeout.status, 'Offline proofreading took too long.');
  assert.equal(seen.failure.status, 'Offline spelling and grammar could not run. Edit the article to retry, or turn these checks off in Settings.');
  for (const k of ['timeout', 'failure']) {
    assert.equal(seen[k].shown, true);
    assert.equal(seen[k].card.category, 'Repeated word', `${k}: the engine notes render`);
    assert.equal(seen[k].grade, '11 words');
  }
  assert.deepEqual(seen.stale, { status: 'Review will update after this edit.', card: null });
});

test('the status line says how many paragraphs the checker could not read', async () => {
  const seen = await inPage(async (R, text) => {
    const out = [];
    for (const [unchecked, prefs] of [[0, {}], [1, {}], [3, {}], [2, { grammar: false }]]) {
      const h = R.setup({ text, prefs });
      h.api.runAnalysis();
      h.worker.answer(h.pipeline.currentRev);
      const notes = Object.defineProperty([], 'uncheckedParagraphs', { value: unchecked });
      h.proofreader.last().resolve(notes);
      await h.flush();
      out.push(h.els.proofreadingStatus.textContent);
    }
    return out;
  }, PROSE);
  assert.deepEqual(seen, [
    'Spelling and grammar checked offline.',
    'Spelling and grammar checked offline, except one paragraph the checker could not read.',
    'Spelling and grammar checked offline, except 3 paragraphs the checker could not read.',
    'Spelling checked offline, except 2 paragraphs the checker could not read.',
  ]);
});

test('proofreading notes merge into the engine notes by range and replacement, sorted by position', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text });
    const from = text.indexOf('The the');
    const proof = (exactText, at, replacement, category = 'spelling') => ({ id: `p${at}`, ruleId: 'scrivet:Test', category, severity: 'review',
      from: at, to: at + exactText.length, exactText, explanation: `Proof ${exactText}`, fix: { replacement, replacements: [replacement] },
      source: 'offline' });
    const utilize = text.indexOf('utilize');
    await h.analyseNow([proof('utilize', utilize, 'use'), proof('The the', from, 'The', 'grammar')]);
    const list = h.pipeline.lastAnalysis.issues.map((n) => `${n.from}-${n.to}:${n.ruleId}`);
    return { list, count: h.card().count, request: h.proofreader.last().request };
  }, PROSE);
  // "The the": the engine proposes "The" too, so only the proofreading note stays; "utilize": the
  // engine proposes "use" as well, so the proofreading note replaces it.
  assert.ok(seen.list[0].endsWith(':scrivet:Test'), seen.list.join(' '));
  assert.equal(seen.list.filter((x) => x.startsWith('0-7:')).length, 1, seen.list.join(' '));
  const froms = seen.list.map((x) => Number(x.split('-')[0]));
  assert.deepEqual(froms, [...froms].sort((a, b) => a - b));
  assert.deepEqual(Object.keys(seen.request), ['text', 'dialect', 'spelling', 'grammar', 'personalWords', 'ignoredTerms', 'ignoredRuleIds', 'includeQuotes']);
  assert.equal(seen.request.text, PROSE);
});

test('status texts of the proofreading state by their precedence, and at an edit', async () => {
  const seen = await inPage(async (R) => {
    const greek = 'Αυτό είναι ένα κείμενο στα ελληνικά για τη δοκιμή της γλώσσας και των κανόνων του ελέγχου.';
    const cases = [
      ['no proofreader', { proofreader: null, prefs: { spelling: false, grammar: false }, text: greek }],
      ['checks off', { prefs: { spelling: false, grammar: false }, text: greek }],
      ['not English', { text: greek }],
    ];
    const out = {};
    for (const [name, opts] of cases) {
      const h = R.setup({ ...opts, worker: false });
      h.api.runAnalysis();
      await h.flush();
      out[name] = { status: h.els.proofreadingStatus.textContent, shown: !!h.pipeline.lastAnalysis,
        asked: h.proofreader ? h.proofreader.requests.length : 0 };
    }
    const on = R.setup({ text: 'Hi.' });
    on.edit('!');
    out.editOn = on.els.proofreadingStatus.textContent;
    const off = R.setup({ text: 'Hi.', prefs: { spelling: false, grammar: false } });
    off.edit('!');
    out.editOff = off.els.proofreadingStatus.textContent;
    const one = R.setup({ text: 'Hi there, friend.', prefs: { grammar: false }, worker: false });
    one.api.runAnalysis();
    out.spellingOnly = one.els.proofreadingStatus.textContent;
    return out;
  });
  assert.deepEqual(seen['no proofreader'], { status: 'Spelling and grammar are unavailable in this build.', shown: true, asked: 0 });
  assert.deepEqual(seen['checks off'], { status: 'Spelling and grammar checks are off.', shown: true, asked: 0 });
  assert.deepEqual(seen['not English'], { status: 'English spelling and grammar checks are paused for this text.', shown: true, asked: 0 });
  assert.equal(seen.editOn, 'Review will update after this edit.');
  assert.equal(seen.editOff, 'Spelling and grammar checks are off.');
  assert.equal(seen.spellingOnly, 'Checking spelling offline…');
});

test('an engine failure shows the unavailable state until the next edit', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text });
    await h.analyseNow([]);
    h.els.issues.focus();
    h.api.runAnalysis();
    h.worker.fail(h.pipeline.currentRev, 'Invalid config: x');
    const fields = ['gradeMain', 'gradeSub', 'statusGrade', 'statusSent', 'statusTime', 'detailsList', 'versionLine', 'issueCount', 'issuePosition'];
    const failed = {
      issues: h.els.issues.textContent,
      outline: h.els.articleOutline.textContent,
      empty: fields.filter((f) => h.els[f].textContent !== ''),
      disabled: ['prevIssue', 'nextIssue', 'allNotes'].map((id) => h.els[id].disabled),
      meterHidden: h.els.gradeMeter.hidden && h.els.gradeMeterLbl.hidden,
      marks: h.els.backdrop.querySelectorAll('.active-mark').length,
      focus: document.activeElement.id,
      words: h.els.statusWords.textContent,
    };
    // A late worker answer for the failed revision is refused.
    h.worker.answer(h.pipeline.currentRev);
    failed.stillNone = h.pipeline.lastAnalysis;
    h.edit(' Again.');
    h.clock.advance(150);
    h.worker.answer(h.pipeline.currentRev);
    h.proofreader.last().resolve([]);
    await h.flush();
    return { failed, after: h.card(), allNotes: h.els.allNotes.disabled };
  }, PROSE);
  assert.equal(seen.failed.issues, 'Review is unavailable. Your writing is unchanged. Editing again will retry.');
  assert.equal(seen.failed.outline, 'Outline is unavailable. Your writing is unchanged. Editing again will retry.');
  assert.deepEqual(seen.failed.empty, []);
  assert.deepEqual(seen.failed.disabled, [true, true, true]);
  assert.equal(seen.failed.meterHidden, true);
  assert.equal(seen.failed.marks, 0);
  assert.equal(seen.failed.focus, 'issues');
  assert.equal(seen.failed.words, '11 words', 'the word count is left as it was');
  assert.equal(seen.failed.stillNone, null);
  assert.equal(seen.after.category, 'Repeated word');
  assert.equal(seen.allNotes, false);
});

test('the large-document notice above 100,000 code units', async () => {
  const seen = await inPage(async (R) => {
    const h = R.setup({ text: 'a'.repeat(100001), worker: false, proofreader: null });
    h.api.runAnalysis();
    const shown = { hidden: h.els.docNotice.hidden, text: h.els.docNotice.textContent };
    h.els.editor.value = h.els.editor.value.slice(1);
    h.api.runAnalysis();
    return { shown, after: { hidden: h.els.docNotice.hidden, text: h.els.docNotice.textContent }, notice: R.LARGE_DOC_NOTICE };
  });
  assert.deepEqual(seen.shown, { hidden: false, text: seen.notice });
  assert.deepEqual(seen.after, { hidden: true, text: '' });
});

test('dismissals are pruned only for the families a result checked', async () => {
  const seen = await inPage(async (R, text) => {
    const staleEngine = 'clarity:["adverb","gone","x","y"]|0';
    const staleProof = 'clarity:["scrivet:SpellCheck","gone","teh","y"]|0';
    const h = R.setup({ text, article: { dismissedNotes: [staleEngine, staleProof] }, prefs: { spelling: false, grammar: false } });
    await h.analyseNow();
    const off = { keys: [...h.state.article.dismissedNotes], dirty: h.state.dirty };
    h.state.prefs.spelling = true;
    h.state.prefs.grammar = true;
    await h.analyseNow([]);
    const on = [...h.state.article.dismissedNotes];
    const fresh = R.setup({ text, article: {} });
    delete fresh.state.article.dismissedNotes;
    await fresh.analyseNow([]);
    return { off, on, staleProof, written: fresh.state.article.dismissedNotes, freshDirty: fresh.state.dirty };
  }, PROSE);
  assert.deepEqual(seen.off, { keys: [seen.staleProof], dirty: true });
  assert.deepEqual(seen.on, []);
  assert.deepEqual(seen.written, [], 'the first result writes the field');
  assert.equal(seen.freshDirty, false);
});

test('a result leaves the pending save alone unless it changed the article', async () => {
  const seen = await inPage(async (R, text) => {
    // The article save as the store does it: restarted by each call, fired 800 ms later.
    const withSaveTimer = (h) => {
      let timer = null;
      let now = 0;
      h.fired = [];
      h.ctx.scheduleSave = () => {
        h.clock.clearTimeout(timer);
        timer = h.clock.setTimeout(() => { h.fired.push(now); }, 800);
      };
      // Whole steps of 50 ms: a timer due within a step is counted at its end.
      h.tick = (ms) => { for (let i = 0; i < ms; i += 50) { now += 50; h.clock.advance(50); } };
      return h;
    };
    const typed = withSaveTimer(R.setup({ text, prefs: { spelling: false, grammar: false } }));
    typed.edit(' Done.');
    typed.state.dirty = true;
    typed.ctx.scheduleSave();
    typed.tick(400);
    typed.worker.answer(typed.pipeline.currentRev);
    await typed.flush();
    const shown = typed.pipeline.lastAnalysis?.textRevision === typed.pipeline.currentRev;
    typed.tick(1000);

    const stale = 'clarity:["adverb","gone","x","y"]|0';
    const pruned = withSaveTimer(R.setup({ text, article: { dismissedNotes: [stale] }, prefs: { spelling: false, grammar: false } }));
    pruned.api.runAnalysis();
    pruned.worker.answer(pruned.pipeline.currentRev);
    await pruned.flush();
    pruned.tick(1000);
    return { shown, typedSaves: typed.fired, prunedSaves: pruned.fired, prunedDirty: pruned.state.dirty, keys: pruned.state.article.dismissedNotes };
  }, PROSE);
  assert.equal(seen.shown, true);
  assert.deepEqual(seen.typedSaves, [800], 'the save comes 800 ms after the last key, not after the result');
  assert.deepEqual(seen.prunedSaves, [800], 'a result that dropped a dismissal saves the article');
  assert.equal(seen.prunedDirty, true);
  assert.deepEqual(seen.keys, []);
});

test('the proofreading line is spoken when it settles on a text not spoken last, and only while the inspector shows it', async () => {
  const seen = await inPage(async (R, text) => {
    const h = R.setup({ text });
    const check = async (h, settle) => {
      h.api.runAnalysis();
      h.worker.answer(h.pipeline.currentRev);
      settle(h.proofreader.last());
      await h.flush();
      return [...h.state.spoken];
    };
    const first = await check(h, (p) => p.resolve([]));
    h.edit(' More words here.');
    const again = await check(h, (p) => p.resolve([]));
    h.edit(' And more.');
    const failed = await check(h, (p) => p.reject(Object.assign(new Error('no'), { code: 'worker-failed' })));
    const hidden = R.setup({ text });
    hidden.els.reviewInspector.hidden = true;
    const unseen = await check(hidden, (p) => p.resolve([]));
    return { first, again, failed, unseen, line: hidden.els.proofreadingStatus.textContent };
  }, PROSE);
  const checked = 'Spelling and grammar checked offline.';
  assert.deepEqual(seen.first, [checked]);
  assert.deepEqual(seen.again, [checked], 'the pending and checking steps, and the same result again, are not spoken');
  assert.deepEqual(seen.failed, [checked,
    'Offline spelling and grammar could not run. Edit the article to retry, or turn these checks off in Settings.']);
  assert.deepEqual(seen.unseen, []);
  assert.equal(seen.line, checked, 'the line is written all the same');
});
