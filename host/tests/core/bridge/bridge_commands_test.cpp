#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/bridge/bridge_commands.h"
#include "core/bridge/bridge_message.h"

namespace rirozu {
namespace {

using nlohmann::json;

// Records what reaches the system's opener and answers with a chosen outcome.
struct RecordingOpener {
  std::vector<std::string> opened;
  // When set, the opener answers with a refusal holding this text. When empty, it reports success.
  std::optional<std::string> openFailure;
  // The returned function keeps a pointer to this object, which must therefore outlive it and stay
  // where it is.
  UrlOpener function() {
    return [this](std::string url, std::function<void(Outcome<void>)> done) {
      // The URL is recorded before the outcome is chosen, so a failed attempt is listed too.
      opened.push_back(std::move(url));
      // Called before the opener returns, which is what lets run read the answer as soon as
      // handleBridgeMessage is back.
      done(openFailure ? Outcome<void>(Refusal{*openFailure}) : Outcome<void>{});
    };
  }
};

// An answer as the page reads it: whether it is a value, and the value's JSON or the refusal's text.
struct PageAnswer {
  bool ok = false;
  std::string text;
};

PageAnswer pageAnswer(const BridgeAnswer& answer) {
  return answer.ok() ? PageAnswer{true, answer.value()} : PageAnswer{false, answer.refusal().text};
}

// GoogleTest makes a new fixture for each test, so listeners, records and flags start afresh. The
// message helpers build JSON from nested braces: a list whose elements are pairs starting with a
// text becomes an object.
class BridgeCommandsTest : public ::testing::Test {
 protected:
  ListenerRegistry listeners;
  // Empty means that no launch URLs have been delivered yet, which the page sees as null. A list
  // with no entries is a different state and is answered as [].
  std::optional<UrlList> launchUrls;
  std::vector<std::string> scope{"mailto:*", "tel:*", "http://*", "https://*"};
  RecordingOpener platform;
  // Must stay below platform: members are initialised in the order of their declaration, and this
  // one calls a method of platform.
  UrlOpener openUrl = platform.function();
  std::vector<NotifyCommand> notified;
  // Makes notify return false and record nothing, as if the user were already looking at the
  // window.
  bool windowActive = false;
  // The returned flag reaches the page as the text true or false. Both are successful answers, not
  // refusals.
  Notifier notify = [this](const NotifyCommand& c) {
    if (windowActive) return false;
    notified.push_back(c);
    return true;
  };
  std::vector<std::string> languages;
  LanguageFollower followLanguage = [this](std::string_view language) { languages.emplace_back(language); };

  // Collects answers in a list instead of keeping the last one, so a message answered twice or not
  // at all fails. With no answer it returns a blank PageAnswer, whose ok is false.
  PageAnswer run(std::string_view message) {
    std::vector<PageAnswer> answers;
    handleBridgeMessage(message, BridgeContext{listeners, launchUrls, scope, openUrl, notify, followLanguage},
                        [&](BridgeAnswer a) { answers.push_back(pageAnswer(a)); });
    EXPECT_EQ(answers.size(), 1u) << "every message gets exactly one answer: " << message;
    return answers.empty() ? PageAnswer{} : answers.front();
  }
  PageAnswer runJson(const json& message) { return run(message.dump()); }

