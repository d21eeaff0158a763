// Answering the web view's requests: any URL text (under the asset origin or not, any escapes) is answered
// from a small fixture table with one of its intact files, never with the damaged one, never with an error.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/asset_request.h"
#include "core/assets/content_policy.h"
#include "core/assets/media_type.h"
#include "core/assets/request_path.h"
#include "fuzz_check.h"

namespace {

constexpr std::string_view kOrigin = "rirozu-app://localhost";

struct Fixture {
  std::string key;
  std::string content;
  bool damaged = false;
};

const std::vector<Fixture> kFixtures{
    {"/index.html", "<!doctype html><title>entry</title>"},
    {"/assets/index-abc.js", "console.log('script');"},
    {"/assets/index-abc.css", "body{margin:0}"},
    {"/docs/index.html", "<!doctype html><title>docs</title>"},
    {"/about.html", "<!doctype html><title>about</title>"},
    {"/img/logo", "\x89PNG\r\n\x1A\n...."},
    {"/ü ber.txt", "non-ASCII key"},
    {"/broken.html", "<!doctype html><title>damaged</title>", true},
};

struct Table {
  std::vector<std::vector<std::uint8_t>> compressed;
  std::vector<rirozu::AssetEntry> entries;
  std::vector<std::string_view> scriptHashes{"'sha256-AAAA'"};
  rirozu::AssetTable table;
  std::map<std::string, const Fixture*> byKey;
};

Table makeTable() {
  Table t;
  for (const Fixture& f : kFixtures) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(f.content.size()));
    std::size_t outSize = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, f.content.size(),
                          reinterpret_cast<const std::uint8_t*>(f.content.data()), &outSize, out.data());
    out.resize(outSize);
    if (f.damaged) out.resize(out.size() / 2);  // truncated stream
    t.compressed.push_back(std::move(out));
    t.byKey[f.key] = &f;
  }
  for (std::size_t i = 0; i < kFixtures.size(); ++i) t.entries.push_back({kFixtures[i].key, t.compressed[i], {}});
  t.table = {t.entries, t.scriptHashes};
  return t;
}

// NUL is valid UTF-8 (a decoded "%00"), but GLib's validator refuses it, so it is set aside first.
bool validUtf8(std::string_view s) {
  std::string copy(s);
  std::replace(copy.begin(), copy.end(), '\0', ' ');
  return g_utf8_validate_len(copy.data(), static_cast<gssize>(copy.size()), nullptr);
}

std::string percentEncodeAll(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Table table = makeTable();
  static const rirozu::ContentPolicy policy = rirozu::productionPolicy("https://rirozu.com");
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Decoding: always valid UTF-8; text without escapes that already is UTF-8 stays as it is; fully escaped
  // UTF-8 comes back whole.
  const std::string decoded = rirozu::percentDecodeUtf8(input);
  FUZZ_CHECK(validUtf8(decoded));
  if (input.find('%') == std::string_view::npos && validUtf8(input)) FUZZ_CHECK(decoded == input);
  if (validUtf8(input)) FUZZ_CHECK(rirozu::percentDecodeUtf8(percentEncodeAll(input)) == input);

  // The same text as a whole URL and as a path under the asset origin.
  for (const std::string& url : {std::string(input), std::string(kOrigin) + std::string(input)}) {
    const std::string path = rirozu::requestPath(url, kOrigin);
    // "//" leaves an empty path after the leading "/" is cut; the look-up still ends at the entry document.
    FUZZ_CHECK(validUtf8(path));

    const rirozu::AssetResponse response = rirozu::answerAssetRequest(table.table, policy, kOrigin, url);
    FUZZ_CHECK(response.status == 200);
    FUZZ_CHECK(response.header("Access-Control-Allow-Origin") == std::string(kOrigin));
    FUZZ_CHECK(response.header("Content-Type") == response.contentType);

    // The body is exactly one intact fixture, and the policy goes with HTML documents only.
    const Fixture* served = nullptr;
    for (const Fixture& f : kFixtures) {
      if (!f.damaged &&
          std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()) == f.content)
        served = &f;
    }
    FUZZ_CHECK(served != nullptr);
    const bool html = served->key.ends_with(".html");
    FUZZ_CHECK(response.header("Content-Security-Policy").has_value() == html);
    if (html) FUZZ_CHECK(response.contentType == "text/html");
    if (served->key.ends_with(".js")) FUZZ_CHECK(response.contentType == "text/javascript");

    // A path that names an intact file exactly is answered with that file.
    const auto named = table.byKey.find(path.starts_with('/') ? path : "/" + path);
    if (named != table.byKey.end() && !named->second->damaged) FUZZ_CHECK(served == named->second);
  }

  // A table whose entry document is damaged answers everything with the error text, never with its bytes.
  static const Table broken = [] {
    Table t = makeTable();
    for (auto& entry : t.entries) {
      if (entry.key == "/index.html") entry.brotli = entry.brotli.first(entry.brotli.size() - 1);
    }
    t.table = {t.entries, t.scriptHashes};
    return t;
  }();
  const std::string url = std::string(kOrigin) + "/nothing/" + std::string(input);
  const rirozu::AssetResponse failed = rirozu::answerAssetRequest(broken.table, policy, kOrigin, url);
  FUZZ_CHECK(failed.status == 500);
  FUZZ_CHECK(std::string(failed.body.begin(), failed.body.end()) ==
             "asset not found: " + rirozu::requestPath(url, kOrigin));
  FUZZ_CHECK(failed.header("Content-Type") == "text/plain");
  FUZZ_CHECK(failed.header("Access-Control-Allow-Origin") == std::string(kOrigin));
  FUZZ_CHECK(!failed.header("Content-Security-Policy"));

  // The table's own decoder on arbitrary bytes: damaged input is refused, never read past.
  (void)rirozu::decompressBrotli(std::span<const std::uint8_t>(data, size));

  // Media types: the extension decides for the page's three kinds, the bytes (read within bounds) for the rest.
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string type = rirozu::mediaTypeFor(input, bytes);
  FUZZ_CHECK(!type.empty());
  FUZZ_CHECK(rirozu::mediaTypeFor(std::string(input) + ".js", bytes) == "text/javascript");
  FUZZ_CHECK(rirozu::mediaTypeFor("/x/" + std::string(input.substr(0, input.find_first_of("./"))), {}) ==
             "application/octet-stream");
  return 0;
}
