#pragma once

#include <httplib.h>

#include <string>
#include <vector>

namespace rirozu::local {

// A request body as read: raw bytes, or the parts of a multipart form in their order.
struct Body {
  std::string raw;
  bool multipart = false;
  std::vector<httplib::MultipartFormData> parts;

  const httplib::MultipartFormData* part(const std::string& name) const;
};

// Reads the body of a request whose content the server streams; false when it could not be read
// (the response then carries the status to answer with).
bool readBody(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Response& res, Body& body);

}  // namespace rirozu::local
