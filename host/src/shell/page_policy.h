// The page's content security policy, from the context's security settings
// and script hashes. GTK-free.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.h"

namespace shell {

// nullopt when the context asks for no policy (the page is then served
// exactly as stored); otherwise the policy, allowing the context's script
// hash and per-page hashes.
std::optional<std::string> content_security_policy(const config::AppContext& context);

// The page with the policy as the first element of its head.
std::string with_policy_meta(std::string_view html, std::string_view policy);

}  // namespace shell
