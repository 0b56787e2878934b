// The editor tools on the built page in browser-only mode: the Read view's
// drawing and its caret rule, printing, find's bar behaviour, formatting
// through the editing command, the outline, learning from a sample, and the
// browser download and copy fallbacks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowserPage, openPage, standInChecker } from './harness.mjs';

// The file's pages share browser storage: each starts from an empty draft.
// Nothing here is about proofreading: the checker's stand-in answers at once
// with no notes, so each page draws its review without starting the real one.
const shared = useBrowserPage({}, async ({ browser }) => {
  await browser.context.addInitScript(() => localStorage.clear());
  await standInChecker(browser.context);
  // The page is large and the machine may be busy: loading it may take a while.
  browser.context.setDefaultTimeout(60000);
});

async function fresh() {
  const opened = await openPage(shared.browser.context, shared.server.url);
  await opened.page.waitForFunction(() => !document.getElementById('editor').disabled);
  return opened;
}

/** Clicks a control as the page's own click would: the masthead is sticky and
 *  the More menu's buttons sit in closed disclosures, where a pointer click
 *  would first scroll or refuse. */
const press = (page, id) => page.evaluate((x) => document.getElementById(x).click(), id);
const openFind = (page) => page.evaluate(() => window.dispatchEvent(new Event('quorlin-find')));

/** Puts a text into the editor through the page's own input handling. */
function setBody(page, text, title) {
  return page.evaluate(([body, heading]) => {
    if (heading !== undefined) {
      const t = document.getElementById('docTitle');
      t.value = heading;
      t.dispatchEvent(new Event('input', { bubbles: true }));
    }
    const e = document.getElementById('editor');
    e.focus();
    e.value = body;
    e.dispatchEvent(new Event('input', { bubbles: true }));
  }, [text, title]);
}

