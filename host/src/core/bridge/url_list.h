#pragma once

#include <string>
#include <vector>

namespace rirozu {

// URL texts as the operating system delivered them (written out by writeOutUrl).
using UrlList = std::vector<std::string>;

}  // namespace rirozu
