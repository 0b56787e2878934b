// The controller's wiring: features are wired in their order, each given
// what it names, what each answers is what its row offers, and a function a
// feature calls that no feature answers stops start-up with its name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { wireFeatures } from '../../../../src/workspace/core/wiring.js';
import { FEATURES } from '../../../../src/workspace/core/features.js';

/** A row of the table: what each feature offers is what it answers. */
const row = (feature, wire, uses, calls, offers = []) => ({ job: 'test', feature, wire, uses, offers, calls });

test('a feature whose collaborator nobody offers fails at start-up, naming the feature and the collaborator', () => {
  const features = [
    row('store', () => ({ scheduleSave: () => {} }), [], ['setSaveState'], ['scheduleSave']),
    row('editor', (c) => ({ onTextInput: () => c.scheduleSave() }), [], ['scheduleSave', 'recomputeFind'], ['onTextInput']),
  ];
  assert.throws(() => wireFeatures({}, features),
    { message: 'Missing collaborators: store needs setSaveState; editor needs recomputeFind' });
});

test('a collaborator offered by a feature wired later is found, and each feature is wired once, in order', () => {
  const order = [];
  const offered = wireFeatures({}, [
    row('editor', (c) => { order.push('editor'); return { onTextInput: () => c.recomputeFind() }; }, [], ['recomputeFind'],
      ['onTextInput']),
    row('find', () => { order.push('find'); return { recomputeFind: () => 'found' }; }, [], [], ['recomputeFind']),
  ]);
  assert.deepEqual(order, ['editor', 'find']);
  assert.equal(offered.onTextInput(), 'found');
});

test('a collaborator that is there but not a function counts as missing', () => {
  assert.throws(() => wireFeatures({}, [row('status', () => ({ showNotice: 'text' }), [], [], ['showNotice']),
    row('close', () => {}, [], ['showNotice'])]), /close needs showNotice/);
});

test('a feature is given only what it names, and a part nothing before it has stops start-up', () => {
  let seen = null;
  wireFeatures({ els: 'elements', clock: 'clock' }, [
    row('store', () => ({ store: 'the store', save: () => {} }), [], [], ['store', 'save']),
    row('close', (given) => { seen = given; }, ['els', 'store'], ['save']),
  ]);
  assert.deepEqual(Object.keys(seen).sort(), ['els', 'save', 'store']);
  assert.throws(() => wireFeatures({}, [row('close', () => {}, ['store'], []), row('store', () => ({ store: {} }), [], [], ['store'])]),
    { message: 'close uses store, which nothing before it has' });
});

test('one name answered by two features stops start-up', () => {
  assert.throws(() => wireFeatures({}, [row('find', () => ({ openFind: () => {} }), [], [], ['openFind']),
    row('start-up', () => ({ openFind: () => {} }), [], [], ['openFind'])]),
  { message: 'openFind is answered twice, the second time by start-up' });
});

test('what a feature answers and what its row offers differ: start-up stops, naming the feature and the names', () => {
  const cases = [
    ['answered, not in the row', row('find', () => ({ openFind: () => {}, closeFind: () => {} }), [], [], ['openFind']),
      'find offers closeFind, which its row does not declare'],
    ['in the row, not answered', row('find', () => ({ openFind: () => {} }), [], [], ['openFind', 'closeFind', 'findOpen']),
      'find declares closeFind, findOpen, which it does not offer'],
    ['a row that offers nothing answers one', row('openers', () => ({ openPanel: () => {} }), [], []),
      'openers offers openPanel, which its row does not declare'],
  ];
  for (const [what, feature, message] of cases) {
    assert.throws(() => wireFeatures({}, [feature]), { message }, what);
  }
});

test('the table: each feature\'s job is the folder its wiring comes from, no name is offered twice, every name called is offered', () => {
  const source = readFileSync(new URL('../../../../src/workspace/core/features.js', import.meta.url), 'utf8');
  const folderOf = new Map();
  for (const [, names, from] of source.matchAll(/import \{([^}]+)\} from '([^']+)'/g)) {
    const folder = from.startsWith('./') ? 'core' : from.split('/')[1];
    for (const name of names.split(',')) folderOf.set(name.trim(), folder);
  }
  const offeredBy = new Map();
  for (const { job, feature, wire, offers } of FEATURES) {
    assert.equal(job, folderOf.get(wire.name), feature);
    for (const name of offers) {
      assert.equal(offeredBy.get(name), undefined, `${name} offered by ${offeredBy.get(name)} and ${feature}`);
      offeredBy.set(name, feature);
    }
  }
  const unoffered = FEATURES.flatMap(({ feature, calls }) => calls.filter((n) => !offeredBy.has(n)).map((n) => `${feature}: ${n}`));
  assert.deepEqual(unoffered, []);
});
