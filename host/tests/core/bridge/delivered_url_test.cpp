/*
 * Pins how a received URL text becomes the form the program passes on, and which texts a launch
 * accepts. writeOutUrl is the shared step: it lowercases the scheme, leaves existing escapes and
 * valid UTF-8 alone and percent-encodes bytes that cannot stand raw. The expectations for UrlList
 * build on the same encoding, while checkLaunchUrls is tested for its limits on count, length and
 * scheme. Most cases sit in tables of input and expected result, so a new rule usually means a new
 * row.
 */
#include "core/bridge/delivered_url.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge/application_urls.h"
#include "core/bridge/url_list.h"
#include "refusal_text.h"

namespace rirozu {
namespace {

// Both members are std::string and not const char*, because one row holds a NUL byte that a C
// string would end at.
struct UrlCase {
  std::string received;
  std::string delivered;
};

class WrittenOutUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(WrittenOutUrl, KeepsEscapesAndUtf8AndEncodesEveryOtherByte) {
  const std::string written = writeOutUrl(GetParam().received);
  EXPECT_EQ(written, GetParam().delivered);
  // Idempotence holds because "%" is never encoded: the "%8B" made from a raw byte stays "%8B" on
  // a second pass and does not become "%258B".
  EXPECT_EQ(writeOutUrl(written), written) << "writing out again changes nothing";
  // g_utf8_validate_len also fails on a NUL inside the given length, so this check covers the
  // encoding of NUL as well as that of broken UTF-8.
  EXPECT_TRUE(g_utf8_validate_len(written.data(), static_cast<gssize>(written.size()), nullptr));
}

// In the row of malformed sequences, C3 announces a two-byte character but 28 cannot continue it,
// so C3 alone is encoded and "(" stays. ED A0 80 is a surrogate, F4 90 80 80 lies beyond U+10FFFF
// and C0 AF is an overlong form, so each of their bytes is encoded.
INSTANTIATE_TEST_SUITE_P(
    Table, WrittenOutUrl,
    ::testing::Values(UrlCase{"rirozu://auth/callback?code=a&state=b", "rirozu://auth/callback?code=a&state=b"},
                      // escapes stay exactly as sent: "%26" must not become a query separator, nor "%41" an "A"
                      UrlCase{"RIROZU://auth/callback?code=a%2Bb&state=%26x%41%e4",
                              "rirozu://auth/callback?code=a%2Bb&state=%26x%41%e4"},
                      UrlCase{"rirozu://auth/callback?code=100%&x=%zz", "rirozu://auth/callback?code=100%&x=%zz"},
                      // a byte that is not UTF-8 is percent-encoded, as browsers do
                      UrlCase{"rirozu://auth/callback?code=\x8b&state=s3", "rirozu://auth/callback?code=%8B&state=s3"},
                      UrlCase{"rirozu://a/\xc3\x28\xed\xa0\x80\xf4\x90\x80\x80\xc0\xaf",
                              "rirozu://a/%C3(%ED%A0%80%F4%90%80%80%C0%AF"},
                      UrlCase{"rirozu://a/\xe2\x82", "rirozu://a/%E2%82"},  // cut short
                      // raw UTF-8 is kept
                      UrlCase{"rirozu://a/\xc3\xa4?q=\xe2\x82\xac#\xf0\x9f\x8d\x95",
                              "rirozu://a/\xc3\xa4?q=\xe2\x82\xac#\xf0\x9f\x8d\x95"},
                      // space, controls and NUL cannot stand raw in a URL
                      UrlCase{"rirozu://auth/callback?code=a b", "rirozu://auth/callback?code=a%20b"},
                      UrlCase{std::string("rirozu://a/\t\n\x7f\0x", 16), "rirozu://a/%09%0A%7F%00x"},
                      UrlCase{"rirozu://auth/callback#done", "rirozu://auth/callback#done"},
                      // a text without a scheme is only encoded
                      UrlCase{"Not A Url", "Not%20A%20Url"}, UrlCase{"", ""}));

TEST(UrlScheme, ReadsTheSchemeInLowerCaseAsAUrlParserWould) {
  const std::optional<std::string> none;
  for (const auto& [text, scheme] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"rirozu://auth/callback", "rirozu"},
           {"RiRoZu:x", "rirozu"},
           {"a+b-c.9:", "a+b-c.9"},
           {"mailto:team@example.com", "mailto"},
           {"/tmp/menu.pdf", none},
           {"menu.pdf", none},
           {"9rirozu://a", none},
           {":x", none},
           {"rirozu", none},
           {"riro zu://a", none},
           {std::string("rir\0ozu://a", 11), none},
           {"", none},
       })
    EXPECT_EQ(urlScheme(text), scheme) << text;
}

