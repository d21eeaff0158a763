/*
 * Checks the filter for the platform data that comes with an application request.
 * checkPlatformData looks at the two startup keys, and when one holds something other than a
 * short, printable text it builds a replacement dictionary without that key and lists what it
 * dropped. When nothing is dropped the replacement is null, which tells the caller to keep using
 * the original. The tests build real GVariant dictionaries and read the result back.
 */
#include "core/platform_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rirozu {
namespace {

using Variant = GlibPtr<GVariant, &g_variant_unref>;

// Platform data of one request: "cwd" as GApplication sends it, plus the entry under test.
Variant platformData(const char* key, GVariant* value) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "cwd", g_variant_new_bytestring("/home/someone"));
  // The builder takes over the floating reference of the value, so the caller must not unref it.
  g_variant_builder_add(&builder, "{sv}", key, value);
  // g_variant_builder_end returns a floating reference; sinking it gives Variant a reference of
  // its own to release.
  return Variant(g_variant_ref_sink(g_variant_builder_end(&builder)));
}

std::vector<std::string> keys(GVariant* data) {
  std::vector<std::string> found;
  for (gsize i = 0; i < g_variant_n_children(data); ++i) {
    const char* key = nullptr;
    // "&s" lends a pointer into the dictionary instead of copying, so the key is copied into the
    // vector below. The null pointer skips the value.
    g_variant_get_child(data, i, "{&sv}", &key, nullptr);
    found.emplace_back(key);
  }
  return found;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the table.
struct PlatformDataCase {
  const char* name;
  const char* key;
  std::string value;
  // What the log says was dropped; empty: the data stands as it is.
  std::string dropped;
};

class CheckPlatformData : public ::testing::TestWithParam<PlatformDataCase> {};

TEST_P(CheckPlatformData, DropsAStartupTextThatIsNoShortTextAndKeepsTheRest) {
  const auto& c = GetParam();
  const Variant data = platformData(c.key, g_variant_new_string(c.value.c_str()));
  const CheckedPlatformData checked = checkPlatformData(data.get());
  // An accepted text must leave both fields empty; a replacement with equal contents would fail
  // here.
  if (c.dropped.empty()) {
    EXPECT_EQ(checked.replacement, nullptr);
    EXPECT_TRUE(checked.dropped.empty());
    return;
  }
  ASSERT_NE(checked.replacement, nullptr);
  EXPECT_EQ(checked.dropped, std::vector<std::string>{c.dropped});
  EXPECT_EQ(keys(checked.replacement.get()), std::vector<std::string>{"cwd"});
  // The lookup demands the bytestring type, so this also shows that the surviving entry kept its
  // type and was not turned into a string.
  const Variant cwd(g_variant_lookup_value(checked.replacement.get(), "cwd", G_VARIANT_TYPE_BYTESTRING));
  ASSERT_NE(cwd, nullptr);
  EXPECT_STREQ(g_variant_get_bytestring(cwd.get()), "/home/someone");
}

// The bound is 1024 bytes and inclusive: 1024 pass, 1025 are dropped. The log text gives the size
// in bytes and not the value, so 20 << 20 shows up as 20971520, and the line break in the 19-byte
// id never reaches the log.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckPlatformData,
    ::testing::Values(PlatformDataCase{"x11_id", "desktop-startup-id", "launcher-7_TIME4242", ""},
                      PlatformDataCase{"wayland_token", "activation-token", "4f1c0b0e-2a6b-4c09-9a3e-5ae3f0e0d6c1", ""},
                      PlatformDataCase{"empty", "desktop-startup-id", "", ""},
                      PlatformDataCase{"at_bound", "desktop-startup-id", std::string(kMaxStartupTextBytes, 'x'), ""},
                      PlatformDataCase{"non_ascii_text", "desktop-startup-id", "fenster-\xc3\xa4_TIME1", ""},
                      PlatformDataCase{"over_bound", "desktop-startup-id", std::string(kMaxStartupTextBytes + 1, 'x'),
                                       "desktop-startup-id (1025 bytes)"},
                      PlatformDataCase{"twenty_megabytes", "activation-token", std::string(20 << 20, 'x'),
                                       "activation-token (20971520 bytes)"},
                      PlatformDataCase{"control_character", "desktop-startup-id", "id\nremove: ID=other",
                                       "desktop-startup-id (19 bytes)"},
                      PlatformDataCase{"escape", "activation-token", "token\x1b[2J", "activation-token (9 bytes)"},
                      // Other keys are not the toolkit's startup texts: left as they are, whatever their size.
                      PlatformDataCase{"other_key", "options", std::string(4096, 'x'), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A bytestring has another GVariant type than a string, so it is reported as "not text" without a
// size, though its bytes would read well. One bad key does not end the check: both are dropped and
// "cwd" stays.
TEST(CheckPlatformData, DropsAStartupKeyThatIsNoTextAndEveryOffendingKeyOfOneRequest) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "desktop-startup-id", g_variant_new_bytestring("bytes_TIME1"));
  g_variant_builder_add(&builder, "{sv}", "activation-token", g_variant_new_string(std::string(2048, 't').c_str()));
  g_variant_builder_add(&builder, "{sv}", "cwd", g_variant_new_bytestring("/tmp"));
  const Variant data(g_variant_ref_sink(g_variant_builder_end(&builder)));
  const CheckedPlatformData checked = checkPlatformData(data.get());
  ASSERT_NE(checked.replacement, nullptr);
  EXPECT_EQ(checked.dropped,
            (std::vector<std::string>{"desktop-startup-id (not text)", "activation-token (2048 bytes)"}));
  EXPECT_EQ(keys(checked.replacement.get()), std::vector<std::string>{"cwd"});
}

TEST(CheckPlatformData, LeavesDataThatIsNoDictionaryAlone) {
  const Variant text(g_variant_ref_sink(g_variant_new_string("desktop-startup-id")));
  EXPECT_EQ(checkPlatformData(text.get()).replacement, nullptr);
  // A request may carry no platform data at all, so null must be accepted and count as nothing to
  // replace.
  EXPECT_EQ(checkPlatformData(nullptr).replacement, nullptr);
}

TEST(StartupText, RefusesBytesThatAreNoUtf8) {
  EXPECT_FALSE(isAcceptableStartupText("id-\xff\xfe"));
  // The explicit length 4 puts the NUL inside the view; a plain literal would end at "id".
  EXPECT_FALSE(isAcceptableStartupText(std::string_view("id\0x", 4)));
  EXPECT_TRUE(isAcceptableStartupText("gnome-shell/rirozu-control/1234-0-host_TIME98765"));
}

}  // namespace
}  // namespace rirozu
