/*
 * Serves page resources from a table of Brotli-compressed entries. find_resource maps a request
 * path to an entry through a fixed order of fallbacks, brotli_decode inflates the entry's bytes,
 * and content_type_for picks a type from the extension. serve_resource chains the three and gives
 * nullopt when the lookup or the decoding fails.
 */
#include "shell/resources.h"

#include <brotli/decode.h>

#include <memory>

namespace shell {
namespace {

const config::Resource* exact(const config::ResourceTable& table, std::string_view path) {
  for (const auto& r : table)
    if (r.path == path) return &r;
  return nullptr;
}

}  // namespace

const config::Resource* find_resource(const config::ResourceTable& table, std::string_view request_path) {
  // Table paths are absolute; a query or fragment is never part of a path.
  std::string path(request_path.substr(0, request_path.find_first_of("?#")));
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  // Candidates are tried in order. "docs" becomes "/docs", then "/docs.html", then
  // "/docs/index.html", and finally "/index.html", so an unknown path gets the index page when the
  // table has one.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")})
    if (const auto* r = exact(table, candidate)) return r;
  return nullptr;
}

std::optional<std::string> brotli_decode(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  // The buffer starts at four times the input plus 4096, so 1000 input bytes give 8096. It doubles
  // each time the decoder needs more output.
  out.resize(size * 4 + 4096);
  std::size_t avail_in = size;
  const std::uint8_t* next_in = data;
  std::size_t written = 0;
  for (;;) {
    std::size_t avail_out = out.size() - written;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + written;
    const auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // next_out and avail_out advance together, so written counts all output so far, across resizes
    // too.
    written = out.size() - avail_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (avail_in != 0) return std::nullopt;  // trailing bytes: not one stream
      out.resize(written);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    return std::nullopt;  // error, or the stream ended early
  }
}

std::string content_type_for(std::string_view path) {
  auto ends = [&](std::string_view ext) {
    return path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext;
  };
  // Only .html and .js get a named type; every other path, .css included, is served as
  // application/octet-stream.
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  return "application/octet-stream";
}

std::optional<ServedResource> serve_resource(const config::ResourceTable& table, std::string_view request_path) {
  const auto* r = find_resource(table, request_path);
  if (!r) return std::nullopt;
  auto body = brotli_decode(r->data, r->size);
  if (!body) return std::nullopt;
  return ServedResource{std::string(r->path), content_type_for(r->path), std::move(*body)};
}

}  // namespace shell
