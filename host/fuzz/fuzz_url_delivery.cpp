// Delivery of URLs from the operating system: each line is a URL text as it was received (any bytes). Writing
// out keeps every byte that a URL may hold and percent-encodes the others, so it is lossless and stable (a
// written URL writes out as itself), and the texts that cross into the page (emission, launch_urls answer) are
// JSON, valid UTF-8 without NUL, carrying exactly the written list.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/application_urls.h"
#include "core/bridge/bridge_commands.h"
#include "core/bridge/delivered_url.h"
#include "core/bridge/event_emission.h"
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

// Reverses the encoding of the bytes that a URL may not hold; escapes that were already there stay as they are,
// so this is only applied to the written text's own escapes, found by walking both texts together.
bool writtenFrom(std::string_view written, std::string_view received) {
  std::size_t w = 0;
  for (const char byte : received) {
    if (written.substr(w, 1) == std::string_view(&byte, 1)) {
      ++w;
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(byte);
    const char escape[3] = {'%', kHex[b >> 4], kHex[b & 0xF]};
    if (written.substr(w, 3) != std::string_view(escape, 3)) return false;
    w += 3;
  }
  return w == written.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  rirozu::UrlList urls;
  std::vector<std::string> expected;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view text = input.substr(start, end - start);
    start = end + 1;

    const std::string written = rirozu::writeOutUrl(text);
    FUZZ_CHECK(validUtf8(written) && written.find('\0') == std::string::npos);
    FUZZ_CHECK(rirozu::writeOutUrl(written) == written);
    // Lossless: apart from the scheme's case, each received byte is either kept or becomes its own escape.
    const std::size_t colon = written.find(':');
    const bool lowered = colon != std::string::npos && colon <= text.size() &&
                         g_ascii_strncasecmp(written.data(), text.data(), colon) == 0;
    FUZZ_CHECK(lowered ? writtenFrom(std::string_view(written).substr(colon), text.substr(colon))
                       : writtenFrom(written, text));
    urls.add(text);
    expected.push_back(written);
  }
  FUZZ_CHECK(urls.texts() == expected);
  // A launch's list reaches the page only when every text is a short rirozu: URL, and at most 16 of them.
  const bool deliverable = expected.size() <= rirozu::kMaxUrlsPerLaunch &&
                           std::all_of(expected.begin(), expected.end(), [](const std::string& url) {
                             return url.size() <= rirozu::kMaxLaunchUrlBytes && url.starts_with("rirozu:");
                           });
  FUZZ_CHECK(rirozu::checkLaunchUrls(expected).ok() == deliverable);

  const std::vector<rirozu::ListenerId> ids{1, 7, 9007199254740991ULL};
  const json emission = readPageText(rirozu::emissionJson("url-opened", ids, urls));
  FUZZ_CHECK(emission["event"] == "url-opened");
  FUZZ_CHECK(emission["ids"] == json(ids));
  const json answer = readPageText(rirozu::launchUrlsJson(urls));
  FUZZ_CHECK(answer == emission["payload"]);
  FUZZ_CHECK(answer == json(expected));
  return 0;
}