test('Read draws blocks with their offsets, lists with start and value, and text only', async () => {
  const { page, foreign, errors } = await fresh();
  const body = 'Intro with **strong**, *em*, `code` and <img src=x onerror="window.__hit=1">.\n\n'
    + '3. three\n4. four\n\nBetween.\n\n1. one\n5. five\n\n- dash\n\n> quoted\n\n    code *kept*\n\n[site](https://example.com/) ![cat](c.png) [bare]()';
  await setBody(page, body, 'My title');
  await press(page, 'viewPreview');
  const seen = await page.evaluate(() => {
    const v = document.getElementById('readingPreview');
    return {
      hidden: v.hidden,
      editorHidden: document.getElementById('editorWrap').hidden,
      preview: document.body.dataset.preview,
      pressed: ['viewWrite', 'viewReview', 'viewPreview'].map((id) => document.getElementById(id).getAttribute('aria-pressed')),
      focused: document.activeElement.id,
      tags: [...v.children].map((c) => c.tagName.toLowerCase()),
      offsets: [...v.querySelectorAll('[data-from]')].map((c) => [c.tagName.toLowerCase(), c.dataset.from, c.dataset.to]),
      lists: [...v.querySelectorAll('ol')].map((ol) => [ol.getAttribute('start'), [...ol.children].map((li) => li.getAttribute('value'))]),
      inline: [...v.querySelector('p').children].map((c) => [c.tagName.toLowerCase(), c.textContent]),
      imgs: v.querySelectorAll('img, a, script').length,
      placeholders: [...v.querySelectorAll('.image-placeholder')].map((s) => s.textContent),
      links: [...v.querySelectorAll('details.source-link')].map((d) => [d.querySelector('summary').getAttribute('aria-label'), d.lastChild.textContent]),
      pre: v.querySelector('pre').textContent,
      hit: window.__hit === 1,
    };
  });
  assert.equal(seen.hidden, false);
  assert.equal(seen.editorHidden, true);
  assert.equal(seen.preview, 'true');
  assert.deepEqual(seen.pressed, ['false', 'false', 'true']);
  assert.equal(seen.focused, 'readingPreview');
  assert.deepEqual(seen.tags, ['h1', 'p', 'ol', 'p', 'ol', 'ul', 'blockquote', 'pre', 'p']);
  assert.deepEqual(seen.offsets.slice(0, 4), [['h1', '0', '0'], ['p', '0', '77'], ['li', '79', '87'], ['li', '88', '95']]);
  assert.deepEqual(seen.lists, [['3', [null, null]], ['1', [null, '5']]]);
  assert.deepEqual(seen.inline, [['strong', 'strong'], ['em', 'em'], ['code', 'code']]);
  assert.equal(seen.imgs, 0);
  assert.deepEqual(seen.placeholders, ['Image omitted: cat (c.png)']);
  assert.deepEqual(seen.links, [['site — inspect link destination', 'https://example.com/'], ['bare — inspect link destination', 'No destination']]);
  assert.equal(seen.pre, 'code *kept*');
  assert.equal(seen.hit, false);
  // Opening a link's disclosure shows its destination and goes nowhere.
  const url = page.url();
  await page.click('#readingPreview details.source-link summary');
  assert.equal(await page.evaluate(() => document.querySelector('#readingPreview details.source-link').open), true);
  assert.equal(page.url(), url);
  assert.deepEqual(foreign(), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a first heading equal to the title is drawn once; a different one follows the title', async () => {
  const { page } = await fresh();
  const headings = async (body, title) => {
    await press(page, 'viewWrite');
    await setBody(page, body, title);
    await press(page, 'viewPreview');
    return page.evaluate(() => [...document.querySelectorAll('#readingPreview h1')].map((h) => h.textContent));
  };
  assert.deepEqual(await headings('# Same\n\nText', 'Same'), ['Same']);
  assert.deepEqual(await headings('# Other\n\nText', 'Same'), ['Same', 'Other']);
  await page.close();
});

test('closing Read moves the caret only when the reading position changed', async () => {
  const { page } = await fresh();
  const paragraphs = Array.from({ length: 60 }, (_, i) => `Paragraph ${i} ${'words '.repeat(30)}`);
  const body = paragraphs.join('\n\n');
  await setBody(page, body);
  await page.evaluate(() => document.getElementById('editor').setSelectionRange(5, 9));
  await press(page, 'viewPreview');
  await press(page, 'viewWrite');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('editor').selectionStart, document.getElementById('editor').selectionEnd]), [5, 9]);

  await press(page, 'viewPreview');
  const target = body.indexOf('Paragraph 40');
  const start = await page.evaluate((at) => {
    const el = [...document.querySelectorAll('#readingPreview [data-from]')].find((e) => Number(e.dataset.from) === at);
    window.scrollTo(0, window.scrollY + el.getBoundingClientRect().top - 87);
    return Number(el.dataset.from);
  }, target);
  assert.equal(start, target);
  await press(page, 'viewWrite');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('editor').selectionStart, document.getElementById('editor').selectionEnd]), [target, target]);
  await page.close();
});

test('printing draws the print copy afresh from the current text', async () => {
  const { page } = await fresh();
  await setBody(page, 'First text', 'T');
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(await page.evaluate(() => document.getElementById('printDoc').textContent), 'TFirst text');
  await setBody(page, 'Second **text**');
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#printDoc p > *, #printDoc p')].map((e) => e.tagName + ':' + e.textContent)),
    ['P:Second text', 'STRONG:text']);
  await page.close();
});

const count = (page) => page.textContent('#findCount');
const selection = (page) => page.evaluate(() => [document.getElementById('editor').selectionStart, document.getElementById('editor').selectionEnd]);

