/*
 * The callback borrows the list before the store takes it over by move.
 */
#include "core/launch_delivery.h"

namespace rirozu {

void deliverLaunchUrls(UrlList urls, const std::function<void(const UrlList&)>& emitUrlOpened,
                       LaunchUrlStore& store) {
  emitUrlOpened(urls);
  store.replace(std::move(urls));
}

}  // namespace rirozu
