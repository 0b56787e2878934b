// The settings dialog in chromium: which control saves what, refusals that
// restore the control, the profile note, Reset, the rule selects, the word
// fields, applyPrefs and the panel system's focus rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useSettingsFixture, takeLog, setControl } from './settings-fixture.mjs';

const fixture = useSettingsFixture();

const prefsOf = (page) => page.evaluate(() => window.__w.prefs);

test('each control saves what it owns; preference-only changes rewrite the article only when dirty', async () => {
  const { page, errors } = await fixture.open();
  const appearance = ['applyPrefs'];
  // [control, value, event, preference written, calls when clean, calls when dirty]
  const rows = [
    ['themeSel', 'dark', 'change', ['theme', 'dark'], [...appearance, 'prefs'], [...appearance, 'save', 'prefs']],
    ['fontSize', '20', 'input', ['fontSize', 20], [...appearance, 'prefs'], [...appearance, 'save', 'prefs']],
    ['fontFamily', 'mono', 'change', ['fontFamily', 'mono'], [...appearance, 'prefs'], [...appearance, 'save', 'prefs']],
    ['lineHeight', '2.1', 'change', ['lineHeight', 2.1], [...appearance, 'prefs'], [...appearance, 'save', 'prefs']],
    ['optSpelling', false, 'change', ['spelling', false], ['analysis', 'prefs'], ['analysis', 'prefs']],
    ['optGrammar', false, 'change', ['grammar', false], ['analysis', 'prefs'], ['analysis', 'prefs']],
    ['proofreadingDialect', 'british', 'change', ['proofreadingDialect', 'british'], ['analysis', 'prefs'], ['analysis', 'prefs']],
    ['wpm', '250', 'change', ['wpm', 250], ['analysis', 'prefs'], ['analysis', 'save', 'prefs']],
    ['optQuotes', true, 'change', ['includeQuotes', true], ['analysis', 'prefs'], ['analysis', 'save', 'prefs']],
    ['optPrivate', true, 'change', ['privateSession', true],
      ['status:Private session — not saved', 'prefs'], ['status:Private session — not saved', 'save', 'prefs']],
    ['optPrivate', false, 'change', ['privateSession', false], ['status:—', 'prefs'], ['status:—', 'save', 'prefs']],
    ['optAutoSave', false, 'change', ['autosave', false], ['status:Autosave off', 'prefs'], ['status:Autosave off', 'save', 'prefs']],
    ['optAutoSave', true, 'change', ['autosave', true], ['prefs'], ['save', 'prefs']],
  ];
  for (const dirty of [false, true]) {
    for (const [id, value, event, [key, want], clean, whenDirty] of rows) {
      await page.evaluate((d) => { window.__w.dirty = d; }, dirty);
      await setControl(page, id, value, event);
      assert.deepEqual(await takeLog(page), dirty ? whenDirty : clean, `${id} ${value} dirty=${dirty}`);
      assert.equal((await prefsOf(page))[key], want, `${id} writes ${key}`);
    }
  }
  assert.equal(await page.evaluate(() => document.body.dataset.theme), 'dark');
  assert.equal(await page.evaluate(() => document.body.dataset.font), 'mono');
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--ed-font')), '20px');
  assert.equal(await page.evaluate(() => document.getElementById('fontVal').textContent), '20px');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the profile select writes the article and the preferences; with autosave off the preferences are saved too', async () => {
  const { page } = await fixture.open();
  await page.evaluate(() => { window.__w.prefs.profiles = { clear: { yellowWords: 30 } }; });
  await setControl(page, 'profileSel', 'essay');
  assert.deepEqual(await takeLog(page), ['analysis', 'save']);
  const seen = await page.evaluate(() => ({
    profile: window.__w.prefs.activeProfile, mode: window.__w.doc.modeId,
    yellow: document.getElementById('yellowWords').value, note: document.getElementById('customNote').textContent,
  }));
  assert.deepEqual(seen, { profile: 'essay', mode: 'essay', yellow: '35', note: '' });
  // Back to Clear: its change is intact.
  await setControl(page, 'profileSel', 'clear');
  assert.equal(await page.evaluate(() => document.getElementById('yellowWords').value), '30');
  assert.equal(await page.evaluate(() => document.getElementById('customNote').textContent), 'Customized (1 override).');
  await takeLog(page);

  await page.evaluate(() => { window.__w.prefs.autosave = false; });
  const changes = [
    ['profileSel', 'essay'],
    ['targetGrade', '10'],
    ['rule-passive', 'strict'],
  ];
  for (const [id, value] of changes) {
    await setControl(page, id, value);
    assert.deepEqual(await takeLog(page), ['analysis', 'save', 'prefs'], id);
  }
  await page.evaluate(() => document.getElementById('btnResetMode').click());
  assert.deepEqual(await takeLog(page), ['analysis', 'save', 'prefs'], 'reset');
  await page.close();
});

