#include "crypto.hpp"
#include "service.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using rirozu::local::Json;

constexpr const char* kCallback = "rirozu://auth/callback";

std::string challengeOf(const std::string& verifier) {
  return rirozu::local::base64Url(rirozu::local::sha256(verifier));
}

class LocalServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = std::make_unique<rirozu::local::LocalService>(
        rirozu::local::ServiceOptions{.port = 0, .control = true, .draftStepMs = 30});
    ASSERT_GT(service_->start(), 0);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
  }
  void TearDown() override { service_->stop(); }

  // Submits the login form; the Location of the redirect.
  std::string authorize(const std::string& state, const std::string& challenge, const std::string& decision = "approve") {
    httplib::Params form{{"callback", kCallback},       {"state", state},          {"codeChallenge", challenge},
                         {"codeChallengeMethod", "S256"}, {"decision", decision}, {"account", "demo"}};
    auto res = client_->Post("/en/login", form);
    EXPECT_TRUE(res);
    if (!res) return "";
    EXPECT_EQ(res->status, 303);
    return res->get_header_value("Location");
  }

  static std::string param(const std::string& url, const std::string& name) {
    const auto query = url.substr(url.find('?') + 1);
    httplib::Params params;
    httplib::detail::parse_query_text(query, params);
    const auto it = params.find(name);
    return it == params.end() ? "" : it->second;
  }

  httplib::Result exchange(const Json& body) {
    return client_->Post("/api/desktop-control/auth/exchange", body.dump(), "application/json");
  }

  std::unique_ptr<rirozu::local::LocalService> service_;
  std::unique_ptr<httplib::Client> client_;
};

const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

TEST_F(LocalServiceTest, ExchangeVerifiesPkceAndSpendsTheCode) {
  const std::string state = "5ca1ab1e";
  const std::string location = authorize(state, challengeOf(kVerifier));
  ASSERT_EQ(location.rfind(std::string(kCallback) + "?", 0), 0u) << location;
  ASSERT_EQ(param(location, "state"), state);
  const std::string code = param(location, "code");
  ASSERT_FALSE(code.empty());

  const Json good{{"code", code}, {"state", state}, {"codeVerifier", kVerifier}, {"callback", kCallback}};
  auto ok = exchange(good);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  const Json grant = Json::parse(ok->body);
  EXPECT_GE(grant["accessToken"].get<std::string>().size(), 43u);
  EXPECT_EQ(grant["user"]["name"], "Mara Keller");

  auto again = exchange(good);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
}

TEST_F(LocalServiceTest, ExchangeRefusesMismatches) {
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
    bool spendsCode;  // a well-formed attempt spends the code; a malformed request never reaches it
  };
  const std::vector<Case> cases = {
      {"wrong verifier", [](Json& b) { b["codeVerifier"] = std::string(43, 'A'); }, true},
      {"verifier with a bad character", [](Json& b) { b["codeVerifier"] = kVerifier.substr(0, 42) + "!"; }, true},
      {"other state", [](Json& b) { b["state"] = "5CA1AB1E"; }, true},
      {"other callback", [](Json& b) { b["callback"] = "rirozu://auth/callback/"; }, true},
      {"code not a string", [](Json& b) { b["code"] = 42; }, false},
      {"verifier missing", [](Json& b) { b.erase("codeVerifier"); }, false},
  };
  for (const auto& c : cases) {
    const std::string location = authorize("5ca1ab1e", challengeOf(kVerifier));
    Json body{{"code", param(location, "code")}, {"state", "5ca1ab1e"}, {"codeVerifier", kVerifier}, {"callback", kCallback}};
    c.spoil(body);
    auto res = exchange(body);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, 400) << c.name;
    EXPECT_TRUE(Json::parse(res->body)["error"].is_string()) << c.name;
    // A refused attempt spends the code, so the right verifier cannot follow a wrong one.
    Json retry{{"code", param(location, "code")}, {"state", "5ca1ab1e"}, {"codeVerifier", kVerifier}, {"callback", kCallback}};
    auto second = exchange(retry);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, c.spendsCode ? 400 : 200) << c.name;
  }
}

}  // namespace
