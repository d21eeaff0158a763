#include "launcher/launch_arguments.h"

#include <algorithm>

#include "core/bridge/application_urls.h"
#include "core/bridge/url_text.h"

namespace rirozu::launcher {

namespace {

bool isUrl(const std::string& argument) { return urlScheme(argument).has_value(); }

bool isOption(const std::string& argument) { return argument.starts_with('-'); }

}  // namespace

std::vector<std::string> encodeUrlArguments(int argc, char** argv) {
  std::vector<std::string> texts(argv, argv + argc);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (isUrl(texts[i])) texts[i] = percentEncodeUrlBytes(texts[i]);
  }
  return texts;
}

Outcome<void> checkArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> urls;
  if (arguments.size() > 1)
    std::copy_if(arguments.begin() + 1, arguments.end(), std::back_inserter(urls),
                 [](auto& a) { return !isOption(a); });
  return checkLaunchUrls(urls);
}

bool onlyUrls(const std::vector<std::string>& arguments) {
  return arguments.size() > 1 && std::all_of(arguments.begin() + 1, arguments.end(), isUrl);
}

}  // namespace rirozu::launcher
