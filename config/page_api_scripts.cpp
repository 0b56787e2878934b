// The shell's page API scripts, added to every page load after the shell's
// command bridge and before the page's own scripts: the global page API
// object, then its clipboard and dialog members.
#include <string>
#include <vector>

namespace config {

// Returns the three scripts as separate strings, core first; the clipboard and dialog scripts read
// the object the core script defines and do nothing without it.
std::vector<std::string> page_api_scripts() {
  // Does nothing unless the internal bridge exists and the API is not yet defined, so a second run
  // leaves the first object in place. Each group method is named in camel case but invokes the
  // snake-case command, e.g. window.setTitle(args) invokes 'shell:window.set_title' and
  // app.bundleType() invokes 'shell:app.bundle_type', with {} when no arguments are given.
  // event.once stores the stop function the listen promise resolves to and calls it before the
  // handler. The window property cannot be reassigned, deleted or enumerated, but the API object
  // itself stays open, which lets the later scripts add members.
  static const char* core = R"JS((() => {
  const S = window.__QUORLIN_SHELL_INTERNALS__;
  if (!S || window.__QUORLIN_SHELL__) return;
  const camel = (s) => s.replace(/_([a-z])/g, (_, c) => c.toUpperCase());
  const group = (name, commands) => {
    const g = {};
    for (const c of commands) g[camel(c)] = (args = {}) => S.invoke(`shell:${name}.${c}`, args);
    return g;
  };
  const api = {
    app: group('app', ['name', 'version', 'identifier', 'bundle_type', 'shell_version',
      'supports_multiple_windows', 'register_listener', 'remove_listener']),
    core: { invoke: (cmd, args = {}) => S.invoke(cmd, args) },
    dpi: {
      LogicalSize: class { constructor(width, height) { this.type = 'Logical'; this.width = width; this.height = height; } },
      PhysicalSize: class { constructor(width, height) { this.type = 'Physical'; this.width = width; this.height = height; } },
      LogicalPosition: class { constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; } },
      PhysicalPosition: class { constructor(x, y) { this.type = 'Physical'; this.x = x; this.y = y; } },
    },
    event: {
      listen: (event, handler) => S.listen(event, handler),
      once: (event, handler) => {
        let stop = null;
        const p = S.listen(event, (e) => { if (stop) stop(); handler(e); });
        return p.then((u) => { stop = u; return u; });
      },
      emit: (event, payload) => S.invoke('shell:event.emit', { event, payload }),
      emitTo: (target, event, payload) => S.invoke('shell:event.emit_to', { target, event, payload }),
    },
    image: group('image', ['new', 'from_bytes', 'from_path', 'rgba', 'size']),
    menu: group('menu', ['new', 'append', 'prepend', 'insert', 'remove', 'remove_at', 'items', 'get', 'popup',
      'create_default', 'set_as_app_menu', 'set_as_window_menu', 'set_as_windows_menu', 'set_as_help_menu',
      'text', 'set_text', 'is_enabled', 'set_enabled', 'is_checked', 'set_checked', 'set_accelerator', 'set_icon']),
    path: group('path', ['resolve_directory', 'resolve', 'normalize', 'join', 'dirname', 'extname', 'basename',
      'is_absolute']),
    resources: group('resources', ['close']),
    tray: group('tray', ['new', 'get_by_id', 'remove_by_id', 'set_icon', 'set_icon_as_template',
      'set_icon_with_template_flag', 'set_menu', 'set_show_menu_on_left_click', 'set_temp_dir_path', 'set_title',
      'set_tooltip', 'set_visible']),
    webview: group('webview', ['get_all_webviews', 'webview_position', 'webview_size', 'toggle_devtools']),
    window: group('window', ['get_all_windows', 'title', 'theme', 'scale_factor', 'inner_position',
      'outer_position', 'inner_size', 'outer_size', 'current_monitor', 'primary_monitor', 'monitor_from_point',
      'available_monitors', 'cursor_position', 'is_fullscreen', 'is_minimized', 'is_maximized', 'is_focused',
      'is_decorated', 'is_resizable', 'is_maximizable', 'is_minimizable', 'is_closable', 'is_visible',
      'is_enabled', 'is_always_on_top', 'activity_name', 'scene_identifier', 'toggle_maximize', 'set_title',
      'close', 'destroy', 'minimize', 'maximize', 'show', 'hide', 'set_size', 'set_position', 'set_fullscreen',
      'set_focus', 'start_dragging', 'set_always_on_top', 'set_decorations', 'set_resizable', 'center']),
  };
  Object.defineProperty(window, '__QUORLIN_SHELL__', { value: api, enumerable: false, configurable: false, writable: false });
})();
)JS";
  // Adds clipboard to the existing API object; skipped when the bridge or the API is missing or
  // clipboard is already present, so it is attached once.
  static const char* clipboard = R"JS((() => {
  const S = window.__QUORLIN_SHELL_INTERNALS__, api = window.__QUORLIN_SHELL__;
  if (!S || !api || api.clipboard) return;
  api.clipboard = {
    writeText: (text) => S.invoke('shell:clipboard.write_text', { text }),
    readText: () => S.invoke('shell:clipboard.read_text', {}),
    writeHtml: (html) => S.invoke('shell:clipboard.write_html', { html }),
    clear: () => S.invoke('shell:clipboard.clear', {}),
  };
})();
)JS";
  // Same guard as the clipboard script; each dialog call passes its options, {} by default, under
  // an "options" key.
  static const char* dialog = R"JS((() => {
  const S = window.__QUORLIN_SHELL_INTERNALS__, api = window.__QUORLIN_SHELL__;
  if (!S || !api || api.dialog) return;
  api.dialog = {
    open: (options = {}) => S.invoke('shell:dialog.open', { options }),
    save: (options = {}) => S.invoke('shell:dialog.save', { options }),
    message: (message, options = {}) => S.invoke('shell:dialog.message', { message, options }),
    ask: (message, options = {}) => S.invoke('shell:dialog.ask', { message, options }),
    confirm: (message, options = {}) => S.invoke('shell:dialog.confirm', { message, options }),
  };
})();
)JS";
  // This order is the order the scripts must run in.
  return {core, clipboard, dialog};
}

}  // namespace config
