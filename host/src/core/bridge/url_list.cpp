/*
 * Collects received URLs in order; the constructor goes through add, so no text enters without
 * being written out.
 */
#include "core/bridge/url_list.h"

#include "core/bridge/delivered_url.h"

namespace rirozu {

UrlList::UrlList(std::initializer_list<std::string_view> received) {
  texts_.reserve(received.size());
  for (std::string_view text : received) add(text);
}

void UrlList::add(std::string_view received) { texts_.push_back(writeOutUrl(received)); }

}  // namespace rirozu