test('refused values put the control back silently; fractions and truncation as stated', async () => {
  const { page } = await fixture.open();
  const refused = [
    ['yellowWords', '101'], ['yellowWords', '45'], ['redWords', '7'], ['yellowGrade', '31'],
    ['targetGrade', '31'], ['targetGrade', ''], ['minGradeWords', '1e400'],
  ];
  for (const [id, value] of refused) {
    await setControl(page, id, value);
    assert.deepEqual(await takeLog(page), [], `${id} ${value}`);
    assert.deepEqual((await prefsOf(page)).profiles, {}, `${id} ${value} stores nothing`);
    const fields = await page.evaluate(() => ['targetGrade', 'yellowWords', 'redWords', 'yellowGrade', 'redGrade', 'minGradeWords']
      .map((k) => document.getElementById(k).value));
    assert.deepEqual(fields, ['8', '25', '40', '12', '16', '14'], `${id} ${value} restores`);
  }
  for (const value of ['99.5', '401', 'x']) {
    await setControl(page, 'wpm', value);
    assert.equal(await page.evaluate(() => document.getElementById('wpm').value), '200', `wpm ${value}`);
  }
  assert.deepEqual(await takeLog(page), []);
  await setControl(page, 'wpm', '333.9');
  assert.equal((await prefsOf(page)).wpm, 333);
  assert.equal(await page.evaluate(() => document.getElementById('wpm').value), '333');

  // A line spacing outside 1.2–2.5, and a dialect outside the five, change nothing.
  await page.evaluate(() => {
    for (const [id, v] of [['lineHeight', '3'], ['proofreadingDialect', 'klingon']]) {
      const o = document.createElement('option'); o.value = v; o.textContent = v;
      document.getElementById(id).append(o);
    }
  });
  await takeLog(page);
  await setControl(page, 'lineHeight', '3');
  await setControl(page, 'proofreadingDialect', 'klingon');
  assert.deepEqual(await takeLog(page), []);
  assert.equal(await page.evaluate(() => document.getElementById('lineHeight').value), '1.8');
  const p = await prefsOf(page);
  assert.equal(p.lineHeight, 1.8);
  assert.equal(p.proofreadingDialect, 'american');

  await setControl(page, 'yellowWords', '22.5');
  assert.equal((await prefsOf(page)).profiles.clear.yellowWords, 22.5);
  assert.equal(await page.evaluate(() => document.getElementById('yellowWords').value), '22.5');
  await page.close();
});

