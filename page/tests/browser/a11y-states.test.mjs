// Accessibility in use: the built page, fully wired, over a scripted desktop
// library, driven by keys through its real states (Review with a note open,
// All notes, each panel, each settings section, the clear confirmation, the
// articles dialog with its list and with trash, the leave question) in each
// palette. In every state axe finds nothing serious, Tab and Shift+Tab go
// round every shown, enabled control in document order without the focus
// ever resting on the page body, and each panel gives the focus back where
// it belongs when it closes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { useBrowserPage, installBridge } from './harness.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const shared = useBrowserPage();

// The recording bridge over a library of two articles and one in trash (the
// first with notes of many kinds, one of them on a doubled space), autosave
// off so that an edit makes leaving ask.
const art = (id, title, updatedAt, body, extra = {}) => ({
  id, title, body, modeId: 'clear', createdAt: '2024-01-01T00:00:00.000Z', updatedAt,
  ruleOverrides: {}, ignoredRuleIds: [], ignoredTerms: [], personalWords: [], ...extra,
});
const LIBRARY = {
  prefs: { autosave: false, workspace: { activeId: 'a1', positions: {} } },
  articles: [
    art('a1', 'First', '2024-05-02T10:00:00.000Z',
      '# Notes\n\nThe report was written by the the team in order to explain very really hard things. We utilize  tools. We recieve mail.'),
    art('a2', 'Second', '2024-05-01T10:00:00.000Z', 'Another short article.'),
    art('a3', 'Old', '2024-04-01T10:00:00.000Z', 'Put away.', { trashedAt: '2024-04-02T10:00:00.000Z' }),
  ],
};

// Installed before any page script: helpers the test reads the focus with.
function scriptedPage() {
  // A stable, readable key per element: its id, else its tag and name, and a number.
  const numbers = new WeakMap();
  let next = 0;
  const byKey = new Map();
  const key = (el) => {
    if (!el || el === document.body || el === document.documentElement) return 'BODY';
    if (!numbers.has(el)) numbers.set(el, next += 1);
    const name = el.getAttribute('aria-label') || el.textContent.trim().slice(0, 30);
    const k = el.id || `${el.tagName.toLowerCase()} "${name}" #${numbers.get(el)}`;
    byKey.set(k, el);
    return k;
  };
  const shown = (el) => el.getClientRects().length > 0
    && el.checkVisibility({ visibilityProperty: true, contentVisibilityAuto: true });
  const CONTROLS = 'a[href], button, input, select, textarea, summary, [tabindex], [contenteditable="true"]';
  window.__a11y = {
    active: () => key(document.activeElement),
    // Every control the keyboard should reach now, in document order: inside
    // the top modal dialog when one is open, else anywhere not inert.
    expected() {
      const modal = document.getElementById('leaveDialog').open ? document.getElementById('leaveDialog')
        : [...document.querySelectorAll('dialog')].find((d) => d.open && d.matches(':modal'));
      const scope = modal || document.body;
      const controls = [...scope.querySelectorAll(CONTROLS)].filter((el) => {
        if (el.disabled || el.tabIndex < 0 || el.closest('[inert]')) return false;
        if (el.tagName === 'INPUT' && el.type === 'hidden') return false;
        if (el.tagName === 'SUMMARY' && el.parentElement.querySelector(':scope > summary') !== el) return false;
        return shown(el);
      });
      return controls.map(key);
    },
    // The browser also stops on a box whose content scrolls, so that it can
    // be scrolled by keys (a long settings section scrolls its dialog).
    scrolls(k) {
      const el = byKey.get(k);
      return !!el && /^(auto|scroll)$/.test(getComputedStyle(el).overflowY) && el.scrollHeight > el.clientHeight && shown(el);
    },
  };
}

const press = (page, keys) => page.keyboard.press(keys);
const active = (page) => page.evaluate(() => window.__a11y.active());
const waitFor = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 30000 });
const focusOn = async (page, selector) => { await page.focus(selector); };

/** Activates a control from the keyboard, as the writer would. */
async function activate(page, selector) {
  await focusOn(page, selector);
  await press(page, 'Enter');
}

