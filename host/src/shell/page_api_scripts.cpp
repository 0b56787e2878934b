// The shell's page API scripts, added to every page load after the shell's
// command bridge and before the page's own scripts: the global page API
// object, then one script per service group (clipboard, dialog). Every
// function comes from the shell's table of built-ins, so the page API, the
// allow-list and the dispatch name the same commands.
#include "shell/page_api_scripts.h"

#include "shell/builtin_table.h"

namespace shell {
namespace {

std::string camel(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '_' && i + 1 < name.size()) out.push_back(static_cast<char>(name[++i] - 'a' + 'A'));
    else out.push_back(name[i]);
  }
  return out;
}

// "message, options = {}" -> "message, options"
std::string param_names(std::string_view params) {
  std::string out;
  std::size_t at = 0;
  while (at < params.size()) {
    std::size_t end = params.find(',', at);
    if (end == std::string_view::npos) end = params.size();
    std::string_view one = params.substr(at, end - at);
    one = one.substr(0, one.find('='));
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!out.empty()) out += ", ";
    out += one;
    at = end + 1;
  }
  return out;
}

// The quoted command names of one core group, for the script's group().
std::string command_list(std::string_view group) {
  std::string out;
  for (const auto& b : builtins()) {
    if (b.group != group) continue;
    if (!out.empty()) out += ", ";
    out += "'" + std::string(b.command) + "'";
  }
  return out;
}

std::string core_script() {
  std::string groups;
  for (const auto& g : builtin_groups()) {
    // The event member wraps the bridge's own listener table, below.
    if (g.service || g.name == "event") continue;
    groups += "    " + std::string(g.name) + ": group('" + std::string(g.name) + "', [" + command_list(g.name) + "]),\n";
  }
  return R"JS((() => {
  const S = window.__QUORLIN_SHELL_INTERNALS__;
  if (!S || window.__QUORLIN_SHELL__) return;
  const camel = (s) => s.replace(/_([a-z])/g, (_, c) => c.toUpperCase());
  const group = (name, commands) => {
    const g = {};
    for (const c of commands) g[camel(c)] = (args = {}) => S.invoke(`shell:${name}.${c}`, args);
    return g;
  };
  const api = {
)JS" + groups + R"JS(    core: { invoke: (cmd, args = {}) => S.invoke(cmd, args) },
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
  };
  Object.defineProperty(window, '__QUORLIN_SHELL__', { value: api, enumerable: false, configurable: false, writable: false });
})();
)JS";
}

std::string service_script(std::string_view group) {
  const std::string name(group);
  std::string members;
  for (const auto& b : builtins()) {
    if (b.group != group) continue;
    const std::string names = param_names(b.params);
    members += "    " + camel(b.command) + ": (" + std::string(b.params) + ") => S.invoke('shell:" + b.name() +
               "', {" + (names.empty() ? "" : " " + names + " ") + "}),\n";
  }
  return R"JS((() => {
  const S = window.__QUORLIN_SHELL_INTERNALS__, api = window.__QUORLIN_SHELL__;
  if (!S || !api || api.)JS" + name + R"JS() return;
  api.)JS" + name + R"JS( = {
)JS" + members + R"JS(  };
})();
)JS";
}

}  // namespace

std::vector<std::string> page_api_scripts() {
  std::vector<std::string> scripts{core_script()};
  for (const auto& g : builtin_groups())
    if (g.service) scripts.push_back(service_script(g.name));
  return scripts;
}

}  // namespace shell
