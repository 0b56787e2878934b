// The controller's wiring: features are wired in their order, and a function
// a feature calls that no feature offers stops start-up with its name.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { wireFeatures } from '../../../src/workspace/context.js';

test('a feature whose collaborator nobody offers fails at start-up, naming the feature and the collaborator', () => {
  const ctx = {};
  const features = [
    ['store', (c) => { c.scheduleSave = () => {}; }, ['setSaveState']],
    ['editor', (c) => { c.onTextInput = () => c.scheduleSave(); }, ['scheduleSave', 'recomputeFind']],
  ];
  assert.throws(() => wireFeatures(ctx, features),
    { message: 'Missing collaborators: store needs setSaveState; editor needs recomputeFind' });
});

test('a collaborator offered by a feature wired later is found, and each feature is wired once, in order', () => {
  const order = [];
  const ctx = {};
  wireFeatures(ctx, [
    ['editor', (c) => { order.push('editor'); c.onTextInput = () => c.recomputeFind(); }, ['recomputeFind']],
    ['find', (c) => { order.push('find'); c.recomputeFind = () => 'found'; }, []],
  ]);
  assert.deepEqual(order, ['editor', 'find']);
  assert.equal(ctx.onTextInput(), 'found');
});

test('a collaborator that is there but not a function counts as missing', () => {
  assert.throws(() => wireFeatures({ showNotice: 'text' }, [['close', () => {}, ['showNotice']]]),
    /close needs showNotice/);
});
