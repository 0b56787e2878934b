// The page side of the command bridge and its checks: the per-run key, the
// parsing of a page call, and the envelope of the answer. GTK-free.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace shell {

// 16 bytes from the system's entropy source, as 32 lowercase hex digits.
// Throws EntropyError when the source fails.
std::string make_run_key();
std::string hex_key(const std::array<std::uint8_t, 16>& bytes);

// The command bridge script with this run's key built in.
std::string bridge_script(std::string_view key);

struct ParsedCall {
  std::string command;
  nlohmann::json args;  // always an object
};

// Checks and parses one page message (JSON text). Every failure answers a
// message for the page; nothing here throws.
std::variant<ParsedCall, std::string> parse_page_message(std::string_view json_text, std::string_view run_key);

// Replaces every \u escape of an unpaired UTF-16 surrogate with \ufffd, so a
// text the page can hold always parses.
std::string replace_lone_surrogate_escapes(std::string_view json_text);

// The envelope the bridge unwraps: {"ok":true,"value":…} / {"ok":false,"error":"…"}.
std::string ok_envelope(std::string_view value_json);
std::string error_envelope(std::string_view message);

// Built-in shell commands are addressed as "shell:<group>.<command>".
inline constexpr std::string_view kBuiltinPrefix = "shell:";

}  // namespace shell
