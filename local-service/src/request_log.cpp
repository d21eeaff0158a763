/*
 * Turns requests into JSON objects and keeps the newest 1000 in a deque guarded by one mutex, so
 * server workers can record while another thread reads a copy or clears the list.
 */
#include "request_log.hpp"

#include "ascii.hpp"

namespace rirozu::local {
namespace {

constexpr std::size_t kMaxEntries = 1000;
// A longer body is logged by its size only.
constexpr std::size_t kMaxLoggedBody = 64 * 1024;

}  // namespace

void RequestLog::record(const httplib::Request& req, const Body& body) {
  Json entry{{"method", req.method}, {"path", req.target}, {"target", req.target}};
  Json headers = Json::object();
  for (const auto& [name, value] : req.headers) {
    const std::string key = lowerAscii(name);
    // cpp-httplib adds the connection's addresses and ports to the headers under these names; the
    // client did not send them.
    if (key == "remote_addr" || key == "remote_port" || key == "local_addr" || key == "local_port") continue;
    headers[key] = value;
  }
  entry["headers"] = std::move(headers);
  if (body.multipart) {
    Json parts = Json::array();
    for (const auto& part : body.parts) {
      Json p{{"name", part.name}, {"size", part.content.size()}};
      if (!part.filename.empty()) p["filename"] = part.filename;
      if (!part.content_type.empty()) p["contentType"] = part.content_type;
      // A part with a file name is logged by its size and labels, a plain form field with its
      // text.
      if (part.filename.empty()) p["value"] = part.content;
      parts.push_back(std::move(p));
    }
    entry["parts"] = std::move(parts);
  } else if (body.raw.size() <= kMaxLoggedBody) {
    entry["body"] = body.raw;
  } else {
    entry["bodySize"] = body.raw.size();
  }
  // Taken after the entry is built, so copying a large body does not hold up other workers.
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  if (entries_.size() > kMaxEntries) entries_.pop_front();
}

Json RequestLog::entries() const {
  std::lock_guard lock(mutex_);
  Json list = Json::array();
  for (const auto& e : entries_) list.push_back(e);
  return list;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace rirozu::local
