// The desktop bridge: wraps the shell's page API into __QUORLIN_DESKTOP__ and
// turns the host's two events into the page's own actions. In an ordinary
// browser there is no shell object, nothing is defined and the page keeps to
// its single-draft mode. The page build bundles it with the menu table.
import { MENU_ITEMS } from '../src/workspace/core/menu.js';
import { handFocus, writingPlace } from '../src/workspace/core/focus.js';

(function () {
  'use strict';
  var shell = window.__QUORLIN_SHELL__;
  var core = shell && shell.core;
  if (!core || typeof core.invoke !== 'function') return;
  var invoke = core.invoke;

  // The shell's own promise: replies and failure texts pass through unchanged.
  function call(command, args) {
    return invoke.call(core, command, args || {});
  }

  // One command after the other: the folder is chosen before the library is
  // loaded, because loading it migrates the old draft into that folder.
  function loadDoc() {
    // The host tells only the first load after the page came back from an
    // ended view process.
    var viewRestarted = false;
    return call('quorlin_load')
      .then(function (state) {
        viewRestarted = !!state && state.view_restarted === true;
        if (!state || state.needs_folder !== true) return state;
        return call('quorlin_choose_folder').then(function () {
          return call('quorlin_load');
        });
      })
      .then(function (state) {
        return call('quorlin_library_load').then(function (listing) {
          var recoveredIds = listing && Array.isArray(listing.recovered) ? listing.recovered : [];
          return {
            doc: null,
            prefs: state.prefs === undefined ? null : state.prefs,
            articles: listing.articles,
            location: state.location,
            recovered: state.recovered === true || recoveredIds.length > 0,
            // Which articles came from a backup, and which could not be read at all.
            recoveredIds: recoveredIds.slice(),
            unreadable: listing && Array.isArray(listing.unreadable) ? listing.unreadable.slice() : [],
            // Article files too large to read, each { id, size }.
            tooLong: listing && Array.isArray(listing.tooLong) ? listing.tooLong.slice() : [],
            viewRestarted: viewRestarted || state.view_restarted === true,
          };
        });
      });
  }

  window.__QUORLIN_DESKTOP__ = {
    loadDoc: loadDoc,
    retryLibrary: function () {
      return call('quorlin_library_retry');
    },
    library: true,
    chooseFolder: function () {
      return call('quorlin_choose_folder');
    },
    saveDoc: function (payload) {
      return call('quorlin_library_save', { doc: payload.doc, prefs: payload.prefs });
    },
    savePrefs: function (prefs) {
      return call('quorlin_save_prefs', { prefs: prefs });
    },
    clearAll: function () {
      return call('quorlin_clear');
    },
    copyText: function (text) {
      return call('quorlin_copy', { text: text });
    },
    // The host has a screen reader say the text: this web view's live
    // regions reach none.
    announce: function (text) {
      return call('quorlin_announce', { text: text });
    },
    // Answers the written file's name (the writer may type another than
    // `name`), or false when the writer cancels the dialog.
    saveFile: function (name, text) {
      return call('quorlin_save_as', { name: name, content: text });
    },
  };

  function ignore() {}

  // Every close or exit request of the host arrives here; the host exits only
  // when the page has settled its work and calls quorlin_close.
  function onClose() {
    var workspace = window.QuorlinWorkspace;
    if (!workspace || typeof workspace.prepareClose !== 'function') return;
    Promise.resolve()
      .then(function () {
        return workspace.prepareClose();
      })
      .then(function (mayExit) {
        if (mayExit === true) call('quorlin_close').catch(ignore);
      }, ignore);
  }

  function click(id) {
    var el = document.getElementById(id);
    if (el && typeof el.click === 'function') el.click();
  }

  function stepFontSize(delta) {
    var control = document.getElementById('fontSize');
    if (!control) return;
    var text = String(control.value).trim();
    var size = /^[+-]?\d+$/.test(text) ? parseInt(text, 10) : 16;
    // The range control holds a value beyond its ends at the end.
    control.value = String(size + delta);
    control.dispatchEvent(new Event('input', { bubbles: true }));
  }

  function setTheme(theme) {
    var select = document.getElementById('themeSel');
    if (!select) return;
    select.value = theme;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }

  function openFind() {
    window.dispatchEvent(new Event('quorlin-find'));
    var field = document.getElementById('findInput') || document.getElementById('editor');
    if (field && typeof field.focus === 'function') field.focus();
  }

  // A closing menu (and an item's key) gives the keyboard back to the web
  // view's unnamed container, which is all a screen reader then says: the
  // focus is handed to the control the item concerns, else to the one that
  // has it, else to the writer's place. An item whose action runs as a
  // workspace operation (the title is disabled meanwhile) hands the focus
  // over itself when it ends.
  function focusAfter(item) {
    var title = document.getElementById('docTitle');
    if (item.settles && title && title.disabled) return;
    var target = item.focus ? document.getElementById(item.focus) : null;
    if (!target || target.hidden || target.disabled) target = document.activeElement;
    if (!target || target === document.body) {
      target = writingPlace({ editor: document.getElementById('editor'), readingPreview: document.getElementById('readingPreview') });
    }
    if (target) handFocus(target);
  }

  // A menu id is acted on only when it is exactly one of the table's.
  function menuItem(id) {
    if (typeof id !== 'string') return null;
    for (var i = 0; i < MENU_ITEMS.length; i++) if (MENU_ITEMS[i].id === id) return MENU_ITEMS[i];
    return null;
  }

  function onMenu(message) {
    var item = menuItem(message && message.payload);
    if (!item) return;
    if (item.click) click(item.click);
    else if (item.find) openFind();
    else if (item.fontStep) stepFontSize(item.fontStep);
    else if (item.theme) setTheme(item.theme);
    focusAfter(item);
  }

  var events = shell.event;
  if (events && typeof events.listen === 'function') {
    // A menu closed with no item chosen: the focus goes back where it was.
    var onMenuClosed = function () { focusAfter({}); };
    [['quorlin-close', onClose], ['quorlin-menu', onMenu], ['quorlin-menu-closed', onMenuClosed]].forEach(function (entry) {
      try {
        Promise.resolve(events.listen(entry[0], entry[1])).catch(ignore);
      } catch (e) {
        // Without the subscription the page still works; the host's
        // requests then simply go unanswered.
      }
    });
  }
})();
