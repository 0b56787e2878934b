// The handlers of the built-in commands this shell provides, one function
// each, as the table in builtin_table.cpp names them. Each reads its checked
// arguments, answers the reply once, and refuses by throwing BuiltinRefusal
// (call_builtin answers it). GTK-free.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/app_context.h"
#include "shell/builtins.h"

namespace shell {

// Longest window title accepted from the page, in bytes.
inline constexpr std::size_t kMaxTitleBytes = 4096;

namespace builtin {

// Acknowledges and does nothing.
void nothing(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void event_emit(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void event_emit_to(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);

void answer_text(const ReplyPtr& reply, const std::string& text);
// One text of the context's identity: its product name, version or identifier.
template <auto Field>
void identity(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  answer_text(reply, env.context.identity.*Field);
}
void app_shell_version(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void app_multiple_windows(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);

void window_all(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_title(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_set_title(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_theme(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_scale(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_inner_size(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_outer_size(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_position(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_current_monitor(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_primary_monitor(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_monitors(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_monitor_at(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_cursor(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void window_flag_of(WindowState::Flag flag, BuiltinEnv& env, const ReplyPtr& reply);
// One of the window's flags (fullscreen, focused, …).
template <WindowState::Flag F>
void window_flag(BuiltinEnv& env, const BuiltinArgs&, const ReplyPtr& reply) {
  window_flag_of(F, env, reply);
}
// The window is always maximizable, minimizable and closable here.
void window_yes(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);

void clipboard_write(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void dialog_open(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);
void dialog_save(BuiltinEnv& env, const BuiltinArgs& args, const ReplyPtr& reply);

}  // namespace builtin
}  // namespace shell
