#include "launcher/message_language.h"

#include <gtest/gtest.h>

#include <string>

namespace rirozu::launcher {
namespace {

struct LanguageCase {
  const char* language;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* chosen;
};

class ChooseMessageLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChooseMessageLanguage, FollowsTheEnvironmentAsGettextReadsItAndHonoursLanguageUnderC) {
  const auto& c = GetParam();
  EXPECT_EQ(chooseMessageLanguage(c.language, c.lcAll, c.lcMessages, c.lang), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Table, ChooseMessageLanguage,
                         ::testing::Values(
                             // nothing set: a terminal under the C locale reads English
                             LanguageCase{nullptr, nullptr, nullptr, nullptr, "en"}, LanguageCase{"", "", "", "", "en"},
                             // LANGUAGE first, also under the C locale (which gettext itself would not honour)
                             LanguageCase{"en", nullptr, nullptr, "de_DE.UTF-8", "en"},
                             LanguageCase{"de", "C", nullptr, nullptr, "de"},
                             LanguageCase{"de_AT:en", nullptr, nullptr, nullptr, "de"},
                             LanguageCase{"fr:en_GB:de", nullptr, nullptr, "de_DE.UTF-8", "en"},
                             // a list without a language of ours falls to the texts as written, as with gettext
                             LanguageCase{"fr:it", nullptr, nullptr, "de_DE.UTF-8", "en"},
                             // then LC_ALL, LC_MESSAGES, LANG: the first one set
                             LanguageCase{nullptr, "de_CH.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "de"},
                             LanguageCase{nullptr, nullptr, "de_DE@euro", "en_US.UTF-8", "de"},
                             LanguageCase{nullptr, "", "", "de_DE.UTF-8", "de"},
                             LanguageCase{nullptr, "C.UTF-8", nullptr, "de_DE.UTF-8", "en"},
                             LanguageCase{nullptr, nullptr, nullptr, "fr_FR.UTF-8", "en"},
                             // a name that merely begins with the letters is no German
                             LanguageCase{"den", nullptr, nullptr, nullptr, "en"},
                             LanguageCase{nullptr, nullptr, nullptr, "dexx", "en"}));

}  // namespace
}  // namespace rirozu::launcher
