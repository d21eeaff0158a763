/*
 * Drives the running service over real HTTP on the loopback interface and checks status codes,
 * JSON bodies and headers. For each test the fixture starts a new service and a client bound to
 * its port, so drafts, quotas, tokens and faults from one test do not reach the next. Tests
 * usually take a token from the control endpoints, send requests through the small helpers and
 * then read the state back. The control endpoints also change seeded projects, set the draft
 * speed, inject faults and reset the service. The expected numbers and project ids depend on the
 * service's seed data.
 */
#include "crypto.hpp"
#include "service.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using rirozu::local::Json;

// The login and exchange tests send this same value, since exchange compares the callback as an
// exact string.
constexpr const char* kCallback = "rirozu://auth/callback";

// Builds the S256 challenge of PKCE: the base64url form of the verifier's SHA-256 digest. The
// login receives only this value; the verifier itself first appears in the exchange.
std::string challengeOf(const std::string& verifier) {
  return rirozu::local::base64Url(rirozu::local::sha256(verifier));
}

class LocalServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The 30 ms step
    // keeps a new draft unfinished long enough for a test to see it queued.
    service_ = std::make_unique<rirozu::local::LocalService>(
        rirozu::local::ServiceOptions{.port = 0, .control = true, .draftStepMs = 30});
    // A fatal failure here skips the test body, so no test runs against a service that did not
    // start.
    ASSERT_GT(service_->start(), 0);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
  }
  // GoogleTest calls this even when the test body stopped at a failed assertion.
  void TearDown() override { service_->stop(); }

  // Submits the login form; the Location of the redirect.
  std::string authorize(const std::string& state, const std::string& challenge,
                        const std::string& decision = "approve") {
    httplib::Params form{{"callback", kCallback},         {"state", state},       {"codeChallenge", challenge},
                         {"codeChallengeMethod", "S256"}, {"decision", decision}, {"account", "demo"}};
    // The client does not follow redirects by default, which is why the 303 and its Location, with
    // a scheme HTTP cannot fetch, can be read here.
    auto res = client_->Post("/en/login", form);
    EXPECT_TRUE(res);
    if (!res) return "";
    EXPECT_EQ(res->status, 303);
    return res->get_header_value("Location");
  }

  // Returns the decoded value of a query parameter. A missing parameter and an empty one both give
  // "", which the cancel test uses to show that no code was sent.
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

  // Sends a control command, which needs no token. A bad answer is recorded as a failure without
  // stopping the test; the parse does not throw, so a body that is not JSON comes back as a
  // discarded value.
  Json control(const std::string& path, const Json& body = Json::object()) {
    auto res = client_->Post("/__control/" + path, body.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 200) << path << ": " << (res ? res->body : "no answer");
    return res ? Json::parse(res->body, nullptr, false) : Json();
  }

  // Opens a session directly through the control endpoint, so tests about other endpoints do not
  // depend on the login and exchange steps.
  std::string token() { return control("session")["accessToken"].get<std::string>(); }

  httplib::Headers auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

  httplib::Result get(const std::string& path, const std::string& token) { return client_->Get(path, auth(token)); }

  httplib::Result post(const std::string& path, const std::string& token, const Json& body) {
    return client_->Post(path, auth(token), body.dump(), "application/json");
  }

  // Creates a draft and returns the "draft" member of the answer. The project id is passed as Json
  // because ids may be numbers (101) or strings ("alpen-7"), and the type has to survive into the
  // request. Without an answer it returns null, after recording the failure.
  Json createDraft(const std::string& token, const Json& projectId, const std::string& module,
                   const std::string& action, const std::string& prompt, int expectStatus = 201) {
    auto res = post("/api/desktop-control/drafts", token,
                    {{"projectId", projectId}, {"moduleId", module}, {"action", action}, {"prompt", prompt}});
    EXPECT_TRUE(res);
    if (!res) return Json();
    EXPECT_EQ(res->status, expectStatus) << res->body;
    return Json::parse(res->body)["draft"];
  }

  // Puts the id into the path without percent-encoding, which suits the numeric draft ids the
  // service hands out.
  std::string draftPath(const Json& draft) {
    return "/api/desktop-control/drafts/" + *rirozu::local::idText(draft["id"]);
  }

  // Polls the draft until it leaves "queued" and "processing". It gives up after 200 rounds of 10
  // ms, about two seconds plus request time, and returns the last state seen, so the caller must
  // still check the status.
  Json waitForBuilt(const std::string& token, const Json& draft) {
    Json current = draft;
    for (int i = 0; i < 200 && (current["status"] == "queued" || current["status"] == "processing"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      auto res = get(draftPath(draft), token);
      if (!res) break;
      current = Json::parse(res->body)["draft"];
    }
    return current;
  }

  // Reads the project list afresh on each call, so quota and integration changes show up. The
  // comparison respects JSON types: 101 does not match "101". An unknown id gives null.
  Json project(const std::string& token, const Json& id) {
    auto res = get("/api/desktop-control/projects", token);
    if (!res) return Json();
    const Json projects = Json::parse(res->body)["projects"];
    for (const auto& p : projects)
      if (p["id"] == id) return p;
    return Json();
  }

  std::unique_ptr<rirozu::local::LocalService> service_;
  std::unique_ptr<httplib::Client> client_;
};

