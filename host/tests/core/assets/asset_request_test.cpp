/*
 * Sends URLs through answerAssetRequest and checks status, body and headers, then tests the steps
 * behind it one by one: requestPath cuts the URL down to a path, percentDecodeUtf8 decodes
 * escapes, and resolveAsset finds the table entry. The data comes from FixtureTable, which
 * compresses nothing itself but takes Brotli bytes made by compress, so damaged streams can sit
 * next to good ones. One table from pageTable is shared by the tests that need an entry document;
 * the test for a table without one builds its own.
 */
#include "core/assets/asset_request.h"
#include "core/assets/request_path.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace rirozu {
namespace {

constexpr std::string_view kOrigin = "rirozu-app://localhost";

std::vector<std::uint8_t> compress(std::string_view text) {
  // Goes in as the room in the buffer and comes back as the number of bytes written, which is why
  // the buffer is cut to it after the call.
  size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A table built the way the embedder builds one, with room for damaged entries.
struct FixtureTable {
  std::vector<std::string> keys;
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<std::string_view> inlineHashes{"'sha256-inlineA='"};
  std::vector<std::string_view> scriptHashes{"'sha256-scriptA='"};
  std::vector<AssetEntry> entries;
  AssetTable table;

  explicit FixtureTable(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
    for (const auto& [key, data] : files) {
      keys.push_back(key);
      bytes.push_back(data);
    }
    // A second loop, because growing keys or bytes can move their elements. Entries made in the
    // first loop could be left with views of memory that has been released.
    for (size_t i = 0; i < keys.size(); ++i) {
      const bool html = keys[i].ends_with(".html");
      // Just the .html keys get inline script hashes. Other entries get an empty span, so a hash
      // in a response for them would have to come from somewhere else.
      entries.push_back({keys[i], bytes[i],
                         html ? std::span<const std::string_view>(inlineHashes) : std::span<const std::string_view>()});
    }
    table = {entries, scriptHashes};
  }
};

const std::string kIndex = "<!doctype html><title>entry</title>";
const std::string kScript = "console.log('page')";
const std::string kStyle = "body{margin:0}";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest-of-png";

// Built on the first call and kept until the program ends, so the table and what it refers to stay
// valid for each test. The last three entries are damaged in different ways: bytes that are not
// the output of compress, a stream cut to half its length, and a complete stream with one byte too
// many.
FixtureTable& pageTable() {
  static FixtureTable fixture([] {
    std::vector<std::uint8_t> truncated = compress("a script that was cut short");
    truncated.resize(truncated.size() / 2);
    std::vector<std::uint8_t> trailing = compress("complete, then junk");
    // The stream before this byte is complete, so a decoder that stops at the end of the stream
    // without looking at what is left would accept the entry.
    trailing.push_back(0x42);
    return std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{
        {"/index.html", compress(kIndex)},
        {"/assets/index-T1.js", compress(kScript)},
        {"/assets/index-T2.css", compress(kStyle)},
        {"/guide.html", compress("guide")},
        {"/docs/index.html", compress("docs")},
        {"/caf\xC3\xA9.txt", compress("accented")},
        {"/caf\xEF\xBF\xBD.txt", compress("replacement")},
        {"/logo.png", compress(kPng)},
        {"/data.bin", compress("\x01\x02 opaque")},
        {"/broken.js", {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x11}},
        {"/cut.js", truncated},
        {"/trailing.js", trailing},
    };
  }());
  return fixture;
}

struct RequestCase {
  std::string url;
  std::string body;  // the content expected to be served
  std::string mediaType;
  // Whether a Content-Security-Policy header must be present. It is true in the rows that are
  // answered with an HTML document and false in the others.
  bool policy;
};

// A URL of the origin, a slash and n letters. With 1 << 20 the path is 1,048,576 characters long
// and matches no key.
std::string longPath(size_t n) { return std::string(kOrigin) + "/" + std::string(n, 'a'); }

// The rows show four keys: the path itself, the path plus .html, the path plus /index.html, and
// last /index.html. So guide finds /guide.html and docs finds /docs/index.html, while projects/42
// ends at the entry document with status 200, not 404. The caf%E9.txt row depends on decoding: E9
// alone is not valid UTF-8 and becomes U+FFFD, whose bytes EF BF BD are part of a key in the
// table.
TEST(AnswerAssetRequest, ResolvesEveryUrlByTheFourKeyRule) {
  const ContentPolicy policy = productionPolicy("https://rirozu.com");
  const std::vector<RequestCase> cases = {
      {"rirozu-app://localhost", kIndex, "text/html", true},
      {"rirozu-app://localhost/", kIndex, "text/html", true},
      {"rirozu-app://localhost/index.html", kIndex, "text/html", true},
      {"rirozu-app://localhost/index", kIndex, "text/html", true},
      {"rirozu-app://localhost/?v=1#top", kIndex, "text/html", true},
      {"rirozu-app://localhost/assets/index-T2.css?v=2", kStyle, "text/css", false},
      {"rirozu-app://localhost/assets/index-T1.js#x?y", kScript, "text/javascript", false},
      {"rirozu-app://localhost/assets/index-T1.js/", kScript, "text/javascript", false},
      {"rirozu-app://localhost/projects/42", kIndex, "text/html", true},
      {"rirozu-app://localhost/assets", kIndex, "text/html", true},
      {"rirozu-app://localhost/assets/", kIndex, "text/html", true},
      {"rirozu-app://localhost/guide", "guide", "text/html", true},
      {"rirozu-app://localhost/docs", "docs", "text/html", true},
      {"rirozu-app://localhost/docs/", "docs", "text/html", true},
      {"rirozu-app://localhost/assets%2Findex-T2.css", kStyle, "text/css", false},
      {"rirozu-app://localhost/caf%C3%A9.txt", "accented", "application/octet-stream", false},
      {"rirozu-app://localhost/caf%E9.txt", "replacement", "application/octet-stream", false},
      {"rirozu-app://localhost/logo.png", kPng, "image/png", false},
      {"rirozu-app://localhost/data.bin", "\x01\x02 opaque", "application/octet-stream", false},
      // Damaged bytes count as missing, so these fall through to the entry document.
      {"rirozu-app://localhost/broken.js", kIndex, "text/html", true},
      {"rirozu-app://localhost/cut.js", kIndex, "text/html", true},
      {"rirozu-app://localhost/trailing.js", kIndex, "text/html", true},
      // Hostile paths only ever name table keys.
      {"rirozu-app://localhost/../../etc/passwd", kIndex, "text/html", true},
      {"rirozu-app://localhost/%2E%2E/%2e%2e/etc/passwd", kIndex, "text/html", true},
      {"rirozu-app://localhost/index.html%00", kIndex, "text/html", true},
      {"rirozu-app://localhost/%00", kIndex, "text/html", true},
      {"rirozu-app://localhost/%FF%FE%", kIndex, "text/html", true},
      {"rirozu-app://localhost//assets/index-T1.js", kScript, "text/javascript", false},
      {"rirozu-app://elsewhere/assets/index-T1.js", kIndex, "text/html", true},
      {longPath(1 << 20), kIndex, "text/html", true},
  };
  for (const RequestCase& c : cases) {
    // Cut to 80 characters because the longest URL is over a megabyte and would flood the output
    // of a failing run.
    SCOPED_TRACE(c.url.substr(0, 80));
    const AssetResponse response = answerAssetRequest(pageTable().table, policy, kOrigin, c.url);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body);
    EXPECT_EQ(response.header("Content-Type"), c.mediaType);
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), std::string(kOrigin));
    EXPECT_EQ(response.header("Content-Security-Policy").has_value(), c.policy);
  }
}

