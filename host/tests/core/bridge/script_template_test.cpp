/*
 * Pins template filling: listed names between at signs are replaced at each occurrence, and an at
 * sign that opens no listed placeholder stays.
 */
#include "core/bridge/script_template.h"

#include <gtest/gtest.h>

namespace rirozu {
namespace {

TEST(ScriptTemplate, FillsListedPlaceholdersOnly) {
  EXPECT_EQ(fillScriptTemplate("a @X@ b @Y@ @X@", {{"X", "1"}, {"Y", "two"}}), "a 1 b two 1");
  EXPECT_EQ(fillScriptTemplate("mail@example.com @X@", {{"X", "1"}}), "mail@example.com 1");
  EXPECT_EQ(fillScriptTemplate("@@X@", {{"X", "1"}}), "@1");
  EXPECT_EQ(fillScriptTemplate("trailing @", {{"X", "1"}}), "trailing @");
}

}  // namespace
}  // namespace rirozu