test('thresholds, rule switches and Reset: the entry, the note and the fields', async () => {
  const { page } = await fixture.open();
  const note = () => page.evaluate(() => document.getElementById('customNote').textContent);
  await setControl(page, 'yellowWords', '30');
  assert.deepEqual(await takeLog(page), ['analysis', 'save']);
  assert.equal(await note(), 'Customized (1 override).');

  // The first rule change stores all nine switches, counted as one field.
  await setControl(page, 'rule-passive', 'strict');
  let entry = (await prefsOf(page)).profiles.clear;
  assert.deepEqual(entry.rules, {
    passive: 'strict', adverb: true, intensifier: true, wordiness: true, hedge: 'note',
    filler: true, simpler: true, repeated: true, todo: true,
  });
  assert.equal(await note(), 'Customized (2 overrides).');
  await setControl(page, 'rule-adverb', 'off');
  await setControl(page, 'rule-hedge', 'off');
  await setControl(page, 'rule-todo', 'normal');
  entry = (await prefsOf(page)).profiles.clear;
  assert.equal(entry.rules.adverb, false);
  assert.equal(entry.rules.hedge, 'off');
  assert.equal(entry.rules.todo, 'normal');
  assert.equal(entry.rules.passive, 'strict');

  // The selects are rebuilt from the profile in force.
  await page.evaluate(() => window.settings.buildRuleToggles());
  const shown = await page.evaluate(() => [...document.querySelectorAll('#ruleToggles select')].map((s) => [s.dataset.rule, s.value]));
  assert.deepEqual(shown, [['passive', 'strict'], ['adverb', 'off'], ['intensifier', 'normal'], ['wordiness', 'normal'],
    ['filler', 'normal'], ['simpler', 'normal'], ['repeated', 'normal'], ['todo', 'normal'], ['hedge', 'off']]);
  // Each shows its label; its name, what a screen reader says, is in words.
  const named = await page.evaluate(() => [...document.querySelectorAll('#ruleToggles select')]
    .map((s) => [s.labels[0].textContent, s.getAttribute('aria-label') ?? s.labels[0].textContent]));
  assert.deepEqual(named, [['Passive voice notes', 'Passive voice notes'], ['Adverb (-ly) notes', 'Adverb notes, words ending in ly'],
    ['Intensifier notes', 'Intensifier notes'], ['Wordiness', 'Wordiness'], ['Filler openings', 'Filler openings'],
    ['Simpler words', 'Simpler words'], ['Repeated words', 'Repeated words'],
    ['Placeholder markers (TODO)', 'Placeholder markers such as TODO'], ['Hedges', 'Hedge handling']]);

  // Reset removes only the active profile's entry.
  await page.evaluate(() => { window.__w.prefs.profiles.essay = { redWords: 60 }; });
  await takeLog(page);
  await page.evaluate(() => document.getElementById('btnResetMode').click());
  assert.deepEqual(await takeLog(page), ['analysis', 'save']);
  assert.deepEqual((await prefsOf(page)).profiles, { essay: { redWords: 60 } });
  assert.equal(await note(), '');
  const fields = await page.evaluate(() => ['targetGrade', 'yellowWords', 'redWords', 'yellowGrade', 'redGrade', 'minGradeWords']
    .map((k) => document.getElementById(k).value));
  assert.deepEqual(fields, ['8', '25', '40', '12', '16', '14']);
  assert.equal(await page.evaluate(() => document.getElementById('rule-passive').value), 'normal');
  await page.close();
});

test('word fields become the article\'s lists: split, trimmed, limited, dirty, saved, analysed', async () => {
  const { page } = await fixture.open();
  await setControl(page, 'ignoredTerms', 'alpha,, beta,');
  assert.deepEqual(await takeLog(page), ['dirty', 'save', 'analysis']);
  const many = Array.from({ length: 320 }, (_, i) => `w${i}`).join(', ');
  await setControl(page, 'personalWords', many);
  await setControl(page, 'ignoredTerms', many);
  const doc = await page.evaluate(() => window.__w.doc);
  assert.equal(doc.personalWords.length, 300);
  assert.equal(doc.ignoredTerms.length, 200);
  await setControl(page, 'ignoredTerms', ' alpha ,, beta,');
  await page.evaluate(() => window.settings.renderWordLists());
  assert.equal(await page.evaluate(() => document.getElementById('ignoredTerms').value), 'alpha, beta');
  await page.close();
});

test('applyPrefs sets checks, body attributes, editor variables and controls', async () => {
  const { page } = await fixture.open();
  await page.evaluate(() => {
    Object.assign(window.__w.prefs, {
      spelling: false, grammar: true, proofreadingDialect: 'indian', theme: 'light', fontFamily: '', fontSize: 21,
      lineHeight: 2, wpm: 310, includeQuotes: true, exportHeadline: false, privateSession: true, autosave: false,
    });
    window.applyPrefs();
  });
  const seen = await page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const css = (n) => document.documentElement.style.getPropertyValue(n);
    return {
      spelling: $('optSpelling').checked, grammar: $('optGrammar').checked, dialect: $('proofreadingDialect').value,
      theme: document.body.dataset.theme, font: document.body.dataset.font, edFont: css('--ed-font'), edLh: css('--ed-lh'),
      fontVal: $('fontVal').textContent, slider: $('fontSize').value, family: $('fontFamily').value,
      spacingIndex: $('lineHeight').selectedIndex, wpm: $('wpm').value, quotes: $('optQuotes').checked,
      headline: $('optHeader').checked, priv: $('optPrivate').checked, autosave: $('optAutoSave').checked, themeSel: $('themeSel').value,
    };
  });
  assert.deepEqual(seen, {
    spelling: false, grammar: true, dialect: 'indian', theme: 'light', font: 'serif', edFont: '21px', edLh: '2',
    fontVal: '21px', slider: '21', family: 'serif', spacingIndex: -1, wpm: '310', quotes: true,
    headline: false, priv: true, autosave: false, themeSel: 'light',
  });
  await page.close();
});

