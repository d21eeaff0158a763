/*
 * Lowers a string byte by byte, going through unsigned char because std::tolower is undefined for
 * negative values.
 */
#include "ascii.hpp"

#include <algorithm>
#include <cctype>

namespace rirozu::local {

std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace rirozu::local
