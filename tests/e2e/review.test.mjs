// The review in the real window: the real engine worker and offline
// proofreader behind the page, keys typed through X, the article file read
// from the library folder on disk. One application launch for the file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { activate, boxMean, clickRecordingSaid, confirmDialog, desktopInput, focusDialog, libraryDir, libraryFiles, pageTop, painted, startApp, startSession, until, untilSaid, windowShot, x } from './harness.mjs';

const SAMPLE = ['The Editor’s Test', 'Dr. Hale measured 3.14 ml on Tuesday. It was written in the lab notebook at 9 a.m.',
  'It is important to note that the samples were collected in order to facilitate subsequent analysis. We utilize approximately 5 ml per run, and the results were surprising.',
  'Friendly staff reply quickly. Really very good.', 'The the report needs tightening before Friday.'].join('\n\n');
const CHECKED = 'Spelling and grammar checked offline.';

let session;
let display;
let app;
let page;
let win;

before(async () => {
  session = await startSession({ ready: 'typeof QuorlinWorkspace === "object" && !document.getElementById("editor").disabled', window: true });
  ({ display, app, page, win } = session);
});

after(async () => { await session?.stop(); });

const text = (id) => page.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
const { keys: key } = desktopInput(() => display.display, { keyDelay: 60 });

/** Replaces the article's text as a paste would, and waits for the review of it. */
async function setText(body, { proofread = true } = {}) {
  await page.evaluate(`(() => {
    const e = document.getElementById('editor');
    e.focus();
    e.value = ${JSON.stringify(body)};
    e.setSelectionRange(0, 0);
    e.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  })()`);
  await waitReview(proofread);
}

async function waitReview(proofread = true) {
  await until('the review of the text', () => page.evaluate(`document.getElementById('issues').getAttribute('aria-busy') === 'false'
    && (${!proofread} || document.getElementById('proofreadingStatus').textContent === ${JSON.stringify(CHECKED)})`), 60000);
}

const position = () => text('issuePosition');
const excerpt = () => page.evaluate(`document.querySelector('#issues .note-excerpt')?.textContent ?? null`);

test('the sample in Review: F2 and Shift+F2 step and wrap, F2 in Write switches to Review', { timeout: 180000 }, async () => {
  await page.evaluate(`document.getElementById('viewReview').click(), true`);
  await setText(SAMPLE);
  const total = Number((await position()).split(' / ')[1]);
  assert.ok(total >= 11, `the sample has its notes (${await position()})`);
  assert.equal(await position(), `1 / ${total}`);
  await activate(display.display, win);
  for (let i = 2; i <= total; i++) {
    key('F2');
    await until(`note ${i}`, async () => (await position()) === `${i} / ${total}`, 10000);
  }
  key('F2');
  await until('the wrap to the first note', async () => (await position()) === `1 / ${total}`, 10000);
  key('shift+F2');
  await until('Shift+F2 to the last note', async () => (await position()) === `${total} / ${total}`, 10000);

  await page.evaluate(`document.getElementById('viewWrite').click(), true`);
  assert.equal(await page.evaluate('document.body.dataset.review'), 'write');
  key('F2');
  await until('F2 to switch to Review', () => page.evaluate(`document.body.dataset.review === 'review'
    && !document.getElementById('reviewInspector').hidden`), 10000);
});

test('Apply on "The the" edits the text undoably; Ctrl+Z restores it', { timeout: 120000 }, async () => {
  await setText(SAMPLE);
  const total = Number((await position()).split(' / ')[1]);
  for (let i = 0; i < total && (await excerpt()) !== 'The the'; i++) {
    await page.evaluate(`document.getElementById('nextIssue').click(), true`);
  }
  assert.equal(await excerpt(), 'The the');
  await page.evaluate(`[...document.querySelectorAll('#issues button')].find((b) => b.textContent === 'Apply change').click(), true`);
  const lastLine = () => page.evaluate(`(() => { const v = document.getElementById('editor').value; return v.slice(v.lastIndexOf('\\n') + 1); })()`);
  await until('the applied edit', async () => (await lastLine()) === 'The report needs tightening before Friday.', 10000);
  // The confirmation follows the edit once the editor has been drawn focused.
  await until('the confirmation of the edit', async () => (await text('copyNote')) === 'Applied. Undo with Ctrl+Z if the meaning changed.', 10000)
    .catch(async (e) => { throw new Error(`${e.message}; the notice reads ${JSON.stringify(await text('copyNote'))}`); });
  await activate(display.display, win);
  key('ctrl+z');
  await until('Ctrl+Z to restore the text', () => page.evaluate(`document.getElementById('editor').value === ${JSON.stringify(SAMPLE)}`), 10000);
  // Undone, the change it reported is gone: so is the confirmation, at once.
  assert.equal(await text('copyNote'), '');
});

