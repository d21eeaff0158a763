/*
 * Checks the launcher's argument handling against a caller-supplied list of permitted options. The
 * tables feed whole command lines, program name first, to onlyUrls and checkArguments; a
 * checkArguments row compares either the arguments handed on or the exact refusal text. Refusals
 * number options and URLs separately, each from 1, and quote no argument. Further tests cover the
 * release option list and the escaping of bytes in URLs that are not UTF-8.
 */
#include "launcher/launch_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/bridge/application_urls.h"
#include "refusal_text.h"

namespace rirozu::launcher {
namespace {

struct ArgumentsCase {
  std::vector<std::string> arguments;
  bool onlyUrls;
};

class OnlyUrls : public ::testing::TestWithParam<ArgumentsCase> {};

// A single option or file name among the arguments makes the answer false, and so does an empty
// list of arguments after the program name. The scheme does not matter here: the mailto row is
// true although checkArguments takes rirozu URLs only.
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

// The views point at string literals, which live as long as the program, so this list can be
// shared by the whole parameterised suite.
const std::vector<std::string_view> kTestOptions{"--help", "--version", "--automation"};

// One command line with its expected result. The type held by the variant selects the check: Args
// means accepted with exactly these arguments, while a string literal converts to std::string and
// means refused with this text.
struct CheckCase {
  std::vector<std::string> arguments;
  // What the application gets, or why the launch is refused.
  std::variant<std::vector<std::string>, std::string> outcome;
};

class CheckArguments : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckArguments, LetsThroughAllowedOptionsAndRirozuUrlsOnly) {
  // The permitted options are passed in, so the same function can be tested with the test list
  // here and the release list further down.
  const auto checked = checkArguments(GetParam().arguments, kTestOptions);
  if (const auto* accepted = std::get_if<std::vector<std::string>>(&GetParam().outcome)) {
    // ASSERT leaves the test at once on a refusal, so value() is not read from an outcome that
    // holds none; the refusal's text is printed to explain the failure.
    ASSERT_TRUE(checked.ok()) << checked.refusal().text;
    EXPECT_EQ(checked.value(), *accepted);
  } else {
    // An accepted outcome gives an empty optional here, which differs from any expected text, so a
    // launch let through by mistake fails this comparison.
    EXPECT_EQ(refusalText(checked), std::get<std::string>(GetParam().outcome));
  }
}

using Args = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Table, CheckArguments,
    ::testing::Values(
        CheckCase{{"rirozu-control"}, Args{"rirozu-control"}},
        CheckCase{{"rirozu-control", "--help"}, Args{"rirozu-control", "--help"}},
        CheckCase{{"rirozu-control", "--version"}, Args{"rirozu-control", "--version"}},
        CheckCase{{"rirozu-control", "rirozu://auth/callback?code=a&state=b"},
                  Args{"rirozu-control", "rirozu://auth/callback?code=a&state=b"}},
        CheckCase{{"rirozu-control", "--automation", "rirozu://a"},
                  Args{"rirozu-control", "--automation", "rirozu://a"}},
        // "--" ends the options; it is not handed on, and what follows is a URL or nothing
        CheckCase{{"rirozu-control", "--", "rirozu://a"}, Args{"rirozu-control", "rirozu://a"}},
        CheckCase{{"rirozu-control", "--"}, Args{"rirozu-control"}},
        CheckCase{{"rirozu-control", "--", "-x"}, "argument 1 is not a rirozu: URL"},
        CheckCase{{"rirozu-control", "--", "--help"}, "argument 1 is not a rirozu: URL"},
        CheckCase{{"rirozu-control", "--", "--"}, "argument 1 is not a rirozu: URL"},
        CheckCase{{"rirozu-control", "rirozu://a", "--", "--version"}, "argument 2 is not a rirozu: URL"},
        // options of GLib, GTK and GApplication that would change what the program does
        CheckCase{{"rirozu-control", "--gapplication-service"}, "option 1 is not one this program takes"},
        CheckCase{{"rirozu-control", "--display=:9"}, "option 1 is not one this program takes"},
        CheckCase{{"rirozu-control", "--g-fatal-warnings", "rirozu://a"}, "option 1 is not one this program takes"},
        CheckCase{{"rirozu-control", "--help", "--help-all"}, "option 2 is not one this program takes"},
        CheckCase{{"rirozu-control", "-h"}, "option 1 is not one this program takes"},
        CheckCase{{"rirozu-control", "-"}, "option 1 is not one this program takes"},
        CheckCase{{"rirozu-control", "--version=1"}, "option 1 is not one this program takes"},
        // URLs of other schemes and file names
        CheckCase{{"rirozu-control", "https://example.com/"}, "argument 1 is not a rirozu: URL"},
        CheckCase{{"rirozu-control", "rirozu://a", "file:///etc/passwd"}, "argument 2 is not a rirozu: URL"},
        // the options do not count: "argument" numbers the URLs
        CheckCase{{"rirozu-control", "--automation", "/tmp/menu.pdf"}, "argument 1 is not a rirozu: URL"},
        CheckCase{{"rirozu-control", "menu.pdf"}, "argument 1 is not a rirozu: URL"},
        CheckCase{{"rirozu-control", ""}, "argument 1 is not a rirozu: URL"},
        CheckCase{{"rirozu-control", "--", std::string(kMaxLaunchUrlBytes, 'r')}, "argument 1 is not a rirozu: URL"},
        CheckCase{Args(kMaxUrlsPerLaunch + 2, "rirozu://a"), "a launch takes at most 16 URLs, not 17"}));

TEST(CheckArguments, AReleaseBuildRefusesTheTestOptions) {
  // Copies the release options into the same vector type as kTestOptions, so both lists go through
  // checkArguments the same way.
  const std::vector<std::string_view> release(std::begin(kReleaseOptions), std::end(kReleaseOptions));
  // "--automation" is accepted with kTestOptions above; with the release list it must be refused
  // like an unknown option.
  EXPECT_EQ(refusalText(checkArguments({"rirozu-control", "--automation"}, release)),
            "option 1 is not one this program takes");
  // The refusal above must come from the missing entry and not from a list that refuses
  // everything, so the two ordinary options are shown to pass.
  EXPECT_TRUE(checkArguments({"rirozu-control", "--help"}, release).ok());
  EXPECT_TRUE(checkArguments({"rirozu-control", "--version"}, release).ok());
}

TEST(EncodeUrlArguments, EncodesTheBytesOfUrlsThatAreNotUtf8AndLeavesOtherArgumentsAlone) {
  std::string program = "rirozu-control";
  // Three kinds of content meet in one URL: a stray byte to be escaped as "%8B", an existing
  // escape whose lower case must survive, and a valid UTF-8 sequence to be left raw.
  std::string url = "rirozu://auth/callback?code=\x8b%8b\xc3\xa4";
  std::string option = "--name=\x8b";
  // The array has no closing null pointer, so the count of 3 passed below is what bounds the
  // reading.
  char* argv[] = {program.data(), url.data(), option.data()};
  EXPECT_EQ(encodeUrlArguments(3, argv),
            (std::vector<std::string>{"rirozu-control", "rirozu://auth/callback?code=%8B%8b\xc3\xa4", "--name=\x8b"}));
}

}  // namespace
}  // namespace rirozu::launcher
