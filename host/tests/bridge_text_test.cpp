/*
 * Checks three text conversions: writing out a received URL, building the JSON of an event, and
 * filling placeholders in a script. Each test compares the result with fixed text, mostly for
 * awkward input such as escapes, invalid UTF-8 and stray "@" signs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/event_emission.h"
#include "core/script_template.h"
#include "core/url_text.h"

namespace rirozu {
namespace {

struct UrlCase {
  const char* received;
  const char* delivered;
};

class WrittenOutUrl : public ::testing::TestWithParam<UrlCase> {};

// Runs once per row of the table below. A parsed URL gets a lower-case scheme and a space becomes
// "%20", while text that is no URL comes back unchanged.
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

TEST(WrittenOutUrl, NullBecomesEmpty) { EXPECT_EQ(writeOutUrl(nullptr), ""); }

TEST(EventEmission, CarriesEventIdsAndPayloadAsJson) {
  // The byte 0xFF is never valid in UTF-8, and nlohmann's dump throws on such text by default. The
  // emission must instead carry U+FFFD, the bytes EF BF BD, so that one bad URL does not lose the
  // whole event. The quotes must survive escaping and parsing.
  auto message = nlohmann::json::parse(emissionJson("url-opened", {3, 9}, {"rirozu://a?x=\"y\"", "bad \xff"}));
  EXPECT_EQ(message["event"], "url-opened");
  EXPECT_EQ(message["ids"], nlohmann::json({3, 9}));
  EXPECT_EQ(message["payload"], nlohmann::json({"rirozu://a?x=\"y\"", "bad \xEF\xBF\xBD"}));
}

TEST(ScriptTemplate, FillsListedPlaceholdersOnly) {
  EXPECT_EQ(fillScriptTemplate("a @X@ b @Y@ @X@", {{"X", "1"}, {"Y", "two"}}), "a 1 b two 1");
  // The text between the first two "@" signs is no listed name, so it stays, and the second "@"
  // must still be able to open "@X@".
  EXPECT_EQ(fillScriptTemplate("mail@example.com @X@", {{"X", "1"}}), "mail@example.com 1");
  // The first "@" is plain text here and the placeholder begins at the second.
  EXPECT_EQ(fillScriptTemplate("@@X@", {{"X", "1"}}), "@1");
  // An "@" with no partner is kept at the end of the text.
  EXPECT_EQ(fillScriptTemplate("trailing @", {{"X", "1"}}), "trailing @");
}

}  // namespace
}  // namespace rirozu
