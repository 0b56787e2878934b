/*
 * Checks UTF-8 byte sequences and trims Unicode white space from both ends of text. sequence_at
 * judges one sequence: is_valid_utf8 stops at the first ill-formed one, while utf8_lossy writes
 * one U+FFFD per maximal ill-formed prefix and goes on after it. Trimming assumes valid UTF-8:
 * decode_at reads one code point forward, and start_of_last steps back over continuation bytes.
 */
#include "storage/text.h"

namespace storage {

namespace {

// Length of the well-formed sequence at `at`, or, when it is ill-formed, the
// negated length of its maximal ill-formed prefix (at least one byte).
int sequence_at(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // C0 and C1 could only begin overlong two-byte forms, F5 to FF begin nothing, and 80 to BF are
    // continuation bytes with no lead, so each is a one-byte ill-formed prefix.
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    // A sequence cut short by the end counts the bytes it has as one prefix: "end" then E2 9C
    // gives -2.
    if (at + k >= s.size()) return -k;
    const unsigned char c = byte(at + k);
    // Only the second byte has the narrowed range; later bytes need only be continuation bytes 80
    // to BF.
    const bool ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    if (!ok) return -k;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      // Skips the whole prefix for one U+FFFD: F0 9F 98 followed by "b" gives -3, so "b" is copied
      // next.
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point starting at `at` of valid UTF-8, and its length.
char32_t decode_at(std::string_view s, std::size_t at, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(at);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // Keeps the lead's payload bits, masked by 0x1F, 0x0F or 0x07 for two, three or four bytes; C3
  // A9 gives 3, then (3 << 6) | 0x29 = U+00E9.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length && at + k < s.size(); ++k) c = (c << 6) | (b(at + k) & 0x3F);
  return c;
}

std::size_t start_of_last(std::string_view s) {
  // Called only on non-empty text, since size() - 1 would wrap on empty.
  std::size_t at = s.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t length = 0;
  while (!text.empty() && is_white_space(decode_at(text, 0, length))) text.remove_prefix(length);
  while (!text.empty()) {
    const std::size_t at = start_of_last(text);
    if (!is_white_space(decode_at(text, at, length))) break;
    text = text.substr(0, at);
  }
  return text;
}

// True when either end had white space, since only trimming can shorten the view.
bool begins_or_ends_with_white_space(std::string_view text) { return trim_white_space(text).size() != text.size(); }

}  // namespace storage
