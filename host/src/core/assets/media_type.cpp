/*
 * Decides the media type of a file: three text extensions settle it by name, and other files are
 * recognised by their leading bytes. Unknown content falls through to "application/octet-stream".
 */
#include "core/assets/media_type.h"

#include <algorithm>
#include <cstring>

namespace rirozu {

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic, size_t offset = 0) {
  // The length test runs first so that memcmp stays inside a short input.
  return bytes.size() >= offset + magic.size() && std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

std::string sniffMediaType(std::span<const std::uint8_t> bytes) {
  struct Signature {
    std::string_view magic;
    size_t offset;
    std::string_view type;
  };
  // The icon entry gives its length because its zero first byte would otherwise end the literal
  // and produce an empty magic, which matches any input.
  static constexpr Signature signatures[] = {
      {"\x89PNG\r\n\x1A\n", 0, "image/png"},
      {"\xFF\xD8\xFF", 0, "image/jpeg"},
      {"GIF87a", 0, "image/gif"},
      {"GIF89a", 0, "image/gif"},
      {"WEBP", 8, "image/webp"},
      {std::string_view("\x00\x00\x01\x00", 4), 0, "image/x-icon"},
      {"wOFF", 0, "font/woff"},
      {"wOF2", 0, "font/woff2"},
      {"%PDF-", 0, "application/pdf"},
  };
  for (const Signature& s : signatures) {
    if (startsWith(bytes, s.magic, s.offset)) {
      if (s.type == "image/webp" && !startsWith(bytes, "RIFF")) continue;
      return std::string(s.type);
    }
  }
  // An SVG document is text that opens with an XML declaration or an <svg element.
  std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 512));
  while (!head.empty() && (head.front() == ' ' || head.front() == '\n' || head.front() == '\r' || head.front() == '\t'))
    head.remove_prefix(1);
  // A bare XML declaration is not enough: "<svg" must also occur within the first 512 bytes.
  if (head.starts_with("<svg") || (head.starts_with("<?xml") && head.find("<svg") != std::string_view::npos))
    return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

std::string mediaTypeFor(std::string_view key, std::span<const std::uint8_t> bytes) {
  const auto dot = key.rfind('.');
  const auto slash = key.rfind('/');
  // In "/v1.2/readme" the dot lies before the last slash, so there is no extension. The comparison
  // below is case-sensitive, so a key ending in ".HTML" is sniffed.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view ext = key.substr(dot + 1);
    if (ext == "html") return "text/html";
    if (ext == "js") return "text/javascript";
    if (ext == "css") return "text/css";
  }
  return sniffMediaType(bytes);
}

}  // namespace rirozu