test('panels: one open at a time, focus on the named control, back to the opener (the More button for one of its items) or to the editor', async () => {
  const { page } = await fixture.open();
  const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
  const open = () => page.evaluate(() => ['workspaceDialog', 'preferencesDialog', 'metricsDialog', 'reviewOptionsDialog']
    .filter((id) => document.getElementById(id).open));

  // Opened from a visible button, the settings give the focus back to it.
  await page.evaluate(() => {
    const b = document.createElement('button'); b.id = 'probe'; b.textContent = 'probe';
    b.addEventListener('click', () => window.panels.openPanel('preferencesDialog', 'themeSel'));
    document.querySelector('.masthead').append(b);
  });
  await page.click('#probe');
  assert.equal(await focused(), 'themeSel');
  await page.keyboard.press('Escape');
  assert.deepEqual(await open(), []);
  assert.equal(await focused(), 'probe');

  // From the More menu: the menu closes, Appearance shows, and the opener is
  // no longer shown, so the focus goes to the menu's own button.
  await page.click('#moreMenu > summary');
  await page.click('#openPreferences');
  assert.equal(await page.evaluate(() => document.getElementById('moreMenu').open), false);
  assert.equal(await focused(), 'themeSel');
  assert.equal(await page.evaluate(() => document.getElementById('settingsAppearancePanel').hidden), false);
  await page.click('#preferencesDialog [data-close]');
  const onMenuButton = () => page.evaluate(() => document.activeElement === document.querySelector('#moreMenu > summary'));
  assert.equal(await onMenuButton(), true, 'the More button');

  // Writing profile and rules… from Review options closes Review options.
  await page.evaluate(() => window.panels.openPanel('reviewOptionsDialog'));
  await page.click('#openRules');
  assert.deepEqual(await open(), ['preferencesDialog']);
  assert.equal(await page.evaluate(() => document.getElementById('reviewOptionsDialog').hidden), true);
  assert.equal(await focused(), 'profileSel');
  const sections = await page.evaluate(() => ['Appearance', 'Review', 'Library'].map((n) => [
    document.getElementById(`settings${n}Panel`).hidden, document.getElementById(`settings${n}`).getAttribute('aria-pressed')]));
  assert.deepEqual(sections, [[true, 'false'], [false, 'true'], [true, 'false']]);
  // Its opener went with the review options: the focus goes to what opened
  // those, the More button it was on.
  await page.keyboard.press('Escape');
  assert.equal(await onMenuButton(), true, 'the opener of the review options');

  // The leave question opens above a panel without closing it.
  await page.evaluate(() => window.panels.openPanel('metricsDialog'));
  await page.evaluate(() => window.panels.openPanel('leaveDialog', 'leaveKeep'));
  assert.deepEqual(await open(), ['metricsDialog']);
  assert.equal(await page.evaluate(() => document.getElementById('leaveDialog').open), true);
  await page.evaluate(() => window.panels.closePanel('leaveDialog'));
  await page.evaluate(() => window.panels.closePanel('metricsDialog'));

  // A lost opener gives the focus to the editor; while start-up runs, it leaves the focus alone.
  for (const initializing of [true, false]) {
    await page.evaluate((init) => {
      window.__w.initializing = init;
      const b = document.createElement('button'); b.id = 'gone'; document.body.append(b); b.focus();
      window.panels.openPanel('metricsDialog');
      b.remove();
      window.panels.closePanel('metricsDialog');
    }, initializing);
    // The editor, a text field, is handed the focus over a frame or two.
    if (!initializing) await page.waitForFunction(() => document.activeElement.id === 'editor');
    else await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    assert.equal(await focused() === 'editor', !initializing, `initializing=${initializing}`);
  }

  // Tabs of the articles dialog.
  await page.evaluate(() => window.panels.showNavigation('outline'));
  let tabs = await page.evaluate(() => ({
    lib: document.getElementById('libraryPanel').hidden, outline: document.getElementById('outlinePanel').hidden,
    heading: document.getElementById('workspaceHeading').textContent,
    pressed: [document.getElementById('navArticles').ariaPressed, document.getElementById('navOutline').ariaPressed],
  }));
  assert.deepEqual(tabs, { lib: true, outline: false, heading: 'Article outline', pressed: ['false', 'true'] });
  await page.evaluate(() => window.panels.showNavigation('articles'));
  tabs = await page.evaluate(() => ({
    lib: document.getElementById('libraryPanel').hidden, portable: document.getElementById('portableLibrary').hidden,
    heading: document.getElementById('workspaceHeading').textContent,
  }));
  assert.deepEqual(tabs, { lib: false, portable: true, heading: 'Your articles' });
  assert.deepEqual(await takeLog(page), ['renderLibrary']);
  await page.close();
});