test('find: prefill, the anchor kept while typing, Enter and the arrows, edits while open', async () => {
  const { page } = await fresh();
  // "th" at 3, 7 and 11; "the" at 3 and 11.
  await setBody(page, 'xx the thy the end');
  // A short one-line selection fills the field; the search starts there.
  await page.evaluate(() => document.getElementById('editor').setSelectionRange(11, 14));
  await openFind(page);
  assert.equal(await page.inputValue('#findInput'), 'the');
  assert.equal(await count(page), '2 of 2');
  assert.deepEqual(await selection(page), [11, 14]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'findInput');
  await page.keyboard.press('Escape');

  // Typing "th" then "the" stays on the match it showed first. While the
  // focus is in the field the match is marked under the text and the
  // editor's caret stays where it was.
  await page.evaluate(() => document.getElementById('editor').setSelectionRange(1, 1));
  await openFind(page);
  await page.fill('#findInput', 'th');
  await page.waitForFunction(() => document.getElementById('findCount').textContent === '1 of 3');
  const marked = () => page.evaluate(() => {
    const m = document.querySelector('#backdrop .find-mark');
    if (!m) return null;
    let at = 0;
    for (let n = m.previousSibling; n; n = n.previousSibling) at += n.textContent.length;
    return [at, at + m.textContent.length];
  });
  assert.deepEqual(await marked(), [3, 5]);
  assert.deepEqual(await selection(page), [1, 1], 'the caret stays while the focus is in the field');
  await page.type('#findInput', 'e');
  await page.waitForFunction(() => document.getElementById('findCount').textContent === '1 of 2');
  assert.deepEqual(await marked(), [3, 6]);

  await page.press('#findInput', 'Enter');
  assert.equal(await count(page), '2 of 2');
  await page.press('#findInput', 'Enter');
  assert.equal(await count(page), '1 of 2', 'wraps to the first');
  await page.press('#findInput', 'Shift+Enter');
  assert.equal(await count(page), '2 of 2');
  assert.deepEqual(await marked(), [11, 14]);
  assert.deepEqual(await selection(page), [1, 1]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'findInput');
  // Closed, the editor keeps the last match shown selected.
  await page.keyboard.press('Escape');
  assert.deepEqual(await selection(page), [11, 14], 'the last match selected once the bar closes');
  await openFind(page);
  await page.fill('#findInput', 'the');
  await page.waitForFunction(() => document.getElementById('findCount').textContent === '2 of 2');
  await press(page, 'findPrev');
  assert.equal(await count(page), '1 of 2');
  // The editor is handed the focus over a frame or two, with the match selected.
  await page.waitForFunction(() => document.activeElement.id === 'editor');
  assert.deepEqual(await selection(page), [3, 6]);

  // Edits while open collect again; a query without matches gains them with index 0.
  await page.fill('#findInput', 'zeta');
  await page.waitForFunction(() => document.getElementById('findCount').textContent === 'No matches');
  await page.evaluate(() => {
    const e = document.getElementById('editor');
    e.value += ' zeta';
    e.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await count(page), '0 of 1');
  await press(page, 'findNext');
  assert.equal(await count(page), '1 of 1');

  // An arrow pressed before the typing pause is over moves on from where the
  // typed query lands, and the pause ending after it does not undo the move.
  const moved = await page.evaluate(async () => {
    const f = document.getElementById('findInput');
    f.focus();
    f.value = 'the';
    f.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById('findNext').click();
    const pressed = document.getElementById('findCount').textContent;
    // Past the pause: nothing may change any more.
    await new Promise((r) => setTimeout(r, 400));
    return [pressed, document.getElementById('findCount').textContent];
  });
  assert.deepEqual(moved, ['1 of 2', '1 of 2']);

  // A pasted line break is dropped from the query and the field.
  await page.evaluate(() => {
    const f = document.getElementById('findInput');
    f.value = 'th\r\ny';
    f.dispatchEvent(new Event('input', { bubbles: true }));
  });
  // The field drops the line break itself as the value is set, so the
  // search's own pass is what shows in the count.
  await page.waitForFunction(() => document.getElementById('findCount').textContent === '1 of 1');
  assert.equal(await page.inputValue('#findInput'), 'thy');
  await press(page, 'findClose');
  assert.equal(await page.evaluate(() => document.getElementById('findBar').hidden), true);
  assert.equal(await count(page), '');
  await page.close();
});

test('find: long or multi-line selections are not copied; with Read open it scrolls the Read view', async () => {
  const { page } = await fresh();
  const long = 'x'.repeat(81);
  const paragraphs = Array.from({ length: 40 }, (_, i) => (i === 30 ? `Target needle here ${long}` : `Filler ${i} ${'words '.repeat(30)}`));
  await setBody(page, paragraphs.join('\n\n'));
  const at = paragraphs.join('\n\n').indexOf(long);
  await page.evaluate((from) => document.getElementById('editor').setSelectionRange(from, from + 81), at);
  await openFind(page);
  assert.equal(await page.inputValue('#findInput'), '');
  await page.keyboard.press('Escape');
  await page.evaluate(() => document.getElementById('editor').setSelectionRange(180, 200));
  await openFind(page);
  assert.equal(await page.inputValue('#findInput'), '', 'a selection across lines');
  await page.keyboard.press('Escape');

  await page.evaluate(() => document.getElementById('editor').setSelectionRange(0, 0));
  await press(page, 'viewPreview');
  await openFind(page);
  await page.fill('#findInput', 'needle');
  await page.press('#findInput', 'Enter');
  assert.equal(await count(page), '1 of 1');
  const top = await page.evaluate(() => {
    const p = [...document.querySelectorAll('#readingPreview p')].find((e) => e.textContent.startsWith('Target'));
    return p.getBoundingClientRect().top;
  });
  assert.ok(top > 0 && top < 200, `the match's block is at the top of the Read view (${top})`);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'findInput');
  await page.press('#findInput', 'Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'readingPreview');
  await page.close();
});

test('formatting through the editing command: Italic, Heading, keys only in the editor and never with Alt', async () => {
  const { page } = await fresh();
  await setBody(page, 'a word\nsecond');
  await page.evaluate(() => document.getElementById('editor').setSelectionRange(2, 6));
  await press(page, 'formatItalic');
  assert.equal(await page.inputValue('#editor'), 'a *word*\nsecond');
  await page.evaluate(() => document.getElementById('editor').setSelectionRange(4, 11));
  await press(page, 'formatHeading');
  assert.equal(await page.inputValue('#editor'), '## a *word*\n## second');
  // Undo takes the whole edit back in one step.
  await page.focus('#editor');
  await page.keyboard.press('Control+z');
  assert.equal(await page.inputValue('#editor'), 'a *word*\nsecond');

  await page.evaluate(() => document.getElementById('editor').setSelectionRange(0, 1));
  await page.keyboard.press('Control+Alt+b');
  assert.equal(await page.inputValue('#editor'), 'a *word*\nsecond');
  await page.keyboard.press('Control+Shift+B');
  assert.equal(await page.inputValue('#editor'), '**a** *word*\nsecond');
  await page.focus('#docTitle');
  await page.keyboard.press('Control+b');
  assert.equal(await page.inputValue('#docTitle'), '');
  assert.equal(await page.inputValue('#editor'), '**a** *word*\nsecond');
  await page.close();
});

test('the outline and the section lengths, drawn when they show', async () => {
  const { page } = await fresh();
  const outline = () => page.evaluate(() => ({
    buttons: [...document.querySelectorAll('#articleOutline button')].map((b) => [b.textContent, b.style.marginInlineStart || '0px']),
    text: document.getElementById('articleOutline').textContent,
    busy: document.getElementById('articleOutline').getAttribute('aria-busy'),
  }));
  const sections = () => page.evaluate(() => [...document.querySelectorAll('#sectionLengths p')].map((p) => p.textContent));
  const reviewed = (words) => page.waitForFunction((w) => document.getElementById('statusWords').textContent === w, words);
  // Both panels are closed: the review is drawn, the outline and the lengths are owed.
  await setBody(page, 'Opening words here.\n\n# One\n\ntext\n\n### Three\n');
  await reviewed('6 words');
  const hidden = await outline();
  assert.deepEqual(hidden.buttons, [], 'a closed outline is not rebuilt');
  assert.notEqual(hidden.busy, 'true', 'nor marked busy');
  assert.deepEqual(await sections(), []);
  // Shown in its panel, the outline is drawn from the latest review, and an
  // indented entry stays within it: the panel never scrolls sideways.
  const fit = await page.evaluate(async () => {
    const d = document.getElementById('workspaceDialog');
    d.hidden = false;
    d.showModal();
    document.getElementById('navOutline').click();
    await Promise.resolve();
    const wide = [...document.querySelectorAll('#articleOutline button')].map((b) => Math.round(b.getBoundingClientRect().right));
    return { scroll: d.scrollWidth - d.clientWidth, right: Math.max(...wide), panel: Math.round(document.getElementById('articleOutline').getBoundingClientRect().right) };
  });
  assert.deepEqual((await outline()).buttons, [['One', '0px'], ['Three', '24px']]);
  assert.equal(fit.scroll, 0, JSON.stringify(fit));
  assert.ok(fit.right <= fit.panel, JSON.stringify(fit));
  // While it shows, each review redraws it.
  await setBody(page, 'Opening words here.\n\n# One\n\ntext\n\n## Two\n');
  await page.waitForFunction(() => [...document.querySelectorAll('#articleOutline button')].map((b) => b.textContent).join() === 'One,Two');
  // A heading chosen in the open outline closes it and selects the heading in the editor.
  await page.evaluate(() => document.querySelectorAll('#articleOutline button')[1].click());
  assert.equal(await page.evaluate(() => document.getElementById('workspaceDialog').open), false);
  assert.deepEqual(await selection(page), [34, 40]);
  // The editor is handed the focus once the page has drawn (focus.js): a
  // page busy starting its proofreader draws later.
  await page.waitForFunction(() => document.activeElement.id === 'editor', null, { timeout: 10000 }).catch(() => {});
  assert.equal(await page.evaluate(() => document.activeElement.id), 'editor');
  assert.deepEqual(await selection(page), [34, 40], 'the heading stays selected after the hand-over');
  await page.evaluate(() => { const d = document.getElementById('reviewOptionsDialog'); d.hidden = false; d.showModal(); });
  await page.waitForFunction(() => document.querySelectorAll('#sectionLengths p').length === 3);
  assert.deepEqual(await sections(), ['Opening · 3 words', 'One · 1 words', 'Two · 0 words']);
  await page.evaluate(() => document.getElementById('reviewOptionsDialog').close());

  // Closed again, it waits for the next showing, which draws the latest review only.
  await setBody(page, 'No headings at all.');
  await reviewed('4 words');
  assert.deepEqual((await outline()).buttons.map((b) => b[0]), ['One', 'Two'], 'the closed outline is left as it was');
  // As its opener does: the heading's click closed the dialog and hid it.
  await page.evaluate(() => { const d = document.getElementById('workspaceDialog'); d.hidden = false; d.showModal(); });
  await page.waitForFunction(() => document.getElementById('articleOutline').textContent === 'Your headings will appear here.');
  await page.evaluate(() => { const d = document.getElementById('reviewOptionsDialog'); d.hidden = false; d.showModal(); });
  await page.waitForFunction(() => document.querySelectorAll('#sectionLengths p').length === 1);
  assert.deepEqual(await sections(), ['Opening · 4 words']);
  await page.close();
});

test('learning from a sample suggests, then applies words and the threshold', async () => {
  const { page } = await fresh();
  await page.evaluate(() => {
    document.getElementById('learnSample').value = '   ';
    document.getElementById('btnLearnSample').click();
  });
  assert.equal(await page.textContent('#learnSuggestions'), 'Add a longer sample to get useful suggestions.');
  await page.evaluate(() => {
    document.getElementById('learnSample').value = 'Alpha beta. Alpha beta.';
    document.getElementById('btnLearnSample').click();
  });
  const labels = await page.evaluate(() => [...document.querySelectorAll('#learnSuggestions label')].map((l) => [l.textContent, l.querySelector('input').checked]));
  assert.deepEqual(labels, [
    [' Add repeated sample words to My voice words: alpha, beta', true],
    [' Set yellow sentence threshold near sample average (2 words)', false],
  ]);
  await page.evaluate(() => {
    document.querySelectorAll('#learnSuggestions input')[1].click();
    document.querySelector('#learnSuggestions button').click();
  });
  assert.equal(await page.textContent('#learnSuggestions'), 'Selected sample suggestions applied.');
  assert.equal(await page.inputValue('#personalWords'), 'alpha, beta');
  assert.equal(await page.inputValue('#yellowWords'), '10');
  await page.close();
});

test('without the bridge: a browser download and the copy fallbacks', async () => {
  const { page } = await fresh();
  await setBody(page, 'Body.', 'con');
  const [download] = await Promise.all([page.waitForEvent('download'), press(page, 'btnDownload')]);
  assert.equal(download.suggestedFilename(), '_con.md');
  const path = await download.path();
  const { readFileSync } = await import('node:fs');
  assert.equal(readFileSync(path, 'utf8'), '# con\n\nBody.');
  assert.equal(await page.textContent('#copyNote'), 'Downloaded _con.md (UTF-8, with headline).');

  await page.evaluate(() => {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: () => Promise.reject(new Error('denied')) } });
  });
  await press(page, 'btnCopy');
  await page.waitForFunction(() => document.getElementById('copyNote').textContent.startsWith('Copy needs'));
  assert.equal(await page.textContent('#copyNote'), 'Copy needs permission — text selected. Press Ctrl+C to copy.');
  assert.deepEqual(await selection(page), [0, 5]);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'editor');

  await page.evaluate(() => {
    window.__copied = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText: async (t) => { window.__copied.push(t); } } });
  });
  await press(page, 'btnCopy');
  await page.waitForFunction(() => document.getElementById('copyNote').textContent === 'Article copied.');
  assert.deepEqual(await page.evaluate(() => window.__copied), ['con\n\nBody.']);
  await page.close();
});

