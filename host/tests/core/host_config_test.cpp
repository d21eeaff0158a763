/*
 * Checks that makeHostConfig joins the asset table, window icon and service origin with the
 * built-in settings, and that it refuses unusable input. One valid set of arguments is shared by
 * both tests. The first reads back the resulting configuration, including both content policies,
 * and the second spoils one argument at a time to see the matching refusal.
 */
#include "core/host_config.h"

#include <gtest/gtest.h>

#include <array>

#include "core/assets/content_policy.h"
#include "core/assets/content_policy_template.h"

namespace rirozu {
namespace {

// 32 x 32 pixels at 4 bytes each make 4096 bytes, the size the icon check accepts; the content
// does not matter here.
const std::array<std::uint8_t, 4096> kIcon{};
const std::uint8_t kSomeBytes[] = {0};
// "/index.html" is the entry the check looks for, so this single row is enough for a table to be
// accepted.
const AssetEntry kEntries[] = {{"/index.html", kSomeBytes, {}}};
const AssetTable kTable{kEntries, {}};

TEST(HostConfig, HoldsTheCompiledInSettings) {
  const Outcome<HostConfig> built = makeHostConfig(kTable, kIcon, "https://rirozu.com");
  ASSERT_TRUE(built.ok()) << built.refusal().text;
  const HostConfig& config = built.value();
  EXPECT_EQ(config.productName, "Rirozu Control");
  EXPECT_EQ(config.version, RIROZU_VERSION);
  EXPECT_EQ(config.identifier, "com.rirozu.Control");
  EXPECT_EQ(config.windowIconRgba.size(), 4096u);

  const WindowConfig& w = config.mainWindow;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Rirozu Control");
  EXPECT_EQ(w.entryDocument, "index.html");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1320, 840));
  EXPECT_EQ(std::make_pair(w.minWidth, w.minHeight), std::make_pair(720, 620));

  EXPECT_EQ(config.urlScopePatterns, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_EQ(config.assetOrigin, "rirozu-app://localhost");
  EXPECT_EQ(config.development.serverUrl(), "http://" + std::string(kContentPolicyTemplate.developmentServer));
  EXPECT_EQ(config.productionPolicy, productionPolicy("https://rirozu.com"));
  EXPECT_EQ(config.developmentPolicy,
            developmentPolicy("https://rirozu.com", config.development.serverHost, config.development.serverPort));
  // Addresses are compared, not contents: activePolicy must hand out the stored member, and equal
  // text in a copy would not pass.
  EXPECT_EQ(&config.activePolicy(false), &config.productionPolicy);
  EXPECT_EQ(&config.activePolicy(true), &config.developmentPolicy);
  // The configuration points at the caller's table, so the table has to outlive it.
  EXPECT_EQ(config.assets, &kTable);
}

TEST(HostConfig, RefusesWhatCannotServe) {
  const AssetTable empty{};
  const std::array<std::uint8_t, 16> smallIcon{};
  EXPECT_EQ(makeHostConfig(empty, kIcon, "https://rirozu.com").refusal().text, "the asset table has no /index.html");
  EXPECT_EQ(makeHostConfig(kTable, smallIcon, "https://rirozu.com").refusal().text, "window icon is not 32x32 RGBA");
  EXPECT_EQ(makeHostConfig(kTable, kIcon, "rirozu.com").refusal().text,
            "service origin is not an http(s) origin: rirozu.com");
}

}  // namespace
}  // namespace rirozu