async function seriousViolations(page) {
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations;
  });
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => `${n.target.join(' ')} ${n.html.slice(0, 120)}`).join(', ')}`);
}

/**
 * Presses `key` until the focus comes back to where the round began; answers
 * the elements reached in order. The page body may be passed only where the
 * round leaves the page for the browser's own controls and comes back in.
 */
async function round(page, key) {
  await press(page, key);
  // A round that begins by leaving the page begins at the next stop.
  if (await active(page) === 'BODY') await press(page, key);
  const first = await active(page);
  const seen = [first];
  for (let i = 0; i < 150; i += 1) {
    await press(page, key);
    const now = await active(page);
    if (now === first) return seen;
    seen.push(now);
  }
  throw new Error(`${key} never came back to ${first}: ${seen.join(' | ')}`);
}

/**
 * The round begun at `first`. The page body may show only once, where the
 * round leaves the page for the browser's own controls and comes back in.
 */
async function unwrap(page, round, first, last, expected) {
  const stops = [];
  for (const k of round) {
    if (k === 'BODY' || expected.includes(k)) stops.push(k);
    else assert.ok(await page.evaluate((x) => window.__a11y.scrolls(x), k), `the focus rested on ${k}, neither a control nor a scrolling box`);
  }
  const seen = stops;
  const body = seen.flatMap((k, i) => (k === 'BODY' ? [i] : []));
  const rest = seen.filter((k) => k !== 'BODY');
  assert.ok(body.length <= 1, `the focus rested on the page body more than once: ${seen.join(' | ')}`);
  if (body.length === 1) {
    const at = body[0];
    const around = [seen[(at + seen.length - 1) % seen.length], seen[(at + 1) % seen.length]];
    assert.deepEqual(around, [last, first], `the focus rested on the page body mid-round: ${seen.join(' | ')}`);
  }
  const from = rest.indexOf(first);
  return from < 0 ? rest : [...rest.slice(from), ...rest.slice(0, from)];
}

/** Tab and Shift+Tab both go round exactly the controls shown, in document order. */
async function checkKeyboard(page, name) {
  const expected = await page.evaluate(() => window.__a11y.expected());
  assert.ok(expected.length > 0, `${name}: no control to reach`);
  // The round ends one control past where it began: mark the start to come back to it.
  const start = await page.evaluate(() => {
    document.activeElement.dataset.roundStart = '';
    return window.__a11y.active();
  });
  const forward = await unwrap(page, await round(page, 'Tab'), expected[0], expected.at(-1), expected);
  assert.deepEqual(forward, expected, `${name}: Tab order`);
  const back = await unwrap(page, await round(page, 'Shift+Tab'), expected.at(-1), expected[0], expected);
  assert.deepEqual(back, [...expected].reverse(), `${name}: Shift+Tab order`);
  await page.evaluate(() => {
    const el = document.querySelector('[data-round-start]');
    delete el.dataset.roundStart;
    el.focus();
  });
  assert.equal(await active(page), start, `${name}: back at the start`);
}

const isOpen = (page, id) => page.evaluate((i) => document.getElementById(i).open === true, id);
const hidden = (page, id) => page.evaluate((i) => document.getElementById(i).hidden, id);
const openEntry = (title) => `#libraryList .article-entry[aria-label^="Open ${title}, "]`;