// Every error answer is JSON with a human-readable error text.
void expectJsonError(const httplib::Result& res, int status, const std::string& label) {
  // A fatal assertion in a helper leaves only the helper; the calling test goes on with its next
  // check.
  ASSERT_TRUE(res) << label;
  EXPECT_EQ(res->status, status) << label << ": " << res->body;
  // Searches instead of comparing, so a charset suffix after the media type is accepted.
  EXPECT_NE(res->get_header_value("Content-Type").find("application/json"), std::string::npos) << label;
  const Json body = Json::parse(res->body, nullptr, false);
  // The object check has to come first, because indexing another JSON type by name throws.
  EXPECT_TRUE(body.is_object() && body["error"].is_string() && !body["error"].get<std::string>().empty())
      << label << ": " << res->body;
}

// It has 43 characters, the shortest length PKCE allows. A case that replaces the last character
// therefore keeps a valid length and fails on the character alone.
const std::string kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

TEST_F(LocalServiceTest, ExchangeVerifiesPkceAndSpendsTheCode) {
  const std::string state = "5ca1ab1e";
  const std::string location = authorize(state, challengeOf(kVerifier));
  // rfind with position 0 can match only at the start, so this is a prefix test.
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

  // The body is unchanged, so the only difference is that the first exchange already removed the
  // code.
  auto again = exchange(good);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
}

TEST_F(LocalServiceTest, ExchangeRefusesMismatches) {
  struct Case {
    const char* name;
    // Changes one member of an otherwise correct body, so the refusal can be traced to that
    // member.
    std::function<void(Json&)> spoil;
    bool spendsCode;  // a well-formed attempt spends the code; a malformed request never reaches it
  };
  // The 43 letters "A" have a valid form and fail only against the challenge, while "!" breaks the
  // form itself. The state differs only in letter case and the callback only by a trailing slash,
  // which pins both to exact comparison. The last two rows fail the member check before the code
  // is looked up.
  const std::vector<Case> cases = {
      {"wrong verifier", [](Json& b) { b["codeVerifier"] = std::string(43, 'A'); }, true},
      {"verifier with a bad character", [](Json& b) { b["codeVerifier"] = kVerifier.substr(0, 42) + "!"; }, true},
      {"other state", [](Json& b) { b["state"] = "5CA1AB1E"; }, true},
      {"other callback", [](Json& b) { b["callback"] = "rirozu://auth/callback/"; }, true},
      {"code not a string", [](Json& b) { b["code"] = 42; }, false},
      {"verifier missing", [](Json& b) { b.erase("codeVerifier"); }, false},
  };
  for (const auto& c : cases) {
    // Each row signs in again because a code from an earlier row may already be spent.
    const std::string location = authorize("5ca1ab1e", challengeOf(kVerifier));
    Json body{
        {"code", param(location, "code")}, {"state", "5ca1ab1e"}, {"codeVerifier", kVerifier}, {"callback", kCallback}};
    c.spoil(body);
    auto res = exchange(body);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, 400) << c.name;
    EXPECT_TRUE(Json::parse(res->body)["error"].is_string()) << c.name;
    // A refused attempt spends the code, so the right verifier cannot follow a wrong one.
    Json retry{
        {"code", param(location, "code")}, {"state", "5ca1ab1e"}, {"codeVerifier", kVerifier}, {"callback", kCallback}};
    auto second = exchange(retry);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, c.spendsCode ? 400 : 200) << c.name;
  }
}

