/*
 * Checks which URLs may go to the system opener and the wildcard matching tested beside it. The
 * scope tests run URLs through isInOpenerScope with a fixed pattern list, and the pattern tests
 * call wildcardMatch directly to pin its edge cases and its speed. A last test fixes the wording
 * of a rejection.
 */
#include <gtest/gtest.h>

#include "common/wildcard_match.h"
#include "core/bridge/url_scope.h"

namespace rirozu {
namespace {

const std::vector<std::string> kOpenerScope{"mailto:*", "tel:*", "http://*", "https://*"};

struct ScopeCase {
  const char* url;
  bool allowed;
};

class OpenerScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(OpenerScope, MatchesWholeTextCaseSensitively) {
  EXPECT_EQ(isInOpenerScope(kOpenerScope, GetParam().url), GetParam().allowed) << GetParam().url;
}

// A pattern has to cover the text from its first byte, so a leading space or an upper-case scheme
// is enough to fail. "tel" fails because the colon in "tel:*" is literal, whereas "tel:" leaves an
// empty rest for the star.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenerScope,
    ::testing::Values(ScopeCase{"https://rirozu.com/login?x=1", true}, ScopeCase{"http://127.0.0.1:47821/", true},
                      ScopeCase{"mailto:team@rirozu.com", true}, ScopeCase{"tel:+4930123", true},
                      ScopeCase{"https://", true},  // "*" matches an empty rest
                      ScopeCase{"tel:", true}, ScopeCase{"HTTPS://rirozu.com", false},
                      ScopeCase{"Https://rirozu.com", false}, ScopeCase{"ftp://rirozu.com/file", false},
                      ScopeCase{"file:///etc/passwd", false}, ScopeCase{"javascript:alert(1)", false},
                      ScopeCase{" https://rirozu.com", false}, ScopeCase{"https:/rirozu.com", false},
                      ScopeCase{"tel", false}, ScopeCase{"", false}));

struct PatternCase {
  const char* pattern;
  const char* text;
  bool matches;
};

class WildcardPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(WildcardPattern, StarMatchesAnyRunIncludingSlashes) {
  const auto& c = GetParam();
  EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, WildcardPattern,
                         ::testing::Values(PatternCase{"https://*.rirozu.com/*", "https://a.b.rirozu.com/x/y", true},
                                           PatternCase{"https://*.rirozu.com/*", "https://rirozu.com/x", false},
                                           PatternCase{"a*b*c", "abc", true}, PatternCase{"a*b*c", "axxbyyc", true},
                                           PatternCase{"a*b*c", "axxbyy", false}, PatternCase{"*", "", true},
                                           PatternCase{"exact", "exact", true}, PatternCase{"exact", "exactly", false},
                                           PatternCase{"", "", true}, PatternCase{"", "x", false}));

TEST(OpenerScope, LongTextWithManyNearMissesStaysFast) {
  // A worst case for naive backtracking: must finish at once, not explode.
  std::string text(200000, 'a');
  // The text has no "b", so the match must fail, but a matcher that retries each star at each
  // position would first try a huge number of ways to place the four "a"s among 200000.
  EXPECT_FALSE(wildcardMatch("*a*a*a*a*b", text));
}

TEST(OpenerScope, RejectionNamesTheRequestedText) {
  // The text is echoed as requested, with its space unencoded.
  EXPECT_EQ(notAllowedToOpenUrl("ftp://x y"), "Not allowed to open url ftp://x y");
}

}  // namespace
}  // namespace rirozu
