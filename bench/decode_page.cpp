// Times the Brotli decode of the embedded page, as the shell does it at start-up.
#include <chrono>
#include <cstdio>

#include "config/app_context.h"
#include "shell/resources.h"

// Times five decodes of the stored page and prints the fastest and the mean.
int main() {
  const auto& table = config::page_resource_table();
  const auto* page = shell::find_resource(table, "/index.html");
  double best = 1e9, total = 0;
  std::size_t size = 0;
  const int runs = 5;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    // Only the decode is inside the timed span.
    auto body = shell::brotli_decode(page->data, page->size);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // An empty result counts as zero bytes served.
    size = body ? body->size() : 0;
    best = ms < best ? ms : best;
    total += ms;
  }
  // "stored" is the compressed size, "served" the decoded one.
  std::printf("{\"stored\":%zu,\"served\":%zu,\"best_ms\":%.1f,\"mean_ms\":%.1f}\n", page->size, size, best,
              total / runs);
}
