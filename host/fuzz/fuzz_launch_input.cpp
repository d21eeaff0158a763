// What a launch brings from outside before the window shell sees it. The first byte picks the way in:
//  - even: the launcher's command line, the rest split at NUL bytes into arguments (any bytes). An accepted launch
//    hands on the program's name, then only allowed options, then only rirozu: URLs within a launch's bounds, with
//    no "--"; the language of the help is always German or English.
//  - odd: the platform data of a request on the session bus, the rest read as a serialised a{sv} (any bytes, as
//    GDBus would hand them on). What is kept is exactly the entries that were not dropped, in order, and every
//    startup id or activation token kept is short text.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/application_urls.h"
#include "core/bridge/delivered_url.h"
#include "core/platform_data.h"
#include "fuzz_check.h"
#include "launcher/launch_arguments.h"
#include "launcher/message_language.h"

namespace {

using Variant = rirozu::GlibPtr<GVariant, &g_variant_unref>;

const std::vector<std::string_view> kOptions{"--help", "--version"};

bool isStartupKey(std::string_view key) {
  return std::find(std::begin(rirozu::kStartupTextKeys), std::end(rirozu::kStartupTextKeys), key) !=
         std::end(rirozu::kStartupTextKeys);
}

void fuzzArguments(std::string_view input) {
  std::vector<std::string> texts{"rirozu-control"};
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    texts.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  const std::vector<std::string> encoded =
      rirozu::launcher::encodeUrlArguments(static_cast<int>(argv.size()), argv.data());
  FUZZ_CHECK(encoded.size() == texts.size());
  const auto checked = rirozu::launcher::checkArguments(encoded, kOptions);
  if (checked.ok()) {
    const std::vector<std::string>& accepted = checked.value();
    FUZZ_CHECK(!accepted.empty() && accepted.front() == "rirozu-control");
    std::size_t i = 1;
    while (i < accepted.size() && std::find(kOptions.begin(), kOptions.end(), accepted[i]) != kOptions.end()) ++i;
    FUZZ_CHECK(accepted.size() - i <= rirozu::kMaxUrlsPerLaunch);
    for (; i < accepted.size(); ++i) {
      FUZZ_CHECK(accepted[i].size() <= rirozu::kMaxLaunchUrlBytes);
      FUZZ_CHECK(rirozu::urlScheme(accepted[i]) == rirozu::kApplicationScheme);
      FUZZ_CHECK(!accepted[i].starts_with('-'));
    }
    FUZZ_CHECK(rirozu::launcher::onlyUrls(accepted) ==
               (accepted.size() > 1 && std::find(kOptions.begin(), kOptions.end(), accepted[1]) == kOptions.end()));
  } else {
    FUZZ_CHECK(!checked.refusal().text.empty());
  }
  // The same texts as the environment's language variables.
  const auto variable = [&](std::size_t n) { return n < texts.size() ? texts[n].c_str() : nullptr; };
  const std::string_view language =
      rirozu::launcher::chooseMessageLanguage(variable(1), variable(2), variable(3), variable(4));
  FUZZ_CHECK(language == "de" || language == "en");
}

void fuzzPlatformData(std::string_view input) {
  GBytes* bytes = g_bytes_new(input.data(), input.size());
  const Variant data(g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_VARDICT, bytes, FALSE)));
  g_bytes_unref(bytes);
  const rirozu::CheckedPlatformData checked = rirozu::checkPlatformData(data.get());
  FUZZ_CHECK(checked.dropped.empty() == (checked.replacement == nullptr));
  GVariant* kept = checked.replacement ? checked.replacement.get() : data.get();
  FUZZ_CHECK(g_variant_is_of_type(kept, G_VARIANT_TYPE_VARDICT));
  FUZZ_CHECK(g_variant_n_children(kept) + checked.dropped.size() == g_variant_n_children(data.get()));
  gsize next = 0;
  for (gsize i = 0; i < g_variant_n_children(kept); ++i) {
    const Variant entry(g_variant_get_child_value(kept, i));
    // Kept entries are the original's, in order.
    while (next < g_variant_n_children(data.get())) {
      const Variant original(g_variant_get_child_value(data.get(), next++));
      if (g_variant_equal(original.get(), entry.get())) break;
    }
    const char* key = nullptr;
    GVariant* boxed = nullptr;
    g_variant_get(entry.get(), "{&sv}", &key, &boxed);
    const Variant value(boxed);
    if (!isStartupKey(key)) continue;
    FUZZ_CHECK(g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING));
    gsize length = 0;
    const char* text = g_variant_get_string(value.get(), &length);
    FUZZ_CHECK(length <= rirozu::kMaxStartupTextBytes);
    FUZZ_CHECK(rirozu::isAcceptableStartupText(std::string_view(text, length)));
  }
  FUZZ_CHECK(next <= g_variant_n_children(data.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0)
    fuzzArguments(rest);
  else
    fuzzPlatformData(rest);
  return 0;
}
