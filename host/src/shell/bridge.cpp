/*
 * Checks and answers the page's calls to the host, and builds the script that makes those calls.
 * make_run_key draws a fresh random key and bridge_script builds it into the page script.
 * parse_page_message accepts only messages that carry the same key, after
 * replace_lone_surrogate_escapes has made the text parseable and a nesting check has passed. The
 * script posts each call as JSON and unwraps the text that ok_envelope or error_envelope produces.
 */
#include "shell/bridge.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "common/json_nesting.h"
#include "shell/shell.h"

namespace shell {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads the four characters at `at` as one UTF-16 unit; `| 0x20` lowercases a letter digit.
// Returns -1 if fewer than four remain or one is not hex. Example: "D83d" gives
// 13*4096+8*256+3*16+13 = 55357, which is 0xD83D.
int hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    if (!is_hex(s[i])) return -1;
    const char c = s[i];
    v = v * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// Every byte is compared even after a mismatch, with the differences ORed together, so the loop
// runs the same number of steps wherever the keys first differ.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// Each byte gives two digits, high nibble first, so the result always has 32 characters.
std::string hex_key(const std::array<std::uint8_t, 16>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string make_run_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped. An
  // interruption by a signal retries, and any other failure throws.
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EntropyError(std::string("the system's entropy source failed: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  return hex_key(bytes);
}

std::string replace_lone_surrogate_escapes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_string = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      in_string = false;
      out.push_back(c);
      continue;
    }
    if (c != '\\' || i + 1 >= s.size()) {
      out.push_back(c);
      continue;
    }
    // Any other escape, including an escaped quote, is copied as a pair and skipped, so an escaped
    // quote never ends the string.
    if (s[i + 1] != 'u') {
      out.append(s.substr(i, 2));
      ++i;
      continue;
    }
    const int unit = hex4(s, i + 2);
    if (unit < 0xD800 || unit > 0xDFFF) {  // not a surrogate (or malformed: left to the parser)
      out.append(s.substr(i, 2));
      ++i;
      continue;
    }
    if (unit <= 0xDBFF && i + 7 < s.size() && s[i + 6] == '\\' && s[i + 7] == 'u') {
      const int low = hex4(s, i + 8);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.append(s.substr(i, 12));
        i += 11;
        continue;
      }
    }
    out.append("\\ufffd");
    // Skips the rest of the six-character escape; the loop's ++i covers its last character.
    i += 5;
  }
  return out;
}

// The text is cleaned, checked for depth, then parsed with exceptions off, so every failure comes
// back as a string. The key is checked before the command is read. Missing or null args become an
// empty object.
std::variant<ParsedCall, std::string> parse_page_message(std::string_view text, std::string_view run_key) {
  const std::string clean = replace_lone_surrogate_escapes(text);
  if (common::json_nests_deeper_than(clean, common::kMaxMessageNesting)) return std::string("invalid page call: the message is nested too deeply");
  nlohmann::json msg = nlohmann::json::parse(clean, nullptr, /*allow_exceptions=*/false);
  if (msg.is_discarded()) return std::string("invalid page call: the message is not JSON");
  if (!msg.is_object()) return std::string("invalid page call: the message is not an object");
  auto key = msg.find("key");
  if (key == msg.end() || !key->is_string() || !same_key(key->get_ref<const std::string&>(), run_key))
    return std::string("invalid page call: missing or wrong key");
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) return std::string("invalid page call: no command name");
  ParsedCall call;
  call.command = cmd->get<std::string>();
  auto args = msg.find("args");
  if (args == msg.end() || args->is_null()) {
    call.args = nlohmann::json::object();
  } else if (args->is_object()) {
    call.args = std::move(*args);
  } else {
    return std::string("invalid page call: the arguments are not an object");
  }
  return call;
}

// value_json is spliced in unchanged, so the caller must pass text that is already serialized
// JSON.
std::string ok_envelope(std::string_view value_json) {
  std::string out = "{\"ok\":true,\"value\":";
  out.append(value_json);
  out.push_back('}');
  return out;
}

// The replace handler turns invalid UTF-8 in the message into U+FFFD rather than throwing.
std::string error_envelope(std::string_view message) {
  nlohmann::json env = {{"ok", false}, {"error", std::string(message)}};
  return env.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The script stops early when the message handler is absent or the internals property already
// exists. invoke rejects unless the answer parses to ok true. listen records the handler only
// after the host acknowledges, and its unlisten removes it only locally. dispatch iterates over a
// copy, so handlers may unlisten during dispatch, and it rethrows their errors later so the
// remaining handlers still run.
std::string bridge_script(std::string_view key) {
  std::string script = R"JS((() => {
  const KEY = '@RUN_KEY@';
  const mh = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorlin;
  if (!mh || window.__QUORLIN_SHELL_INTERNALS__) return;
  const post = mh.postMessage.bind(mh);
  const listeners = new Map();
  let nextId = 1;
  const text = (e) => (e && typeof e.message === 'string' ? e.message : String(e));
  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      let message;
      try {
        message = JSON.stringify({ key: KEY, cmd: String(cmd), args: args === undefined ? {} : args });
      } catch (e) {
        reject(`invalid args for command ${String(cmd)}: ${text(e)}`);
        return;
      }
      Promise.resolve(post(message)).then((answer) => {
        let env = null;
        try { env = JSON.parse(answer); } catch (e) { env = null; }
        if (env && env.ok === true) resolve(env.value);
        else reject(env && typeof env.error === 'string' ? env.error : 'the shell gave no answer');
      }, (e) => reject(text(e)));
    });
  }
  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    return invoke('shell:event.listen', { event: String(event) }).then(() => {
      const id = nextId++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, handler);
      return () => { const m = listeners.get(event); if (m) m.delete(id); };
    });
  }
  function dispatch(event, payload) {
    const m = listeners.get(event);
    if (!m) return 0;
    for (const handler of [...m.values()]) {
      try { handler({ event, payload }); } catch (e) { setTimeout(() => { throw e; }); }
    }
    return m.size;
  }
  Object.defineProperty(window, '__QUORLIN_SHELL_INTERNALS__', {
    value: Object.freeze({ invoke, listen, dispatch }), enumerable: false, configurable: false, writable: false,
  });
})();
)JS";
  script.replace(script.find("@RUN_KEY@"), 9, key);
  return script;
}

}  // namespace shell
