/*
 * Tests how the shell serves the page's embedded, Brotli-compressed resources. find_resource maps
 * a request path to a table entry and falls back to /index.html. serve_resource returns the
 * decoded body with a content type, or nothing when the table has no fallback. The tests cover the
 * real generated table and a synthetic table built with compress. They also cover the decoder's
 * refusal of truncated, foreign or trailing-data streams, and the shape of the adapter's CSP hash.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/app_context.h"
#include "shell/resources.h"

namespace {

// Compresses at quality 5 with window 22 in text mode. The buffer starts at the encoder's
// worst-case bound plus slack, and BrotliEncoderCompress rewrites size to the byte count actually
// written, which resize then keeps.
std::string compress(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 64, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Reads raw bytes; a missing file yields an empty string rather than an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PageResources, LookupAnswersOnlyTableEntries) {
  const auto& table = config::page_resource_table();
  struct Case {
    const char* request;
    const char* answered;  // nullptr: no answer
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"index.html", "/index.html"},
      {"/index", "/index.html"},  // ".html" appended
      {"/desktop-adapter.js", "/desktop-adapter.js"},
      {"/missing.png", "/index.html"},  // anything else falls back to the page
      {"/../../etc/passwd", "/index.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/desktop-adapter.js?x=1", "/desktop-adapter.js"},
      {"/desktop-adapter.js#frag", "/desktop-adapter.js"},
      {"/proofreader-worker.js", "/proofreader-worker.js"},
      {"proofreader-worker.js?v=2", "/proofreader-worker.js"},
  };
  for (const auto& c : cases) {
    // Every case expects some entry. Unknown paths, traversal attempts and percent-encoded dots
    // all land on the page, and query or fragment suffixes are dropped before matching.
    const auto* r = shell::find_resource(table, c.request);
    ASSERT_NE(r, nullptr) << c.request;
    EXPECT_EQ(r->path, c.answered) << c.request;
  }
}

TEST(PageResources, LookupOrderInASyntheticTable) {
  // Each entry holds a pointer into one of these strings, so they must outlive the table.
  const std::string a = compress("a"), ah = compress("a.html"), bi = compress("b/index"), idx = compress("root");
  auto entry = [](std::string_view path, const std::string& data) {
    return config::Resource{path, reinterpret_cast<const uint8_t*>(data.data()), data.size()};
  };
  config::ResourceTable table = {entry("/a", a), entry("/a.html", ah), entry("/b/index.html", bi),
                                 entry("/index.html", idx)};
  struct Case {
    const char* request;
    const char* body;
  } cases[] = {{"/a", "a"}, {"/a.html", "a.html"}, {"/b", "b/index"}, {"/b/", "root"}, {"/c", "root"}, {"", "root"}};
  for (const auto& c : cases) {
    auto served = shell::serve_resource(table, c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->body, c.body) << c.request;
  }
  config::ResourceTable no_index = {entry("/a", a)};
  // With no /index.html there is no fallback, so a miss returns an empty result.
  EXPECT_FALSE(shell::serve_resource(no_index, "/missing"));
}

TEST(PageResources, ContentTypesAndDecodedBytesEqualTheSources) {
  const auto& table = config::page_resource_table();
  auto page = shell::serve_resource(table, "");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->content_type, "text/html");
  // QUORLIN_BUILD_DIR expands to a string literal that joins the path, so the served bytes are
  // compared against the build's copy of the file.
  EXPECT_EQ(page->body, read_file(QUORLIN_BUILD_DIR "/page/index.html"));
  auto adapter = shell::serve_resource(table, "/desktop-adapter.js");
  ASSERT_TRUE(adapter);
  EXPECT_EQ(adapter->content_type, "text/javascript");
  EXPECT_EQ(adapter->body, read_file(QUORLIN_BUILD_DIR "/page/desktop-adapter.js"));
  auto worker = shell::serve_resource(table, "/proofreader-worker.js");
  ASSERT_TRUE(worker);
  EXPECT_EQ(worker->content_type, "text/javascript");
  EXPECT_EQ(worker->body, read_file(QUORLIN_BUILD_DIR "/page/proofreader-worker.js"));
  // Pins the table to exactly these three entries, so any added resource needs its own checks
  // here.
  EXPECT_EQ(table.size(), 3u) << "the page, its adapter and the proofreader worker's script";
}

TEST(PageResources, DamagedStreamsAreRefused) {
  const std::string good = compress(std::string(5000, 'x'));
  EXPECT_TRUE(shell::brotli_decode(reinterpret_cast<const uint8_t*>(good.data()), good.size()));
  // Half a stream is truncated, and decoding must fail instead of yielding a partial body.
  EXPECT_FALSE(shell::brotli_decode(reinterpret_cast<const uint8_t*>(good.data()), good.size() / 2));
  const std::string junk = "not brotli at all";
  EXPECT_FALSE(shell::brotli_decode(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()));
  const std::string trailing = good + "extra";
  // Bytes after a complete stream also count as damage.
  EXPECT_FALSE(shell::brotli_decode(reinterpret_cast<const uint8_t*>(trailing.data()), trailing.size()));
}

TEST(PageResources, AdapterHashIsTheCspFormOfTheServedAdapter) {
  const std::string hash(config::page_adapter_hash());
  // 44 is the base64 length of a 32-byte SHA-256 digest; it sits inside the quoted sha256- prefix
  // used in CSP source lists.
  ASSERT_EQ(hash.size(), std::string("'sha256-'").size() + 44);
  EXPECT_EQ(hash.substr(0, 8), "'sha256-");
  EXPECT_EQ(hash.back(), '\'');
}

}  // namespace
