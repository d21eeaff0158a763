/*
 * Tests the real page built into the host rather than a fixture: its entries must decompress, and
 * the policy sent with the entry document must carry the hashes of the scripts that are served.
 * The path runs from the served index through its module script's URL to the script's bytes, which
 * are hashed again here and compared with the table and the header. The last test covers
 * inlineScripts, which the policy test relies on to find the inline texts.
 */
#include "core/assets/embedded_assets.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <regex>
#include <string>

#include "core/assets/asset_request.h"
#include "core/host_config.h"
#include "inline_scripts.h"

namespace rirozu {
namespace {

// SHA-256 and Base64 from OpenSSL, independent of the GLib code the embedder uses.
std::string independentHash(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // A 32-byte digest becomes 44 Base64 characters, and EVP_EncodeBlock adds a NUL, so 45 of the 64
  // bytes are used.
  unsigned char base64[64] = {};
  EVP_EncodeBlock(base64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

// Uses EXPECT because ASSERT needs a function that returns void, so the body is returned even
// after a wrong status.
std::string served(std::string_view url) {
  const AssetResponse response =
      answerAssetRequest(embeddedAssetTable(), productionPolicy(RIROZU_SERVICE_ORIGIN), kAssetOrigin, url);
  EXPECT_EQ(response.status, 200) << url;
  return {response.body.begin(), response.body.end()};
}

TEST(EmbeddedPage, EveryEntryDecompressesUnderASlashKey) {
  const AssetTable& table = embeddedAssetTable();
  // Without this check an empty table would pass, as the loop below would have nothing to test.
  ASSERT_FALSE(table.files.empty());
  for (const AssetEntry& entry : table.files) {
    EXPECT_TRUE(entry.key.starts_with("/")) << entry.key;
    EXPECT_TRUE(decompressBrotli(entry.brotli)) << entry.key;
  }
}

TEST(EmbeddedPage, PolicyCarriesExactlyTheHashOfTheServedModuleScript) {
  const std::string index = served("rirozu-app://localhost/");
  std::smatch match;
  // The match holds iterators into index, so index must be a named string that outlives it.
  ASSERT_TRUE(std::regex_search(index, match, std::regex(R"re(<script type="module"[^>]*src="([^"]+\.js)")re")));
  const std::string scriptUrl = std::string(kAssetOrigin) + match[1].str();
  // An unknown path is answered with the entry document and status 200, so a successful answer
  // does not show that this is the script. The hash comparison below does.
  const std::string script = served(scriptUrl);
  ASSERT_FALSE(script.empty());

  const AssetTable& table = embeddedAssetTable();
  ASSERT_EQ(table.scriptHashes.size(), 1u);
  EXPECT_EQ(table.scriptHashes[0], independentHash(script));

  const AssetResponse document = answerAssetRequest(table, productionPolicy(RIROZU_SERVICE_ORIGIN), kAssetOrigin,
                                                    "rirozu-app://localhost/index.html");
  const std::string csp = document.header("Content-Security-Policy").value_or("");
  // Sources are listed in the order the host writes them: 'self', the module script's hash, then
  // the inline scripts in document order.
  std::string expectedScriptSrc = "; script-src 'self' " + independentHash(script);
  for (const std::string& inlineScript : tools::inlineScripts(index))
    expectedScriptSrc += " " + independentHash(inlineScript);
  EXPECT_TRUE(csp.ends_with(expectedScriptSrc)) << csp;
  EXPECT_EQ(answerAssetRequest(table, {}, kAssetOrigin, scriptUrl).header("Content-Security-Policy"), std::nullopt);
}

TEST(InlineScripts, FindsTheTextsTheBrowserHashes) {
  struct Case {
    std::string html;
    std::vector<std::string> scripts;
  };
  // Scripts with a src attribute are left out even if they hold text, and so are empty ones, but
  // data-src does not count as src. A quoted > does not end the tag, and comments are skipped.
  // CRLF becomes LF, as an HTML parser does before the text is hashed, so hashing the raw file
  // would give another value. A script without an end tag runs to the end of the input.
  const std::vector<Case> cases = {
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT type=module>b()</Script>", {"b()"}},
      {"<script src=\"/x.js\"></script><script></script>", {}},
      {"<script src=/x.js>ignored()</script>", {}},
      {"<script data-src=\"x\">c()</script>", {"c()"}},
      {"<script data-x=\"a>b\">d()</script>", {"d()"}},
      {"<!-- <script>hidden()</script> --><script>e()</script>", {"e()"}},
      {"<scripts>not()</scripts><noscript>x</noscript>", {}},
      {"<script>\r\nf()\r\n</script>", {"\nf()\n"}},
      {"<script>\n  g();\n</script><script>h()</script>", {"\n  g();\n", "h()"}},
      {"<script>unterminated()", {"unterminated()"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tools::inlineScripts(c.html), c.scripts) << c.html;
}

}  // namespace
}  // namespace rirozu
