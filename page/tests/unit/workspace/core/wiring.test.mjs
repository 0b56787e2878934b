// The controller's wiring: features are wired in their order, each given
// what it names, and a function a feature calls that no feature answers
// stops start-up with its name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { wireFeatures } from '../../../../src/workspace/core/wiring.js';

test('a feature whose collaborator nobody offers fails at start-up, naming the feature and the collaborator', () => {
  const features = [
    ['store', () => ({ scheduleSave: () => {} }), [], ['setSaveState']],
    ['editor', (c) => ({ onTextInput: () => c.scheduleSave() }), [], ['scheduleSave', 'recomputeFind']],
  ];
  assert.throws(() => wireFeatures({}, features),
    { message: 'Missing collaborators: store needs setSaveState; editor needs recomputeFind' });
});

test('a collaborator offered by a feature wired later is found, and each feature is wired once, in order', () => {
  const order = [];
  const offered = wireFeatures({}, [
    ['editor', (c) => { order.push('editor'); return { onTextInput: () => c.recomputeFind() }; }, [], ['recomputeFind']],
    ['find', () => { order.push('find'); return { recomputeFind: () => 'found' }; }, [], []],
  ]);
  assert.deepEqual(order, ['editor', 'find']);
  assert.equal(offered.onTextInput(), 'found');
});

test('a collaborator that is there but not a function counts as missing', () => {
  assert.throws(() => wireFeatures({}, [['status', () => ({ showNotice: 'text' }), [], []],
    ['close', () => {}, [], ['showNotice']]]), /close needs showNotice/);
});

test('a feature is given only what it names, and a part nothing before it has stops start-up', () => {
  let seen = null;
  wireFeatures({ els: 'elements', clock: 'clock' }, [
    ['store', () => ({ store: 'the store', save: () => {} }), [], []],
    ['close', (given) => { seen = given; }, ['els', 'store'], ['save']],
  ]);
  assert.deepEqual(Object.keys(seen).sort(), ['els', 'save', 'store']);
  assert.throws(() => wireFeatures({}, [['close', () => {}, ['store'], []], ['store', () => ({ store: {} }), [], []]]),
    { message: 'close uses store, which nothing before it has' });
});

test('one name answered by two features stops start-up', () => {
  assert.throws(() => wireFeatures({}, [['find', () => ({ openFind: () => {} }), [], []],
    ['start-up', () => ({ openFind: () => {} }), [], []]]), { message: 'openFind is answered twice, the second time by start-up' });
});