test('Apply on "Basically," at a sentence start leaves "You" with a capital, in the editor and in the article file', { timeout: 120000 }, async () => {
  const body = 'The river ran cold and fast under the old stone bridge below you. Basically, you can hear it from the road at night.';
  const fixed = 'The river ran cold and fast under the old stone bridge below you. You can hear it from the road at night.';
  await setText(body);
  const notes = Number((await text('issueCount')).replace(/[()]/g, ''));
  const total = Number((await position()).split(' / ')[1]);
  for (let i = 0; i < total && (await excerpt()) !== 'Basically'; i++) {
    await page.evaluate(`document.getElementById('nextIssue').click(), true`);
  }
  assert.equal(await excerpt(), 'Basically');
  assert.deepEqual(await page.evaluate(`[...document.querySelectorAll('#issues .correction-preview > *')].map((e) => e.textContent)`),
    ['Original', 'Basically, you', 'Proposed', 'You']);
  await page.evaluate(`[...document.querySelectorAll('#issues button')].find((b) => b.textContent === 'Apply change').click(), true`);
  await until('the applied edit', () => page.evaluate(`document.getElementById('editor').value === ${JSON.stringify(fixed)}`), 10000)
    .catch(async (e) => { throw new Error(`${e.message}; the editor holds ${JSON.stringify(await page.evaluate(`document.getElementById('editor').value`))}`); });
  const articles = () => Object.values(libraryFiles(libraryDir(app.home)).articles);
  await until('the article file with the edit', () => articles().some((doc) => doc?.body === fixed), 30000, 200);
  // The two sentences stay two: no long-sentence note takes the place of the one applied.
  await until('the review of the edited text, one note fewer', async () => (await text('issueCount')) === `(${notes - 1})`, 30000)
    .catch(async (e) => { throw new Error(`${e.message}; before ${notes}, now ${await text('issueCount')}`); });
});

