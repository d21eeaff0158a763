#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rirozu {

using UrlList = std::vector<std::string>;

// The URLs of the most recent delivery, or none before the first. Shared between the main thread
// (which replaces it) and worker threads (which read it); the lock covers only a pointer copy.
class LaunchUrlStore {
 public:
  std::optional<UrlList> snapshot() const;
  void replace(UrlList urls);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const UrlList> urls_;
};

}  // namespace rirozu
