// One table of actions. Buttons, keyboard shortcuts and the native menu
// (which reaches the page by clicking element ids) all dispatch the same id,
// so an action has one name and one place that decides whether it runs.
import { MENU_ITEMS } from './menu.js';

const always = () => true;
const nothing = () => {};

/** The actions the page offers; each feature defines the ones it owns. */
const ACTION_IDS = [
  ...MENU_ITEMS.filter((item) => item.action).map((item) => item.id),
  'export-txt', 'copy', 'print', 'find-next', 'find-prev', 'view-read', 'outline', 'articles', 'settings', 'metrics',
  'format-bold', 'format-italic', 'format-heading', 'format-list',
  'next-note', 'prev-note', 'sample', 'retry-library', 'export-unavailable',
];

/**
 * @returns {{ define(id: string, spec: { run: Function, enabled?: () => boolean }): void,
 *   dispatch(id: string, ...args: any[]): any, enabled(id: string): boolean,
 *   bind(el: EventTarget, id: string): void, has(id: string): boolean }}
 */
export function createActions() {
  const table = new Map(ACTION_IDS.map((id) => [id, { run: nothing, enabled: always }]));
  const actions = {
    define(id, { run, enabled = always }) {
      if (typeof run !== 'function') throw new TypeError(`action ${id} needs a run function`);
      table.set(id, { run, enabled });
    },
    has: (id) => table.has(id),
    enabled(id) {
      const a = table.get(id);
      return !!a && a.enabled() !== false;
    },
    /** Runs the action when it exists and is enabled; answers what it answers. */
    dispatch(id, ...args) {
      const a = table.get(id);
      if (!a || a.enabled() === false) return undefined;
      return a.run(...args);
    },
    /** A click on the element runs the action. */
    bind(el, id) {
      el.addEventListener('click', (event) => actions.dispatch(id, event));
    },
  };
  return actions;
}