// Fixes the order of the sources: 'self', then the hash held by the table, then the inline hash of
// the served document. The directive comes after the configured policy text, joined by a
// semicolon.
TEST(AnswerAssetRequest, DocumentPolicyAddsScriptSrcWithSelfTableAndDocumentHashes) {
  const ContentPolicy policy = productionPolicy("https://rirozu.com");
  const AssetResponse response = answerAssetRequest(pageTable().table, policy, kOrigin, "rirozu-app://localhost/");
  EXPECT_EQ(response.header("Content-Security-Policy"),
            policyText(policy) + "; script-src 'self' 'sha256-scriptA=' 'sha256-inlineA='");
}

TEST(AnswerAssetRequest, TableWithoutEntryDocumentAnswers500WithThePath) {
  // The key /index.htm is one letter short of the entry document, so it must not be taken for it
  // and the last fallback finds nothing.
  FixtureTable noIndex({{"/assets/index-T1.js", compress(kScript)}, {"/index.htm", compress(kIndex)}});
  struct Case {
    std::string url;
    std::string body;
  };
  // The text names the path after cutting and decoding, not the URL: the query ?x is gone, a bare
  // slash has become index.html, and %E9 shows up as U+FFFD.
  for (const Case& c : std::vector<Case>{{"rirozu-app://localhost/projects/42?x", "asset not found: projects/42"},
                                         {"rirozu-app://localhost/", "asset not found: index.html"},
                                         {"rirozu-app://localhost/a%E9", "asset not found: a\xEF\xBF\xBD"}}) {
    const AssetResponse response =
        answerAssetRequest(noIndex.table, productionPolicy("https://rirozu.com"), kOrigin, c.url);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body);
    EXPECT_EQ(response.header("Content-Type"), "text/plain");
    EXPECT_EQ(response.header("Access-Control-Allow-Origin"), std::string(kOrigin));
    EXPECT_FALSE(response.header("Content-Security-Policy"));
  }
  // A script that exists is still served.
  EXPECT_EQ(answerAssetRequest(noIndex.table, {}, kOrigin, "rirozu-app://localhost/assets/index-T1.js").status, 200);
}