  static json openExternal(json args) { return {{"cmd", "open_external"}, {"args", std::move(args)}}; }
  // The default handler is just a valid non-negative integer; the tests that use it do not depend
  // on its value.
  static json listen(json event, json handler = 7) {
    return {{"cmd", "listen"},
            {"args", {{"event", std::move(event)}, {"target", {{"kind", "Any"}}}, {"handler", std::move(handler)}}}};
  }
  static json unlisten(json event, json id) {
    return {{"cmd", "unlisten"}, {"args", {{"event", std::move(event)}, {"eventId", std::move(id)}}}};
  }
};

TEST_F(BridgeCommandsTest, OpenExternalHandsAnInScopeUrlUnchangedToTheOpener) {
  // The escape %20, the ampersand and the non-ASCII letter must arrive byte for byte. Decoding or
  // encoding the URL again on the way would change it.
  std::string url = "https://rirozu.com/desktop/login?state=ab%20c&x=\u00fc";
  auto answer = runJson(openExternal({{"url", url}}));
  EXPECT_TRUE(answer.ok);
  // A command without a result answers with the JSON text null, not with an empty text.
  EXPECT_EQ(answer.text, "null");
  EXPECT_EQ(platform.opened, (std::vector<std::string>{url}));
}

struct WithCase {
  const char* name;
  json with;
  // Whether the URL is expected to reach the opener.
  bool opens;
};

TEST_F(BridgeCommandsTest, OpenExternalRefusesAnyNamedApplication) {
  const std::vector<WithCase> cases{
      {"absent", json(), true},  // replaced below by a message without `with`
      {"null", nullptr, true},
      {"a browser", "firefox", false},
      {"empty text", "", false},
  };
  // The opener's list is emptied for each row, because its size is compared with one or zero calls
  // for this row alone.
  for (const auto& c : cases) {
    platform.opened.clear();
    json args{{"url", "https://rirozu.com"}};
    // Compared as std::string, since == on the bare pointers would compare addresses. The first
    // row leaves the key out entirely, and an explicit null must behave the same. An empty text
    // still counts as a named application and is refused.
    if (std::string(c.name) != "absent") args["with"] = c.with;
    auto answer = runJson(openExternal(args));
    EXPECT_EQ(answer.ok, c.opens) << c.name;
    EXPECT_EQ(platform.opened.size(), c.opens ? 1u : 0u) << c.name;
    if (!c.opens) {
      EXPECT_EQ(answer.text, "Not allowed to open url https://rirozu.com") << c.name;
    }
  }
}

TEST_F(BridgeCommandsTest, OpenExternalRefusesUrlsOutsideTheScopeWithTheExactText) {
  for (const char* url : {"HTTPS://rirozu.com", "ftp://rirozu.com", "file:///etc/passwd", "rirozu://auth/callback"}) {
    auto answer = runJson(openExternal({{"url", url}}));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, std::string("Not allowed to open url ") + url);
  }
  EXPECT_TRUE(platform.opened.empty());
}

// The URL is in scope, so the refusal comes from the opener, and its text must reach the page
// without a prefix or other change.
TEST_F(BridgeCommandsTest, OpenerFailureBecomesTheRejectionText) {
  platform.openFailure = "Failed to open url https://x: no handler";
  auto answer = runJson(openExternal({{"url", "https://x"}}));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, "Failed to open url https://x: no handler");
}

TEST_F(BridgeCommandsTest, LaunchUrlsAnswersNullThenTheLatestListWithoutChangingIt) {
  EXPECT_EQ(run(R"({"cmd":"launch_urls"})").text, "null");
  EXPECT_EQ(run(R"({"cmd":"launch_urls","args":{}})").text, "null");
  launchUrls = UrlList{"rirozu://auth/callback?code=a&state=b", "rirozu://x"};
  // Asks twice to show that reading the list does not use it up.
  for (int i = 0; i < 2; ++i) {
    auto answer = run(R"({"cmd":"launch_urls"})");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(json::parse(answer.text), json({"rirozu://auth/callback?code=a&state=b", "rirozu://x"}));
  }
  EXPECT_EQ(launchUrls, (UrlList{"rirozu://auth/callback?code=a&state=b", "rirozu://x"}));
  launchUrls = UrlList{};  // an empty delivery is a list, not none
  EXPECT_EQ(run(R"({"cmd":"launch_urls"})").text, "[]");
}

