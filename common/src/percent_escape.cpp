/*
 * Converts one byte at a time to or from its percent escape, leaving the walk through the text to
 * the caller.
 */
#include "common/percent_escape.h"

namespace rirozu {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<char> escapedByte(std::string_view text, std::size_t at) {
  // Both digits must exist: "%4" at 0 gives 2 >= 2, so none.
  if (at + 2 >= text.size() || text[at] != '%') return std::nullopt;
  const int high = hexValue(text[at + 1]);
  const int low = hexValue(text[at + 2]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<char>(high * 16 + low);
}

void appendPercentEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  // Being unsigned, the byte shifts to an index of 0 to 15: 0xFC gives "%FC".
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace rirozu
