/*
 * Handles the sign-in half of World: it trades a one-time code for a bearer token and looks tokens
 * up again. createCode parks the account, challenge, state and callback in codes_; exchange takes
 * that entry out, compares it with the request and records a new token in tokens_. issueToken
 * reaches the same tokens_ map without a code. The methods here take mutex_ before they touch
 * either map.
 */
#include "world.hpp"

#include "crypto.hpp"

namespace rirozu::local {

namespace {

constexpr auto kCodeLifetime = std::chrono::minutes(10);

}  // namespace

std::string World::createCode(const std::string& account, const std::string& challenge, const std::string& state,
                              const std::string& callback) {
  std::string code = randomToken(32);
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  // Expired codes are swept only when a new one is made, so abandoned sign-ins do not pile up;
  // exchange therefore needs its own expiry check.
  std::erase_if(codes_, [&](const auto& entry) { return entry.second.expires < now; });
  codes_[code] = {account, challenge, state, callback, now + kCodeLifetime};
  return code;
}

Reply World::exchange(const Json& body) {
  // Malformed bodies are refused before the lookup, so they leave the code unspent.
  if (!body.is_object()) return errorReply(400, "invalid_request", "The request body must be a JSON object.");
  for (const char* member : {"code", "state", "codeVerifier", "callback"}) {
    if (!body.contains(member) || !body[member].is_string() || body[member].get<std::string>().empty())
      return errorReply(400, "invalid_request", std::string("The member ") + member + " must be a non-empty string.");
  }
  const auto code = body["code"].get<std::string>();
  std::lock_guard lock(mutex_);
  const auto it = codes_.find(code);
  if (it == codes_.end() || it->second.expires < Clock::now())
    return errorReply(400, "invalid_grant", "The sign-in code is unknown, used or expired.");
  // A code is spent by any attempt, so a wrong verifier cannot be retried against it.
  const Code pending = it->second;
  // The entry was copied first because erase invalidates the iterator, and the checks below still
  // need its values.
  codes_.erase(it);
  if (body["state"].get<std::string>() != pending.state)
    return errorReply(400, "invalid_grant", "The state does not match the sign-in.");
  if (body["callback"].get<std::string>() != pending.callback)
    return errorReply(400, "invalid_grant", "The callback does not match the sign-in.");
  const auto verifier = body["codeVerifier"].get<std::string>();
  if (!isWellFormedVerifier(verifier) || !verifierMatchesChallenge(verifier, pending.challenge))
    return errorReply(400, "invalid_grant", "The code verifier does not match the challenge.");
  const DemoAccount* account = findAccount(pending.account);
  if (!account) return errorReply(400, "invalid_grant", "The account no longer exists.");
  std::string token = randomToken(32);
  tokens_[token] = account->key;
  return {200, Json{{"accessToken", token},
                    {"tokenType", "Bearer"},
                    {"expiresIn", 28800},
                    {"user", {{"name", account->name}, {"email", account->email}}}}};
}

std::optional<std::string> World::accountForToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  const auto it = tokens_.find(token);
  // An unknown token, or one cleared by revokeTokens, gives nullopt instead of an empty account
  // key.
  if (it == tokens_.end()) return std::nullopt;
  return it->second;
}

std::optional<Json> World::issueToken(const std::string& account) {
  std::lock_guard lock(mutex_);
  const DemoAccount* a = findAccount(account);
  if (!a) return std::nullopt;
  std::string token = randomToken(32);
  tokens_[token] = a->key;
  return Json{{"accessToken", token}, {"user", {{"name", a->name}, {"email", a->email}}}};
}

void World::revokeTokens() {
  std::lock_guard lock(mutex_);
  tokens_.clear();
}

}  // namespace rirozu::local
