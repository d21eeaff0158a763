// Delivery of URLs from the operating system: each line is a URL text as GIO hands it over. Writing out is
// stable (a written URL writes out as itself), and the texts that cross into the page (emission, launch_urls
// answer) are JSON, valid UTF-8 without NUL, carrying the same list.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/bridge_commands.h"
#include "core/bridge/event_emission.h"
#include "core/bridge/url_text.h"
#include "fuzz_check.h"

namespace {

using nlohmann::json;

bool validUtf8(std::string_view s) { return g_utf8_validate_len(s.data(), static_cast<gssize>(s.size()), nullptr); }

json readPageText(const std::string& text) {
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(validUtf8(text));
  json parsed = json::parse(text, nullptr, false);
  FUZZ_CHECK(!parsed.is_discarded());
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(rirozu::writeOutUrl(nullptr).empty());

  rirozu::UrlList urls;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    // GIO gives C strings: a NUL ends the text.
    const std::string text(input.substr(start, end - start).c_str());
    start = end + 1;

    const std::string written = rirozu::writeOutUrl(text.c_str());
    FUZZ_CHECK(rirozu::writeOutUrl(written.c_str()) == written);
    urls.push_back(written);
  }

  const std::vector<rirozu::ListenerId> ids{1, 7, 9007199254740991ULL};
  const json emission = readPageText(rirozu::emissionJson("url-opened", ids, urls));
  FUZZ_CHECK(emission["event"] == "url-opened");
  FUZZ_CHECK(emission["ids"] == json(ids));
  const json answer = readPageText(rirozu::launchUrlsJson(urls));
  FUZZ_CHECK(answer == emission["payload"]);
  FUZZ_CHECK(answer.size() == urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (validUtf8(urls[i])) FUZZ_CHECK(answer[i] == urls[i]);
  }
  return 0;
}
