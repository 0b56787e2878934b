/*
 * Builds the page's content security policy from the context and places it in HTML as a meta
 * element. The policy allows same-origin and blob scripts plus each listed hash.
 */
#include "shell/page_policy.h"

namespace shell {

std::optional<std::string> content_security_policy(const config::AppContext& context) {
  if (!context.security.csp) return std::nullopt;
  std::string scripts = "'self' blob:";
  if (!context.script_hash.empty()) scripts += " " + context.script_hash;
  for (const auto& hash : context.page_hashes) scripts += " " + hash;
  return "default-src 'self' data: blob:; script-src " + scripts +
         " 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; object-src 'none'; base-uri 'none'";
}

std::string with_policy_meta(std::string_view html, std::string_view policy) {
  std::string escaped;
  // Only the double quote and the ampersand are escaped, since the policy goes into a
  // double-quoted attribute.
  for (char c : policy) {
    if (c == '"') escaped += "&quot;";
    else if (c == '&') escaped += "&amp;";
    else escaped.push_back(c);
  }
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escaped + "\">";
  std::string out(html);
  const auto head = out.find("<head>");
  // Only a literal "<head>" matches. Anything else, such as "<HEAD>" or "<head lang=...>", puts
  // the meta before the whole document. Otherwise the meta goes right after the tag, and 6 is the
  // tag's length.
  if (head == std::string::npos) return meta + out;
  out.insert(head + 6, meta);
  return out;
}

}  // namespace shell