// Covers the login page before any code exists: which query it accepts, how it prints the state,
// and what a cancelled sign-in returns.
TEST_F(LocalServiceTest, LoginPageChecksItsParametersAndEscapesThem) {
  const std::string challenge = challengeOf(kVerifier);
  struct Case {
    std::string query;
    int status;
  };
  // The state is left out on purpose, so each use can add its own and the string alone serves as
  // the missing-state case.
  const std::string good =
      "callback=rirozu%3A%2F%2Fauth%2Fcallback&codeChallengeMethod=S256&codeChallenge=" + challenge;
  // Each refused row departs from the good query in one point: no state, a foreign callback, the
  // "plain" method, or a challenge that is too short. The accepted row also shows that the extra
  // desktop parameter does no harm.
  const std::vector<Case> cases = {
      {"desktop=1&" + good + "&state=abc", 200},
      {good, 400},  // no state
      {"callback=https%3A%2F%2Fevil.example%2F&codeChallengeMethod=S256&codeChallenge=" + challenge + "&state=a", 400},
      {"callback=rirozu%3A%2F%2Fauth%2Fcallback&codeChallengeMethod=plain&codeChallenge=" + challenge + "&state=a",
       400},
      {"callback=rirozu%3A%2F%2Fauth%2Fcallback&codeChallengeMethod=S256&codeChallenge=short&state=a", 400},
  };
  for (const auto& c : cases) {
    auto res = client_->Get("/de/login?" + c.query);
    ASSERT_TRUE(res) << c.query;
    EXPECT_EQ(res->status, c.status) << c.query;
  }

  // The state decodes to a quote, a closing bracket and a script element, which would end a quoted
  // attribute if it were printed raw.
  auto res = client_->Get("/en/login?" + good + "&state=%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // This also fails if the page itself ever gains a bare script tag. The next check looks for the
  // escaped text, so simply dropping the state from the page would not pass either.
  EXPECT_EQ(res->body.find("<script>"), std::string::npos);
  EXPECT_NE(res->body.find("&quot;&gt;&lt;script&gt;"), std::string::npos);
  EXPECT_NE(res->body.find("Sign in as a demo client"), std::string::npos);

  // Cancelling still goes back to the callback with the state, so the app can match the answer to
  // its request. The space in "s t" checks the encoding on the way in and out.
  const std::string cancelled = authorize("s t", challenge, "cancel");
  EXPECT_EQ(cancelled.rfind(std::string(kCallback) + "?", 0), 0u);
  EXPECT_EQ(param(cancelled, "error"), "access_denied");
  EXPECT_EQ(param(cancelled, "state"), "s t");
  EXPECT_EQ(param(cancelled, "code"), "");
}

TEST_F(LocalServiceTest, EveryApiEndpointRefusesMissingOrUnknownTokens) {
  const std::string valid = token();
  struct Endpoint {
    const char* method;
    const char* path;
  };
  // The draft id need not exist and the "{}" body sent to the POST endpoints is incomplete. A 401
  // is still expected, so the token check has to come before lookup and validation.
  const std::vector<Endpoint> endpoints = {
      {"GET", "/api/desktop-control/projects"},
      {"GET", "/api/desktop-control/projects/101"},
      {"POST", "/api/desktop-control/integrations/mailerlite"},
      {"POST", "/api/desktop-control/drafts"},
      {"GET", "/api/desktop-control/drafts/7001"},
      {"POST", "/api/desktop-control/drafts/7001/publish"},
      {"POST", "/api/client-control/menu-ai"},
  };
  for (const auto& e : endpoints) {
    // Three ways to fail: no header, an unknown token, and a valid token without the "Bearer "
    // scheme in front.
    for (const httplib::Headers& headers : {httplib::Headers{}, httplib::Headers{{"Authorization", "Bearer nope"}},
                                            httplib::Headers{{"Authorization", valid}}}) {
      auto res = std::string(e.method) == "GET" ? client_->Get(e.path, headers)
                                                : client_->Post(e.path, headers, "{}", "application/json");
      expectJsonError(res, 401, std::string(e.method) + " " + e.path);
    }
  }
  // The exchange never needs a token; it refuses the body instead.
  expectJsonError(client_->Post("/api/desktop-control/auth/exchange", "{}", "application/json"), 400, "exchange");

  // Shows that the token works first, so the 401 after the revocation can only come from the
  // revocation.
  ASSERT_EQ(get("/api/desktop-control/projects", valid)->status, 200);
  control("revoke-tokens");
  expectJsonError(get("/api/desktop-control/projects", valid), 401, "after revoke");
}

// Pins the variety of the seed data: clients have to cope with each of these states, and other
// tests here rely on several of these projects.
TEST_F(LocalServiceTest, ProjectsCoverSubscriptionStatesAndIdentifierKinds) {
  const std::string t = token();
  auto res = get("/api/desktop-control/projects", t);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const Json projects = Json::parse(res->body)["projects"];
  ASSERT_GE(projects.size(), 3u);
  std::vector<std::string> statuses;
  bool stringId = false, numberId = false;
  std::vector<std::pair<bool, bool>> mailerLiteStates;
  for (const auto& p : projects) {
    stringId |= p["id"].is_string();
    numberId |= p["id"].is_number();
    // "(none)" stands for a project without a subscription member, so absence can be searched for
    // like any other status.
    statuses.push_back(p.contains("subscription") ? p["subscription"]["status"].get<std::string>() : "(none)");
    if (p.contains("integrations") && p["integrations"].contains("mailerlite"))
      mailerLiteStates.emplace_back(p["integrations"]["mailerlite"]["connected"],
                                    p["integrations"]["mailerlite"]["locked"]);
  }
  EXPECT_TRUE(stringId && numberId);
  for (const char* s : {"active", "past_due", "canceled", "(none)"})
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), s), statuses.end()) << s;
  // The pairs are connected and locked. All four combinations must occur, including a connected
  // integration that is locked.
  for (const auto& state : {std::pair{false, false}, {false, true}, {true, false}, {true, true}})
    EXPECT_NE(std::find(mailerLiteStates.begin(), mailerLiteStates.end(), state), mailerLiteStates.end());

  // One project: the access members stand beside the project record; an encoded "/" stays in the id.
  auto one = get("/api/desktop-control/projects/studio%2F42", t);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->status, 200);
  const Json body = Json::parse(one->body);
  EXPECT_EQ(body["project"]["id"], "studio/42");
  EXPECT_FALSE(body["project"].contains("permissions"));
  EXPECT_TRUE(body.contains("permissions"));
  EXPECT_FALSE(body.contains("subscription"));
  // Without the encoding the slash splits the id into two path segments, so the request no longer
  // names this project.
  expectJsonError(get("/api/desktop-control/projects/studio/42", t), 404, "unencoded slash");
  expectJsonError(get("/api/desktop-control/projects/999", t), 404, "unknown project");
}

