// The profile's rule selects: one per rule the profile switches, hedges last
// with words of their own, and what a choice stores.
import { RULE_IDS } from '../core/model.js';

/**
 * The labels of the rule selects (hedges come last, apart), and the name in
 * words of a label a screen reader would read with its symbols by name.
 */
const RULE_LABELS = {
  passive: ['Passive voice notes'],
  adverb: ['Adverb (-ly) notes', 'Adverb notes, words ending in ly'],
  intensifier: ['Intensifier notes'],
  wordiness: ['Wordiness'],
  filler: ['Filler openings'],
  simpler: ['Simpler words'],
  repeated: ['Repeated words'],
  todo: ['Placeholder markers (TODO)', 'Placeholder markers such as TODO'],
};
/** The rule selects, in the order they are shown: id, label, name in words or none. */
const RULE_ROWS = RULE_IDS.map((id) => [id, ...RULE_LABELS[id]]);

/** What a rule select shows for a stored switch. */
export function ruleChoice(value) {
  if (value === false || value === 'off') return 'off';
  if (value === 'strict') return 'strict';
  return 'normal';
}

/** What a rule select stores for a choice; hedges have their own words. */
export function ruleValue(rule, choice) {
  if (rule === 'hedge') return choice === 'off' ? 'off' : choice === 'strict' ? 'strict' : 'note';
  if (choice === 'off') return false;
  return choice === 'strict' ? 'strict' : 'normal';
}

/**
 * Draws the rule selects into `box` anew for the switches in force.
 * @param {HTMLElement} box
 * @param {Record<string, any>} rules
 * @param {(rule: string, choice: string) => void} onChange
 */
export function drawRuleSelects(box, rules, onChange) {
  box.replaceChildren();
  const addRow = (rule, label, options, ariaLabel) => {
    const row = document.createElement('div');
    row.className = 'prow';
    const id = `rule-${rule}`;
    const lab = document.createElement('label');
    lab.htmlFor = id;
    lab.textContent = label;
    const select = document.createElement('select');
    select.id = id;
    select.dataset.rule = rule;
    if (ariaLabel) select.setAttribute('aria-label', ariaLabel);
    for (const [value, text] of options) {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = text;
      select.append(option);
    }
    // Hedges name their normal choice "note"; a value no option has would show a blank control.
    const choice = ruleChoice(rules[rule]);
    select.value = rule === 'hedge' && choice === 'normal' ? 'note' : choice;
    select.addEventListener('change', () => onChange(rule, select.value));
    row.append(lab, select);
    box.append(row);
  };
  for (const [rule, label, spoken] of RULE_ROWS) {
    if (Object.hasOwn(rules, rule)) addRow(rule, label, [['off', 'Off'], ['normal', 'Normal'], ['strict', 'Strict']], spoken);
  }
  addRow('hedge', 'Hedges', [['off', 'Off'], ['note', 'Normal'], ['strict', 'Strict']], 'Hedge handling');
}
