#include "core/launch_url_store.h"

namespace rirozu {

std::optional<UrlList> LaunchUrlStore::snapshot() const {
  std::shared_ptr<const UrlList> current;
  {
    std::lock_guard lock(mutex_);
    current = urls_;
  }
  if (!current) return std::nullopt;
  return *current;
}

void LaunchUrlStore::replace(UrlList urls) {
  auto next = std::make_shared<const UrlList>(std::move(urls));
  {
    std::lock_guard lock(mutex_);
    urls_.swap(next);
  }
  // The previous list is released here, outside the lock.
}

}  // namespace rirozu
