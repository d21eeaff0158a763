/*
 * Checks the text in which a received URL is delivered: the parsed form when it parses, otherwise
 * the input unchanged.
 */
#include "core/bridge/url_text.h"

#include <gtest/gtest.h>

namespace rirozu {
namespace {

struct UrlCase {
  const char* received;
  const char* delivered;
};

class WrittenOutUrl : public ::testing::TestWithParam<UrlCase> {};

// The table shows what parsing may change: the scheme is lowered and a space becomes "%20".
// Existing escapes, the query and the fragment stay, and "not a url" comes back as it went in.
TEST_P(WrittenOutUrl, IsTheParsedFormOrTheTextAsReceived) {
  EXPECT_EQ(writeOutUrl(GetParam().received), GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrittenOutUrl,
    ::testing::Values(UrlCase{"rirozu://auth/callback?code=a&state=b", "rirozu://auth/callback?code=a&state=b"},
                      // escapes stay as sent: "%26" must not become a query separator
                      UrlCase{"RIROZU://auth/callback?code=a%2Bb&state=%26x", "rirozu://auth/callback?code=a%2Bb&state=%26x"},
                      UrlCase{"rirozu://auth/callback?code=a b", "rirozu://auth/callback?code=a%20b"},
                      UrlCase{"rirozu://auth/callback#done", "rirozu://auth/callback#done"},
                      UrlCase{"not a url", "not a url"}, UrlCase{"", ""}));

// A null pointer must give the same empty text as an empty string.
TEST(WrittenOutUrl, NullBecomesEmpty) { EXPECT_EQ(writeOutUrl(nullptr), ""); }

}  // namespace
}  // namespace rirozu