// Found by fuzzing the bridge: an in-scope URL with an embedded NUL reached the opener, which takes a C string
// and so would have opened only the text before the NUL.
TEST_F(BridgeCommandsTest, AUrlHoldingNulIsRefusedAndNeverReachesTheOpener) {
  for (const std::string& url : {std::string("https://a\0b", 11), std::string("mailto:x@y.z\0", 13),
                                 std::string("https://rirozu.com/\0--help", 26)}) {
    const auto answer = runJson(openExternal({{"url", url}}));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "Not allowed to open url " + url);
  }
  EXPECT_TRUE(platform.opened.empty());
}

TEST_F(BridgeCommandsTest, ListenGivesANewIdPerRegistrationAndEmissionsReachOnlyLiveListeners) {
  auto first = runJson(listen("url-opened"));
  auto second = runJson(listen("url-opened"));
  auto other = runJson(listen("tauri://something_else:x/y"));
  ASSERT_TRUE(first.ok && second.ok && other.ok);
  EXPECT_NE(first.text, second.text);
  // The answer to listen is the bare id as a JSON number, so it can be parsed directly.
  auto id1 = std::stoull(first.text), id2 = std::stoull(second.text);
  // Ids come back in the order of registration, and the listener for the other event is not among
  // them.
  EXPECT_EQ(listeners.idsForEmitToAll("url-opened"), (std::vector<ListenerId>{id1, id2}));

  // Unlisten under another event name, or of an unknown id, is accepted and removes nothing.
  EXPECT_TRUE(runJson(unlisten("other", id1)).ok);
  EXPECT_TRUE(runJson(unlisten("url-opened", 999999)).ok);
  EXPECT_EQ(listeners.idsForEmitToAll("url-opened").size(), 2u);

  auto removed = runJson(unlisten("url-opened", id1));
  EXPECT_TRUE(removed.ok);
  EXPECT_EQ(removed.text, "null");
  EXPECT_EQ(listeners.idsForEmitToAll("url-opened"), (std::vector<ListenerId>{id2}));
  EXPECT_TRUE(runJson(unlisten("url-opened", id1)).ok);  // twice is fine

  // Ids are never handed out again, even after unlisten or a new document.
  listeners.clear();
  auto third = runJson(listen("url-opened"));
  // Greater than an id from before the clear, so the counter did not restart. With reused ids, a
  // late unlisten meant for an old listener could remove a new one.
  EXPECT_GT(std::stoull(third.text), id2);
}

TEST_F(BridgeCommandsTest, ListenRefusesInvalidEventNamesWithTheExactText) {
  // Alphanumeric means ASCII here, as the row with the umlaut shows. The dot, space, semicolon and
  // line break are refused as well.
  for (const char* name : {"url opened", "url.opened", "\u00fcrl", "a\nb", "x;y"}) {
    auto answer = runJson(listen(name));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, std::string("only alphanumeric, '-', '/', ':', '_' permitted for event names: ") + name);
  }
  EXPECT_EQ(listeners.size(), 0u);
}

// The message is raw text and goes through run, not runJson, because several rows are not valid
// JSON and could not be built as a json value.
struct BadInput {
  const char* why;
  std::string message;
  const char* rejection;  // a fragment the rejection must contain
};

