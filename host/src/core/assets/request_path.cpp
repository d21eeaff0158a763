/*
 * Turns a requested URL into the text that asset lookup uses. requestPath strips the query, origin
 * and outer slashes, and percentDecodeUtf8 unescapes the remainder to bytes and then repairs them
 * into valid UTF-8 with validSequence.
 */
#include "core/assets/request_path.h"

#include "common/percent_escape.h"

namespace rirozu {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `pos`, or 0 with `consumed` set to the maximal invalid
// subpart (each such subpart becomes one U+FFFD, as WHATWG's decoder does).
size_t validSequence(std::string_view s, size_t pos, size_t& consumed) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(pos);
  if (lead < 0x80) return 1;
  size_t need;
  unsigned char lower = 0x80, upper = 0xBF;
  // C0 and C1 are excluded because they could only begin overlong forms; the limits set below for
  // the second byte close off the other overlong forms, surrogates and values above U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF)
    need = 1;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    consumed = 1;
    return 0;
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) break;
    const unsigned char c = b(pos + i);
    const unsigned char lo = i == 1 ? lower : 0x80;
    const unsigned char hi = i == 1 ? upper : 0xBF;
    if (c < lo || c > hi) break;
  }
  if (i == need + 1) return need + 1;
  // At least 1 here, so the decoding loop moves on. A cut-off E2 82 at the end of the text gives 2
  // and becomes one U+FFFD.
  consumed = i;
  return 0;
}

}  // namespace

std::string percentDecodeUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (const auto byte = escapedByte(text, i)) {
      bytes.push_back(*byte);
      // Together with the loop's own increment this passes all three characters of an escape.
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    size_t consumed = 0;
    if (size_t len = validSequence(bytes, pos, consumed)) {
      out.append(bytes, pos, len);
      pos += len;
    } else {
      out += kReplacement;
      pos += consumed;
    }
  }
  return out;
}

std::string requestPath(std::string_view url, std::string_view assetOrigin) {
  if (auto cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
  if (url.starts_with(assetOrigin)) url.remove_prefix(assetOrigin.size());
  // One trailing slash is dropped, so "/docs/" and "/docs" look up the same path; a bare origin
  // ends up empty and means "index.html".
  if (url.ends_with('/')) url.remove_suffix(1);
  std::string path = percentDecodeUtf8(url);
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

}  // namespace rirozu