test('Dismiss: "Note dismissed.", one note fewer, the key saved in the article file', { timeout: 120000 }, async () => {
  await setText(SAMPLE);
  const count = () => text('issueCount');
  const before = Number((await count()).replace(/[()]/g, ''));
  // What the live region says is recorded: the review's own announcement may
  // follow within a second and replace it, as a screen reader would hear both.
  await clickRecordingSaid(page, 'dismissNote');
  await untilSaid(page, 'the announcement', 'Note dismissed.');
  assert.equal(await count(), `(${before - 1})`);
  const articles = () => libraryFiles(libraryDir(app.home)).articles;
  const saved = await until('the article file with the dismissal', () => Object.values(articles())
    .find((doc) => Array.isArray(doc?.dismissedNotes) && doc.dismissedNotes.length), 30000, 200)
    .catch((e) => { throw new Error(`${e.message}; articles: ${Object.keys(articles()).join(', ') || 'none'}`); });
  assert.equal(saved.body, SAMPLE);
  assert.equal(saved.dismissedNotes.length, 1);
  assert.match(saved.dismissedNotes[0], /^clarity:\[".+\|0$/);
});

test('typing "teh": proofreading runs offline and gives a Spelling card', { timeout: 120000 }, async () => {
  await setText('A short line.');
  await page.evaluate(`(() => {
    const seen = window.__statuses = [];
    const s = document.getElementById('proofreadingStatus');
    new MutationObserver(() => seen.push(s.textContent)).observe(s, { childList: true, characterData: true, subtree: true });
    const e = document.getElementById('editor');
    e.focus();
    e.setSelectionRange(e.value.length, e.value.length);
    return true;
  })()`);
  await activate(display.display, win);
  x(display.display, 'xdotool', ['type', '--delay', '60', ' I saw teh cat.']);
  await until('the proofread review', async () => (await page.evaluate('window.__statuses.at(-1)')) === CHECKED
    && (await page.evaluate(`document.getElementById('editor').value`)).endsWith('teh cat.'), 60000);
  const statuses = await page.evaluate('window.__statuses');
  assert.ok(statuses.includes('Checking spelling and grammar offline…'), statuses.join(' | '));
  await waitReview();
  const total = Number((await position()).split(' / ')[1]);
  for (let i = 0; i < total && (await excerpt()) !== 'teh'; i++) {
    await page.evaluate(`document.getElementById('nextIssue').click(), true`);
  }
  assert.equal(await excerpt(), 'teh');
  assert.equal(await page.evaluate(`document.querySelector('#issues .note-category').textContent`), 'Spelling');
});

test('the score area: one word, too little text, and a steady grade with its target', { timeout: 120000 }, async () => {
  await setText('Hello');
  assert.equal(await text('statusWords'), '1 word');

  const words = 'Our small team walked to the river after lunch and sat on the warm stones near the old mill';
  await setText(`${words.split(' ').slice(0, 19).join(' ')}. ${words.split(' ').slice(0, 10).join(' ')}.`);
  assert.equal(await page.evaluate(`QuorlinEngine.analyze({ text: document.getElementById('editor').value }).metrics.eligibleWords`), 29);
  assert.equal(await text('gradeMain'), 'Too little text for a steady estimate');
  assert.equal(await page.evaluate(`document.getElementById('gradeMeter').hidden && document.getElementById('gradeMeterLbl').hidden`), true);

  const sentence = 'We walked to the park and sat near the pond to watch the ducks swim by the reeds today.';
  await setText(Array(6).fill(sentence).join(' ') + ' We then went home for tea.');
  const m = await page.evaluate(`QuorlinEngine.analyze({ text: document.getElementById('editor').value }).metrics`);
  assert.ok(m.eligibleWords >= 100 && m.proseSentences >= 5 && m.grade, JSON.stringify(m));
  assert.equal(await text('gradeMain'), `Estimated reading grade: ${m.grade.label}`);
  assert.equal(await text('gradeSub'), 'Target: grade 8.');
  assert.equal(await page.evaluate(`document.getElementById('gradeMeter').hidden`), false);
});

test('a screenshot of Review shows the highlight under its passage', { timeout: 120000 }, async () => {
  await page.evaluate(`document.getElementById('viewReview').click(), true`);
  await setText(SAMPLE);
  await page.evaluate(`(() => {
    document.getElementById('nextIssue').click();
    document.getElementById('nextIssue').click();
    return true;
  })()`);
  await painted(page, display.display, win);
  const geo = await page.evaluate(`(() => {
    const mark = document.querySelector('#backdrop .active-mark');
    const r = mark.getClientRects()[0];
    const e = document.getElementById('editor');
    const b = document.getElementById('backdrop');
    const a = e.getBoundingClientRect(), c = b.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, text: mark.textContent,
      excerpt: document.querySelector('#issues .note-excerpt').textContent, innerHeight,
      aligned: a.top === c.top && a.left === c.left && e.scrollTop === b.scrollTop, color: getComputedStyle(mark).backgroundColor };
  })()`);
  assert.equal(geo.text, geo.excerpt);
  assert.equal(geo.aligned, true, 'the layer lies exactly under the editor');
  const shoot = (name) => windowShot(display.display, win, name);
  const top = pageTop(display.display, win, geo.innerHeight);
  const mean = (path) => boxMean(path, { ...geo, top: top + geo.top });
  const marked = shoot('review-highlight.png');
  /** The same window shot with one style of the mark set to `value`, which is then taken back. */
  const shootWithMark = async (property, value, name) => {
    const set = (v) => page.evaluate(`document.querySelector('#backdrop .active-mark').style.${property} = ${JSON.stringify(v)}, true`);
    await set(value);
    await painted(page, display.display, win);
    const path = shoot(name);
    await set('');
    return path;
  };
  // The same window with the mark's tint taken away: the passage's box must differ.
  const plain = await shootWithMark('background', 'transparent', 'review-highlight-untinted.png');
  const [a, b] = [mean(marked), mean(plain)];
  assert.ok(a.some((v, i) => Math.abs(v - b[i]) > 2), `the passage's box is tinted in ${marked}: ${a} vs ${b} untinted`);

  // The underline: drawn in the accent colour below the passage's text, where the same window without it has none.
  const style = await page.evaluate(`(() => {
    const s = getComputedStyle(document.querySelector('#backdrop .active-mark'));
    const probe = document.createElement('i');
    probe.style.color = 'var(--accent)';
    document.body.append(probe);
    const accent = getComputedStyle(probe).color;
    probe.remove();
    return { line: s.textDecorationLine, color: s.textDecorationColor, accent };
  })()`);
  assert.equal(style.line, 'underline');
  assert.equal(style.color, style.accent);
  const accent = style.accent.match(/\d+/g).slice(0, 3).map(Number);
  /** Pixels of the passage's lower half close to the accent colour. */
  const accentPixels = (path) => {
    const box = `${Math.round(geo.width)}x${Math.round(geo.height / 2)}+${Math.round(geo.left)}+${Math.round(top + geo.top + geo.height / 2)}`;
    const raw = execFileSync('convert', [path, '-crop', box, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 });
    let n = 0;
    for (let i = 0; i + 2 < raw.length; i += 3) {
      if (Math.abs(raw[i] - accent[0]) + Math.abs(raw[i + 1] - accent[1]) + Math.abs(raw[i + 2] - accent[2]) < 60) n += 1;
    }
    return n;
  };
  const bare = await shootWithMark('textDecorationLine', 'none', 'review-highlight-no-underline.png');
  const [lined, unlined] = [accentPixels(marked), accentPixels(bare)];
  // An underline across the passage is at least one pixel high for most of its width.
  assert.ok(lined - unlined >= geo.width * 0.6, `an accent underline under the passage in ${marked}: ${lined} accent pixels, ${unlined} without it`);
});

test('the settings\' rule controls show their whole choice', { timeout: 120000 }, async () => {
  await page.evaluate(`(() => {
    document.getElementById('openPreferences').click();
    document.getElementById('settingsReview').click();
    document.getElementById('ruleToggles').closest('details').open = true;
    document.getElementById('ruleToggles').scrollIntoView({ block: 'center' });
    return true;
  })()`);
  await painted(page, display.display, win);
  const path = windowShot(display.display, win, 'settings-rule-controls.png');
  // Each select is at least as wide as a copy of it that takes its own width, the web view's arrow included.
  const cut = await page.evaluate(`[...document.querySelectorAll('#ruleToggles select')].map((sel) => {
    const copy = sel.cloneNode(true);
    copy.style.width = 'max-content';
    copy.style.position = 'absolute';
    sel.parentElement.append(copy);
    const need = copy.getBoundingClientRect().width;
    copy.remove();
    return { id: sel.id, has: sel.getBoundingClientRect().width, need };
  }).filter((c) => c.has + 0.5 < c.need)`);
  assert.deepEqual(cut, [], `rule controls cut short (see ${path})`);
  const blank = await page.evaluate(`[...document.querySelectorAll('#ruleToggles select')].filter((sel) => sel.selectedIndex < 0).map((sel) => sel.id)`);
  assert.deepEqual(blank, [], `every rule control shows its choice (see ${path})`);
  await page.evaluate(`document.querySelector('[data-close=preferencesDialog]').click(), true`);
});

/** Steps to the note on `word` and applies it; answers the editor's text once the edit is in. */
async function applyOn(word, expected) {
  const total = Number((await position()).split(' / ')[1]);
  for (let i = 0; i < total && (await excerpt()) !== word; i++) {
    await page.evaluate(`document.getElementById('nextIssue').click(), true`);
  }
  assert.equal(await excerpt(), word);
  await page.evaluate(`document.getElementById('applyNote').click(), true`);
  const value = () => page.evaluate(`document.getElementById('editor').value`);
  await until(`the edit on "${word}"`, async () => (await value()) === expected, 10000)
    .catch(async (e) => { throw new Error(`${e.message}; the editor holds ${JSON.stringify(await value())}`); });
  await waitReview();
}

/** The rectangles of `selectors` as the page lays them out, null for one not there. */
const rects = (selectors) => page.evaluate(`${JSON.stringify(selectors)}.map((s) => {
  const e = document.querySelector(s);
  if (!e) return null;
  const r = e.getBoundingClientRect();
  return { s, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
})`);
const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
/** The selector of the element the page hits at the middle of `r`, and whether it lies inside `inside`. */
const hitAt = (r, inside) => page.evaluate(`(() => {
  const hit = document.elementFromPoint(${(r.left + r.right) / 2}, ${(r.top + r.bottom) / 2});
  return !!hit && !!hit.closest(${JSON.stringify(inside)});
})()`);

test('Apply on the removal table\'s hardest rows keeps the clauses\' commas; its notice covers neither Options nor the note navigation', { timeout: 120000 }, async () => {
  await page.evaluate(`document.getElementById('viewReview').click(), true`);
  let body = 'Completion dropped noticeably, the centre was full. She has been told, rather unhelpfully, that it should be short. '
    + 'The project, unfortunately, failed. It is derived, directly or indirectly, from the original.';
  await setText(body);
  const rows = [
    ['noticeably', 'Completion dropped noticeably,', 'Completion dropped,'],
    ['unhelpfully', 'rather unhelpfully, that', 'rather, that'],
    ['unfortunately', 'The project, unfortunately, failed.', 'The project failed.'],
    ['directly', 'derived, directly or indirectly, from', 'derived, indirectly, from'],
  ];
  for (const [word, from, to] of rows) {
    body = body.replace(from, to);
    await applyOn(word, body);
    if (word !== 'noticeably') continue;
    // Shown while the writer goes on to the next note: clear of the controls for it.
    assert.equal(await text('copyNote'), 'Applied. Undo with Ctrl+Z if the meaning changed.');
    const [notice, ...controls] = await rects(['#noticeBox', '#reviewOptions', '#reviewerSel', '.review-nav', '#prevIssue', '#nextIssue', '#applyNote', '#dismissNote']);
    for (const c of controls.filter(Boolean)) assert.ok(!overlap(notice, c), `the notice ${JSON.stringify(notice)} covers ${JSON.stringify(c)}`);
    assert.ok(notice.top >= 0 && notice.bottom <= await page.evaluate('innerHeight'), `the notice on screen: ${JSON.stringify(notice)}`);
    assert.equal(await hitAt(notice, '#noticeBox'), true, 'the notice is on top where it is drawn');
    assert.equal(await hitAt(controls[0], '#reviewOptions'), true, 'Options is on top where it is drawn');
  }
  const articles = () => Object.values(libraryFiles(libraryDir(app.home)).articles);
  await until('the article file with the edits', () => articles().some((doc) => doc?.body === body), 30000, 200);
});

test('at 200 % in the default window, and at the minimum window, the card\'s text, its actions and the masthead do not overlap', { timeout: 180000 }, async () => {
  await page.evaluate(`document.getElementById('viewReview').click(), true`);
  await setText('Completion dropped noticeably, the centre was full. She has been told, rather unhelpfully, that it should be short.');
  await activate(display.display, win);
  /** From 100 % up to `level` in the menu's steps, `width` being the window's. */
  const zoomTo = async (width, level) => {
    await activate(display.display, win);
    key('ctrl+0');
    if (width === null) return;
    await until('100 %', () => page.evaluate(`innerWidth === ${width}`), 10000);
    for (const step of [110, 125, 150, 175, 200].filter((z) => z <= level)) {
      key('ctrl+plus');
      // The page's width is whole pixels: 360 px at 175 % is 205 of them.
      await until(`${step} %`, async () => Math.abs(width / (await page.evaluate('innerWidth')) * 100 - step) < 2, 10000);
    }
    await painted(page, display.display, win);
  };
  const MASTHEAD = ['#openArticles', '#viewWrite', '#viewReview', '#viewPreview', '#moreMenu > summary'];
  const SHEET = ['#reviewInspector', '.inspector-head', '.review-nav', '#issues .note-body', '#issues .note-actions', '#issues .note-category', '.masthead'];
  const check = async (name, { card }) => {
    const shot = windowShot(display.display, win, `${name}.png`);
    const where = `(see ${shot})`;
    const width = await page.evaluate('innerWidth');
    const mast = await rects(MASTHEAD);
    for (const [i, a] of mast.entries()) {
      assert.ok(a.left >= -0.5 && a.right <= width + 0.5, `${a.s} within the window ${width} px wide: ${JSON.stringify(a)} ${where}`);
      for (const b of mast.slice(i + 1)) assert.ok(!overlap(a, b), `${a.s} and ${b.s} overlap: ${JSON.stringify([a, b])} ${where}`);
    }
    const [sheet, head, nav, body, actions, category, masthead] = await rects(SHEET);
    assert.ok(sheet.top >= masthead.bottom - 0.5, `the sheet clear of the masthead: ${JSON.stringify([sheet, masthead])} ${where}`);
    // The note is in sight: inside the card's text box, or inside a sheet that scrolls whole.
    const box = card ? body : sheet;
    assert.ok(category.top >= box.top - 0.5 && category.bottom <= box.bottom + 0.5, `the note in sight: ${JSON.stringify([category, box])} ${where}`);
    if (!card) return;
    assert.ok(body.top >= Math.max(head.bottom, nav.bottom) - 0.5, `the card's text below the sheet's rows: ${JSON.stringify([body, head, nav])} ${where}`);
    assert.ok(body.bottom <= actions.top + 0.5, `the card's text clear of its actions: ${JSON.stringify([body, actions])} ${where}`);
    assert.ok(body.bottom - body.top >= 40, `room for the card's text: ${JSON.stringify(body)} ${where}`);
    assert.ok(actions.bottom <= sheet.bottom + 0.5, `the actions inside the sheet: ${JSON.stringify([actions, sheet])} ${where}`);
  };
  /** The window resized at 100 %. */
  const resize = async (w, h) => {
    await zoomTo(null, 100);
    x(display.display, 'xdotool', ['windowsize', win, String(w), String(h)]);
    await until(`the window at ${w} px`, () => page.evaluate(`innerWidth === ${w}`), 10000);
  };
  try {
    await zoomTo(1180, 200);
    await check('layout-1180x760-200', { card: true });
    await resize(360, 480);
    await painted(page, display.display, win);
    await check('layout-360x480-100', { card: true });
    // The masthead and the note only: at 288 CSS pixels by 364, and 180 by 227, the sheet scrolls whole.
    await zoomTo(360, 125);
    await check('layout-360x480-125', { card: false });
    await zoomTo(360, 200);
    await check('layout-360x480-200', { card: false });
  } finally {
    await resize(1180, 760);
  }
});

test('a settings file\'s notice shows on top of the open Settings dialog, and stays in sight once it closes', { timeout: 120000 }, async () => {
  await page.evaluate(`document.getElementById('openPreferences').click(), true`);
  await until('Settings open', () => page.evaluate(`document.getElementById('preferencesDialog').open`), 10000);
  await page.evaluate(`document.getElementById('btnExportSettings').click(), true`);
  await focusDialog(display.display, win);
  assert.ok(await confirmDialog(display.display, win), 'the save dialog closed');
  await until('the saved notice', async () => /^Saved quorlin-settings.*\.json\. Move it to your other device yourself and Import there\.$/.test(await text('copyNote')), 20000)
    .catch(async (e) => { throw new Error(`${e.message}; the notice says ${JSON.stringify(await text('copyNote'))}`); });
  assert.equal(await page.evaluate(`document.getElementById('preferencesDialog').open`), true);
  await painted(page, display.display, win);
  const shot = windowShot(display.display, win, 'settings-notice.png');
  const [notice] = await rects(['#noticeBox']);
  assert.equal(await hitAt(notice, '#noticeBox'), true, `the notice is what the page shows at its middle (see ${shot})`);
  await page.evaluate(`document.querySelector('[data-close=preferencesDialog]').click(), true`);
  await until('Settings closed', async () => !(await page.evaluate(`document.getElementById('preferencesDialog').open`)), 10000);
  const [after] = await rects(['#noticeBox']);
  assert.ok(after.bottom > after.top, 'the notice still drawn after the dialog closed');
  assert.equal(await hitAt(after, '#noticeBox'), true, 'the notice on top once the dialog is closed');
});

// The last case: it quits the file's application and relaunches it on the same home.
test('a relaunch into Review on a note in the lower half brings its passage above the sheet, with the card\'s actions in sight', { timeout: 240000 }, async () => {
  const body = Array.from({ length: 16 }, (_, i) => `Paragraph ${i + 1}. The river ran cold and fast under the old stone bridge, and we walked on really slowly.`).join('\n\n');
  await page.evaluate(`document.getElementById('viewReview').click(), true`);
  await setText(body);
  const geo = () => page.evaluate(`(() => {
    const box = (el) => { if (!el) return null; const r = el.getBoundingClientRect ? el.getBoundingClientRect() : el; return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
    const sheet = document.getElementById('reviewInspector');
    const mark = document.querySelector('#backdrop .active-mark');
    return { mark: mark && box(mark.getClientRects()[0]), sheet: box(sheet), sheetScroll: sheet.scrollTop, editor: box(document.getElementById('editor')),
      excerpt: document.querySelector('#issues .note-excerpt')?.textContent, scroll: document.getElementById('editor').scrollTop,
      inSheet: ['.review-nav', '#applyNote', '#dismissNote'].map((s) => box(document.querySelector(s))) };
  })()`);
  // The last note, near the end of the text.
  const total = Number((await position()).split(' / ')[1]);
  for (let i = 0; i < total && (await position()) !== `${total} / ${total}`; i++) {
    await page.evaluate(`document.getElementById('prevIssue').click(), true`);
  }
  assert.equal(await position(), `${total} / ${total}`);
  const chosen = await until('the last note marked', async () => { const g = await geo(); return g.mark && g; }, 10000);
  assert.ok(chosen.mark.bottom <= chosen.sheet.top, `stepping brings the passage above the sheet: ${JSON.stringify(chosen)}`);

  // The writer scrolls the editor with the wheel until the passage lies under the sheet, and quits.
  const top = pageTop(display.display, win, await page.evaluate('innerHeight'));
  await activate(display.display, win);
  let seen = chosen;
  const under = await until('the passage under the sheet', async () => {
    const g = seen = await geo();
    if (g.mark.top >= g.sheet.top) return g;
    // The wheel over the middle of the editor's part above the sheet.
    const y = (Math.max(g.editor.top, 100) + Math.min(g.editor.bottom, g.sheet.top)) / 2;
    x(display.display, 'xdotool', ['mousemove', '--window', win, String(Math.round((g.editor.left + g.editor.right) / 2)), String(Math.round(top + y)), 'click', '4']);
    return null;
  }, 20000, 300).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(seen)}`); });
  const stored = () => {
    const prefs = libraryFiles(libraryDir(app.home)).prefs;
    return prefs?.review === 'review' ? prefs.workspace?.positions?.[prefs.workspace.activeId] : null;
  };
  await until('the scrolled place stored', () => stored()?.scroll === under.scroll, 20000, 200);
  await activate(display.display, win);
  key('ctrl+q');
  assert.deepEqual(await app.exitedWithin(30000), { code: 0, signal: null });

  const again = await startApp(display.display, { home: app.home, ready: 'typeof QuorlinWorkspace === "object" && !document.getElementById("editor").disabled', window: true });
  let ok = false;
  try {
    ({ page, win } = again);
    await waitReview();
    const shown = await until('the passage above the sheet', async () => {
      const g = await geo();
      return g.mark && g.mark.bottom <= g.sheet.top && g.mark.top >= g.editor.top ? g : null;
    }, 30000).catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await geo())}`); });
    assert.equal(shown.excerpt, under.excerpt, 'the same note as before the quit');
    await painted(page, display.display, win);
    windowShot(display.display, win, 'review-relaunch.png');
    // Without scrolling the sheet: the navigation row, Apply and Dismiss lie inside it.
    assert.equal(shown.sheetScroll, 0);
    for (const b of shown.inSheet) assert.ok(b && b.top >= shown.sheet.top && b.bottom <= shown.sheet.bottom, `inside the sheet: ${JSON.stringify(shown)}`);
    ok = true;
  } finally {
    await again.finish(ok, 'review-relaunch');
  }
});
