/*
 * Compares the policies built for production and development with their full text, then checks how
 * servedPolicy extends them for one document. The configured policies leave script-src out;
 * servedPolicy appends it with the hashes from the table and the document.
 */
#include "core/assets/content_policy.h"

#include <gtest/gtest.h>

namespace rirozu {
namespace {

// The whole text is compared, so a changed order of directives or sources fails here as well as a
// changed value.
TEST(ContentPolicy, ProductionTextInConfiguredOrder) {
  EXPECT_EQ(policyText(productionPolicy("https://rirozu.com")),
            "default-src 'self'; "
            "connect-src 'self' https://rirozu.com https://*.rirozu.com; "
            "img-src 'self' data: blob: https://rirozu.com https://*.rirozu.com; "
            "style-src 'self' 'unsafe-inline'; font-src 'self'; frame-src 'none'; object-src 'none'; "
            "base-uri 'none'; form-action 'none'");
}

// The development server adds an http and a ws source with its host and port, placed between
// 'self' and the service origin.
TEST(ContentPolicy, DevelopmentDiffersOnlyInConnectSrc) {
  EXPECT_EQ(policyText(developmentPolicy("https://rirozu.com", "127.0.0.1", 5173)),
            "default-src 'self'; "
            "connect-src 'self' http://127.0.0.1:5173 ws://127.0.0.1:5173 https://rirozu.com https://*.rirozu.com; "
            "img-src 'self' data: blob: https://rirozu.com https://*.rirozu.com; "
            "style-src 'self' 'unsafe-inline'; font-src 'self'; frame-src 'none'; object-src 'none'; "
            "base-uri 'none'; form-action 'none'");
}

// Browsers ignore a second directive of the same name, so a script-src set here would win over the
// one appended later and its hashes would have no effect.
TEST(ContentPolicy, NoScriptSrcAndNoUnsafeEvalInConfiguredPolicies) {
  for (const ContentPolicy& policy :
       {productionPolicy("https://rirozu.com"), developmentPolicy("https://rirozu.com", "127.0.0.1", 5173)}) {
    for (const PolicyDirective& directive : policy) {
      EXPECT_NE(directive.name, "script-src");
      for (const std::string& source : directive.sources) EXPECT_NE(source, "'unsafe-eval'");
    }
  }
}

TEST(ContentPolicy, SubdomainSourceComesFromTheOriginsHost) {
  struct Case {
    const char* origin;
    const char* source;
  };
  // Port and trailing slash are dropped, and the http origin gives an https source too. The host
  // is taken as it stands, even when it is an IP address.
  for (const Case& c :
       {Case{"https://rirozu.com", "https://*.rirozu.com"}, Case{"https://rirozu.com:8443", "https://*.rirozu.com"},
        Case{"https://api.rirozu.com/", "https://*.api.rirozu.com"},
        Case{"http://127.0.0.1:47821", "https://*.127.0.0.1"}}) {
    EXPECT_EQ(serviceSubdomainSource(c.origin), c.source) << c.origin;
  }
}

TEST(ContentPolicy, ServedPolicyAppendsScriptSrcSelfFirst) {
  const std::string_view tableHashes[] = {"'sha256-AAA='"};
  const std::string_view documentHashes[] = {"'sha256-BBB='", "'sha256-CCC='"};
  const AssetEntry document{"/index.html", {}, documentHashes};
  const AssetEntry plain{"/other.html", {}, {}};
  const AssetEntry entries[] = {document, plain};
  const AssetTable table{entries, tableHashes};
  const ContentPolicy configured = productionPolicy("https://rirozu.com");

  ContentPolicy expected = configured;
  // The expected order is 'self', the table's hash, then the document's hashes in their own order,
  // in one directive after the configured ones.
  expected.push_back({"script-src", {"'self'", "'sha256-AAA='", "'sha256-BBB='", "'sha256-CCC='"}});
  EXPECT_EQ(servedPolicy(configured, table, document), expected);

  // Replaces the directive pushed above. A document without inline hashes still gets script-src
  // with 'self' and the table's hash.
  expected.back() = {"script-src", {"'self'", "'sha256-AAA='"}};
  EXPECT_EQ(servedPolicy(configured, table, plain), expected);
}

}  // namespace
}  // namespace rirozu
