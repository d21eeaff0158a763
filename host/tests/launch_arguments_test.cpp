/*
 * Pins down how the launcher judges a command line: whether it holds nothing but URLs, which
 * argument is refused and with what words, and how stray bytes in a URL are escaped. Element 0 of
 * a list is the program name and is not judged, so a list of one element carries no URL at all.
 * The two judgements differ in scope: onlyUrls also takes foreign schemes such as mailto, while
 * checkArguments insists on rirozu.
 */
#include "launcher/launch_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "refusal_text.h"

namespace rirozu::launcher {
namespace {

struct ArgumentsCase {
  std::vector<std::string> arguments;
  bool onlyUrls;
};

class OnlyUrls : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(OnlyUrls, HandsOverALaunchOnlyWhenEveryArgumentIsAUrl) {
  EXPECT_EQ(onlyUrls(GetParam().arguments), GetParam().onlyUrls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OnlyUrls,
    ::testing::Values(ArgumentsCase{{"rirozu-control", "rirozu://auth/callback?code=a&state=b"}, true},
                      ArgumentsCase{{"rirozu-control", "rirozu://a", "mailto:someone@example.com"}, true},
                      // no argument: the launch opens the window
                      ArgumentsCase{{"rirozu-control"}, false},
                      // options are the application's own command line
                      ArgumentsCase{{"rirozu-control", "--help"}, false},
                      ArgumentsCase{{"rirozu-control", "rirozu://a", "--help"}, false},
                      ArgumentsCase{{"rirozu-control", "--automation", "rirozu://a"}, false},
                      // file names are no URLs
                      ArgumentsCase{{"rirozu-control", "/tmp/menu.pdf"}, false},
                      ArgumentsCase{{"rirozu-control", "menu.pdf"}, false},
                      ArgumentsCase{{"rirozu-control", ""}, false}));

TEST(RefusedArguments, LetsThroughOptionsAndRirozuUrlsOnly) {
  // An empty optional is what refusalText yields for an accepted outcome, so one comparison below
  // covers both the accepted and the refused rows.
  const std::optional<std::string> accepted;
  for (const auto& [arguments, refusal] : std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>>{
           {{"rirozu-control"}, accepted},
           {{"rirozu-control", "--help"}, accepted},
           {{"rirozu-control", "rirozu://auth/callback?code=a&state=b"}, accepted},
           {{"rirozu-control", "--automation", "rirozu://a"}, accepted},
           {{"rirozu-control", "https://example.com/"}, "argument 1 is not a rirozu: URL"},
           {{"rirozu-control", "rirozu://a", "file:///etc/passwd"}, "argument 2 is not a rirozu: URL"},
           // the options do not count: "argument" numbers the URLs
           {{"rirozu-control", "--automation", "/tmp/menu.pdf"}, "argument 1 is not a rirozu: URL"},
           {{"rirozu-control", "menu.pdf"}, "argument 1 is not a rirozu: URL"},
           {{"rirozu-control", ""}, "argument 1 is not a rirozu: URL"},
       })
    EXPECT_EQ(refusalText(checkArguments(arguments)), refusal) << arguments.back();
}

TEST(EncodeUrlArguments, EncodesTheBytesOfUrlsThatAreNotUtf8AndLeavesOtherArgumentsAlone) {
  // encodeUrlArguments takes argv as main receives it, as pointers to mutable characters, so the
  // texts live in named strings that outlast the call.
  std::string program = "rirozu-control";
  // A lone 0x8b is no valid UTF-8 and becomes "%8B". The "%8b" already written keeps its lower
  // case, and the valid two-byte sequence c3 a4 stays raw.
  std::string url = "rirozu://auth/callback?code=\x8b%8b\xc3\xa4";
  // The same stray byte in an option comes back unchanged, because it does not belong to a URL.
  std::string option = "--name=\x8b";
  char* argv[] = {program.data(), url.data(), option.data()};
  EXPECT_EQ(encodeUrlArguments(3, argv),
            (std::vector<std::string>{"rirozu-control", "rirozu://auth/callback?code=%8B%8b\xc3\xa4", "--name=\x8b"}));
}

}  // namespace
}  // namespace rirozu::launcher
