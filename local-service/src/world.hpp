#pragma once

#include "demo_data.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rirozu::local {

// One answer of the service: an HTTP status and a JSON body.
struct Reply {
  int status;
  Json body;
};

Reply errorReply(int status, const std::string& code, const std::string& message);

// The text form of an identifier: strings as they are, integers in decimal.
std::optional<std::string> idText(const Json& id);

struct MenuUpload {
  std::string projectId;
  std::string menuType;
  std::string sourceText;
  std::string fileName;
  std::string mediaType;
  std::size_t size;
};

struct AccountSummary {
  std::string key;
  std::string name;
  std::string email;
};

// Everything the stand-in remembers: accounts and their projects, pending sign-in codes,
// access tokens and drafts. Every method is safe to call from several threads. The methods live by subject:
// world_sign_in.cpp, world_projects.cpp, world_drafts.cpp; the accounts and the test controls in world.cpp.
class World {
 public:
  using Clock = std::chrono::steady_clock;

  explicit World(int draftStepMs);

  void reset();
  std::vector<AccountSummary> accounts() const;

  // Sign-in.
  std::string createCode(const std::string& account, const std::string& challenge, const std::string& state,
                         const std::string& callback);
  Reply exchange(const Json& body);
  std::optional<std::string> accountForToken(const std::string& token) const;
  std::optional<Json> issueToken(const std::string& account);
  void revokeTokens();

  // The API, for the account behind the token.
  Reply listProjects(const std::string& account) const;
  Reply getProject(const std::string& account, const std::string& projectId) const;
  Reply connectMailerLite(const std::string& account, const Json& body);
  Reply createDraft(const std::string& account, const Json& body, const std::string& origin);
  Reply getDraft(const std::string& account, const std::string& draftId, const std::string& origin) const;
  Reply publishDraft(const std::string& account, const std::string& draftId, const std::string& origin);
  Reply prepareMenu(const std::string& account, const MenuUpload& upload) const;

  // Test control.
  void setDraftStepMs(int ms);
  Reply patchProject(const Json& body);
  Reply patchDraft(const Json& body);

 private:
  struct Code {
    std::string account, challenge, state, callback;
    Clock::time_point expires;
  };
  struct Draft {
    Json id;
    std::string account;
    Json projectId;
    std::string moduleId, action, prompt;
    Json proposed, current;
    std::string outcome;  // the status once processing is over
    std::optional<std::string> error;
    bool withDiff = true;
    bool withPreview = false;
    Clock::time_point created;
    std::string createdAt;
    int stepMs = 0;
    std::optional<std::string> forcedStatus;
    std::optional<std::string> publishedAt;
  };

  void resetLocked();
  DemoAccount* findAccount(const std::string& key);
  const DemoAccount* findAccount(const std::string& key) const;
  DemoProject* findProject(const std::string& account, const std::string& projectId);
  const DemoProject* findProject(const std::string& account, const std::string& projectId) const;
  std::string statusOf(const Draft& d) const;
  Json draftJson(const std::string& idKey, const Draft& d, const std::string& origin) const;

  mutable std::mutex mutex_;
  int initialStepMs_;
  int stepMs_;
  std::vector<DemoAccount> accounts_;
  std::map<std::string, Code> codes_;
  std::map<std::string, std::string> tokens_;
  std::map<std::string, Draft> drafts_;
  long nextDraft_ = 7001;
};

}  // namespace rirozu::local
