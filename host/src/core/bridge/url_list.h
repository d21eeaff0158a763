#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rirozu {

// The URLs of one delivery from the operating system, in order, each written out by writeOutUrl: every text it
// holds is valid UTF-8 without NUL, so the page receives exactly these texts.
class UrlList {
 public:
  UrlList() = default;
  UrlList(std::initializer_list<std::string_view> received);

  void add(std::string_view received);
  const std::vector<std::string>& texts() const { return texts_; }

  bool operator==(const UrlList&) const = default;

 private:
  std::vector<std::string> texts_;
};

}  // namespace rirozu
