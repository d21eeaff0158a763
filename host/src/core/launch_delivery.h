#pragma once

#include <functional>

#include "core/launch_url_store.h"

namespace rirozu {

// One delivery of URLs from the operating system: the page's listeners hear of it first, then the store
// is replaced, so a page that subscribes later still finds the list.
void deliverLaunchUrls(UrlList urls, const std::function<void(const UrlList&)>& emitUrlOpened,
                       LaunchUrlStore& store);

}  // namespace rirozu
