#include "launcher/launch_arguments.h"

#include <glib.h>

#include <algorithm>

#include "core/bridge/url_text.h"

namespace rirozu::launcher {

namespace {

bool isUrl(const std::string& argument) { return g_uri_peek_scheme(argument.c_str()) != nullptr; }

}  // namespace

std::vector<std::string> encodeUrlArguments(int argc, char** argv) {
  std::vector<std::string> texts(argv, argv + argc);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (isUrl(texts[i])) texts[i] = percentEncodeUrlBytes(texts[i]);
  }
  return texts;
}

bool onlyUrls(const std::vector<std::string>& arguments) {
  return arguments.size() > 1 && std::all_of(arguments.begin() + 1, arguments.end(), isUrl);
}

}  // namespace rirozu::launcher
