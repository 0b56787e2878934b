// Serving the page from the compressed resource table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.h"

namespace shell {

struct ServedResource {
  std::string path;          // the table entry that answered
  std::string content_type;  // by the entry's extension
  std::string body;          // decoded
};

// The table entry for a request path: exact, then with ".html",
// "/index.html" appended, then "index.html" itself. The empty path (and "/")
// means "index.html". Only table entries are ever answered.
const config::Resource* find_resource(const config::ResourceTable& table, std::string_view request_path);

// Finds and decodes; nullopt when nothing matches or the stream is damaged.
std::optional<ServedResource> serve_resource(const config::ResourceTable& table, std::string_view request_path);

// Decodes one Brotli stream whole; nullopt when it is not a valid stream.
std::optional<std::string> brotli_decode(const std::uint8_t* data, std::size_t size);

std::string content_type_for(std::string_view path);

}  // namespace shell