TEST_F(LocalServiceTest, DraftIsBuiltThenPublishLowersTheQuota) {
  const std::string t = token();
  // One dish per line, the price last. The two lines use a decimal comma and a decimal point; the
  // check below reads the second price, 13.5, as a number.
  const Json created = createDraft(t, 101, "restaurant_menus", "weekly", "Kürbissuppe 6,90\nLasagne 13.5");
  EXPECT_EQ(created["status"], "queued");
  EXPECT_TRUE(created["id"].is_number());

  const Json ready = waitForBuilt(t, created);
  ASSERT_EQ(ready["status"], "pending_approval") << ready.dump();
  ASSERT_TRUE(ready["diff"].is_array());
  EXPECT_FALSE(ready["diff"].empty());
  EXPECT_EQ(ready["proposedContent"]["items"][1]["price"], 13.5);
  EXPECT_NE(ready["previewUrl"].get<std::string>().find(service_->origin()), std::string::npos);
  EXPECT_TRUE(ready["publishedAt"].is_null());

  // Fixes the starting value, so the 2 after publishing is known to be a drop of exactly one. The
  // monthly count must stay untouched by a weekly menu.
  ASSERT_EQ(project(t, 101)["menuQuota"]["weekly"]["remaining"], 3);
  auto published = post(draftPath(created) + "/publish", t, Json::object());
  ASSERT_TRUE(published);
  ASSERT_EQ(published->status, 200) << published->body;
  const Json draft = Json::parse(published->body)["draft"];
  EXPECT_EQ(draft["status"], "published");
  EXPECT_TRUE(draft["publishedAt"].is_string());
  EXPECT_EQ(project(t, 101)["menuQuota"]["weekly"]["remaining"], 2);
  EXPECT_EQ(project(t, 101)["menuQuota"]["monthly"]["remaining"], 1);

  // A repeated publish is a conflict and must not charge the quota again, so the count stays at 2.
  expectJsonError(post(draftPath(created) + "/publish", t, Json::object()), 409, "second publish");
  EXPECT_EQ(project(t, 101)["menuQuota"]["weekly"]["remaining"], 2);
}

