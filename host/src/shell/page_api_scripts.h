// The shell's page API scripts, derived from its table of built-ins.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The core API script, then one script per service group (clipboard, dialog).
std::vector<std::string> page_api_scripts();

}  // namespace shell
