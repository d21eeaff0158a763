#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rirozu::tools {

// The text of every non-empty inline script element of an HTML document (scripts with a src
// attribute and scripts inside comments are skipped), with line breaks normalised as the HTML
// parser does, so that the text hashes to what the browser checks.
std::vector<std::string> inlineScripts(std::string_view html);

}  // namespace rirozu::tools
