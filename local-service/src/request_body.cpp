#include "request_body.hpp"

#include <charconv>
#include <cstdint>
#include <string>

namespace rirozu::local {
namespace {

constexpr std::size_t kMaxParts = 64;

// The declared length, or 0 when it is absent, not a decimal number or beyond 64 bits. Parsed here
// because cpp-httplib's typed header getter changed its form between Debian 12 and 13.
std::uint64_t contentLength(const httplib::Request& req) {
  const std::string value = req.get_header_value("Content-Length");
  std::uint64_t length = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, length);
  return error == std::errc{} && stop == end ? length : 0;
}

}  // namespace

const httplib::MultipartFormData* Body::part(const std::string& name) const {
  for (const auto& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

bool readBody(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Response& res, Body& body) {
  bool ok = true;
  const bool chunked = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
  const bool hasBody = contentLength(req) > 0 || chunked;
  if (!hasBody) {
    body.multipart = req.is_multipart_form_data();
  } else if (req.is_multipart_form_data()) {
    body.multipart = true;
    ok = reader(
        [&](const httplib::MultipartFormData& header) {
          if (body.parts.size() >= kMaxParts) return false;
          body.parts.push_back(header);
          return true;
        },
        [&](const char* data, std::size_t n) {
          body.parts.back().content.append(data, n);
          return true;
        });
  } else {
    ok = reader([&](const char* data, std::size_t n) {
      body.raw.append(data, n);
      return true;
    });
  }
  // The library has set 400 or 413 when it could not read the body.
  if (!ok && res.status < 400) res.status = 400;
  return ok;
}

}  // namespace rirozu::local
