/*
 * Rewrites the raw bytes of a received URL into text that can be passed on as UTF-8. writeOutUrl
 * first escapes the bytes, then looks for a scheme in the result and lowers its case; the rest
 * keeps its case.
 */
#include "core/bridge/delivered_url.h"

#include <glib.h>

#include "common/percent_escape.h"

namespace rirozu {

namespace {

// Length of the valid UTF-8 sequence at the start of `rest` that encodes a character above ASCII, or 0.
std::size_t multiByteSequence(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest.front());
  // The lead byte gives the expected length: C3 means 2, E2 means 3. Continuation bytes and leads
  // that no valid sequence uses give 0.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  // GLib refuses overlong forms, surrogates and code points past U+10FFFF.
  if (length == 0 || rest.size() < length || !g_utf8_validate_len(rest.data(), length, nullptr)) return 0;
  return length;
}

}  // namespace

std::string percentEncodeUrlBytes(std::string_view received) {
  std::string text;
  text.reserve(received.size());
  while (!received.empty()) {
    const auto byte = static_cast<unsigned char>(received.front());
    // "%" is printable and therefore kept, which is why a second pass changes nothing: "a b"
    // becomes "a%20b" and stays so.
    std::size_t kept = byte > 0x20 && byte < 0x7F ? 1 : byte >= 0x80 ? multiByteSequence(received) : 0;
    if (kept) {
      text.append(received.substr(0, kept));
    } else {
      // Only one byte is consumed, so a valid character right after a stray byte is still
      // recognised.
      kept = 1;
      appendPercentEscape(text, byte);
    }
    received.remove_prefix(kept);
  }
  return text;
}

std::optional<std::string> urlScheme(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && (g_ascii_isalpha(text[end]) ||
                               (end > 0 && (g_ascii_isdigit(text[end]) ||
                                            std::string_view("+-.").find(text[end]) != std::string_view::npos))))
    ++end;
  if (end == 0 || end == text.size() || text[end] != ':') return std::nullopt;
  std::string scheme(text.substr(0, end));
  for (char& c : scheme) c = g_ascii_tolower(c);
  return scheme;
}

std::string writeOutUrl(std::string_view received) {
  std::string text = percentEncodeUrlBytes(received);
  if (const auto scheme = urlScheme(text)) text.replace(0, scheme->size(), *scheme);
  return text;
}

}  // namespace rirozu
