// The host's native menu and the page's menu table name the same ids in the
// same order, so a menu item can neither go unanswered nor be answered twice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { MENU_ITEMS } from '../../../../src/workspace/core/menu.js';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..', '..');

test("the host's own menu items are the table's rows, in order", () => {
  const source = readFileSync(join(root, 'host', 'src', 'main', 'menu.cpp'), 'utf8');
  const hostIds = [...source.matchAll(/\bown\("([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(hostIds, MENU_ITEMS.map((item) => item.id));
});