TEST(UrlScheme, KeepsNoSchemeInGlibsStringTableForTheLifeOfTheProcess) {
  // Every distinct scheme of a received text would otherwise stay interned: memory that only grows.
  const std::string text = "Rirozu-Never-Seen-Before-7f3a://auth/callback";
  EXPECT_EQ(urlScheme(text), "rirozu-never-seen-before-7f3a");
  EXPECT_EQ(writeOutUrl(text), "rirozu-never-seen-before-7f3a://auth/callback");
  // g_quark_try_string looks a string up without interning it and gives 0 when it is absent. The
  // check must follow both calls above, and the scheme must be one that nothing else in the
  // process interns.
  EXPECT_EQ(g_quark_try_string("rirozu-never-seen-before-7f3a"), 0u);
}

TEST(LaunchUrlsRefusal, TakesUpToSixteenRirozuUrlsOfUpTo8KiBAndNothingElse) {
  const std::string callback = "rirozu://auth/callback?code=a&state=b";
  const std::string longest = "rirozu://auth/callback?code=" + std::string(kMaxLaunchUrlBytes - 28, 'a');
  ASSERT_EQ(longest.size(), kMaxLaunchUrlBytes);
  const std::optional<std::string> accepted;
  // Limits are inclusive: 16 URLs pass and 17 do not, 8192 bytes pass and one more does not.
  // Refusals count arguments from 1, and "rirozu-app" shows that the whole scheme is compared, not
  // its beginning.
  for (const auto& [urls, refusal] : std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>>{
           {{}, accepted},
           {{callback}, accepted},
           {{"RIROZU:x", longest}, accepted},
           {std::vector<std::string>(16, callback), accepted},
           {std::vector<std::string>(17, callback), "a launch takes at most 16 URLs, not 17"},
           {{callback, longest + "a"}, "argument 2 is longer than 8192 bytes"},
           {{"https://example.com/"}, "argument 1 is not a rirozu: URL"},
           {{callback, "file:///etc/passwd"}, "argument 2 is not a rirozu: URL"},
           {{"/tmp/menu.pdf"}, "argument 1 is not a rirozu: URL"},
           {{"rirozu-app://localhost/index.html"}, "argument 1 is not a rirozu: URL"},
       })
    EXPECT_EQ(refusalText(checkLaunchUrls(urls)), refusal) << (urls.empty() ? "" : urls.back().substr(0, 40));
}

TEST(UrlList, HoldsEveryReceivedTextWrittenOutInOrder) {
  UrlList urls{"RIROZU://x?\xff", "rirozu://y"};
  urls.add("rirozu://z\x80");
  EXPECT_EQ(urls.texts(), (std::vector<std::string>{"rirozu://x?%FF", "rirozu://y", "rirozu://z%80"}));
  // Equality looks at the written-out texts, so a list built from raw input equals one built from
  // text that was already encoded.
  EXPECT_EQ(urls, (UrlList{"rirozu://x?%FF", "rirozu://y", "rirozu://z%80"}));
}

}  // namespace
}  // namespace rirozu