// The states in the order a writer goes through them: `enter` starts where
// the row before ended; `focus` is where entering puts the focus; `exit`
// closes what `enter` opened and `returns` is where the focus then is.
const STATES = [
  {
    name: 'Write view',
    enter: async () => {},
  },
  {
    name: 'Review with a note open',
    enter: async (page) => {
      await focusOn(page, '#editor');
      // From Write, F2 switches to Review; once the notes are in, it steps to one.
      await press(page, 'F2');
      await waitFor(page, () => document.body.dataset.review === 'review' && document.querySelector('#issues .note-category'));
      await press(page, 'F2');
    },
    focus: 'noteCategory',
  },
  {
    name: 'All notes',
    enter: (page) => activate(page, '#allNotes'),
    focus: 'findingGroup',
    exit: (page) => activate(page, '#closeFindings'),
    returns: 'issues',
  },
  {
    // A spelling note: its proposal, the suggestion chooser, Apply and Keep this word.
    name: 'Review with a spelling note open',
    enter: async (page) => {
      // The spelling notes come with proofreading, which on a loaded machine
      // may still be setting its checker up: wait for its answer first.
      const proofread = () => page.evaluate(() => document.getElementById('proofreadingStatus').textContent);
      await page.waitForFunction(() => /checked offline/.test(document.getElementById('proofreadingStatus').textContent),
        null, { timeout: 150000 }).catch(async (e) => assert.fail(`${e.message}; proofreading says "${await proofread()}"`));
      for (let i = 0; i < 20 && !await page.evaluate(() => !!document.getElementById('correctionChoice')); i += 1) {
        await press(page, 'F2');
      }
      assert.ok(await page.evaluate(() => !!document.getElementById('correctionChoice')), 'F2 reaches the spelling note');
    },
    focus: 'noteCategory',
    // Choosing another suggestion redraws the card, the focus back on the chooser.
    exit: async (page) => {
      const before = await page.evaluate(() => document.getElementById('correctionChoice').value);
      await focusOn(page, '#correctionChoice');
      await press(page, 'ArrowDown');
      await waitFor(page, (v) => document.getElementById('correctionChoice').value !== v, before);
    },
    returns: 'correctionChoice',
  },
  {
    name: 'Review options',
    enter: (page) => activate(page, '#reviewOptions'),
    exit: (page) => press(page, 'Escape'),
    returns: 'reviewOptions',
  },
  {
    name: 'Article details from the word count',
    enter: (page) => activate(page, '#openMetrics'),
    exit: (page) => press(page, 'Escape'),
    returns: 'openMetrics',
  },
  {
    // Its opener went with the review options: the focus goes back to what opened them.
    name: 'Readability details from the review options',
    enter: async (page) => {
      await activate(page, '#reviewOptions');
      await activate(page, '#openReviewMetrics');
    },
    exit: (page) => press(page, 'Escape'),
    returns: 'reviewOptions',
  },
  {
    name: 'Settings on Review, from the writing profile',
    enter: async (page) => {
      await activate(page, '#reviewOptions');
      await activate(page, '#openRules');
    },
    focus: 'profileSel',
  },
  { name: 'Settings on Appearance', enter: (page) => activate(page, '#settingsAppearance'), focus: 'settingsAppearance' },
  { name: 'Settings on Library', enter: (page) => activate(page, '#settingsLibrary'), focus: 'settingsLibrary' },
  {
    // Escape closes only the confirmation; the settings stay open.
    name: 'Clear confirmation',
    enter: (page) => activate(page, '#btnClearData'),
    focus: 'clearCancel',
    exit: async (page) => {
      await press(page, 'Escape');
      assert.equal(await isOpen(page, 'preferencesDialog'), true, 'the settings stay open');
      assert.equal(await hidden(page, 'clearConfirmDialog'), true, 'the confirmation is gone');
    },
    returns: 'btnClearData',
  },
  {
    name: 'Clear confirmation, cancelled',
    enter: (page) => activate(page, '#btnClearData'),
    focus: 'clearCancel',
    exit: async (page) => {
      await press(page, 'Enter');
      assert.equal(await hidden(page, 'clearConfirmDialog'), true, 'the confirmation is gone');
    },
    returns: 'btnClearData',
    // The settings were opened from the review options, which are gone:
    // back to what opened those.
    after: async (page) => {
      await press(page, 'Escape');
      assert.equal(await active(page), 'reviewOptions', 'closing the settings');
    },
  },
  {
    name: 'Settings from More',
    enter: async (page) => {
      await activate(page, '#moreMenu > summary');
      await activate(page, '#openPreferences');
    },
    focus: 'themeSel',
    exit: (page) => press(page, 'Escape'),
    // Its opener is inside the More menu, closed when the settings opened:
    // the menu's own button stands for it.
    returnsTo: '#moreMenu > summary',
  },
  {
    name: 'Articles with the list',
    enter: (page) => activate(page, '#openArticles'),
    focus: 'librarySearch',
  },
  {
    name: 'Articles with trash',
    enter: async (page) => {
      await activate(page, '#workspaceDialog .library-tools details > summary');
      await focusOn(page, '#libraryTrash');
      await press(page, 'Space');
      await waitFor(page, () => document.querySelector('#libraryList .article-entry[aria-label^="Open Old, "]'));
    },
    focus: 'libraryTrash',
    exit: async (page) => {
      await press(page, 'Space');
      await waitFor(page, () => document.querySelector('#libraryList .article-entry[aria-label^="Open Second, "]'));
      // Escape first closes the open disclosure, back on its summary; then the dialog.
      await press(page, 'Escape');
      assert.equal(await page.evaluate(() => document.activeElement.matches('.library-tools details:not([open]) > summary')), true,
        'Escape closes Library options onto its summary');
      assert.equal(await isOpen(page, 'workspaceDialog'), true, 'the articles stay open');
      await press(page, 'Escape');
    },
    returns: 'openArticles',
  },
  {
    // An unsaved edit with autosave off: opening another article asks.
    name: 'Leave question',
    enter: async (page) => {
      // At the end: the review left a note's passage selected.
      await focusOn(page, '#editor');
      await press(page, 'Control+End');
      await page.keyboard.type(' More.');
      await activate(page, '#openArticles');
      await activate(page, openEntry('Second'));
      await waitFor(page, () => document.getElementById('leaveDialog').open);
    },
    focus: 'leaveKeep',
    exit: async (page) => {
      await press(page, 'Escape');
      await waitFor(page, () => !document.getElementById('leaveDialog').open);
      // The switch it stopped gives the workspace back.
      await waitFor(page, () => !document.getElementById('libraryNew').disabled);
      assert.equal(await page.evaluate(() => document.getElementById('docTitle').value), 'First', 'the article stays');
    },
    returnsTo: openEntry('Second'),
    after: async (page) => {
      await press(page, 'Escape');
      assert.equal(await active(page), 'openArticles', 'closing the articles');
    },
  },
  {
    // "New article" is in the More menu, closed once it is chosen: kept
    // working, the focus goes to the menu's button, never to the page body.
    name: 'Leave question from New article',
    enter: async (page) => {
      await activate(page, '#moreMenu > summary');
      await activate(page, '#btnNew');
      await waitFor(page, () => document.getElementById('leaveDialog').open);
    },
    focus: 'leaveKeep',
    exit: async (page) => {
      await press(page, 'Escape');
      await waitFor(page, () => !document.getElementById('leaveDialog').open && !document.getElementById('btnNew').disabled);
    },
    returnsTo: '#moreMenu > summary',
  },
  {
    name: 'Outline',
    enter: async (page) => {
      await activate(page, '#moreMenu > summary');
      await activate(page, '#openOutline');
    },
    focus: 'navOutline',
    exit: (page) => press(page, 'Escape'),
    returnsTo: '#moreMenu > summary',
  },
];