test('typing, pasting or dropping past the article limit is refused whole, with the sizes', async () => {
  const { page } = await fresh();
  const { ARTICLE_LIMIT } = await import('../../src/workspace/core/model.js');
  const { LIMIT_TEXT } = await import('../../src/workspace/editor/formatting.js');
  const near = 'a'.repeat(ARTICLE_LIMIT - 2);
  await setBody(page, near);
  const state = () => page.evaluate(() => ({
    length: document.getElementById('editor').value.length,
    notice: document.getElementById('copyNote').textContent,
  }));
  const caretAtEnd = () => page.evaluate(() => {
    const e = document.getElementById('editor');
    e.focus();
    e.setSelectionRange(e.value.length, e.value.length);
  });
  // Two keys fit; the third finds the article full.
  await caretAtEnd();
  await page.keyboard.type('bcd');
  assert.deepEqual(await state(), { length: ARTICLE_LIMIT, notice: LIMIT_TEXT.typed() });
  await page.keyboard.press('Enter');
  assert.equal((await state()).length, ARTICLE_LIMIT);
  // Formatting that would lengthen it is refused the same way.
  await page.evaluate(() => {
    document.getElementById('copyNote').textContent = '';
    document.getElementById('editor').setSelectionRange(0, 3);
    document.getElementById('formatBold').click();
  });
  assert.deepEqual(await state(), { length: ARTICLE_LIMIT, notice: LIMIT_TEXT.typed() });

  // Each insertion as the web view hands it over; a replacement of as many
  // units as it removes still fits.
  const insert = (kind, text, select) => page.evaluate(([k, t, s]) => {
    const e = document.getElementById('editor');
    e.focus();
    e.setSelectionRange(...s);
    const data = new DataTransfer();
    data.setData('text/plain', t);
    const event = k === 'paste'
      ? new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true })
      : new InputEvent('beforeinput', { inputType: 'insertFromDrop', dataTransfer: data, bubbles: true, cancelable: true });
    const kept = e.dispatchEvent(event);
    return { refused: !kept && k === 'drop', value: e.value.slice(-5) };
  }, [kind, text, select]);
  const cases = [
    // kind, text, selection, notice expected
    ['paste', 'xyz', [0, 0], LIMIT_TEXT.paste(ARTICLE_LIMIT + 3)],
    ['drop', 'x'.repeat(1200), [5, 10], LIMIT_TEXT.drop(ARTICLE_LIMIT + 1195)],
    ['paste', 'WXYZ', [ARTICLE_LIMIT - 4, ARTICLE_LIMIT], null],
  ];
  for (const [kind, text, select, notice] of cases) {
    await page.evaluate(() => { document.getElementById('copyNote').textContent = ''; });
    const seen = await insert(kind, text, select);
    const after = await state();
    if (notice) {
      assert.equal(after.length, ARTICLE_LIMIT, kind);
      assert.equal(after.notice, notice, kind);
      if (kind === 'drop') assert.equal(seen.refused, true);
    } else {
      assert.equal(seen.value, 'aWXYZ');
      assert.equal(after.notice, '');
    }
  }
  assert.match(LIMIT_TEXT.drop(ARTICLE_LIMIT + 1195), /would be 252 KB, and an article can hold at most 250 KB/);
});
