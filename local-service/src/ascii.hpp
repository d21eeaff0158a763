#pragma once

#include <string>

namespace rirozu::local {

// ASCII letters lowered, every other byte as it is (header names, media types, prompts).
std::string lowerAscii(std::string text);

}  // namespace rirozu::local