// Each palette is chosen through the settings' theme select; the system
// palette follows the system's scheme.
const PALETTES = [
  { theme: 'light', scheme: 'light', bg: 'rgb(250, 249, 247)' },
  { theme: 'dark', scheme: 'light', bg: 'rgb(25, 24, 22)' },
  { theme: 'system', scheme: 'dark', bg: 'rgb(25, 24, 22)' },
];

async function choosePalette(page, { theme, scheme, bg }) {
  await page.emulateMedia({ colorScheme: scheme });
  await activate(page, '#moreMenu > summary');
  await activate(page, '#openPreferences');
  await page.selectOption('#themeSel', theme);
  await press(page, 'Escape');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), bg, `${theme} palette`);
}

async function openApp() {
  const page = await shared.browser.context.newPage();
  await page.setViewportSize({ width: 1180, height: 760 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await installBridge(page, { library: LIBRARY });
  await page.addInitScript(scriptedPage);
  await page.goto(shared.server.url, { waitUntil: 'load' });
  await waitFor(page, () => !document.getElementById('editor').disabled && document.getElementById('docTitle').value === 'First');
  await page.evaluate(axeSource);
  return { page, errors };
}

test('every state in every palette: nothing serious for axe, every control in order by keys, the focus given back', async (t) => {
  const { page, errors } = await openApp();
  for (const palette of PALETTES) {
    await choosePalette(page, palette);
    for (const state of STATES) {
      await t.test(`${state.name} (${palette.theme}, system ${palette.scheme})`, async () => {
        await state.enter(page);
        // A text field is handed the focus a frame later (the case below).
        if (state.focus) {
          await waitFor(page, (id) => window.__a11y.active() === id, state.focus).catch(() => {});
          assert.equal(await active(page), state.focus, 'the focus on entering');
        }
        // Past the first palette only the colours change, and behind a modal
        // dialog's backdrop axe leaves contrast undecided: those are checked
        // where no modal dialog is open.
        const first = palette === PALETTES[0];
        if (first || !await page.evaluate(() => !!document.querySelector('dialog:modal'))) {
          assert.deepEqual(await seriousViolations(page), []);
        }
        // The keys are walked once; the palette changes nothing they reach.
        if (first) {
          await checkKeyboard(page, state.name);
        }
        if (state.returnsTo) {
          // The element the focus left from, identified before the exit.
          const target = await page.evaluate((s) => {
            const el = document.querySelector(s);
            el.dataset.probe = 'opener';
            return el.isConnected;
          }, state.returnsTo);
          assert.ok(target);
        }
        if (state.exit) await state.exit(page);
        if (state.returns) assert.equal(await active(page), state.returns, 'the focus given back');
        if (state.returnsTo) {
          assert.equal(await page.evaluate(() => document.activeElement?.dataset?.probe), 'opener',
            `the focus given back to ${state.returnsTo}, not ${await active(page)}`);
        }
        if (state.after) await state.after(page);
      });
    }
  }
  assert.deepEqual(errors, [], 'no page errors');
  await page.close();
});

test('a text field that takes the focus as a panel opens or closes is handed it: the caret waits outside it (and outside a dialog just opened) first, then keys land in it', async () => {
  const { page, errors } = await openApp();
  // Where the focus and the caret are, read in the turn of the action itself.
  await page.evaluate(() => {
    window.__atOnce = (id) => {
      const el = document.getElementById(id);
      const at = document.getSelection().anchorNode;
      const dialog = el.closest('dialog');
      return {
        focused: document.activeElement === el,
        caretInside: !!at && (el.contains(at) || at.contains(el)),
        // Nor in the dialog just opened, which the screen reader would then take as entered silently.
        caretInDialog: !!at && !!dialog && dialog.contains(at),
      };
    };
  });
  const cases = [
    ['Your articles opened', 'librarySearch', () => {
      document.getElementById('openArticles').click();
      return window.__atOnce('librarySearch');
    }],
    ['Article details closed, opened from the editor', 'editor', () => {
      document.getElementById('editor').focus();
      document.getElementById('openMetrics').click();
      document.querySelector('[data-close="metricsDialog"]').click();
      return window.__atOnce('editor');
    }],
  ];
  for (const [what, field, action] of cases) {
    // A screen reader takes a caret moving into a field before its focus as the focus having come silently.
    assert.deepEqual(await page.evaluate(action), { focused: false, caretInside: false, caretInDialog: false },
      `${what}: the caret first waits in text outside the field`);
    await waitFor(page, (id) => document.activeElement?.id === id, field);
    const [before, start] = await page.evaluate((id) => [document.getElementById(id).value, document.getElementById(id).selectionStart], field);
    await page.keyboard.type('ab');
    assert.equal(await page.evaluate((id) => document.getElementById(id).value, field), before.slice(0, start) + 'ab' + before.slice(start), `${what}: the keys land at the caret`);
    await page.evaluate(() => { for (const d of document.querySelectorAll('dialog[open]')) d.querySelector('[data-close]').click(); });
  }
  assert.deepEqual(errors, [], 'no page errors');
  await page.close();
});
