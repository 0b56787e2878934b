// Text the store handles as bytes: UTF-8 validation, lossy decoding for
// messages, and trimming Unicode white space.
#pragma once

#include <string>
#include <string_view>

namespace storage {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes as UTF-8 text, each maximal ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// Drops Unicode White_Space from both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);
bool begins_or_ends_with_white_space(std::string_view text);

}  // namespace storage
