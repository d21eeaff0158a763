/*
 * Checks the percent-escape reader and writer against each other: escapedByte yields a byte just
 * where a percent sign and two hex digits start at the given index, and appendPercentEscape must
 * write text that it reads back.
 */
#include "common/percent_escape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rirozu {
namespace {

TEST(PercentEscape, ReadsAnEscapeOnlyWhereThereIsAWholeOne) {
  struct Case {
    std::string_view text;
    std::size_t at;
    std::optional<char> byte;
  };
  // The %00 row must give a NUL byte, not an empty optional, and index 7 lies past the end of a
  // three-character text.
  for (const Case& c : {Case{"%41", 0, 'A'}, Case{"a%2fb", 1, '/'}, Case{"%fF", 0, '\xFF'}, Case{"%00", 0, '\0'},
                        Case{"%4", 0, std::nullopt}, Case{"x%4", 1, std::nullopt}, Case{"%4G", 0, std::nullopt},
                        Case{"%G4", 0, std::nullopt}, Case{"A41", 0, std::nullopt}, Case{"%41", 1, std::nullopt},
                        Case{"%41", 7, std::nullopt}}) {
    EXPECT_EQ(escapedByte(c.text, c.at), c.byte) << c.text << " at " << c.at;
  }
}

TEST(PercentEscape, WritesUpperCaseHexThatReadsBack) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string text;
    appendPercentEscape(text, static_cast<unsigned char>(byte));
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos) << text;
    EXPECT_EQ(escapedByte(text, 0), static_cast<char>(byte)) << text;
  }
}

}  // namespace
}  // namespace rirozu