TEST_F(LocalServiceTest, PromptsChooseTheDraftOutcome) {
  const std::string t = token();
  // With a step of 0 the create answer already carries the final status, so these cases need no
  // polling.
  control("draft-step", {{"ms", 0}});
  struct Case {
    std::string prompt;
    std::string status;
    bool error;
  };
  // Words in the prompt select the outcome, which lets a client reach each status on demand. Only
  // the failed outcome carries an error member.
  const std::vector<Case> cases = {
      {"Bitte die Öffnungszeiten ändern", "pending_approval", false},
      {"This should FAIL", "failed", true},
      {"Send the details later", "awaiting_content", false},
      {"awaiting the photo", "awaiting_content", false},
      {"unknown status please", "needs_review", false},
  };
  for (const auto& c : cases) {
    const Json d = createDraft(t, 101, "website_copy", "update", c.prompt);
    EXPECT_EQ(d["status"], c.status) << c.prompt;
    EXPECT_EQ(d.contains("error"), c.error) << c.prompt;
  }
  // Contact drafts carry no field list: the page derives the rows from proposedContent.
  const Json contact = createDraft(t, 101, "contact_info", "edit", "New phone number");
  EXPECT_TRUE(contact["diff"].empty());
  EXPECT_EQ(contact["proposedContent"]["notice"], "New phone number");
  EXPECT_FALSE(contact.contains("previewUrl"));
}

// Refusals are checked at two moments: first when a draft is created, then when a finished draft
// is published after its project has changed.
TEST_F(LocalServiceTest, SubscriptionPermissionAndQuotaRefusals) {
  const std::string t = token();
  control("draft-step", {{"ms", 0}});

  expectJsonError(
      post("/api/desktop-control/drafts", t,
           {{"projectId", "alpen-7"}, {"moduleId", "restaurant_menus"}, {"action", "weekly"}, {"prompt", "x"}}),
      402, "past_due project");
  expectJsonError(
      post("/api/desktop-control/drafts", t,
           {{"projectId", "studio/42"}, {"moduleId", "website_copy"}, {"action", "update"}, {"prompt", "x"}}),
      402, "project without subscription");
  expectJsonError(post("/api/desktop-control/drafts", t,
                       {{"projectId", 505}, {"moduleId", "business_hours"}, {"action", "update"}, {"prompt", "x"}}),
                  403, "module with an empty action list");
  // "weekly" is granted for restaurant_menus, as the rows below show, but not for website_copy, so
  // permissions are kept per module.
  expectJsonError(post("/api/desktop-control/drafts", t,
                       {{"projectId", 101}, {"moduleId", "website_copy"}, {"action", "weekly"}, {"prompt", "x"}}),
                  403, "action not granted");

  struct Case {
    const char* label;
    Json projectId;
    const char* action;
    Json patch;  // applied between creating and publishing
    int status;
  };
  // The read-only row leaves canPublish true, so readOnly alone must block. Project 505 needs no
  // patch: its weekly quota is already used up, which still allows creating a draft and stops only
  // the publish.
  const std::vector<Case> cases = {
      {"subscription lapsed", 101, "weekly", {{"subscription", {{"status", "past_due"}, {"canPublish", false}}}}, 402},
      {"read-only", 101, "weekly", {{"subscription", {{"canPublish", true}, {"readOnly", true}}}}, 402},
      {"permission withdrawn",
       101,
       "weekly",
       {{"permissions", {{"allowedActions", {{"restaurant_menus", {"monthly"}}}}}}},
       403},
      {"quota used up", 505, "weekly", Json::object(), 409},
  };
  for (const auto& c : cases) {
    // An earlier row may have patched project 101, so each row starts from the seed data. The
    // draft step and the token are set up again, so nothing depends on what survives a reset.
    control("reset");
    control("draft-step", {{"ms", 0}});
    const std::string fresh = token();
    const Json d = createDraft(fresh, c.projectId, "restaurant_menus", c.action, "Suppe 5");
    ASSERT_EQ(d["status"], "pending_approval") << c.label;
    if (!c.patch.empty()) control("project", {{"projectId", c.projectId}, {"patch", c.patch}});
    expectJsonError(post(draftPath(d) + "/publish", fresh, Json::object()), c.status, c.label);
    // A refused publish must leave the draft pending, so it can be published once the cause is
    // gone.
    auto after = get(draftPath(d), fresh);
    EXPECT_EQ(Json::parse(after->body)["draft"]["status"], "pending_approval") << c.label;
  }
}