TEST_F(BridgeCommandsTest, BadInputIsRefusedClearlyAndChangesNothing) {
  // 400,000 open brackets stay unclosed. The bridge must answer this as malformed input instead of
  // running out of stack while it descends.
  std::string deep(400000, '[');
  // The rows run from text that does not parse, through a missing or unknown command, to single
  // arguments of the wrong type. In the last row the padding alone is kMaxBridgeMessageBytes long,
  // so the braces and keys around it push the message over the limit.
  const std::vector<BadInput> cases{
      {"malformed JSON", "{\"cmd\":", "malformed bridge message"},
      {"not an object", "[\"open_external\"]", "malformed bridge message"},
      {"binary bytes", std::string("{\"cmd\":\"launch_urls\xff\xfe\"}"), "malformed bridge message"},
      {"no command", "{}", "no command name"},
      {"command not a text", "{\"cmd\":5}", "no command name"},
      {"arguments not an object", "{\"cmd\":\"launch_urls\",\"args\":[1]}", "arguments must be an object"},
      {"unknown command", "{\"cmd\":\"plugin:fs|read_file\",\"args\":{}}",
       "command \"plugin:fs|read_file\" is not allowed by the host bridge"},
      {"window command", "{\"cmd\":\"set_size\",\"args\":{\"width\":1}}", "is not allowed"},
      {"missing url", "{\"cmd\":\"open_external\",\"args\":{}}", "missing argument `url`"},
      {"url not a text", "{\"cmd\":\"open_external\",\"args\":{\"url\":42}}", "argument `url`"},
      {"with not a text", "{\"cmd\":\"open_external\",\"args\":{\"url\":\"https://x\",\"with\":1}}", "argument `with`"},
      {"listen without event", "{\"cmd\":\"listen\",\"args\":{\"target\":{\"kind\":\"Any\"},\"handler\":1}}",
       "argument `event`"},
      {"listen without target", "{\"cmd\":\"listen\",\"args\":{\"event\":\"url-opened\",\"handler\":1}}",
       "argument `target`"},
      {"listen with fractional handler",
       "{\"cmd\":\"listen\",\"args\":{\"event\":\"e\",\"target\":{\"kind\":\"Any\"},\"handler\":1.5}}",
       "argument `handler`"},
      {"listen with negative handler",
       "{\"cmd\":\"listen\",\"args\":{\"event\":\"e\",\"target\":{\"kind\":\"Any\"},\"handler\":-1}}",
       "argument `handler`"},
      {"unlisten with text id", "{\"cmd\":\"unlisten\",\"args\":{\"event\":\"e\",\"eventId\":\"1\"}}",
       "argument `eventId`"},
      {"deep nesting", deep, "malformed bridge message"},
      {"huge payload", "{\"cmd\":\"launch_urls\",\"pad\":\"" + std::string(kMaxBridgeMessageBytes, 'x') + "\"}",
       "bridge message too large"},
  };
  // Set before the loop so that the check at the end can tell whether a refused message altered
  // the list.
  launchUrls = UrlList{"rirozu://kept"};
  for (const auto& c : cases) {
    auto answer = run(c.message);
    EXPECT_FALSE(answer.ok) << c.why;
    EXPECT_NE(answer.text.find(c.rejection), std::string::npos) << c.why << ": " << answer.text;
  }
  EXPECT_EQ(listeners.size(), 0u);
  EXPECT_TRUE(platform.opened.empty());
  EXPECT_EQ(launchUrls, (UrlList{"rirozu://kept"}));
}

// The refusal quotes the command name, so without shortening it would be over 100,000 characters
// long.
TEST_F(BridgeCommandsTest, AHugeCommandNameIsShortenedInTheRejection) {
  auto answer = runJson(json{{"cmd", std::string(100000, 'z')}});
  EXPECT_FALSE(answer.ok);
  EXPECT_LT(answer.text.size(), 200u);
}

TEST_F(BridgeCommandsTest, NotifyTakesATitleABodyAndAProjectWithinTheirLimits) {
  const std::string longest(kMaxNotificationChars, 'x');
  // Characters, not bytes: 200 umlauts are 400 bytes of UTF-8.
  std::string umlauts;
  for (std::size_t i = 0; i < kMaxNotificationChars; ++i) umlauts += "ü";
  // Title and body sit exactly at the limit, and the project is given as a number, which the
  // notifier receives as the text 12.
  auto answer = runJson({{"cmd", "notify"}, {"args", {{"title", longest}, {"body", umlauts}, {"project", 12}}}});
  EXPECT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "true");
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(notified[0].title, longest);
  EXPECT_EQ(notified[0].body, umlauts);
  EXPECT_EQ(notified[0].project, "12");

  windowActive = true;
  // The project may also be a text, and an empty body is accepted, unlike an empty title.
  answer = runJson({{"cmd", "notify"}, {"args", {{"title", "t"}, {"body", ""}, {"project", "p-1"}}}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "false") << "not shown while the window is active";
  EXPECT_EQ(notified.size(), 1u);
}

