#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/bridge_commands.h"

// Found by fuzzing the bridge: an in-scope URL with an embedded NUL reached the opener, which takes a C string
// and so would have opened only the text before the NUL.
namespace rirozu {
namespace {

class RecordingOpener : public BridgePlatform {
 public:
  std::vector<std::string> opened;
  void openUrl(std::string url, std::function<void(std::optional<std::string>)> done) override {
    opened.push_back(std::move(url));
    done(std::nullopt);
  }
  void runInBackground(std::function<BridgeAnswer()> work, AnswerCallback done) override { done(work()); }
};

TEST(BridgeOpenUrlNul, AUrlHoldingNulIsRefusedAndNeverReachesTheOpener) {
  ListenerRegistry listeners;
  LaunchUrlStore store;
  const std::vector<std::string> scope{"mailto:*", "tel:*", "http://*", "https://*"};
  for (const std::string& url : {std::string("https://a\0b", 11), std::string("mailto:x@y.z\0", 13),
                                std::string("https://rirozu.com/\0--help", 26)}) {
    RecordingOpener opener;
    std::vector<BridgeAnswer> answers;
    const std::string message = nlohmann::json{{"cmd", "open_external"}, {"args", {{"url", url}}}}.dump();
    handleBridgeMessage(message, BridgeContext{listeners, store, scope, opener},
                        [&](BridgeAnswer a) { answers.push_back(std::move(a)); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].text, "Not allowed to open url " + url);
    EXPECT_TRUE(opener.opened.empty());
  }
}

}  // namespace
}  // namespace rirozu