TEST_F(LocalServiceTest, MenuUploadAcceptsImagesAndRefusesEverythingElse) {
  const std::string t = token();
  // Only the eight signature bytes are genuine; "pixels" is not image data. The upload is still
  // accepted, so the service does not decode the picture.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  // Builds a complete, valid form by default, and each argument spoils one part. An empty file
  // name makes an item a plain text field; "menu.png" makes the image a file.
  const auto form = [](const std::string& image, const std::string& type, const std::string& menuType = "weekly") {
    return httplib::MultipartFormDataItems{{"projectId", "101", "", ""},
                                           {"menuType", menuType, "", ""},
                                           {"sourceText", "Gulasch 11,50", "", ""},
                                           {"image", image, "menu.png", type}};
  };
  auto ok = client_->Post("/api/client-control/menu-ai", auth(t), form(png, "image/png"));
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200) << ok->body;
  const Json menu = Json::parse(ok->body)["menu"];
  EXPECT_EQ(menu["items"][0]["name"], "Gulasch");
  EXPECT_EQ(menu["items"][0]["price"], 11.5);

  struct Case {
    const char* label;
    httplib::MultipartFormDataItems items;
    int status;
  };
  // A refused declared type gives 415, while content that contradicts an accepted type gives 422.
  // The oversized image has a valid signature and 8,388,622 bytes, 14 more than 8 MiB, so only its
  // size is wrong. The text-field row holds proper PNG bytes but no file name.
  const std::vector<Case> cases = {
      {"text file", form("hello", "text/plain"), 415},
      {"bytes that are not a PNG", form("GIF89a....", "image/png"), 422},
      {"empty image", form("", "image/png"), 422},
      {"oversized image", form(png + std::string(8 * 1024 * 1024, 'x'), "image/png"), 413},
      {"unknown menu type", form(png, "image/png", "daily"), 422},
      {"no image", {{"projectId", "101", "", ""}, {"menuType", "weekly", "", ""}}, 422},
      {"image sent as a text field",
       {{"projectId", "101", "", ""}, {"menuType", "weekly", "", ""}, {"image", png, "", ""}},
       422},
      {"canceled project",
       {{"projectId", "303", "", ""}, {"menuType", "weekly", "", ""}, {"image", png, "m.png", "image/png"}},
       402},
  };
  for (const auto& c : cases)
    expectJsonError(client_->Post("/api/client-control/menu-ai", auth(t), c.items), c.status, c.label);

  expectJsonError(post("/api/client-control/menu-ai", t, {{"projectId", 101}}), 415, "JSON instead of a form");
  // The boundary "XX" opens a part and is never closed, so the body cannot be split into fields.
  expectJsonError(client_->Post("/api/client-control/menu-ai", auth(t),
                                "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end",
                                "multipart/form-data; boundary=XX"),
                  400, "unterminated multipart");
}

TEST_F(LocalServiceTest, MalformedRequestsGetClearJsonErrors) {
  const std::string t = token();
  struct Case {
    const char* label;
    std::string path;
    std::string body;
    std::string contentType;
    int status;
  };
  const std::string drafts = "/api/desktop-control/drafts";
  // Bodies that do not parse or are not objects give 400; objects with a bad member give 422. The
  // oversized row is valid JSON of 71,682 bytes and not an object, so 413 shows that size is
  // checked before shape. Likewise "[1]" gets 400 although draft 424242 does not exist, so the
  // body is checked before the draft is looked up.
  const std::vector<Case> cases = {
      {"broken JSON", drafts, "{\"projectId\": ", "application/json", 400},
      {"array body", drafts, "[]", "application/json", 400},
      {"projectId of the wrong type", drafts,
       R"({"projectId":true,"moduleId":"website_copy","action":"update","prompt":"x"})", "application/json", 422},
      {"prompt of the wrong type", drafts,
       R"({"projectId":101,"moduleId":"website_copy","action":"update","prompt":7})", "application/json", 422},
      {"blank prompt", drafts, R"({"projectId":101,"moduleId":"website_copy","action":"update","prompt":"  "})",
       "application/json", 422},
      {"unknown project", drafts, R"({"projectId":"nope","moduleId":"website_copy","action":"update","prompt":"x"})",
       "application/json", 404},
      {"text body", drafts, "projectId=101", "text/plain", 415},
      {"oversized JSON", drafts, "\"" + std::string(70 * 1024, 'a') + "\"", "application/json", 413},
      {"publish of an unknown draft", drafts + "/424242/publish", "{}", "application/json", 404},
      {"publish body not an object", drafts + "/424242/publish", "[1]", "application/json", 400},
      {"mailerlite key of the wrong type", "/api/desktop-control/integrations/mailerlite",
       R"({"projectId":101,"apiKey":5})", "application/json", 422},
  };
  for (const auto& c : cases) expectJsonError(client_->Post(c.path, auth(t), c.body, c.contentType), c.status, c.label);

  expectJsonError(get(drafts + "/424242", t), 404, "unknown draft");
  // A known path with the wrong method gives 405, which stays distinct from the 404 of an unknown
  // path.
  expectJsonError(get(drafts, t), 405, "GET on a POST endpoint");
  // "zz" is not a hex pair, so the path cannot be decoded; that is a malformed request, not an
  // unknown project.
  expectJsonError(get("/api/desktop-control/projects/%zz", t), 400, "bad percent-encoding");
  expectJsonError(get("/api/nothing-here", t), 404, "unknown endpoint");
}

