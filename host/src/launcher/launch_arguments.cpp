/*
 * Turns the raw command line into the list the application may receive. encodeUrlArguments comes
 * first, so that checkArguments sees the URLs in the form in which they are passed on; onlyUrls
 * then looks at the accepted list. The program's name at index 0 is carried along unchecked by all
 * three.
 */
#include "launcher/launch_arguments.h"

#include <algorithm>

#include "core/bridge/application_urls.h"
#include "core/bridge/delivered_url.h"

namespace rirozu::launcher {

namespace {

// Any scheme counts here, not just the application's own.
bool isUrl(const std::string& argument) { return urlScheme(argument).has_value(); }

bool isOption(const std::string& argument) { return argument.starts_with('-'); }

constexpr std::string_view kEndOfOptions = "--";

}  // namespace

std::vector<std::string> encodeUrlArguments(int argc, char** argv) {
  std::vector<std::string> texts(argv, argv + argc);
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (isUrl(texts[i])) texts[i] = percentEncodeUrlBytes(texts[i]);
  }
  return texts;
}

Outcome<std::vector<std::string>> checkArguments(const std::vector<std::string>& arguments,
                                                 const std::vector<std::string_view>& allowedOptions) {
  std::vector<std::string> options;
  std::vector<std::string> urls;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Just the first "--" is dropped; a second one is treated as a URL and has to pass that check.
    if (!optionsEnded && argument == kEndOfOptions) {
      optionsEnded = true;
    } else if (!optionsEnded && isOption(argument)) {
      // The refusal names the option by its position among the options, not by its text: for
      // "--help --other" one is already accepted, so it says "option 2".
      if (std::find(allowedOptions.begin(), allowedOptions.end(), argument) == allowedOptions.end())
        return Refusal{"option " + std::to_string(options.size() + 1) + " is not one this program takes"};
      options.push_back(argument);
    } else {
      urls.push_back(argument);
    }
  }
  if (const auto checked = checkLaunchUrls(urls); !checked.ok()) return checked.refusal();
  std::vector<std::string> accepted;
  if (!arguments.empty()) accepted.push_back(arguments.front());
  // Options move ahead of the URLs, whatever order they were typed in.
  accepted.insert(accepted.end(), options.begin(), options.end());
  // Checked rirozu: URLs never begin with '-', so without the "--" no option parser can take one for an option.
  accepted.insert(accepted.end(), urls.begin(), urls.end());
  return accepted;
}

bool onlyUrls(const std::vector<std::string>& arguments) {
  // all_of is true for an empty range, so the size check is what makes a launch without arguments
  // false. It also keeps begin() + 1 valid for an empty list.
  return arguments.size() > 1 && std::all_of(arguments.begin() + 1, arguments.end(), isUrl);
}

}  // namespace rirozu::launcher