// Checks the key and not just the content, which tells a direct hit from a fallback. A leading
// slash makes no difference, and broken.js reports /index.html although its own key exists,
// because its bytes do not decompress.
TEST(ResolveAsset, ReportsTheKeyThatWasFound) {
  struct Case {
    std::string path;
    std::string key;
  };
  for (const Case& c : std::vector<Case>{{"index.html", "/index.html"},
                                         {"guide", "/guide.html"},
                                         {"docs", "/docs/index.html"},
                                         {"/assets/index-T1.js", "/assets/index-T1.js"},
                                         {"broken.js", "/index.html"},
                                         {"nothing/here", "/index.html"}}) {
    const auto resolved = resolveAsset(pageTable().table, c.path);
    // Ends the test here on an empty result, since the next line dereferences it.
    ASSERT_TRUE(resolved) << c.path;
    EXPECT_EQ(resolved->key, c.key) << c.path;
  }
}

TEST(PercentDecodeUtf8, DecodesBytesAndReplacesInvalidSequences) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  // Incomplete escapes such as %zz and a lone percent sign stay as they are. Invalid UTF-8 gets
  // one U+FFFD per maximal subpart: F0 9F 98 is the valid start of a longer character and gives
  // one, but A0 cannot follow ED, so ED A0 80 gives three. The NUL row needs a string with a
  // length, as a plain literal would compare as empty text.
  const std::vector<Case> cases = {
      {"plain/path", "plain/path"},
      {"%41%62", "Ab"},
      {"a%2Fb", "a/b"},
      {"%zz%4", "%zz%4"},
      {"100%", "100%"},
      {"%C3%A9", "\xC3\xA9"},
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"%E9", fffd},
      {"%C0%AF", fffd + fffd},                      // overlong
      {"%ED%A0%80", fffd + fffd + fffd},            // surrogate
      {"%F0%9F%98", fffd},                          // truncated: one maximal subpart
      {"%F4%90%80%80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\xC3", fffd},                               // raw invalid byte in the URL text
      {"%00", std::string(1, '\0')},
  };
  for (const Case& c : cases) EXPECT_EQ(percentDecodeUtf8(c.in), c.out) << c.in;
}

// The query and fragment are cut before escapes are decoded, so %3F ends up as a question mark
// inside the path instead of starting a query. A bare origin, with or without one slash, means
// index.html, but two slashes leave an empty path.
TEST(RequestPath, CutsQueryStripsOriginAndOneSlash) {
  struct Case {
    std::string url;
    std::string path;
  };
  for (const Case& c : std::vector<Case>{{"rirozu-app://localhost", "index.html"},
                                         {"rirozu-app://localhost/", "index.html"},
                                         {"rirozu-app://localhost//", ""},
                                         {"rirozu-app://localhost/a/b/?q#f", "a/b"},
                                         {"rirozu-app://localhost#/x", "index.html"},
                                         {"rirozu-app://localhost/%3Fnot-a-query", "?not-a-query"}}) {
    EXPECT_EQ(requestPath(c.url, kOrigin), c.path) << c.url;
  }
}

}  // namespace
}  // namespace rirozu