TEST_F(LocalServiceTest, MailerLiteConnectStoresOnlyAHint) {
  const std::string t = token();
  const std::string path = "/api/desktop-control/integrations/mailerlite";
  // The spaces around the key must be trimmed before the hint is taken: the last four characters
  // are then "abcd", not "cd" and two spaces.
  auto ok = post(path, t, {{"projectId", 101}, {"apiKey", "  mlk_live_0123456789abcd  "}});
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200) << ok->body;
  // Looks for the middle of the key, because its last four characters are allowed to appear in the
  // hint.
  EXPECT_EQ(ok->body.find("0123456789"), std::string::npos);
  const Json record = Json::parse(ok->body)["mailerlite"];
  EXPECT_EQ(record["connected"], true);
  EXPECT_EQ(record["keyHint"], "••••abcd");
  EXPECT_EQ(project(t, 101)["integrations"]["mailerlite"], record);

  expectJsonError(post(path, t, {{"projectId", 101}, {"apiKey", "short"}}), 422, "short key");
  expectJsonError(post(path, t, {{"projectId", 101}, {"apiKey", "   "}}), 422, "blank key");
  // The key is valid here and below, so the project decides: a locked integration gives 402, one
  // that is not offered gives 403.
  expectJsonError(post(path, t, {{"projectId", "alpen-7"}, {"apiKey", "mlk_live_0123456789abcd"}}), 402, "locked");
  expectJsonError(post(path, t, {{"projectId", "studio/42"}, {"apiKey", "mlk_live_0123456789abcd"}}), 403,
                  "not offered");
}

TEST_F(LocalServiceTest, CorsAllowsTheAppAndLoopbackOriginsOnly) {
  const std::string t = token();
  struct Case {
    std::string origin;
    bool allowed;
  };
  // Loopback origins pass with or without a port. The refused hosts that begin with an allowed one
  // show that a prefix match would not be enough. Browsers send "null" for opaque origins such as
  // sandboxed frames.
  const std::vector<Case> cases = {
      {"rirozu-app://localhost", true},       {"http://127.0.0.1:4173", true},
      {"http://localhost:5173", true},        {"http://localhost", true},
      {"https://evil.example", false},        {"http://127.0.0.1.evil.example", false},
      {"rirozu-app://localhost.evil", false}, {"null", false},
  };
  for (const auto& c : cases) {
    // A preflight carries no token, as browsers send none, so it must be answered before the token
    // check.
    auto preflight = client_->Options("/api/desktop-control/drafts",
                                      {{"Origin", c.origin},
                                       {"Access-Control-Request-Method", "POST"},
                                       {"Access-Control-Request-Headers", "authorization,content-type"}});
    ASSERT_TRUE(preflight) << c.origin;
    EXPECT_EQ(preflight->status, c.allowed ? 204 : 403) << c.origin;
    // The allowed origin is echoed exactly, not as "*". A missing header reads as "", which is
    // what a refused origin must get.
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    if (c.allowed) {
      const std::string headers = preflight->get_header_value("Access-Control-Allow-Headers");
      EXPECT_NE(headers.find("Authorization"), std::string::npos);
      EXPECT_NE(headers.find("Content-Type"), std::string::npos);
    }
    // Success and error answers alike carry the header, or the page could not read the status.
    for (const std::string& token : {t, std::string("wrong")}) {
      auto res =
          client_->Get("/api/desktop-control/projects", {{"Origin", c.origin}, {"Authorization", "Bearer " + token}});
      ASSERT_TRUE(res);
      EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    }
  }
  // A body larger than the service reads at all: the library's refusal gets the JSON shape and CORS too.
  auto tooBig = client_->Post("/api/desktop-control/drafts", {{"Origin", "rirozu-app://localhost"}},
                              std::string(17 * 1024 * 1024, ' '), "application/json");
  // The request has no token and still expects 413, so the size refusal comes before the token
  // check.
  ASSERT_TRUE(tooBig);
  expectJsonError(tooBig, 413, "huge body");
  EXPECT_EQ(tooBig->get_header_value("Access-Control-Allow-Origin"), "rirozu-app://localhost");
}

