// The nesting-depth scan the bridge and the store run before parsing.
#include <gtest/gtest.h>

#include <string>

#include "common/json_nesting.h"

namespace {

// Each row gives a text and its exact bracket depth: brackets inside string literals do not count,
// even after an escaped quote, and a bare number has depth 0.
TEST(JsonNesting, DepthCountsBracketsOutsideStrings) {
  const struct {
    std::string text;
    int depth;
  } rows[] = {
      {R"({"a":[1,{"b":[]}]})", 4},
      {R"(["[[[[[[", "{{{{{{{"])", 1},
      {R"(["\"[[[[[[[[[["])", 1},
      {std::string(3, '[') + std::string(3, ']'), 3},
      {"7", 0},
  };
  for (const auto& row : rows) {
    EXPECT_FALSE(common::json_nests_deeper_than(row.text, row.depth)) << row.text;
    // The row's own depth must not count as deeper, and one less must, so the depth is exact; a
    // depth-0 row has no smaller limit to try.
    if (row.depth > 0) {
      EXPECT_TRUE(common::json_nests_deeper_than(row.text, row.depth - 1)) << row.text;
    }
  }
}

}  // namespace
