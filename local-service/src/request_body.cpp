#include "request_body.hpp"

#include <cstdint>

namespace rirozu::local {
namespace {

constexpr std::size_t kMaxParts = 64;

}  // namespace

const httplib::MultipartFormData* Body::part(const std::string& name) const {
  for (const auto& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

bool readBody(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Response& res, Body& body) {
  bool ok = true;
  const bool hasBody = req.get_header_value<uint64_t>("Content-Length") > 0 ||
                       req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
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