TEST_F(BridgeCommandsTest, NotifyRefusesTooLongMissingAndForeignArguments) {
  const std::string tooLong(kMaxNotificationChars + 1, 'x');
  // A row fails for one reason: a text one character over the limit, a missing or empty title, a
  // title that is a number, a missing or negative project, or a key the command does not know. The
  // unknown key is refused rather than ignored.
  const json refused[] = {
      {{"title", tooLong}, {"body", "b"}, {"project", "p"}},
      {{"title", "t"}, {"body", tooLong}, {"project", "p"}},
      {{"body", "b"}, {"project", "p"}},
      {{"title", ""}, {"body", "b"}, {"project", "p"}},
      {{"title", 5}, {"body", "b"}, {"project", "p"}},
      {{"title", "t"}, {"body", "b"}},
      {{"title", "t"}, {"body", "b"}, {"project", -1}},
      {{"title", "t"}, {"body", "b"}, {"project", "p"}, {"icon", "/etc/passwd"}},
  };
  for (const json& args : refused) {
    const auto answer = runJson({{"cmd", "notify"}, {"args", args}});
    EXPECT_FALSE(answer.ok) << args.dump();
    EXPECT_NE(answer.text.find("notify"), std::string::npos) << answer.text;
  }
  // Refusal comes before the notifier is called, so not even the rows with one bad argument leave
  // a record.
  EXPECT_TRUE(notified.empty());
}

TEST_F(BridgeCommandsTest, PageLanguageHandsTheTextOnAndRefusesAnythingElse) {
  auto answer = runJson({{"cmd", "page_language"}, {"args", {{"language", "en"}}}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "null");
  // The window decides which languages it speaks; the bridge hands every text on as it came.
  EXPECT_TRUE(runJson({{"cmd", "page_language"}, {"args", {{"language", "fr-CA"}}}}).ok);
  // A missing argument, a number and null are refused with the same text.
  for (const json& args : {json::object(), json({{"language", 1}}), json({{"language", nullptr}})}) {
    answer = runJson({{"cmd", "page_language"}, {"args", args}});
    EXPECT_FALSE(answer.ok) << args.dump();
    EXPECT_EQ(answer.text, "invalid argument `language` of command page_language: expected a text");
  }
  // Holds just the two accepted texts, in the order they were sent, so the refused messages did
  // not reach the follower.
  EXPECT_EQ(languages, (std::vector<std::string>{"en", "fr-CA"}));
}

TEST(BridgeAnswerEncoding, WrapsValuesAndErrorsForThePage) {
  // The answer's value is already JSON and is placed in the envelope as such: the text null
  // becomes a JSON null, not the string "null".
  EXPECT_EQ(json::parse(encodeBridgeAnswer(BridgeAnswer{"null"})), json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(json::parse(encodeBridgeAnswer(BridgeAnswer{"[\"rirozu://a\"]"})),
            json({{"ok", true}, {"value", {"rirozu://a"}}}));
  // Error texts may carry quotes, newlines and bytes that are not UTF-8; the envelope stays valid JSON.
  auto error = json::parse(encodeBridgeAnswer(Refusal{"Not allowed to open url \"x\"\n\xff"}));
  EXPECT_EQ(error["ok"], false);
  // The byte FF is not valid UTF-8 and is replaced by U+FFFD, while the quotes and the newline
  // survive the round trip.
  EXPECT_EQ(error["error"], "Not allowed to open url \"x\"\n\xEF\xBF\xBD");
}

}  // namespace
}  // namespace rirozu