TEST_F(LocalServiceTest, FaultsReplaceDelayAndExpire) {
  const std::string t = token();
  // The path is given with its encoded slash, exactly as the requests below send it.
  control("fault", {{"method", "GET"},
                    {"path", "/api/desktop-control/drafts/a%2Fb"},
                    {"status", 422},
                    {"body", "{\"error\":{\"nested\":true},\"message\":\"short\"}"},
                    {"times", 2}});
  control("fault", {{"path", "/api/desktop-control/projects"},
                    {"status", 500},
                    {"body", ""},
                    {"contentType", "application/problem+json"},
                    {"cors", false},
                    {"times", 1}});
  // The "*" stands for the draft id. Without a status the fault only delays, and the normal
  // handler still answers.
  control("fault", {{"method", "POST"}, {"path", "/api/desktop-control/drafts/*/publish"}, {"delayMs", 150}});

  // The body must arrive byte for byte, even in a shape the service itself does not use for
  // errors. Two requests use up the fault, so the third reaches the real handler and gets its 404.
  for (int i = 0; i < 2; ++i) {
    auto res = get("/api/desktop-control/drafts/a%2Fb", t);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(res->body, "{\"error\":{\"nested\":true},\"message\":\"short\"}");
  }
  expectJsonError(get("/api/desktop-control/drafts/a%2Fb", t), 404, "fault used up");

  // The origin is an allowed one, so the missing CORS header can only come from the fault's "cors"
  // setting.
  auto problem =
      client_->Get("/api/desktop-control/projects", {{"Origin", "http://localhost"}, {"Authorization", "Bearer " + t}});
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->status, 500);
  EXPECT_EQ(problem->body, "");
  EXPECT_EQ(problem->get_header_value("Content-Type"), "application/problem+json");
  EXPECT_FALSE(problem->has_header("Access-Control-Allow-Origin"));
  EXPECT_EQ(get("/api/desktop-control/projects", t)->status, 200);

  // A delay-only fault answers normally, late.
  const auto start = std::chrono::steady_clock::now();
  expectJsonError(post("/api/desktop-control/drafts/1/publish", t, Json::object()), 404, "delayed publish");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

  // Posted directly because control() expects status 200, while a fault that names only a path has
  // to be refused.
  auto bad = client_->Post("/__control/fault", R"({"path":"/x"})", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);

  control("reset");
  const auto quick = std::chrono::steady_clock::now();
  expectJsonError(post("/api/desktop-control/drafts/1/publish", token(), Json::object()), 404, "after reset");
  // The measured time covers two requests, token() and the publish, so both together must stay
  // below the 150 ms of the removed delay.
  EXPECT_LT(std::chrono::steady_clock::now() - quick, std::chrono::milliseconds(150));
}

// Sends 200 simultaneous requests, each from its own thread and client, and expects every one to
// get its normal answer.
TEST_F(LocalServiceTest, HoldsTwoHundredConcurrentClients) {
  const std::string t = token();
  constexpr int kClients = 200;
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  std::atomic<int> waiting{kClients};
  for (int i = 0; i < kClients; ++i) {
    // The index is captured by value because the loop changes it. The other locals are captured by
    // reference, which holds because the threads are joined before the test returns.
    threads.emplace_back([&, i] {
      httplib::Client client("127.0.0.1", service_->port());
      client.set_connection_timeout(5);
      // Acts as a starting gate: each thread counts down and then spins until the count reaches 0,
      // so the requests start together. A thread that left before counting down would keep the
      // others spinning.
      --waiting;
      while (waiting > 0) std::this_thread::yield();
      // Indices 0, 4, 8 up to 196 write, which gives 50 draft creations among 150 project reads.
      const bool write = i % 4 == 0;
      auto res = write ? client.Post("/api/desktop-control/drafts", auth(t),
                                     Json{{"projectId", 101},
                                          {"moduleId", "website_copy"},
                                          {"action", "update"},
                                          {"prompt", "Load " + std::to_string(i)}}
                                         .dump(),
                                     "application/json")
                       : client.Get("/api/desktop-control/projects", auth(t));
      // Threads only count successes; the single expectation runs on the main thread after the
      // join.
      if (res && res->status == (write ? 201 : 200)) ++ok;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), kClients);
}

}  // namespace
